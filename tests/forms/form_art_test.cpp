/*
 * Tests that the SVG form images agree with what gets printed on them and with the data they are
 * drawn from. Two helpers carry most of the work: textsById reads captions out of the XML, while
 * QSvgRenderer tells where an element lies. The field tables give the printed positions in
 * thousandths of an inch, and textRect turns each entry into a rectangle to compare with the drawn
 * boxes. Those tables are literal figures, so a field moved in printing has to be moved here too.
 * The remaining tests compare labels and income codes with the tax year descriptions and the
 * lookup source.
 */
#include "resources/forms/form_art.h"

#include "store/tax_year.h"

#include <QFile>
#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QRegularExpression>
#include <QSvgRenderer>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace nr4::forms::art {
namespace {

// The size is passed along because a string_view need not end in a null character.
QString qs(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

// An image that can't be opened comes back as empty bytes, with no failure raised here. Callers
// notice it by an emptiness check or by the renderer being invalid.
QByteArray readResource(const FormImage& image)
{
    QFile file(qs(image.resource));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

// The texts of an image by element id.
std::map<QString, QString> textsById(const QByteArray& svg)
{
    std::map<QString, QString> texts;
    QXmlStreamReader xml(svg);
    while (!xml.atEnd()) {
        if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == u"text") {
            // The id must be copied before readElementText, which moves the reader on to the
            // closing tag. A repeated id keeps its last text, and texts without an id share the
            // empty key.
            const QString id = xml.attributes().value("id").toString();
            // By default a child element inside the text, such as a tspan, counts as an error.
            // That ends the loop, and the check below then fails.
            texts[id] = xml.readElementText();
        }
    }
    // EXPECT rather than ASSERT, since a fatal assertion can't be used in a function that returns
    // a value.
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    return texts;
}

// The years a slip can be printed for: each working year and its next.
std::vector<store::TaxYear> printedYears()
{
    std::vector<store::TaxYear> years;
    for (const auto year : store::TaxYear::workingYears()) {
        years.push_back(year);
        // A nextYear of 0 means that none follows. Any other value is dereferenced unchecked, so
        // it must name a described year. A next year that is also a working year is listed twice,
        // which only repeats its checks.
        if (const int next = year.description().nextYear; next != 0)
            years.push_back(*store::TaxYear::described(next));
    }
    return years;
}

// An image added to FormArt has to be added here as well, or the size and caption tests won't see
// it.
std::vector<FormImage> imagesOf(const FormArt& art)
{
    return {art.slip14, art.slip23, art.slipNotesEnglish, art.slipNotesFrench, art.summary};
}

// Every image drawn: those of the 2015 revision and each year's own.
std::vector<FormImage> everyImage()
{
    std::vector<FormImage> all(formImages.begin(), formImages.end());
    for (const auto year : printedYears())
        if (const FormArt& art = formArtOf(year.number()); art.year != 0)
            for (const auto& image : imagesOf(art))
                all.push_back(image);
    return all;
}

TEST(FormArt, EveryImageLoadsAtItsStatedSize)
{
    for (const FormImage& image : everyImage()) {
        SCOPED_TRACE(std::string(image.name));
        const QByteArray svg = readResource(image);
        ASSERT_FALSE(svg.isEmpty()) << "not built into the program";
        QSvgRenderer renderer(svg);
        ASSERT_TRUE(renderer.isValid());
        // One SVG unit must equal a thousandth of an inch with the origin at the corner, because
        // the field tests compare printed positions with element bounds without scaling.
        EXPECT_EQ(renderer.viewBoxF(), QRectF(0, 0, image.width, image.height));

        QXmlStreamReader xml(svg);
        ASSERT_TRUE(xml.readNextStartElement());
        ASSERT_EQ(xml.name(), u"svg");
        // The outer size must state the same length in inches with two decimals: a width of 8500
        // units has to read "8.50in".
        EXPECT_EQ(xml.attributes().value("width").toString(), QString::number(image.width / 1000.0, 'f', 2) + "in");
        EXPECT_EQ(xml.attributes().value("height").toString(), QString::number(image.height / 1000.0, 'f', 2) + "in");

        // An image found by its resource path must also be found by its name, and as the very same
        // table entry, since the pointers are compared. Images that the lookup doesn't know by
        // path skip this.
        if (const FormImage* base = findFormImage(image.resource)) {
            EXPECT_EQ(findFormImage(image.name), base);
        }
    }
    // A name or path that isn't in the table gives null, not the nearest match.
    EXPECT_EQ(findFormImage("NR4Slip"), nullptr);
    EXPECT_EQ(findFormImage(":/forms/missing.svg"), nullptr);
}

enum class Face { Courier10, Courier12Bold, Arial12Bold };

// The rectangle a printed text takes, in thousandths of an inch, measured with
// the fonts the page is printed in.
QRectF textRect(double x, double y, int skip, int chars, int width, Face face)
{
    QImage device(1, 1, QImage::Format_RGB32);
    // At 1000 dots per inch one device pixel is a thousandth of an inch, so the metrics come out
    // in the unit of the tables. A 10 point font is then about 139 units high in em size, and a
    // Courier New character about 83 wide.
    device.setDotsPerMeterX(qRound(1000 / 0.0254));
    device.setDotsPerMeterY(qRound(1000 / 0.0254));
    // The result depends on these fonts being installed. Qt quietly substitutes another font for a
    // missing one, and the measured widths change with it.
    QFont font(face == Face::Arial12Bold ? "Arial" : "Courier New");
    font.setPointSizeF(face == Face::Courier10 ? 10 : 12);
    font.setBold(face != Face::Courier10);
    const QFontMetricsF metrics(font, &device);
    // Moves past the characters printed before this part. The contact number skips 11, so it
    // starts about 917 units to the right of 5320, near 6237.
    x += metrics.horizontalAdvance(QString(skip, QChar('W')));
    double w = metrics.horizontalAdvance(QString(chars, QChar('W')));
    // For Courier the width is only an upper limit: 15 characters take about 1250, so a limit of
    // 1500 changes nothing. For Arial, whose characters differ in width, a row of W would
    // overstate the text, so the given width is taken as it is.
    if (width > 0 && (face == Face::Arial12Bold || width < w))
        w = width;
    return QRectF(x, y, w, metrics.height());
}

// One printed field and the id of the box that must hold it, without the face prefix. The tables
// fill it by position, so a new member belongs at the end with a default value. Positions are page
// positions relative to the band's top, not to the image.
struct Field {
    const char* what;
    const char* box;
    int x;
    int y;
    int chars;
    // 0 means no limit, so the character count alone decides the width.
    int width = 0;
    Face face = Face::Courier10;
    int skip = 0;  // characters of the picture before this part of it
};

// The slip fields relative to the top of the three-per-page detail band.
const std::vector<Field> slipFields = {
    {"year", "box-10", 750, 583, 4},
    {"recipient code", "box-11", 1720, 583, 1},
    {"country code", "box-12", 2430, 583, 3},
    {"payer or agent number", "box-payer-id", 3200, 583, 15, 1500},
    {"tax identification number", "box-13", 5750, 583, 15, 1700},
    {"income code 1", "box-14", 1670, 1013, 2},
    {"currency code 1", "box-15", 2420, 1013, 3},
    {"gross income 1", "box-16", 3540, 1013, 14},
    {"tax withheld 1", "box-17", 5690, 1013, 14},
    {"exemption code 1", "box-18", 7620, 1013, 1},
    {"income code 2", "box-24", 1670, 1263, 2},
    {"currency code 2", "box-25", 2420, 1263, 3},
    {"gross income 2", "box-26", 3540, 1263, 14},
    {"tax withheld 2", "box-27", 5690, 1263, 14},
    {"exemption code 2", "box-28", 7620, 1263, 1},
    {"name 1", "box-recipient", 500, 1820, 33},
    {"name 2", "box-recipient", 500, 2105, 33},
    {"recipient line 1", "box-recipient", 500, 2390, 40},
    {"recipient line 2", "box-recipient", 500, 2540, 40},
    {"recipient line 3", "box-recipient", 500, 2690, 40},
    {"recipient line 4", "box-recipient", 500, 2840, 40},
    {"recipient line 5", "box-recipient", 500, 2990, 40},
    {"recipient line 6", "box-recipient", 500, 3140, 40},
    {"payer line 1", "box-payer", 4550, 1800, 37},
    {"payer line 2", "box-payer", 4550, 1950, 37},
    {"payer line 3", "box-payer", 4550, 2100, 37},
    {"payer line 4", "box-payer", 4550, 2250, 37},
    {"payer line 5", "box-payer", 4550, 2400, 37},
    {"payer line 6", "box-payer", 4550, 2550, 37},
    {"report code", "box-recipient", 2925, 2820, 10, 1200, Face::Arial12Bold},
    {"recipient country", "box-country", 3875, 3053, 3},
    {"account number", "box-account", 5400, 3053, 15, 1500},
};

// The recipient copy: every y 260 lower, but its own places for the two names.
std::vector<Field> recipientCopyFields()
{
    // Works on a copy, so the three-per-page table stays as it is. The names are set outright
    // because a plain shift doesn't fit them: on this copy name 2 stands above name 1, at 1985
    // against 2365.
    std::vector<Field> fields = slipFields;
    for (Field& f : fields) {
        if (std::string(f.what) == "name 1")
            f.y = 2365;
        else if (std::string(f.what) == "name 2")
            f.y = 1985;
        else
            f.y += 260;
    }
    return fields;
}

// The summary's fields; its detail band starts at the page's top.
const std::vector<Field> summaryFields = {
    {"report code", "area-heading", 4775, 450, 10, 1400, Face::Arial12Bold},
    {"year", "box-year", 2300, 1565, 7, 0, Face::Courier12Bold},
    {"estate year", "box-estate-year", 6450, 1565, 7, 0, Face::Courier12Bold},
    {"estate month", "box-estate-month", 7250, 1565, 3, 0, Face::Courier12Bold},
    {"estate day", "box-estate-day", 7650, 1565, 3, 0, Face::Courier12Bold},
    {"account number", "box-account", 1650, 2150, 20},
    {"payer line 1", "box-payer", 550, 2700, 50},
    {"payer line 2", "box-payer", 550, 2850, 50},
    {"payer line 3", "box-payer", 550, 3000, 50},
    {"payer line 4", "box-payer", 550, 3150, 50},
    {"payer line 5", "box-payer", 550, 3300, 50},
    {"payer line 6", "box-payer", 550, 3450, 50},
    {"slips filed", "box-88", 665, 4425, 7},
    {"gross 18", "box-18", 4615, 4425, 17},
    {"tax 22", "box-22", 6615, 4425, 17},
    {"gross 26", "box-26", 4615, 4725, 17},
    {"tax 28", "box-28", 6615, 4725, 17},
    {"gross 30", "box-30", 4615, 5025, 17},
    {"tax 32", "box-32", 4615, 5575, 17},
    {"remittances 82", "box-82", 4615, 5875, 17},
    {"difference", "box-difference", 4615, 6175, 17},
    {"overpayment 84", "box-84", 2915, 6625, 17},
    {"balance due 86", "box-86", 6315, 6625, 17},
    {"contact name", "box-contact-name", 750, 7541, 26},
    // "###        ###-####": the area code, then the number eleven characters on.
    {"contact area code", "box-contact-area", 5320, 7541, 3},
    {"contact number", "box-contact-number", 5320, 7541, 8, 0, Face::Courier10, 11},
    {"certification date", "box-cert-date", 675, 8300, 12, 1300},
    {"certification title", "box-cert-title", 5875, 8300, 26, 2600},
};

// Each field's printed text falls inside its box, keeps out of every other
// box of the table that does not hold its own and never covers a caption.
void expectFieldsInBoxes(const FormImage& image, const std::vector<Field>& fields, int faces, int bandPitch,
                         int firstBandTop, const std::string& facePrefix)
{
    // A fatal failure in this helper returns only from the helper, so the calling test goes on
    // with its next image or year.
    const QByteArray svg = readResource(image);
    QSvgRenderer renderer(svg);
    ASSERT_TRUE(renderer.isValid());
    // Holds the captions of the whole image, not of one face, so a field that strays into a
    // neighbouring face's caption is caught too.
    std::vector<std::pair<QString, QRectF>> drawnTexts;
    for (const auto& [id, text] : textsById(svg))
        drawnTexts.push_back({text, renderer.boundsOnElement(id)});
    for (int face = 0; face < faces; ++face) {
        // Gives ids such as "face1-box-10" for the first face. With an empty prefix the ids are
        // used bare, as on the summary.
        const std::string prefix = facePrefix.empty() ? "" : facePrefix + std::to_string(face + 1) + "-";
        const int bandTop = firstBandTop + face * bandPitch;
        std::map<std::string, QRectF> boxes;
        // The boxes are gathered before any field is checked, because each field is compared with
        // the boxes of the others as well. Fields that share a box, such as the recipient lines,
        // fall together into one entry.
        for (const Field& f : fields) {
            const QString id = qs(prefix + f.box);
            ASSERT_TRUE(renderer.elementExists(id)) << id.toStdString();
            // The bounds leave out transforms of parent elements, so the boxes of a lower face
            // must be drawn at their real coordinates. A face merely shifted by its group would
            // report the wrong place.
            boxes[f.box] = renderer.boundsOnElement(id);
        }
        for (const Field& f : fields) {
            SCOPED_TRACE(std::string(image.name) + " face " + std::to_string(face + 1) + ": " + f.what);
            const QRectF text
                = textRect(f.x - image.pageX, bandTop + f.y - image.pageY, f.skip, f.chars, f.width, f.face);
            const QRectF own = boxes[f.box];
            EXPECT_TRUE(own.contains(text))
                << "text " << text.x() << "," << text.y() << " " << text.width() << "x" << text.height() << " outside "
                << f.box << " " << own.x() << "," << own.y() << " " << own.width() << "x" << own.height();
            for (const auto& [name, rect] : boxes) {
                // A box that encloses the field's own box is let off, since text inside the inner
                // box is bound to lie in the outer one too.
                if (name != f.box && !rect.contains(own)) {
                    EXPECT_FALSE(rect.intersects(text)) << "runs into " << name;
                }
            }
            for (const auto& [caption, bounds] : drawnTexts)
                EXPECT_FALSE(bounds.intersects(text)) << "prints over \"" << caption.toStdString() << '"';
        }
    }
}

// With the Canadian number on the slip: box 13 holds it, box 30 the foreign
// number beside the account number, which moves left.
std::vector<Field> withCanadianNumber(std::vector<Field> fields)
{
    for (Field& f : fields) {
        if (std::string(f.what) == "tax identification number") {
            f.box = "box-30";
            f.x = 6550;
            // Moves the number down by the distance between the two rows, which works for both
            // layouts: 583 becomes 3053 on the three-per-page slip, and 843 becomes 3313 on the
            // recipient copy. Each is the row of the account number.
            f.y += 3053 - 583;
            f.width = 1500;
        } else if (std::string(f.what) == "account number") {
            // At its usual 5400 the account number would reach about 6650 and run into the foreign
            // number at 6550. From 4600 it ends near 5850.
            f.x = 4600;
        }
    }
    Field canadian{"Canadian number", "box-13", 5750, 583, 15, 1700};
    // Relies on the year being the first entry of the table. It gives 583 or, on the recipient
    // copy, 843.
    canadian.y = fields.front().y;  // the first row, as the year's
    fields.push_back(canadian);
    return fields;
}

TEST(FormArt, SlipFieldsFallInsideTheirBoxesOnEveryFaceOfEveryYear)
{
    // Both layouts put the year at the same height on the page: 260 + 583 for the three-per-page
    // slip, and 0 + 843 for the recipient copy, whose fields already include the 260.
    for (const auto year : printedYears()) {
        SCOPED_TRACE(year.text());
        const FormArt& art = formArtOf(year.number());
        const bool canadian = year.description().has(store::EditionRule::CanadianNumber);
        const auto three = canadian ? withCanadianNumber(slipFields) : slipFields;
        const auto copy = canadian ? withCanadianNumber(recipientCopyFields()) : recipientCopyFields();
        // Three per page: the band starts 260 down, where the image is drawn.
        expectFieldsInBoxes(art.slip14, three, 3, slip14FacePitch, 260, "face");
        // The recipient copy's bands start at the page's top.
        expectFieldsInBoxes(art.slip23, copy, 2, slip23FacePitch, 0, "face");
        const QByteArray svg = readResource(art.slip14);
        // Checks the other direction too. The field checks look only at boxes named in the table,
        // so they wouldn't notice a box 30 drawn for a year without the Canadian number.
        EXPECT_EQ(QSvgRenderer(svg).elementExists("face1-box-30"), canadian) << "box 30 with the Canadian number";
    }
}

TEST(FormArt, SummaryFieldsFallInsideTheirBoxes)
{
    // The summary is a single face, so the pitch has no effect and the ids carry no prefix.
    for (const auto year : printedYears())
        expectFieldsInBoxes(formArtOf(year.number()).summary, summaryFields, 1, 0, 0, "");
}

// The slip faces and the summary carry the labels of the year's description.
TEST(FormArt, EachYearsFormsCarryItsLabels)
{
    for (const auto year : printedYears()) {
        SCOPED_TRACE(year.text());
        const FormArt& art = formArtOf(year.number());
        for (const FormImage& slip : {art.slip14, art.slip23}) {
            const auto texts = textsById(readResource(slip));
            // Only the first face's label is compared; the other faces' labels aren't looked at
            // here.
            ASSERT_TRUE(texts.count("face1-t4"));
            EXPECT_EQ(texts.at("face1-t4").toStdString(), year.description().slipLabel);
        }
        const auto summaryTexts = textsById(readResource(art.summary));
        // A missing heading makes at() throw, which GoogleTest reports as a failure of this test.
        EXPECT_EQ(summaryTexts.at("area-heading-t1").toStdString(), year.description().summaryLabel);
    }
    EXPECT_EQ(formArtOf(2016).year, 0) << "2016 prints on the forms of the 2015 revision";
    EXPECT_EQ(formArtOf(2026).year, 2026);
}

// Every caption drawn for a box ("<box>-t<n>") stays inside that box, and
// every box inside the image.
TEST(FormArt, CaptionsStayInsideTheirBoxes)
{
    // Takes the owner's id from the caption's: "area-heading-t1" belongs to "area-heading", and
    // "face1-t4" to the whole face "face1". Ids of another form, such as "income-code-61", are
    // passed over.
    static const QRegularExpression owned("^(.+)-t\\d+$");
    for (const FormImage& image : everyImage()) {
        SCOPED_TRACE(std::string(image.name));
        const QByteArray svg = readResource(image);
        QSvgRenderer renderer(svg);
        const QRectF page = renderer.viewBoxF();
        int captions = 0;
        for (const auto& [id, text] : textsById(svg)) {
            const auto match = owned.match(id);
            if (!match.hasMatch())
                continue;
            ++captions;
            const QString owner = match.captured(1);
            ASSERT_TRUE(renderer.elementExists(owner)) << owner.toStdString();
            const QRectF box = renderer.boundsOnElement(owner);
            const QRectF bounds = renderer.boundsOnElement(id);
            // Reached only through a caption, so a box that has none isn't compared with the page.
            EXPECT_TRUE(page.contains(box)) << owner.toStdString();
            EXPECT_FALSE(bounds.isEmpty()) << text.toStdString();
            EXPECT_TRUE(box.contains(bounds))
                << '"' << text.toStdString() << "\" leaves " << owner.toStdString() << ": " << bounds.right() << " > "
                << box.right() << " or " << bounds.bottom() << " > " << box.bottom();
        }
        // Guards against an empty pass: if the ids stopped following the pattern, the loop would
        // check nothing and still succeed. So each image needs at least one caption of this form.
        EXPECT_GT(captions, 0);
    }
}

struct IncomeCode {
    std::string english;
    std::string french;
};

// The NR4 income codes of the lookup table's source, as the lookup files get them.
std::map<std::string, IncomeCode> incomeCodesOfTheLookupTable()
{
    std::map<std::string, IncomeCode> codes;
    std::ifstream in(NR4_LOOKUP_SOURCE);
    // If the source can't be opened, the test fails here and the map stays empty, which then stops
    // the notes test at its count of 58.
    EXPECT_TRUE(in) << NR4_LOOKUP_SOURCE;
    std::string line;
    bool header = true;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        std::vector<std::string> cells;
        std::stringstream row(line);
        // getline yields no cell after a final tab, so a row whose last column is empty comes out
        // one cell short.
        for (std::string cell; std::getline(row, cell, '\t');)
            cells.push_back(cell);
        if (header) {
            header = false;
            // The first line that is neither blank nor a comment is the header. Checking one
            // column name guards the fixed positions used below: topic in 1, code in 2, English in
            // 3 and French in 4.
            EXPECT_EQ(cells.at(1), "topic");
            continue;
        }
        // Rows with fewer than five cells are dropped without a message, and a repeated code keeps
        // its last row. The exact count in the notes test shows up lost rows.
        if (cells.size() >= 5 && cells[1] == "25" && cells[2] != "00")
            codes[cells[2]] = {cells[3], cells[4]};
    }
    return codes;
}

// The notes list the lookup table's codes, with the year's own texts (and
// codes) where its description holds others.
TEST(FormArt, NotesListTheIncomeCodesOfEachYearInThreeColumns)
{
    const auto lookupCodes = incomeCodesOfTheLookupTable();
    ASSERT_EQ(lookupCodes.size(), 58u);
    ASSERT_TRUE(lookupCodes.count("61"));
    EXPECT_EQ(lookupCodes.at("61").english, "Arm's length interest payments");

    for (const auto year : printedYears()) {
        SCOPED_TRACE(year.text());
        auto codes = lookupCodes;
        // Replaces the text of a code the table already has and adds one it lacks. The map is a
        // fresh copy for each year, so one year's changes don't reach the next.
        for (const auto& c : year.description().incomeCodes)
            codes[c.code] = {c.english, c.french};
        const FormArt& art = formArtOf(year.number());
        if (year.number() == 2026) {
            ASSERT_EQ(codes.at("46").english, "CPP benefits") << "the year renames it";
        }
        for (const FormImage* image : {&art.slipNotesEnglish, &art.slipNotesFrench}) {
            SCOPED_TRACE(std::string(image->name));
            const bool french = image == &art.slipNotesFrench;
            const QByteArray svg = readResource(*image);
            const auto texts = textsById(svg);
            QSvgRenderer renderer(svg);
            ASSERT_TRUE(renderer.elementExists("income-table"));
            const QRectF table = renderer.boundsOnElement("income-table");

            std::set<std::string> listed;
            // Code order runs down each column, then across.
            std::vector<std::pair<std::pair<int, int>, std::string>> places;
            for (const auto& [id, text] : texts) {
                if (!id.startsWith("income-code-"))
                    continue;
                // The prefix "income-code-" is 12 characters long, so "income-code-61" leaves
                // "61". The same ending must lead to the description "income-desc-61".
                const std::string code = id.mid(12).toStdString();
                listed.insert(code);
                EXPECT_EQ(text.toStdString(), code);
                const auto desc = texts.find("income-desc-" + id.mid(12));
                ASSERT_NE(desc, texts.end()) << code;
                // A code unknown to the year has no text to compare and is passed over here, but
                // the comparison of the two sets below still fails on it.
                if (codes.count(code)) {
                    const IncomeCode& c = codes.at(code);
                    EXPECT_EQ(desc->second.toStdString(), french ? c.french : c.english) << code;
                }
                const QRectF at = renderer.boundsOnElement(id);
                EXPECT_TRUE(table.contains(at)) << code;
                EXPECT_TRUE(table.contains(renderer.boundsOnElement(desc->first))) << code;
                // Left comes before top so that sorting the pairs walks down one column before
                // going on to the next.
                places.push_back({{qRound(at.left()), qRound(at.top())}, code});
            }
            std::set<std::string> expected;
            for (const auto& [code, c] : codes)
                expected.insert(code);
            EXPECT_EQ(listed, expected);

            // Codes at (100, 900), (100, 950) and (700, 900) sort in that order. All codes of a
            // column must share the same rounded left edge, or they count as further columns and
            // break the order.
            std::sort(places.begin(), places.end());
            std::set<int> columns;
            std::vector<std::string> order;
            for (const auto& [at, code] : places) {
                columns.insert(at.first);
                order.push_back(code);
            }
            EXPECT_EQ(columns.size(), 3u);
            // The set orders codes as text, which equals number order as long as they all have two
            // digits, with a leading zero where needed.
            EXPECT_EQ(order, std::vector<std::string>(expected.begin(), expected.end()));
        }
    }
}

}  // namespace
}  // namespace nr4::forms::art
