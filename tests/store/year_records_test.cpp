/*
 * Checks how a year's description decides the layout of its payer and recipient records, and how
 * the fields added by later years are stored, read and checked. Most cases fill records in memory;
 * one writes a record file and reopens it under a later layout. The helpers pyr and emp name
 * fields of the earliest layout, pyrLater and empLater the added ones. The last case parses 2026's
 * own description with one line changed at a time.
 */
#include "platform/records/owner.h"
#include "platform/records/record_file.h"
#include "store/payer_file.h"
#include "store/recipient_file.h"
#include "store/payer_rules.h"
#include "store/recipient_rules.h"
#include "store/tax_years.h"
#include "store/year_records.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

namespace nr4::store {
namespace {

using records::Record;

// The reference leads into the shared taxYears(), so a case that needs another value must change a
// copy.
const TaxYearDescription& year(int y)
{
    const auto* d = taxYears().find(y);
    EXPECT_NE(d, nullptr) << y;
    return *d;
}

TEST(YearRecords, EachYearHasTheLayoutItsDescriptionAdds)
{
    // The years of the earliest layout keep it, so their records cost nothing more.
    EXPECT_EQ(&payerDefOf(year(2016)), &payerDef());
    // For payers only the signature is compared, not the object, because a payer definition also
    // carries the year that new records get in YEAR. Recipients of both years share one
    // definition.
    for (int y : {2016, 2017}) {
        EXPECT_EQ(payerDefOf(year(y)).layoutSignature(), payerDef().layoutSignature()) << y;
        EXPECT_EQ(&recipientDefOf(year(y)), &recipientDef()) << y;
    }
    EXPECT_EQ(&recipientDefOf(year(2025)), &recipientSlipCodeDef());
    EXPECT_EQ(&recipientDefOf(year(2026)), &recipientCanadianNumberDef());
    // Each year's new payers are of that year; the later layouts hold the note.
    for (int y : {2017, 2025, 2026}) {
        Record fresh(payerDefOf(year(y)));
        fresh.applyDefaults();
        EXPECT_EQ(fresh.text(pyr("YEAR")), std::to_string(y));
        // The index is below 0 where the layout lacks the field, so both sides are true for 2025
        // and 2026 and false for 2017.
        EXPECT_EQ(fresh.field(pyrLater("AMENDMENTNOTE")) >= 0, y >= 2025) << y;
    }
    // Asking twice must give the same object, not an equal new one.
    EXPECT_EQ(&payerDefOf(year(2026)), &payerDefOf(year(2026)));
    // Every handle of a year has the year's fields.
    for (auto handle : {Handle::Second, Handle::Previous}) {
        EXPECT_GE(recipientLayout(handle, year(2026)).fieldIndex(empLater("CIN")), 0);
        EXPECT_EQ(recipientLayout(handle, year(2025)).fieldIndex(empLater("CIN")), -1);
        EXPECT_GE(recipientLayout(handle, year(2025)).fieldIndex(empLater("SLIPCURRENCY02")), 0);
        EXPECT_GE(payerLayout(handle, year(2025)).fieldIndex(pyrLater("AMENDMENTNOTE")), 0);
        EXPECT_EQ(payerLayout(handle, year(2016)).fieldIndex(pyrLater("AMENDMENTNOTE")), -1);
    }

    // A field named through the earliest table is found at its own index in the later layouts.
    EXPECT_EQ(recipientCanadianNumberDef().fieldIndex(emp("PDL_TAXCOUNTRY")), emp("PDL_TAXCOUNTRY").index);
    EXPECT_EQ(payerDefOf(year(2025)).fieldIndex(pyr("PDL_INCCODE02")), pyr("PDL_INCCODE02").index);
    EXPECT_EQ(recipientSlipCodeDef().fieldIndex(empLater("CIN")), -1);
    EXPECT_EQ(recipientDef().fieldIndex(empLater("SLIPINCCODE01")), -1);
    // The 2026 recipient layout names the earliest layout as its earlier one, not the 2025 layout
    // in between. The next case opens a file of just that earliest layout.
    EXPECT_EQ(recipientDef().layoutSignature(), recipientCanadianNumberDef().earlierSignature());
    EXPECT_EQ(payerDef().layoutSignature(), payerDefOf(year(2025)).earlierSignature());
}

// A file written under the earliest layout is opened twice with the 2026 definition. The first
// opening must keep the old record and show the added fields blank; the second must find what was
// stored in them.
TEST(YearRecords, AYearsFileOfTheEarliestLayoutGainsTheFieldsBlank)
{
    testing::TempDir dir;
    const auto path = dir.path() / "NR4C260.TPS";
    {
        // The block ends the lives of the old file object and its owner before the path is opened
        // with another definition.
        records::Owner owner;
        records::RecordFile old(owner, recipientDef());
        old.setPath(path);
        ASSERT_TRUE(old.open());
        ASSERT_TRUE(old.prime());
        ASSERT_TRUE(old.record().setNumber(emp("PAYERAUTOINC"), 1));
        ASSERT_TRUE(old.record().setText(emp("NAME_01"), "Harbourview Holdings"));
        ASSERT_TRUE(old.insert());
    }
    const auto& def = recipientCanadianNumberDef();
    // Each round has its own owner and file object, so the second sees only what was really
    // stored, and shows that reopening does not blank the fields again.
    for (int round = 0; round < 2; ++round) {
        records::Owner owner;
        records::RecordFile file(owner, def);
        file.setPath(path);
        const auto opened = file.open();
        ASSERT_TRUE(opened) << opened.value("ErrorText");
        ASSERT_TRUE(file.set(def.keyIndex("KeyAutoInc")));
        ASSERT_TRUE(file.next());
        EXPECT_EQ(file.record().text(emp("NAME_01")), "Harbourview Holdings");
        file.pause();
        if (round == 0) {
            EXPECT_EQ(file.record().text(empLater("SLIPINCCODE01")), "");
            EXPECT_EQ(file.record().text(empLater("CIN")), "");
            ASSERT_TRUE(file.record().setText(empLater("CINKIND"), "bn"));
            ASSERT_TRUE(file.record().setText(empLater("CIN"), "123456789RT0001"));
            ASSERT_TRUE(file.change());
        } else {
            EXPECT_EQ(file.record().text(empLater("CIN")), "123456789RT0001");
        }
    }
}

TEST(YearRecords, ASlipLineTakesTheRecipientsCodeWhereSetElseThePayers)
{
    Record payer(payerDefOf(year(2025)));
    payer.clear();
    ASSERT_TRUE(payer.setText(pyr("INCCODE01"), "11"));
    ASSERT_TRUE(payer.setText(pyr("INCCODE02"), "09"));
    ASSERT_TRUE(payer.setText(pyr("CURRENCYCODE01"), "CAD"));
    ASSERT_TRUE(payer.setText(pyr("CURRENCYCODE02"), "CAD"));

    Record own(recipientSlipCodeDef());
    own.clear();
    ASSERT_TRUE(own.setText(empLater("SLIPINCCODE01"), "46"));
    ASSERT_TRUE(own.setText(empLater("SLIPCURRENCY02"), "USD"));
    EXPECT_EQ(slipIncomeCode(payer, own, 1), "46");
    EXPECT_EQ(slipIncomeCode(payer, own, 2), "09");
    EXPECT_EQ(slipCurrency(payer, own, 1), "CAD");
    EXPECT_EQ(slipCurrency(payer, own, 2), "USD");

    // A record of the earliest layout has none of its own.
    Record earliest(recipientDef());
    earliest.clear();
    // A field the layout lacks counts like a blank one, so callers need not ask which layout a
    // record has.
    EXPECT_EQ(slipIncomeCode(payer, earliest, 1), "11");
    EXPECT_EQ(slipCurrency(payer, earliest, 2), "CAD");
}

// In a shape 9 takes a digit and A a letter, and the length must match. Against 999999999AA9999,
// 123456789RT0001 fits, 123456789RT000A fails at its last place and 12345678RRT0001 at its ninth.
TEST(YearRecords, TheCanadianNumberHasTheShapeOf2026sDescription)
{
    const auto& shape = year(2026).canadianNumber;
    using F = CanadianNumberFault;
    struct Case {
        const char* kind;
        const char* number;
        F fault;
        const char* element;
        const char* value;
    };
    // Kind and number go together: one without the other is a fault, while both empty is valid and
    // still yields an element. "itn" is refused although the element name contains it; the kind
    // for that element is "sin". Cases with a fault leave element and value null, which skips the
    // element check.
    const Case cases[] = {
        {"sin", "046454286", F::None, "sin_ttn_itn", "046454286"},
        {"sin", " 046454286 ", F::None, "sin_ttn_itn", "046454286"},
        {"bn", "123456789RT0001", F::None, "bn", "123456789RT0001"},
        {"trust", "T12345678", F::None, "trust", "T12345678"},
        {"", "", F::None, "sin_ttn_itn", "000000000"},
        {"sin", "04645428", F::WrongShape},
        {"sin", "04645428X", F::WrongShape},
        {"bn", "123456789", F::WrongShape},
        {"bn", "123456789RT000A", F::WrongShape},
        {"bn", "12345678RRT0001", F::WrongShape},
        {"trust", "123456789", F::WrongShape},
        {"trust", "T1234567", F::WrongShape},
        {"sin", "", F::KindWithoutNumber},
        {"", "046454286", F::NumberWithoutKind},
        {"itn", "046454286", F::UnknownKind},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.kind) + " " + c.number);
        EXPECT_EQ(checkCanadianNumber(shape, c.kind, c.number), c.fault);
        if (c.element) {
            const auto e = canadianNumberElement(shape, c.kind, c.number);
            EXPECT_EQ(e.element, c.element);
            EXPECT_EQ(e.value, c.value);
        }
    }
}

