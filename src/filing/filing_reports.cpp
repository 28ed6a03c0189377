/*
 * Prints two reports from the summary work file: a columned table with one line per summary and
 * totals, and a one-page sheet for sending the return. Each report is a print job of its own that
 * reads the transmitter record into its copy of the values, then reads the summaries one record at
 * a time. The pages are collected in memory and go to the printer only after the pass has
 * succeeded, so a cancelled job or a damaged file prints nothing. The table's bands are built once
 * with named texts and refilled for each line, so the names given when a band is laid out must
 * match those used to fill it. Failures are kept in variables outside the job and told to the user
 * after it ends.
 */
#include "filing/filing_reports.h"

#include "filing/return_run.h"
#include "filing/work_file_writer.h"
#include "filing/work_record_layouts.h"
#include "platform/text/date.h"
#include "platform/text/placeholders.h"
#include "platform/text/windows1252.h"
#include "platform/ui/confirmed_cancel.h"
#include "platform/ui/ui.h"
#include "shell/menu_commands.h"
#include "shell/texts.h"
#include "store/file_set.h"
#include "store/transmitter_file.h"

#include <cerrno>
#include <cstdio>
#include <functional>
#include <system_error>

namespace nr4::filing {
namespace {

namespace fs = std::filesystem;
using pages::Align;
using pages::Band;
using pages::BoxItem;
using pages::Font;
using pages::LineItem;

// Being consteval, the lookup by name is done while compiling, so the name passed must be a
// constant and reading a record costs no search.
consteval WorkField sums(std::string_view name) { return workField(layouts::summaryFields, name); }

// ---- RevCanRptInternal: portrait letter, seven-point lines between rules
// under eight-point headings. The columns hold the widest values of their
// work-file fields: 30-character payer names and amounts of 13 digits
// ("99,999,999,999.99"); a wider text (a total, a name of wide letters) is set
// smaller, never cut.

constexpr int left = 350;
// The header reaches down to the lower rule of the column headings, which is drawn at this height.
constexpr int headerHeight = 1450;
constexpr int lineHeight = 150;
constexpr int footerY = 10500;
constexpr std::uint32_t greenBarColour = 0xD8F0D8;

// One column of the table. Its place in the array matters: addColumnTexts addresses columns by
// index, so inserting or moving an entry means changing the indexes there too.
struct Column {
    const char* name;
    int width;
    const char* heading[3];  // top to bottom; the last lines are used first
};

// Identifier, payer, slips, box 16, box 17, codes, box 26, box 27, codes.
constexpr Column columns[] = {
    {"Identifier", 600, {nullptr, nullptr, "Identifier"}},
    {"Payer", 2140, {nullptr, nullptr, "Payer"}},
    {"Slips", 520, {nullptr, "NR4", "Slips"}},
    {"Box16", 900, {nullptr, "Box 16", "Gross"}},
    {"Box17", 900, {nullptr, "Box 17", "Withheld"}},
    {"Codes1", 470, {"Codes", "Income", "Money"}},
    {"Box26", 900, {nullptr, "Box 26", "Gross"}},
    {"Box27", 900, {nullptr, "Box 27", "Withheld"}},
    {"Codes2", 470, {"Codes", "Income", "Money"}},
};
// Also the index just past the last column, for which columnX gives the right edge of the table.
constexpr int columnCount = static_cast<int>(std::size(columns));

// The left edge of a column, measured from the table's own left edge, as the sum of the widths
// before it: columnX(3) is 600 + 2140 + 520 = 3260. With columnCount it gives the full width.
constexpr int columnX(int index)
{
    int x = 0;
    for (int i = 0; i < index; ++i)
        x += columns[i].width;
    return x;
}
// The widths add up to 7800.
constexpr int tableWidth = columnX(columnCount);
// Keeps the right margin at least as wide as the left one. With 350 + 7800 = 8150 the letter width
// must be 8500 or more, so widening one column may call for narrowing another.
static_assert(left + tableWidth <= pages::letterWidth - left);

const Font small{"Arial", 7, false};
const Font smallBold{"Arial", 7, true};
const Font headingFont{"Arial", 8, true};

// The rules between the columns, from top to bottom of a band.
void addColumnRules(Band& band, int dx, int top, int bottom)
{
    // The bound is inclusive because the table has one rule more than it has columns: the last
    // pass draws the right edge. The header passes the left margin as dx since its items are
    // placed from the page edge; detail bands pass 0.
    for (int i = 0; i <= columnCount; ++i)
        band.addLine(LineItem{dx + columnX(i), top, dx + columnX(i), bottom, 5});
}

// The texts of a line or of the totals, each inside its column.
void addColumnTexts(Band& band, int y, const Font& font)
{
    constexpr int pad = 40;
    // Adds a text under the name by which fillLine and finish later set it. The padding is taken
    // from both sides, so a column 900 wide leaves 820 for the text.
    auto cell = [&](const char* name, int column, Align align) {
        band.addText(name, columnX(column) + pad, y, columns[column].width - 2 * pad, align, font).whole = true;
    };
    cell("Identifier", 0, Align::Left);
    cell("Payer", 1, Align::Left);
    cell("Slips", 2, Align::Right);
    cell("Box16", 3, Align::Right);
    cell("Box17", 4, Align::Right);
    // The codes columns hold two texts each, so they are placed by hand: the income code takes 30
    // to 180 and the currency 190 to 410 of the column's 470.
    band.addText("Income1", columnX(5) + 30, y, 150, Align::Left, font);
    band.addText("Money1", columnX(5) + 190, y, 220, Align::Left, font);
    cell("Box26", 6, Align::Right);
    cell("Box27", 7, Align::Right);
    band.addText("Income2", columnX(8) + 30, y, 150, Align::Left, font);
    band.addText("Money2", columnX(8) + 190, y, 220, Align::Left, font);
}

// Makes one table line with empty texts. The rules run the full height of the band, so that those
// of consecutive lines join into unbroken verticals.
Band detailBand(bool shaded)
{
    Band band(lineHeight);
    // The shade first: the texts are drawn over it.
    if (shaded)
        band.addBox(BoxItem{0, 0, tableWidth, lineHeight, greenBarColour});
    addColumnRules(band, 0, 0, lineHeight);
    addColumnTexts(band, 20, small);
    return band;
}

// Uses the same text names and columns as a detail line, so the totals stand exactly under the
// figures they add up. The thicker rule along the top closes the table.
Band totalsBand()
{
    Band band(400);
    band.addLine(LineItem{0, 0, tableWidth, 0, 10});
    addColumnTexts(band, 60, smallBold);
    // The count of summaries stands as a number beside its word.
    band.text("Identifier").align = Align::Right;
    return band;
}

std::string wholeNumber(std::int64_t n) { return text::formatDecimal(n, 0); }
std::string amount(text::Money m) { return m.format(); }
// For the detail lines, where a zero box is left empty. The totals use amount instead, so a zero
// total is still printed as a figure.
std::string amountOrBlank(text::Money m) { return m.cents() == 0 ? std::string() : m.format(); }

// Every text of the band is set on each call, blanks included. The band is reused from line to
// line, so a text skipped here would still show the value of an earlier summary.
void fillLine(Band& band, const SummaryLine& line)
{
    band.setText("Identifier", line.payerUserId);
    band.setText("Payer", line.slipName);
    band.setText("Slips", wholeNumber(line.slips));
    band.setText("Box16", amountOrBlank(line.box16));
    band.setText("Box17", amountOrBlank(line.box17));
    band.setText("Income1", line.incomeCode1);
    band.setText("Money1", line.currency1);
    band.setText("Box26", amountOrBlank(line.box26));
    band.setText("Box27", amountOrBlank(line.box27));
    band.setText("Income2", line.incomeCode2);
    band.setText("Money2", line.currency2);
}

// Detail bands are placed from the left margin by the layout, which is why their own coordinates
// begin at 0. The detail area ends at 10400, 100 above the footer.
pages::ReportLayout internalLayout()
{
    pages::ReportLayout layout;
    layout.detailLeft = left;
    layout.detailTop = 0;
    layout.detailWidth = tableWidth;
    layout.detailHeight = footerY - 100;
    return layout;
}

// Fills the writer's header and footer, which has to happen before the first line is printed.
// Unlike the detail bands, both are laid out from the page edge, so their items add the left
// margin themselves.
void setUpInternalReport(pages::ReportWriter& writer, const FilingReportValues& v)
{
    Band& header = writer.header();
    header = Band(headerHeight);
    const Font title{"Arial", 12, true};
    const Font plain{"Arial", 9, false};
    const int right = left + tableWidth;
    header.addText("DateLabel", left, 400, 450, Align::Left, plain).text = "Date:";
    header.addText("Date", left + 450, 400, 1500, Align::Left, plain).text = v.reportDate;
    header.addText("TimeLabel", left, 580, 450, Align::Left, plain).text = "Time:";
    header.addText("Time", left + 450, 580, 1500, Align::Left, plain).text = v.reportTime;
    // Set in English whatever the interface language.
    header.addText("Title", left + 2000, 380, tableWidth - 4000, Align::Center, title).text
        = "Internet File Report - NR4";
    header.addText("FileName", left + 2000, 600, tableWidth - 4000, Align::Center, plain).text = v.xmlFileNameShort;
    header.addText("TaxYear", right - 2000, 400, 2000, Align::Right, plain).text = taxYearText(v.filingTaxYear);
    header.addText("DataType", right - 2000, 580, 2000, Align::Right, plain).text = dataTypeText(v.dataType);

    // The headings start here, below the title lines. Their three rows fall at 940, 1105 and 1270,
    // within the header's height of 1450.
    constexpr int top = 900;
    constexpr int bottom = headerHeight;
    header.addLine(LineItem{left, top, right, top, 10});
    header.addLine(LineItem{left, bottom, right, bottom, 10});
    addColumnRules(header, left, top, bottom);
    // Empty heading rows are null and are skipped, so a one-word heading such as "Payer" stands on
    // the lowest row, next to the table. Item names join column and row, as in "HeadingBox162" for
    // the second row of "Box16".
    for (int c = 0; c < columnCount; ++c)
        for (int row = 0; row < 3; ++row)
            if (const char* words = columns[c].heading[row])
                header
                    .addText(std::string("Heading") + columns[c].name + std::to_string(row + 1), left + columnX(c),
                             top + 40 + row * 165, columns[c].width, Align::Center, headingFont)
                    .text
                    = words;

    Band& footer = writer.footer();
    footer = Band(200);
    footer.addText("Page", left, 0, tableWidth, Align::Center, plain).text = "Page %Page";
    writer.setFooterAt(0, footerY);
}

// ---- RevCanRptTransmittal: one page in the transmitter's language.

struct SheetTexts {
    // The two sheets fill these members by position, so the order here and in both initialisers
    // must stay the same.
    const char* title;
    const char* fileName;
    const char* location;
    const char* returnType;
    const char* taxYear;
    const char* transmitterNumber;
    const char* filingAccount;
    const char* repId;
    const char* transmitterName;
    const char* instructionsHeading;
    // The count is tied to the loop in transmittalSheet, which also indents the entries with index
    // 4 and 5 by their position.
    const char* instructions[8];
    const char* additionalHeading;
    const char* additional[3];
    // The first instruction and the second additional line name these menu
    // items by the menus' own texts after this; none: the lines as written.
    const char* runMenuItem = nullptr;
};

// The initialiser stops before runMenuItem, which therefore stays null, and the English lines are
// printed as written.
constexpr SheetTexts englishSheet{
    "Internet Data File",
    "File name",
    "Location",
    "Type of return",
    "Tax year",
    "Transmitter number",
    "Filing account",
    "RepID",
    "Transmitter name",
    "Internet Instructions",
    {"Run menu item Internet | Internet Gateways", "Click on Canada Revenue Agency",
     "Follow the instructions you find there", "You will require the following:", "Your business number",
     "Your web access code", "The web access code is mailed to you by Canada Revenue Agency.",
     "You should make copies of all documents and the XML file"},
    "Additional Information",
    {"For complete details, visit the CRA web site", "Run menu item Help | Government Guides",
     "Click on Filing via internet"},
};

// The last entry sets runMenuItem, so the first instruction and the second additional line are
// built from it and the menu path. Its closing blank is needed because the path is appended
// directly.
constexpr SheetTexts frenchSheet{
    "Fichier Internet de données",
    "Nom de fichier",
    "Emplacement",
    "Genre de déclaration",
    "Année d'imposition",
    "Le numéro du transmetteur",
    "Le compte de transmission",
    "L'ID de représentant",
    "Le nom du transmetteur",
    "Consignes - Remise via l'internet",
    {"Exécuter le choix du menu Internet | Passerelles Internet", "Cliquer sur Fédéral",
     "Suivre les consignes que vous y trouverez",
     "Vous aurez besoin des renseignements suivants :", "Votre numéro d'entreprise", "Votre code d'accès Web",
     "Le code d'accès Internet vous est envoyé par l'Agence du revenu du Canada.",
     "Vous devrez faire des copies de tous vos documents ainsi que du fichier XML"},
    "Renseignements supplémentaires",
    {"Pour plus de détails, visitez le site Web de l'ARC", "Exécuter le choix du menu Aide | Guides sur Internet",
     "Cliquer sur Support Internet - Fédéral"},
    "Exécuter le choix du menu ",
};

// A long location in pieces that fit the value column, cut after a separator where one is near.
std::vector<std::string> locationLines(const std::string& location)
{
    // Counted in characters, not bytes, so accented letters in a folder name don't shorten the
    // line.
    constexpr std::size_t perLine = 60;
    std::vector<std::string> lines;
    std::string rest = location;
    // The loop only cuts while the rest is too long, and the remainder is added after it. The
    // result therefore has at least one entry, even for an empty location, and the pieces joined
    // together give the location back.
    while (text::characterCount(rest) > perLine) {
        const std::string head(text::firstCharacters(rest, perLine));
        // Looks for the last separator in the first 60 characters. One found before byte 30 would
        // leave a very short piece, so the full head is taken instead. Otherwise the separator
        // stays at the end of the piece: with one at index 50 of a 70-character plain path, the
        // pieces are 51 and 19 long.
        auto cut = head.find_last_of("/\\");
        if (cut == std::string::npos || cut < perLine / 2)
            cut = head.size();
        else
            ++cut;
        lines.push_back(rest.substr(0, cut));
        rest.erase(0, cut);
    }
    lines.push_back(rest);
    return lines;
}

// The pass over "RCSumsNR4" that both reports make, with the progress and
// the confirmed Cancel. False when it stopped: cancelled or unreadable.
bool readSummaries(const fs::path& file, ui::Progress& progress, const std::function<void(const SummaryLine&)>& each,
                   bool& cancelled, std::string& error)
{
    SummaryFileReader reader(file);
    if (!reader.open()) {
        error = reader.error();
        return false;
    }
    progress.setProgress(0, reader.records());
    SummaryLine line;
    long long done = 0;
    while (true) {
        // Asked before each record, so a cancelled pass returns with error still empty. That is
        // how the caller tells a cancel from a file that could not be read.
        if (progress.cancelled()) {
            cancelled = true;
            return false;
        }
        if (!reader.next(line))
            break;
        each(line);
        progress.setProgress(++done, reader.records());
    }
    // The reader's next gives false both at the end and on a failure; only its error text tells
    // the two apart. An empty file has no error and counts as a completed pass.
    error = reader.error();
    return error.empty();
}

// Falls back to a general text when errno is 0, since a stream can fail without setting it.
std::string errnoText() { return errno ? std::generic_category().message(errno) : std::string("input/output error"); }

}  // namespace

// ---- Reading "RCSumsNR4".

SummaryFileReader::SummaryFileReader(fs::path file)
    : m_file(std::move(file))
{
}

// Must succeed before next is called, as it sets the number of records that next counts against.
bool SummaryFileReader::open()
{
    // Cleared first so that a value left by some earlier call isn't reported as the reason this
    // open failed.
    errno = 0;
    m_in.open(m_file, std::ios::binary);
    if (!m_in) {
        m_error = errnoText();
        return false;
    }
    std::error_code ec;
    // This overload reports through ec instead of throwing. The size is turned into a record count
    // rounded up, so a file of two and a half records counts as 3.
    const auto size = fs::file_size(m_file, ec);
    if (ec) {
        m_error = ec.message();
        return false;
    }
    // A record cut short at the end is read, and refused, as a record.
    m_records = static_cast<long long>((size + summaryRecordSize - 1) / summaryRecordSize);
    return true;
}

// Reads one record into line and gives false at the end or on an error. An error is final: once
// m_error is set, every later call returns at once. After a failure line may be partly
// overwritten, so it is to be used only when the result is true.
bool SummaryFileReader::next(SummaryLine& line)
{
    if (!m_error.empty() || m_read >= m_records)
        return false;
    std::string bytes(static_cast<std::size_t>(summaryRecordSize), ' ');
    m_in.read(bytes.data(), summaryRecordSize);
    const auto got = m_in.gcount();
    // Counted before the checks, so that messages number the records from 1.
    ++m_read;
    const std::string where = "record " + std::to_string(m_read) + " of " + m_file.filename().string();
    if (got != summaryRecordSize) {
        m_error = m_in.bad() || got == 0 ? errnoText() : where + " is cut short";
        return false;
    }
    const WorkRecord record(summaryLayout(), bytes);
    // The type is checked before any other field, because the layout's positions mean nothing for
    // a record of another kind.
    if (record.raw(sums("RCTTYPE")) != summaryRecordType) {
        m_error = where + " is not a summary record";
        return false;
    }
    // Stores the number, or 0 when the field can't be read as one, and in that case also sets
    // m_error with the record and the field named.
    auto number = [&](const WorkField& field, std::int64_t& value) {
        const auto n = record.number(field);
        if (!n)
            m_error = where + " holds other than digits in " + std::string(field.name);
        value = n.value_or(0);
        return n.has_value();
    };
    // The field holds cents without a decimal point: 123456 becomes 1234.56.
    auto money = [&](const WorkField& field, text::Money& value) {
        std::int64_t cents = 0;
        const bool ok = number(field, cents);
        value = text::Money::fromCents(cents);
        return ok;
    };
    // Work-file text is in Windows-1252 and padded to the field's width, so it is converted and
    // its trailing blanks removed.
    auto textOf = [&](const WorkField& field) {
        return std::string(text::trimRight(text::fromWindows1252(record.raw(field))));
    };
    // The chain stops at the first bad field, so the message names that one and isn't overwritten
    // by a later field.
    if (!number(sums("NUMBERSLIPS"), line.slips) || !money(sums("BOX16_GROSS"), line.box16)
        || !money(sums("BOX17_WITHHELD"), line.box17) || !money(sums("BOX26_GROSS"), line.box26)
        || !money(sums("BOX27_WITHHELD"), line.box27))
        return false;
    line.payerUserId = textOf(sums("KESTRINPAYERUSER_ID"));
    line.slipName = textOf(sums("SLIPNAME_01"));
    line.incomeCode1 = textOf(sums("INCCODE01"));
    line.currency1 = textOf(sums("CURRENCYCODE01"));
    line.incomeCode2 = textOf(sums("INCCODE02"));
    line.currency2 = textOf(sums("CURRENCYCODE02"));
    return true;
}

// ---- Texts.

std::string taxYearText(const std::string& filingTaxYear) { return "Tax year - " + filingTaxYear; }

// Only "2" and "3" are told apart. Anything else, an empty text included, is shown as Original.
std::string dataTypeText(const std::string& dataType)
{
    if (dataType == "2")
        return "Data Type - Amended";
    if (dataType == "3")
        return "Data Type - Cancelled";
    return "Data Type - Original";
}

// Drops one closing separator, so "/data/out/" becomes "/data/out". A path of a single character
// is left alone, which keeps "/" from becoming empty.
std::string locationText(const std::string& dataPath)
{
    std::string s = dataPath;
    if (s.size() > 1 && (s.back() == '/' || s.back() == '\\'))
        s.pop_back();
    return s;
}

// Gathers the values known before the jobs start. The date and time are those of this call, not of
// the printing. The transmitter's values are not set here; each job adds them through
// readTransmitter.
FilingReportValues filingReportValues(const std::string& filingTaxYear, const std::string& xmlFileNameShort,
                                      const std::string& dataPath, bool greenBar, Language language)
{
    FilingReportValues v;
    v.reportDate = text::dateInWords(text::today(), language);
    v.reportTime = text::timeOfDayText(text::secondsSinceMidnight());
    v.filingTaxYear = filingTaxYear;
    v.xmlFileNameShort = xmlFileNameShort;
    v.dataPath = dataPath;
    v.greenBar = greenBar;
    return v;
}

// ---- RevCanRptInternal.

InternalReportPages::InternalReportPages(pages::PageSink& sink, const FilingReportValues& values)
    : m_writer(sink, internalLayout())
    , m_line(detailBand(false))
    , m_shadedLine(detailBand(true))
    , m_totals(totalsBand())
    , m_greenBar(values.greenBar)
{
    // Done in the constructor so that header and footer are in place before add can print a line.
    setUpInternalReport(m_writer, values);
}

// Adds the line to the running totals and prints it. The totals are kept as Money and whole
// numbers, so they don't depend on the formatted or blanked texts of the line.
bool InternalReportPages::add(const SummaryLine& line)
{
    ++m_count;
    m_slips += line.slips;
    m_box16 += line.box16;
    m_box17 += line.box17;
    m_box26 += line.box26;
    m_box27 += line.box27;
    Band& band = m_greenBar && m_count % 4 == 0 ? m_shadedLine : m_line;
    fillLine(band, line);
    return m_writer.print(band);
}

// To be called once, after the last add. Without any summaries it still prints a totals line with
// a count of 0. The code columns stay empty, as codes can't be added up.
bool InternalReportPages::finish()
{
    m_totals.setText("Identifier", wholeNumber(m_count));
    m_totals.setText("Payer", "Summaries");
    m_totals.setText("Slips", wholeNumber(m_slips));
    m_totals.setText("Box16", amount(m_box16));
    m_totals.setText("Box17", amount(m_box17));
    m_totals.setText("Box26", amount(m_box26));
    m_totals.setText("Box27", amount(m_box27));
    m_writer.print(m_totals);
    return m_writer.finish();
}

// ---- RevCanRptTransmittal.

bool transmittalSheet(pages::PageSink& sink, const FilingReportValues& v)
{
    const SheetTexts& t = v.transmitterFrench ? frenchSheet : englishSheet;
    // The sheet is a single band as high as the page, so all positions below are measured from the
    // top left corner of the paper.
    pages::ReportWriter writer(sink, pages::ReportLayout{});
    Band sheet(pages::letterHeight);
    const Font titleFont{"Arial", 18, true};
    const Font headingFont{"Arial", 12, true};
    const Font plain{"Arial", 11, false};
    constexpr int labelX = 1250;
    constexpr int valueX = 3750;
    // Comes to 4000: from 3750 up to a right margin of 750.
    constexpr int valueWidth = 8500 - 750 - valueX;
    constexpr int row = 330;
    sheet.addText("Title", 750, 1000, 7000, Align::Center, titleFont).text = t.title;

    int y = 2000;
    // Sets a label and its value at the current y, then moves down one row. The order of the calls
    // is thus the order on the page.
    auto pair = [&](const char* name, const char* label, const std::string& value) {
        sheet.addText(std::string(name) + "Label", labelX, y, valueX - labelX - 100, Align::Left, plain).text = label;
        sheet.addText(name, valueX, y, valueWidth, Align::Left, plain).text = value;
        y += row;
    };
    pair("FileName", t.fileName, v.xmlFileNameShort);
    // locationLines gives at least one piece, so taking the front is valid even when the path is
    // empty.
    const auto location = locationLines(locationText(v.dataPath));
    pair("Location", t.location, location.front());
    // Further pieces sit closer together than rows. With Location at 2330, y is then 2660, the
    // second piece goes to 2560 and y becomes 2890, so the pieces are 230 apart and the next label
    // is a full row below the last one.
    for (std::size_t i = 1; i < location.size(); ++i) {
        sheet.addText("Location" + std::to_string(i + 1), valueX, y - 100, valueWidth, Align::Left, plain).text
            = location[i];
        y += row - 100;
    }
    pair("ReturnType", t.returnType, "NR4");
    pair("TaxYear", t.taxYear, v.filingTaxYear);
    if (v.transmittal == Transmittal::LoginAccount) {
        // The account the sender logs in with, by its kind; the RepID where one is set.
        const auto* kind = store::accountKindOf(v.loginKind);
        // An account kind that isn't recognised gives a null pointer, and the account is then
        // printed without a kind before it. With a kind but no account, the kind stands alone
        // without a trailing blank.
        std::string account(text::trimRight(v.loginAccount));
        if (kind)
            account = std::string(v.transmitterFrench ? kind->french : kind->english)
                + (account.empty() ? "" : " " + account);
        pair("FilingAccount", t.filingAccount, account);
        if (const std::string repId(text::trimBlanks(v.repId)); !repId.empty())
            pair("RepId", t.repId, repId);
    } else {
        sheet.addText("TransmitterNumberLabel", labelX, y, valueX - labelX - 100, Align::Left, plain).text
            = t.transmitterNumber;
        sheet.addText("TransmitterAlpha", valueX, y, 400, Align::Left, plain).text = "MM";
        // Stays empty for the number 0, which leaves the place after "MM" blank. Other numbers are
        // padded to six digits: 1234 prints as 001234.
        char digits[16] = "";
        if (v.transmitterNumber != 0)
            std::snprintf(digits, sizeof digits, "%06lld", static_cast<long long>(v.transmitterNumber));
        sheet.addText("TransmitterNumber", valueX + 400, y, 1500, Align::Left, plain).text = digits;
        y += row;
    }
    pair("TransmitterName", t.transmitterName, v.transmitterName);

    y += 500;
    sheet.addText("InstructionsHeading", labelX, y, 6000, Align::Left, headingFont).text = t.instructionsHeading;
    y += 450;
    // The indented entries begin at 1950, the others at 1550. The width shrinks by as much, so all
    // lines end at 8000.
    for (int i = 0; i < 8; ++i) {
        // What is required, indented under its line.
        const int x = i == 4 || i == 5 ? labelX + 700 : labelX + 300;
        // The menu path is asked for in French because only the French sheet sets runMenuItem.
        sheet.addText("Instruction" + std::to_string(i + 1), x, y, 8000 - x, Align::Left, plain).text
            = i == 0 && t.runMenuItem ? t.runMenuItem + shell::menuPath("?INTERNETGATEWAY", Language::French)
                                      : std::string(t.instructions[i]);
        y += row;
    }
    y += 500;
    sheet.addText("AdditionalHeading", labelX, y, 6000, Align::Left, headingFont).text = t.additionalHeading;
    y += 450;
    for (int i = 0; i < 3; ++i) {
        sheet.addText("Additional" + std::to_string(i + 1), labelX + 300, y, 8000 - labelX - 300, Align::Left, plain)
            .text
            = i == 1 && t.runMenuItem ? t.runMenuItem + shell::menuPath("?HELPGUIDES", Language::French)
                                      : std::string(t.additional[i]);
        y += row;
    }
    writer.print(sheet);
    return writer.finish();
}

// ---- The copies helper and the runs.

void finishReportPages(pages::Document& document, int copies, bool pageOfPages)
{
    // Without pages there is nothing to number or copy.
    if (document.pages.empty())
        return;
    // The printer is handed one copy of the page list; the list holds every copy.
    const bool printerCopies = copies > 1 && pages::printerHandlesCopies(false, false);
    // Done before handleCopies, while the list still holds each page once, so that repeated pages
    // don't enter into the numbering.
    if (pageOfPages)
        pages::assignPageOfPages(document);
    pages::handleCopies(document, printerCopies ? 1 : copies);
}

namespace {

// Transmitter record 1 into the values; a missing transmitter leaves them blank.
records::Result readTransmitter(store::FileSet& files, FilingReportValues& v)
{
    // Only a transmitter that isn't found is turned into success. Any other failure is handed back
    // and ends the job before a page is made.
    records::Result failure;
    const auto transmitter = returnTransmitter(files, {}, failure);
    if (!transmitter)
        return failure.status() == records::Status::NotFound ? records::Result{} : failure;
    // The login texts are copied as stored; transmittalSheet trims them when it prints them.
    v.dataType = std::string(transmitter->text(store::tra("FEDDATATYPE")));
    v.transmitterFrench = transmitter->text(store::tra("LANGUAGEISFRENCH")) == "1";
    v.transmitterNumber = transmitter->number(store::tra("FEDMMNUMBER"));
    v.transmitterName = std::string(text::trimRight(transmitter->text(store::tra("NAME01"))));
    v.loginKind = std::string(transmitter->text(store::tra("LOGINKIND")));
    v.loginAccount = std::string(transmitter->text(store::tra("LOGINACCOUNT")));
    v.repId = std::string(transmitter->text(store::tra("REPID")));
    return {};
}

constexpr shell::Text notPrintedTitle{"Report Not Printed", "Rapport non imprimé", true};
// %Report and %ErrorText are filled in by runFilingReport, so both must appear under these names
// in either language.
constexpr shell::Text notPrintedText{
    "The report %Report was not printed: %ErrorText.|The XML file of the return was written all the same.",
    "Le rapport %Report n'a pas été imprimé : %ErrorText.|Le fichier XML de la déclaration a été écrit tout de même.",
    true};
// Stands in for %ErrorText when the print sink gives no text of its own.
constexpr shell::Text refusedText{"the printer refused the job", "l'imprimante a refusé le travail", true};

ui::Message cancelQuestion(const shell::ReportTexts& texts)
{
    return ui::question(texts("CancelAreYouSureTitle"), texts("CancelAreYouSureText"));
}

// One filing report as a job: the pass over the summaries, then its pages
// finished by the copies helper and sent to the printer.
shell::PrintRunResult runFilingReport(
    const FilingReportsRequest& request, const char* job, bool pageOfPages, const shell::FileNamesSource& names,
    ui::Ui& ui, pages::Output& output,
    const std::function<bool(pages::PageSink& kept, const FilingReportValues& values, ui::Progress& progress,
                             bool& cancelled, std::string& error)>& pass)
{
    // These three are captured by reference: the job writes them, and the code after runPrint
    // reads them to choose the message.
    std::string unreadable;
    bool printFailed = false;
    std::string notPrinted;
    const auto work = [&](pages::PageSink& sink, shell::PrintProgress& progress, shell::PrintPass& result) {
        // The pass gets this wrapper instead of the plain progress, so its checks for a cancel go
        // through the question.
        ui::ConfirmedCancel confirmed(progress, ui, cancelQuestion(request.texts));
        // The job's own files: it may run on a thread of its own.
        store::FileSet files(names);
        // A copy, because the transmitter's values are added to it and the request is shared by
        // both jobs.
        FilingReportValues values = request.values;
        result.failure = readTransmitter(files, values);
        if (!result.failure)
            return;
        // Holds the pages in memory. The printer's sink isn't touched until the whole pass is
        // over, so no partial report comes out.
        pages::DocumentSink kept;
        // Cancelled, or the file unreadable, which is told once the job is over.
        bool cancelled = false;
        const bool made = pass(kept, values, confirmed, cancelled, unreadable);
        if (cancelled)
            result.end = ui::RunEnd::Cancelled;
        // The cancel is asked once more here, since it may come after the last record, when the
        // pass itself has already succeeded.
        if (!made || confirmed.cancelled()) {
            // An error text means the file was at fault; without one, the only way to get here is
            // treated as a cancel.
            result.end = unreadable.empty() ? ui::RunEnd::Cancelled : ui::RunEnd::Failed;
            return;
        }
        auto document = kept.take();
        finishReportPages(document, request.copies, pageOfPages);
        // Counted after finishReportPages, so it includes the copies that were added to the list.
        result.pages = static_cast<int>(document.pages.size());
        if (result.pages > 0 && !pages::sendDocument(document, sink)) {
            // Told below in the return's own words: the XML stands.
            printFailed = true;
            notPrinted = sink.error();
            result.end = ui::RunEnd::Failed;
        }
    };
    const pages::PrintTarget printer{request.printer, 265, job};
    auto run = shell::runPrint({.preview = false,
                                .printer = printer,
                                .texts = request.texts,
                                .language = request.language,
                                .previewTitle = job},
                               ui, output, work);
    // An unreadable file comes first. In that case the job returned before sending, so the two
    // messages can't both apply.
    if (!unreadable.empty()) {
        ui.show(shell::legacyMessage(30, summaryFileLabel, unreadable));
        run.end = ui::RunEnd::Failed;
    } else if (printFailed) {
        // The message always needs a reason, so an empty one from the sink is replaced.
        if (notPrinted.empty())
            notPrinted = refusedText.in(request.language);
        ui.show(ui::notice(notPrintedTitle.in(request.language),
                           text::replacePlaceholders(notPrintedText.in(request.language),
                                                     {{"Report", job}, {"ErrorText", notPrinted}}),
                           ui::Beep::Exclamation));
    }
    return run;
}

}  // namespace

// Runs the table first and the sheet second. The second job starts whatever became of the first,
// and each outcome is reported separately.
FilingReportsOutcome printFilingReports(const FilingReportsRequest& request, const shell::FileNamesSource& names,
                                        ui::Ui& ui, pages::Output& output)
{
    const auto file = summaryWorkFilePath(request.workDirectory);
    FilingReportsOutcome outcome;
    outcome.internal = runFilingReport(
        request, internalReportJob, true, names, ui, output,
        [&](pages::PageSink& kept, const FilingReportValues& values, ui::Progress& progress, bool& cancelled,
            std::string& error) {
            InternalReportPages pages(kept, values);
            // On a cancel or an error the totals are never printed, as they would cover only part
            // of the summaries.
            if (!readSummaries(
                    file, progress, [&](const SummaryLine& line) { pages.add(line); }, cancelled, error))
                return false;
            pages.finish();
            return true;
        });
    // The sheet prints after the last record, whether or not there were any.
    outcome.transmittal = runFilingReport(request, transmittalReportJob, false, names, ui, output,
                                          [&](pages::PageSink& kept, const FilingReportValues& values,
                                              ui::Progress& progress, bool& cancelled, std::string& error) {
                                              // Every record is read: a damaged file stops the sheet too.
                                              if (!readSummaries(
                                                      file, progress, [](const SummaryLine&) {}, cancelled, error))
                                                  return false;
                                              // Reached only once every record has been read
                                              // without error, though the sheet itself uses none
                                              // of their contents.
                                              transmittalSheet(kept, values);
                                              return true;
                                          });
    return outcome;
}

}  // namespace nr4::filing
