/*
 * Turns one recipient's record and its payer's into the texts of an NR4 slip and places them on a
 * band for either the three-per-page face or the recipient copy. buildSlip gathers the values with
 * no regard to position, slipBand makes the band with its named fields, and fillSlip puts the
 * values into those fields by name, so a name changed in one must be changed in the other. One
 * band serves many slips, which is why fillSlip resets what an earlier slip or blankSlip hid. The
 * layout and faces given to slipBand must also be given to fillSlip. setUpSlipReport places the
 * form images, and for the recipient copy the notes that showNotes switches between.
 */
#include "forms/slip_layout.h"

#include "platform/records/record.h"
#include "platform/text/decimal.h"
#include "store/file_names.h"
#include "store/payer_file.h"
#include "store/recipient_file.h"
#include "store/tax_year.h"
#include "store/year_records.h"

#include <array>

namespace nr4::forms {
namespace {

using pages::Align;
using pages::Band;
using pages::Font;

// Courier New 10 pt: 83.3 thousandths of an inch a character.
// A little over, so that a full picture is never cut by rounding.
constexpr int charWidth(int chars) { return chars * 1000 / 12 + 5; }

constexpr int line1Y = 1013;
constexpr int line2Offset = 250;

struct FieldPlace {
    const char* name;
    int x;
    int y;
    int width;  // 0: the picture's own width
    int chars;  // the picture's width in characters
    Align align = Align::Left;
    // An amount: 14 characters hold the widest of the field, 999,999,999.99;
    // a wider one (a negative amount) is set smaller, never cut.
    bool whole = false;
};

// Positions on the three-per-page face; the recipient copy adds 260 to every y.
constexpr FieldPlace places[] = {
    {"PYR:YEAR", 750, 583, 0, 4},
    {"EMP:RCPTTYPE", 1720, 583, 0, 1},
    {"EMP:TAXCOUNTRYCODE", 2430, 583, 0, 3},
    {"EMP:USER_ID", 3200, 583, 1500, 15},
    {"EMP:FOREIGNSIN", 5750, 583, 1700, 15},
    {"PYR:INCCODE01", 1670, line1Y, 0, 2},
    {"PYR:CURRENCYCODE01", 2420, line1Y, 0, 3},
    {"EMP:BOX16_GROSS", 3540, line1Y, 0, 14, Align::Right, true},
    {"EMP:BOX17_WITHHELD", 5690, line1Y, 0, 14, Align::Right, true},
    {"EMP:BOX18_EXEMPTCODE", 7620, line1Y, 0, 1},
    {"PYR:INCCODE02", 1670, line1Y + line2Offset, 0, 2},
    {"PYR:CURRENCYCODE02", 2420, line1Y + line2Offset, 0, 3},
    {"EMP:BOX26_GROSS", 3540, line1Y + line2Offset, 0, 14, Align::Right, true},
    {"EMP:BOX27_WITHHELD", 5690, line1Y + line2Offset, 0, 14, Align::Right, true},
    {"EMP:BOX28_EXEMPTCODE", 7620, line1Y + line2Offset, 0, 1},
    {"EMP:NAME_01", 500, 1820, 0, 33},
    {"EMP:NAME_02", 500, 2105, 0, 33},
    {"EMP:COUNTRY_CODE", 3875, 3053, 0, 3},
    {"PYR:NR_ACCTNUMBER", 5400, 3053, 1500, 15},
};

// With the Canadian number on the slip: that number in box 13, the foreign
// one in box 30 beside the account number, which moves left to make room.
constexpr FieldPlace canadianNumberPlace{"EMP:CIN", 5750, 583, 1700, 15};
// The account number's usual place runs from 5400 to 6900 and would lie under this one at 6550;
// moved to 4600 it ends at 6100.
constexpr FieldPlace foreignNumberInBox30{"EMP:FOREIGNSIN", 6550, 3053, 1500, 15};
constexpr FieldPlace accountBesideBox30{"PYR:NR_ACCTNUMBER", 4600, 3053, 1500, 15};

// Parallel to line2Fields and lineX: fillSlip walks all three with one index, so their order and
// length must agree.
constexpr std::array<const char*, 5> line1Fields
    = {"PYR:INCCODE01", "PYR:CURRENCYCODE01", "EMP:BOX16_GROSS", "EMP:BOX17_WITHHELD", "EMP:BOX18_EXEMPTCODE"};
constexpr std::array<const char*, 5> line2Fields
    = {"PYR:INCCODE02", "PYR:CURRENCYCODE02", "EMP:BOX26_GROSS", "EMP:BOX27_WITHHELD", "EMP:BOX28_EXEMPTCODE"};
constexpr std::array<int, 5> lineX = {1670, 2420, 3540, 5690, 7620};

constexpr int recipientLineY = 2390;
constexpr int payerLineY = 1800;
constexpr int lineStep = 150;
// 40 characters from x 500 are 3338 wide and end at 3838, just short of the country code at 3875,
// which stands at the height of the last lines.
constexpr int recipientChars = 40;
constexpr int payerChars = 37;

// Counts from 1 on the band: index 0 is RcptLine1. slipBand and fillSlip both take the names from
// here.
std::string recipientLine(int i) { return "RcptLine" + std::to_string(i + 1); }
std::string payerLine(int i) { return "PayerLine" + std::to_string(i + 1); }

// The three-per-page detail area starts 260 down the page; the recipient copy has the same
// distance inside its band instead.
int shiftOf(SlipLayout layout) { return layout == SlipLayout::RecipientCopy ? 260 : 0; }

std::string text(const records::Record& r, records::FieldRef field) { return std::string(r.text(field)); }

}  // namespace

// The format is English whatever the slip's language: 123456 cents give "1,234.56" on a French
// slip too. A negative amount is not zero and is printed.
std::string slipAmount(std::int64_t cents)
{
    return cents == 0 ? std::string() : text::Money::fromCents(cents).format(true, Language::English);
}

// The comparison is with the whole text, so a blank type or any other than "2" and "3" gives no
// caption.
std::string reportCodeCaption(std::string_view dataType, Language language)
{
    const bool french = language == Language::French;
    if (dataType == "2")
        return french ? "MODIFIÉ" : "AMENDED";
    if (dataType == "3")
        return french ? "ANNULÉ" : "CANCELLED";
    return {};
}

// The faces keep the address of the year's art, not a copy, so the art must outlive them.
SlipFaces slipFacesOf(const store::TaxYearDescription& year)
{
    return {&art::formArtOf(year.year), year.has(store::EditionRule::CanadianNumber)};
}

SlipValues buildSlip(const records::Record& e, const records::Record& p, const LookupDescription& describe)
{
    SlipValues s;
    s.year = text(p, store::pyr("YEAR"));
    s.rcptType = text(e, store::emp("RCPTTYPE"));
    s.taxCountry = text(e, store::emp("TAXCOUNTRYCODE"));
    s.userId = text(e, store::emp("USER_ID"));
    s.foreignSin = text(e, store::emp("FOREIGNSIN"));
    // The field is looked up by name first, since the records of some years lack it; a negative
    // index leaves the number blank.
    if (const int cin = e.field(store::empLater("CIN")); cin >= 0)
        s.canadianNumber = std::string(e.text(cin));
    // The value may be the recipient's own, though the band field it goes to bears a PYR name.
    s.incCode1 = std::string(store::slipIncomeCode(p, e, 1));
    s.currency1 = std::string(store::slipCurrency(p, e, 1));
    s.gross1 = slipAmount(e.number(store::emp("BOX16_GROSS")));
    s.withheld1 = slipAmount(e.number(store::emp("BOX17_WITHHELD")));
    s.exempt1 = text(e, store::emp("BOX18_EXEMPTCODE"));
    s.incCode2 = std::string(store::slipIncomeCode(p, e, 2));
    s.currency2 = std::string(store::slipCurrency(p, e, 2));
    s.gross2 = slipAmount(e.number(store::emp("BOX26_GROSS")));
    s.withheld2 = slipAmount(e.number(store::emp("BOX27_WITHHELD")));
    s.exempt2 = text(e, store::emp("BOX28_EXEMPTCODE"));
    // Only the amounts decide whether a line shows: a line with an income or exemption code but
    // two zero amounts is hidden, and a negative amount shows it.
    s.showLine1 = e.number(store::emp("BOX16_GROSS")) != 0 || e.number(store::emp("BOX17_WITHHELD")) != 0;
    s.showLine2 = e.number(store::emp("BOX26_GROSS")) != 0 || e.number(store::emp("BOX27_WITHHELD")) != 0;
    s.name1 = text(e, store::emp("NAME_01"));
    s.name2 = text(e, store::emp("NAME_02"));
    s.recipient = store::recipientBlock(e, describe);
    // A recipient code of 3 or more is no individual: the second name line
    // heads the address instead.
    const auto type = s.rcptType.empty() ? 0 : (s.rcptType[0] >= '0' && s.rcptType[0] <= '9' ? s.rcptType[0] - '0' : 0);
    // Only the first character counts, and a blank or a letter is taken as 0. So "1" keeps the
    // second name line, while "3" hides it and moves the name into the address block.
    s.showName2 = type < 3;
    if (!s.showName2) {
        // From the bottom up, so that each line is copied before it is overwritten. The block
        // keeps six lines: what stood in the sixth is dropped.
        for (std::size_t i = 5; i > 0; --i)
            s.recipient[i] = s.recipient[i - 1];
        s.recipient[0] = s.name2;
    }
    s.payer = store::slipPayerBlock(p, describe);
    // Set before the caption, which is in the recipient's language and not in that of the person
    // printing.
    s.recipientLanguage = e.number(store::emp("LANGUAGEISFRENCH")) != 0 ? Language::French : Language::English;
    s.caption = reportCodeCaption(p.text(store::pyr("DATAORGAMCXL")), s.recipientLanguage);
    s.countryCode = text(e, store::emp("COUNTRY_CODE"));
    s.account = text(p, store::pyr("NR_ACCTNUMBER"));
    return s;
}

pages::ReportLayout slipReportLayout(SlipLayout layout)
{
    pages::ReportLayout l;
    // Three bands of 3531 take 10593 of the 10740, and a fourth does not fit, which gives three
    // faces to a page. A taller band must keep within that.
    if (layout == SlipLayout::ThreePerPage) {
        l.detailTop = 260;
        l.detailHeight = 10740;
    }
    return l;
}

Band slipBand(SlipLayout layout, const SlipFaces& faces)
{
    const int dy = shiftOf(layout);
    Band band(layout == SlipLayout::ThreePerPage ? 3531 : 3740);
    for (const auto& place : places) {
        FieldPlace f = place;
        // The table's entry is swapped for its other place on a copy, so the field keeps its name
        // and fillSlip need not know where it stands.
        if (faces.canadianNumber && std::string_view(f.name) == foreignNumberInBox30.name)
            f = foreignNumberInBox30;
        if (faces.canadianNumber && std::string_view(f.name) == accountBesideBox30.name)
            f = accountBesideBox30;
        int y = f.y + dy;
        if (layout == SlipLayout::RecipientCopy && std::string_view(f.name) == "EMP:NAME_02")
            y = 1985;
        if (layout == SlipLayout::RecipientCopy && std::string_view(f.name) == "EMP:NAME_01")
            y = 2365;
        // A place with no width of its own gets that of its characters: 3 characters give 250 + 5
        // = 255.
        const int width = f.width > 0 ? f.width : charWidth(f.chars);
        band.addText(f.name, f.x, y, width, f.align).whole = f.whole;
    }
    // This field exists only on faces with the Canadian number; fillSlip asks the same question
    // before it sets the text.
    if (faces.canadianNumber) {
        const auto& f = canadianNumberPlace;
        band.addText(f.name, f.x, f.y + dy, f.width, f.align);
    }
    for (int i = 0; i < 6; ++i) {
        band.addText(recipientLine(i), 500, recipientLineY + dy + i * lineStep, charWidth(recipientChars));
        band.addText(payerLine(i), 4550, payerLineY + dy + i * lineStep, charWidth(payerChars));
    }
    // In the heading beside the form's name, clear of both address blocks
    // however long their lines.
    band.addText("Caption", 880, 100 + dy, 1100, Align::Left, Font{"Arial", 12, true});
    return band;
}

void setUpSlipReport(pages::ReportWriter& writer, SlipLayout layout, const SlipFaces& faces)
{
    auto image = [](pages::Band& band, const char* name, const art::FormImage& art, int x, int y) {
        band.addImage(name, std::string(art.resource), x, y, art.width, art.height);
    };
    const art::FormArt& a = *faces.art;
    if (layout == SlipLayout::ThreePerPage) {
        // The three-per-page face has no notes, so its footer stays empty and showNotes must not
        // be called for it.
        image(writer.formBand(), "Form", a.slip14, a.slip14.pageX, a.slip14.pageY);
        return;
    }
    image(writer.formBand(), "Form", a.slip23, a.slip23.pageX, a.slip23.pageY);
    // Both notes at the footer's origin; the recipient's language shows one.
    image(writer.footer(), "NotesEnglish", a.slipNotesEnglish, 0, 0);
    image(writer.footer(), "NotesFrench", a.slipNotesFrench, 0, 0);
    // The English notes' position serves both languages, as the two images share the footer's
    // origin.
    writer.setFooterAt(a.slipNotesEnglish.pageX, a.slipNotesEnglish.pageY);
    // Both images are in the footer now; one is hidden at once so that they cannot print over each
    // other before a recipient's language is known.
    showNotes(writer, Language::English);
}

void showNotes(pages::ReportWriter& writer, Language language)
{
    writer.footer().setVisible("NotesFrench", language == Language::French);
    writer.footer().setVisible("NotesEnglish", language == Language::English);
}

void fillSlip(Band& band, SlipLayout layout, const SlipValues& s, const SlipFaces& faces)
{
    // First of all, as the band may still be hidden from blankSlip or from the last slip's empty
    // lines; the hiding further down then applies to this slip alone.
    band.setAllVisible(true);
    const int dy = shiftOf(layout);
    // Cuts by characters, not bytes, so an accented letter counts as one and is never split.
    auto put = [&](const char* name, const std::string& value, std::size_t chars) {
        band.setText(name, firstChars(value, chars));
    };
    put("PYR:YEAR", s.year, 4);
    put("EMP:RCPTTYPE", s.rcptType, 1);
    put("EMP:TAXCOUNTRYCODE", s.taxCountry, 3);
    put("EMP:USER_ID", s.userId, 15);
    put("EMP:FOREIGNSIN", s.foreignSin, 15);
    if (faces.canadianNumber)
        put("EMP:CIN", s.canadianNumber, 15);
    put("PYR:INCCODE01", s.incCode1, 2);
    put("PYR:CURRENCYCODE01", s.currency1, 3);
    // Amounts go in uncut, past put: an amount short of a digit would read as another sum.
    band.setText("EMP:BOX16_GROSS", s.gross1);
    band.setText("EMP:BOX17_WITHHELD", s.withheld1);
    put("EMP:BOX18_EXEMPTCODE", s.exempt1, 1);
    put("PYR:INCCODE02", s.incCode2, 2);
    put("PYR:CURRENCYCODE02", s.currency2, 3);
    band.setText("EMP:BOX26_GROSS", s.gross2);
    band.setText("EMP:BOX27_WITHHELD", s.withheld2);
    put("EMP:BOX28_EXEMPTCODE", s.exempt2, 1);
    put("EMP:NAME_01", s.name1, 33);
    put("EMP:NAME_02", s.name2, 33);
    put("EMP:COUNTRY_CODE", s.countryCode, 3);
    put("PYR:NR_ACCTNUMBER", s.account, 15);
    put("Caption", s.caption, 10);
    for (int i = 0; i < 6; ++i) {
        put(recipientLine(i).c_str(), s.recipient[static_cast<std::size_t>(i)], recipientChars);
        put(payerLine(i).c_str(), s.payer[static_cast<std::size_t>(i)], payerChars);
    }
    // Line 2 takes line 1's place when line 1 is empty.
    const int line2Y = (s.showLine1 ? line1Y + line2Offset : line1Y) + dy;
    for (std::size_t i = 0; i < line1Fields.size(); ++i) {
        band.setVisible(line1Fields[i], s.showLine1);
        band.move(line2Fields[i], lineX[i], line2Y);
        band.setVisible(line2Fields[i], s.showLine2);
    }
    // When hidden, the name already stands as the first line of the recipient block and would
    // otherwise print twice.
    band.setVisible("EMP:NAME_02", s.showName2);
}

// Hides the fields but keeps their texts until the next fillSlip. The form's image is not on this
// band, so it is not hidden.
void blankSlip(Band& band) { band.setAllVisible(false); }

}  // namespace nr4::forms