// Each record starts with a fitting kind and number and has one field overwritten, so one finding
// at most is expected. A refused code is reported as itself, such as 47, but a refused number as
// the shape it should have.
TEST(YearRecords, ARecipientsOwnCodesAndCanadianNumberAreRefusedNamingTheField)
{
    // Only these two codes are known, so 47 and XYZ are refused. Blank codes give no finding.
    CodeLists codes;
    codes.add(topic::incomeNR4, "46");
    codes.add(topic::currency, "USD");
    struct Case {
        records::FieldRef field;
        const char* value;
        const char* caption;  // of the finding; nullptr: none
        const char* found = "";
    };
    const Case cases[] = {
        {empLater("SLIPINCCODE01"), "46", nullptr},
        {empLater("SLIPINCCODE02"), "47", "Income line 2 code", "47"},
        {empLater("SLIPCURRENCY01"), "USD", nullptr},
        {empLater("SLIPCURRENCY02"), "XYZ", "Income line 2 currency", "XYZ"},
        {empLater("CIN"), "12345678", "Canadian identification number", "999999999"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        Record r(recipientCanadianNumberDef());
        r.clear();
        ASSERT_TRUE(r.setText(empLater("CINKIND"), "sin"));
        ASSERT_TRUE(r.setText(empLater("CIN"), "046454286"));
        // Must follow the two lines above, since in the CIN case it replaces the fitting number.
        ASSERT_TRUE(r.setText(c.field, c.value));
        std::vector<Finding> findings;
        checkYearFields(year(2026), codes, r, findings);
        if (!c.caption) {
            EXPECT_TRUE(findings.empty());
            continue;
        }
        ASSERT_EQ(findings.size(), 1u);
        EXPECT_EQ(findings[0].field, r.field(c.field));
        EXPECT_EQ(findings[0].label.en, c.caption);
        EXPECT_FALSE(findings[0].label.fr.empty());
        EXPECT_EQ(findings[0].value, c.found);
    }

    // A business number's shape is told for a number given as one.
    Record bn(recipientCanadianNumberDef());
    bn.clear();
    // Nine digits would fit a "sin", so the fault comes from the kind alone.
    ASSERT_TRUE(bn.setText(empLater("CINKIND"), "bn"));
    ASSERT_TRUE(bn.setText(empLater("CIN"), "046454286"));
    std::vector<Finding> findings;
    checkYearFields(year(2026), codes, bn, findings);
    ASSERT_EQ(findings.size(), 1u);
    EXPECT_EQ(findings[0].value, "999999999AA9999");

    // The earliest layout holds none of these fields.
    Record earliest(recipientDef());
    earliest.clear();
    // Emptied so that the business number's finding is not taken for one of this record.
    findings.clear();
    checkYearFields(year(2016), codes, earliest, findings);
    EXPECT_TRUE(findings.empty());
}

// With DATAORGAMCXL at 1 the note is held back with a warning; at 2 it is filed without its outer
// blanks. The note stays in the record meanwhile, so changing the code is enough to file it.
TEST(YearRecords, TheAmendmentNoteIsFiledOnlyWithAmendedData)
{
    Record payer(payerDefOf(year(2025)));
    payer.clear();
    ASSERT_TRUE(payer.setText(pyrLater("AMENDMENTNOTE"), "  Box 16 corrected for two recipients. "));
    ASSERT_TRUE(payer.setText(pyr("DATAORGAMCXL"), "1"));
    EXPECT_EQ(filedAmendmentNote(payer), "");
    std::vector<Finding> findings;
    checkAmendmentNote(year(2025), payer, findings);
    ASSERT_EQ(findings.size(), 1u);
    EXPECT_TRUE(findings[0].warning);
    EXPECT_EQ(findings[0].label.en, "Amendment note");

    ASSERT_TRUE(payer.setText(pyr("DATAORGAMCXL"), "2"));
    EXPECT_EQ(filedAmendmentNote(payer), "Box 16 corrected for two recipients.");
    findings.clear();
    checkAmendmentNote(year(2025), payer, findings);
    EXPECT_TRUE(findings.empty());

    // Longer than the edition takes.
    auto shorter = year(2025);
    // This is a copy, so the shared 2025 description keeps its 2000. The note counts 36 characters
    // once trimmed, 39 with its blanks, hence "36 > 10", and being too long is more than a
    // warning.
    shorter.amendmentNoteLength = 10;
    checkAmendmentNote(shorter, payer, findings);
    ASSERT_EQ(findings.size(), 1u);
    EXPECT_FALSE(findings[0].warning);
    EXPECT_EQ(findings[0].value, "36 > 10");

    // A blank note is none; the earliest layout has none.
    ASSERT_TRUE(payer.setText(pyrLater("AMENDMENTNOTE"), "   "));
    // DATAORGAMCXL is still 2 here, so only the blank text can hold the note back.
    EXPECT_EQ(filedAmendmentNote(payer), "");
    Record earliest(payerDef());
    earliest.clear();
    ASSERT_TRUE(earliest.setText(pyr("DATAORGAMCXL"), "2"));
    EXPECT_EQ(filedAmendmentNote(earliest), "");
}

// 2026's own description with one line changed.
std::string year2026With(const std::string& from, const std::string& to)
{
    // Reads the real file from the source tree, so the from texts below must match its lines
    // exactly and change along with them. Binary mode keeps its line ends as stored.
    std::ifstream in(NR4_FIXTURES_DIR "/../../resources/years/2026.year", std::ios::binary);
    // The extra parentheses keep this from being parsed as a function declaration. A file that
    // cannot be opened gives an empty text, which the next line reports.
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_FALSE(text.empty());
    const auto at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos)
        text.replace(at, from.size(), to);
    return text;
}

