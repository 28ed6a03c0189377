/*
 * Prints a summary page for each payer tagged for the summary job, its boxes worked out from the
 * payer record and from its recipients' slips. The driver printNR4Summary goes through selection,
 * printer choice and copy count before runSummaryReport starts the job. Inside the job,
 * writeSummaries walks the payers: it adds up the recipients with addToTotals, turns payer, totals
 * and operator values into a SummaryValues with buildSummary, and sets that into the band with
 * fillSummary. One band serves the whole run, and its field names tie summaryBand and fillSummary
 * together. Money stays in whole cents until it is set as text.
 */
#include "forms/summary_form.h"

#include "platform/records/record.h"
#include "platform/text/date.h"
#include "platform/text/windows1252.h"
#include "platform/ui/ui.h"
#include "selection/jobs.h"
#include "selection/walks.h"
#include "shell/messages.h"
#include "shell/texts.h"
#include "store/file_set.h"
#include "store/lookup_rows.h"
#include "store/payer_file.h"
#include "store/recipient_file.h"
#include "store/users_file.h"

namespace nr4::forms {
namespace {

using pages::Align;
using pages::Font;
using records::Record;
using records::Result;
using shell::Text;
using store::FileId;

constexpr Text summaryTitle{"NR4 Summary", "Sommaire NR4"};

// Width of a run of Courier New, whose characters are 0.6 of the point size wide, in thousandths
// of an inch plus 5 spare. Seven characters at 12 points give 7 * 12 * 600 / 72 + 5 = 705.
// Multiplying before dividing keeps the rounding down to the last step.
constexpr int charWidth(int chars, int points = 10) { return chars * points * 600 / 72 + 5; }

const Font big{"Courier New", 12, true};

struct AmountBox {
    const char* name;
    int x;
    int y;
};
// The order is shared with the values array in fillSummary, which pairs the two by index. A box
// added, dropped or moved here needs the same change there.
constexpr AmountBox amountBoxes[] = {
    {"Box18", 4615, 4425}, {"Box22", 6615, 4425}, {"Box26", 4615, 4725}, {"Box28", 6615, 4725},
    {"Box30", 4615, 5025}, {"Box32", 4615, 5575}, {"Box82", 4615, 5875}, {"Difference", 4615, 6175},
    {"Box84", 2915, 6625}, {"Box86", 6315, 6625},
};

// A zero amount leaves its box empty. The format is the English one whatever the language of the
// report.
std::string amount17(std::int64_t cents)
{
    return cents == 0 ? std::string() : text::Money::fromCents(cents).format(true, Language::English);
}

// Pads with zeros on the left: 3 at width 2 gives "03". A number already wider than the width is
// returned whole.
std::string digits(long value, int width)
{
    auto s = std::to_string(value);
    if (static_cast<int>(s.size()) < width)
        s.insert(0, static_cast<std::size_t>(width) - s.size(), '0');
    return s;
}

}  // namespace

void addToTotals(SlipTotals& totals, const Record& e)
{
    // Without the slip flag a recipient counts for nothing, amounts included. With it, both income
    // lines (boxes 16/17 and 26/27) go into the totals but count as a single slip.
    if (e.number(store::emp("PRINT_NR")) == 0)
        return;
    totals.slips += 1;
    totals.gross += e.number(store::emp("BOX16_GROSS")) + e.number(store::emp("BOX26_GROSS"));
    totals.tax += e.number(store::emp("BOX17_WITHHELD")) + e.number(store::emp("BOX27_WITHHELD"));
}

std::string spacedOut(std::string_view text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Bytes of the form 10xxxxxx continue a UTF-8 character, so no space goes before them and
        // an accented letter stays in one piece.
        if (!out.empty() && (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80)
            out += ' ';
        out += text[i];
    }
    return out;
}

std::string summaryPhone(std::int64_t phone)
{
    if (phone <= 0)
        return {};
    // The remainder keeps at most ten digits and the padding makes it exactly ten, so the fixed
    // cuts below always fit. 5550123 becomes 0005550123 and prints as "000", the gap, then
    // "555-0123".
    const auto all = digits(static_cast<long>(phone % 10000000000LL), 10);
    return all.substr(0, 3) + "        " + all.substr(3, 3) + "-" + all.substr(6);
}

// Works out the values without touching files or the page, so everything it needs comes in as
// arguments. The totals must already be complete for this payer.
SummaryValues buildSummary(const Record& p, const SlipTotals& totals, const OperatorValues& op,
                           const std::string& reportDate, const LookupDescription& describe)
{
    SummaryValues s;
    s.totals = totals;
    s.payer = store::payerBlock(p, describe);
    s.account = firstChars(p.text(store::pyr("NR_ACCTNUMBER")), 20);
    s.gross26 = p.number(store::pyr("GROSSNR601_602"));
    s.tax28 = p.number(store::pyr("TAXNR601_602"));
    // Boxes 30 and 32 add the payer's own NR601/602 figures to the slip totals. The remittances
    // are then taken from the combined tax.
    s.gross30 = totals.gross + s.gross26;
    s.tax32 = totals.tax + s.tax28;
    s.remittances = p.number(store::pyr("TAXREMITTANCES"));
    // Signed, in cents. Tax of 100000 with 99800 remitted leaves 200, a balance due; with 100300
    // remitted it leaves -300, stored as an overpayment of 300. Inside the tolerance both of those
    // stay 0 and print blank, while the difference itself still prints.
    s.difference = s.tax32 - s.remittances;
    // Differences within 1.99 either way are neither owed nor refunded.
    if (s.difference > 199)
        s.balanceDue = s.difference;
    else if (s.difference < -199)
        s.overpayment = -s.difference;
    // Zero means the payer's own contact is used, anything else the operator's. Name and phone
    // change together; the certifying title below has a flag of its own.
    if (p.number(store::pyr("CONTACTDEFAULT")) == 0) {
        s.contactName = std::string(p.text(store::pyr("CONTACTNAME")));
        s.contactPhone = p.number(store::pyr("CONTACTPHONE"));
    } else {
        s.contactName = op.contactName;
        s.contactPhone = op.contactPhone;
    }
    s.certifyTitle = p.number(store::pyr("CERTIFYDEFAULT")) != 0 ? op.certifyTitle
                                                                 : std::string(p.text(store::pyr("CERTIFYTITLE")));
    s.year = spacedOut(firstChars(p.text(store::pyr("YEAR")), 4));
    s.showYear = p.number(store::pyr("ISESTATEORTRUST")) == 0;
    if (!s.showYear) {
        // The period end is a yyyymmdd number: 20160331 splits into 2016, 3 and 31, which become
        // "2 0 1 6", "0 3" and "3 1". A part that is zero is left blank, so an unset date prints
        // nothing.
        const long end = static_cast<long>(p.number(store::pyr("PERIODENDDATE")));
        const long y = end / 10000, m = end / 100 % 100, d = end % 100;
        s.estateYear = y == 0 ? std::string() : spacedOut(digits(y, 4));
        s.estateMonth = m == 0 ? std::string() : spacedOut(digits(m, 2));
        s.estateDay = d == 0 ? std::string() : spacedOut(digits(d, 2));
    }
    s.reportDate = reportDate;
    s.showDate = p.number(store::pyr("CERTIFYDATE")) != 0;
    // The caption follows the payer's language flag, not the language the report was asked for in.
    s.caption = reportCodeCaption(p.text(store::pyr("DATAORGAMCXL")),
                                  p.number(store::pyr("LANGUAGEISFRENCH")) != 0 ? Language::French : Language::English);
    return s;
}

// Builds the empty fields once per run. The names are the only link to fillSummary, so renaming a
// field means changing both functions.
pages::Band summaryBand()
{
    pages::Band band(10600);
    band.addText("Caption", 4775, 450, 1400, Align::Left, Font{"Arial", 12, true});
    band.addText("PYR:YEAR", 2300, 1565, charWidth(7, 12), Align::Left, big);
    band.addText("EstateYear", 6450, 1565, charWidth(7, 12), Align::Left, big);
    band.addText("EstateMonth", 7250, 1565, charWidth(3, 12), Align::Left, big);
    band.addText("EstateDay", 7650, 1565, charWidth(3, 12), Align::Left, big);
    band.addText("PYR:NR_ACCTNUMBER", 1650, 2150, charWidth(20));
    for (int i = 0; i < 6; ++i)
        band.addText("PayerLine" + std::to_string(i + 1), 550, 2700 + 150 * i, charWidth(50));
    // Totals that outgrow their boxes are set smaller, never cut.
    band.addText("Box88", 665, 4425, charWidth(7), Align::Right).whole = true;
    for (const auto& b : amountBoxes)
        band.addText(b.name, b.x, b.y, charWidth(17), Align::Right).whole = true;
    band.addText("ContactName", 750, 7541, charWidth(26));
    band.addText("ContactPhone", 5320, 7541, charWidth(19));
    band.addText("ReportDate", 675, 8300, 1300);
    band.addText("CertifyTitle", 5875, 8300, 2600);
    return band;
}

// Puts the form image into the writer's own form band, apart from the band of values. It has to
// run before the first page is printed.
void setUpSummaryReport(pages::ReportWriter& writer, const art::FormArt& art)
{
    const auto& form = art.summary;
    writer.formBand().addImage("Form", std::string(form.resource), form.pageX, form.pageY, form.width, form.height);
}

void fillSummary(pages::Band& band, const SummaryValues& s)
{
    // The band still carries the previous payer's state. Everything is shown again first, then
    // either the year or the three estate fields are hidden, and the date if it is not wanted;
    // each text is set anew, blanks included.
    band.setAllVisible(true);
    band.setText("Caption", firstChars(s.caption, 10));
    band.setText("PYR:YEAR", s.year);
    band.setText("EstateYear", s.estateYear);
    band.setText("EstateMonth", s.estateMonth);
    band.setText("EstateDay", s.estateDay);
    band.setVisible("PYR:YEAR", s.showYear);
    for (const char* n : {"EstateYear", "EstateMonth", "EstateDay"})
        band.setVisible(n, !s.showYear);
    band.setText("PYR:NR_ACCTNUMBER", s.account);
    for (int i = 0; i < 6; ++i)
        band.setText("PayerLine" + std::to_string(i + 1), firstChars(s.payer[static_cast<std::size_t>(i)], 50));
    band.setText("Box88", s.totals.slips == 0 ? std::string() : std::to_string(s.totals.slips));
    // Same order as amountBoxes: slip totals, the payer's figures, combined figures, remittances,
    // difference, overpayment, balance due.
    const std::int64_t values[] = {s.totals.gross, s.totals.tax,  s.gross26,    s.tax28,       s.gross30,
                                   s.tax32,        s.remittances, s.difference, s.overpayment, s.balanceDue};
    for (std::size_t i = 0; i < std::size(amountBoxes); ++i)
        band.setText(amountBoxes[i].name, amount17(values[i]));
    band.setText("ContactName", firstChars(s.contactName, 26));
    band.setText("ContactPhone", summaryPhone(s.contactPhone));
    band.setText("ReportDate", firstChars(s.reportDate, 12));
    band.setVisible("ReportDate", s.showDate);
    band.setText("CertifyTitle", firstChars(s.certifyTitle, 26));
}

// Opens and closes the Users file itself. With no user id, no file or no matching user, the values
// come back blank and the report goes on without them.
OperatorValues operatorValues(store::FileSet& files, std::int64_t user)
{
    OperatorValues op;
    if (user <= 0 || !files.open(FileId::Users, records::OpenMode::MustExist, records::KeyRepair::Rebuild))
        return op;
    auto& users = files.file(FileId::Users);
    users.record().clear();
    users.record().setNumber(store::usr("AUTOINC"), user);
    if (users.fetch("KeyAutoInc")) {
        const auto& r = users.record();
        op.contactName = std::string(text::trimRight(r.text(store::usr("CONTACTGIVENNAME")))) + " "
            + std::string(r.text(store::usr("CONTACTSURNAME")));
        op.contactPhone = r.number(store::usr("CONTACTPHONE"));
        op.certifyTitle = std::string(r.text(store::usr("CERTIFYTITLE")));
    }
    files.close(FileId::Users);
    return op;
}

// The result speaks for reading the records; trouble in the sink is reported through sinkFailed
// instead. Each of the three out pointers may be null.
Result writeSummaries(const SummaryReportRequest& request, store::FileSet& files, pages::PageSink& sink,
                      ui::Progress* progress, bool* cancelled, int* pages, bool* sinkFailed)
{
    const auto op = operatorValues(files, request.user);
    const auto date = text::dateInWords(request.reportDate ? request.reportDate : text::today(), request.language);
    store::LookupDescriptions lookup(files);
    const auto describe = lookup.function();
    pages::ReportWriter writer(sink, {});
    setUpSummaryReport(writer, *slipFacesOf(yearOfFiles(files.names())).art);
    auto band = summaryBand();

    // On this early return the out values are left untouched, so the caller must have set them
    // beforehand.
    if (auto r = files.open(FileId::Recipient); !r)
        return r;
    auto& recipients = files.file(FileId::Recipient);
    // The walk needs just the slip flag and the four amounts that addToTotals reads. The limit is
    // lifted again after the walk, however it ended.
    recipients.setReadFields({recipients.def().fieldIndex(store::emp("PRINT_NR")),
                              recipients.def().fieldIndex(store::emp("BOX16_GROSS")),
                              recipients.def().fieldIndex(store::emp("BOX17_WITHHELD")),
                              recipients.def().fieldIndex(store::emp("BOX26_GROSS")),
                              recipients.def().fieldIndex(store::emp("BOX27_WITHHELD"))});
    const auto outcome = selection::walkTaggedPayers(
        files, request.user, selection::job::summary, progress, 0,
        [&](const records::Record& payer) {
            // Fresh totals for each payer. The key buffer is cleared and given the payer's id so
            // that the walk covers that payer's recipients; if there are none, the page is still
            // printed with zero totals.
            SlipTotals totals;
            recipients.record().clear();
            recipients.record().setNumber(store::emp("PAYERAUTOINC"), payer.number(store::pyr("AUTOINC")));
            if (recipients.set(recipients.def().keyIndex("KeyPayer"), records::Position::AtBuffer, 1))
                while (recipients.next())
                    addToTotals(totals, recipients.record());
            recipients.pause();
            fillSummary(band, buildSummary(payer, totals, op, date, describe));
            // The copies of one payer come out one after another before the next payer is read.
            for (int c = 0; c < request.copies; ++c)
                writer.print(band);
            return !writer.failed();
        },
        cancelled);
    recipients.setReadFields({});
    files.close(FileId::Recipient);
    // The report is closed off only after a full walk. A cancelled or failed one skips this, but
    // its pages are still counted below.
    if (outcome && !(cancelled && *cancelled))
        writer.finish();
    if (pages)
        *pages = writer.pagesProduced();
    if (sinkFailed)
        *sinkFailed = writer.failed();
    return outcome;
}

PrintRunResult runSummaryReport(const SummaryReportRequest& request, const FileNamesSource& names, ui::Ui& ui,
                                pages::Output& output)
{
    return runPrint({.preview = request.preview,
                     .printer = request.printer,
                     .texts = request.texts,
                     .language = request.language,
                     .previewTitle = summaryTitle.in(request.language)},
                    ui, output, [&](pages::PageSink& sink, PrintProgress& progress, PrintPass& pass) {
                        // The file set is created inside the job and goes away with it, so no open
                        // files are shared with the caller.
                        store::FileSet files(names);
                        bool cancelled = false;
                        pass.failure = writeSummaries(request, files, sink, &progress, &cancelled, &pass.pages,
                                                      &pass.sinkFailed);
                        if (cancelled)
                            pass.end = ui::RunEnd::Cancelled;
                    });
}

// A missing step, an empty selection, a printer step that does not complete or no copy chosen all
// end as Cancelled before any report starts.
PrintRunResult printNR4Summary(const SummaryDriverOptions& options, const SummaryDriverSteps& steps,
                               const FileNamesSource& names, ui::Ui& ui, pages::Output& output)
{
    PrintRunResult none;
    none.end = ui::RunEnd::Cancelled;
    const long count = steps.select ? steps.select() : 0;
    if (count <= 0)
        return none;
    if (!steps.selectPrinter || steps.selectPrinter() != ui::RunEnd::Completed)
        return none;
    // Read after the printer step, so that choices this step stores in the settings file count for
    // this run.
    const settings::IniFile ini(options.settingsFile);
    const auto chosen = readPrinterSettings(ini, selection::job::summary, options.currentPrinter);
    // The kinds of copy matter here only by number: with the government and office copies chosen,
    // each payer prints twice.
    int copies = 0;
    for (auto c : {Copy::Govt, Copy::Payer, Copy::Office, Copy::Extra})
        copies += chosen.copy(c) ? 1 : 0;
    if (copies == 0)
        return none;
    SummaryReportRequest request;
    request.user = options.user;
    request.printer = {chosen.printer, chosen.paperTray, summaryTitle.in(options.language)};
    request.payers = count;
    request.copies = copies;
    request.preview = ini.readInt("Global", "PreviewFormsNR4", 1) != 0;
    request.reportDate = options.reportDate;
    request.language = options.language;
    request.texts = shell::ReportTexts::besideSettings(options.settingsFile);
    // The output may already hold deliveries from earlier runs. Remembering their number lets the
    // closing message deal with this run's alone.
    const std::size_t since = output.delivered().size();
    const auto run = runSummaryReport(request, names, ui, output);
    shell::tellPrinted(ui, output, since, run.end, summaryTitle.in(options.language), options.language);
    return run;
}

}  // namespace nr4::forms