TEST(YearRecords, ADescriptionWithBadAddedFieldsOrShapesIsRefused)
{
    struct Case {
        std::string from, to;
        DescriptionFaultKind kind;
        std::string subject;
    };
    // The canadian-number fields need slip-income-codes beside them, and no set may be named
    // twice. A shape cannot ask for fixed letters, so RT in place of AA is refused. A key left
    // empty is a BadValue, a blanked line a MissingKey.
    const Case cases[] = {
        {"fields added = amendment-note, slip-income-codes, canadian-number", "fields added = amendment-note, colours",
         DescriptionFaultKind::UnknownRule, "colours"},
        {"fields added = amendment-note, slip-income-codes, canadian-number",
         "fields added = amendment-note, canadian-number", DescriptionFaultKind::BadValue, "fields added"},
        {"fields added = amendment-note, slip-income-codes, canadian-number",
         "fields added = amendment-note, amendment-note", DescriptionFaultKind::BadValue, "fields added"},
        {"business number shape = 999999999AA9999", "business number shape = 999999999RT9999",
         DescriptionFaultKind::BadValue, "business number shape"},
        {"trust shape = A99999999", "trust shape =", DescriptionFaultKind::BadValue, "trust shape"},
        {"sin shape = 999999999", "", DescriptionFaultKind::MissingKey, "sin shape"},
        {"no number = 000000000", "no number = NONE", DescriptionFaultKind::BadValue, "no number"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.to);
        const auto parsed = parseTaxYearDescription(year2026With(c.from, c.to), "2026.year");
        ASSERT_TRUE(std::holds_alternative<std::vector<DescriptionFault>>(parsed));
        const auto& faults = std::get<std::vector<DescriptionFault>>(parsed);
        // Exactly one fault is allowed, so a refused line must not set off others that depend on
        // it.
        ASSERT_EQ(faults.size(), 1u);
        EXPECT_EQ(faults[0].kind, c.kind);
        // For an unknown name the subject is that name, colours; for a bad or missing value it is
        // the key.
        EXPECT_EQ(faults[0].subject, c.subject);
        EXPECT_EQ(faults[0].file, "2026.year");
    }
}

}  // namespace
}  // namespace nr4::store
