#include "filing/filing_check.h"
#include "filing/filing_fixture.h"
#include "platform/records/collation.h"
#include "store/tax_years.h"

#include <gtest/gtest.h>

#include <sqlite3.h>

namespace nr4::filing {
namespace {

using testing::FilingFixture;
using testing::Values;
namespace fs = std::filesystem;

class FilingCheck : public FilingFixture {
protected:
    // Separate from the fixture's run, which make() uses to write the work files. A test that
    // wants both passes over the same payers has to copy payerIds across.
    CheckRun checkRun;

    // A payer added without a YEAR fits the current tax year, so it is taken by this return. The
    // cases that set YEAR to 2017 count on that being a different year.
    FilingCheck() { checkRun.filingTaxYear = store::TaxYear::current(); }

    // A payer and recipient that pass every check, changed by the values given.
    std::int64_t cleanPayer(const Values& payer, const Values& recipient)
    {
        Values p{{"SLIPNAME_01", "Maple Ltd"}, {"SLIPPROV", "QC"}, {"SLIPPCODE", "H2X 1Y4"}};
        // The caller's values go after the passing ones and fill sets them in order, so the last
        // one wins: SLIPPROV is first QC, then ON when a case gives ON.
        p.insert(p.end(), payer.begin(), payer.end());
        const auto id = addPayer(p);
        // The 10 in box 16 is what makes this recipient a slip, as addRecipient derives the slip
        // flag from the amounts. A case that sets it to 0 and gives no other amount leaves the
        // payer without slips.
        Values r{{"COUNTRY_CODE", "USA"}, {"PROV", "NY"}, {"BOX16_GROSS", "10"}};
        r.insert(r.end(), recipient.begin(), recipient.end());
        addRecipient(id, r);
        return id;
    }

    std::vector<Problem> check()
    {
        // A check that fails to run marks the test as failed here and then yields an empty list,
        // so a test expecting no problems cannot pass by accident. Tests that expect the failure
        // itself call checkBeforeFiling directly.
        auto problems = checkBeforeFiling(checkRun, transmitter, *files);
        EXPECT_TRUE(problems.ok()) << problems.result().message();
        return problems ? std::move(problems).value() : std::vector<Problem>{};
    }
};

std::string describe(const std::vector<Problem>& problems)
{
    // One line per problem, with severity, field and text, so that a failed comparison shows what
    // was found and not just a count.
    std::string all;
    for (const auto& p : problems)
        all += severityText(p.severity, Language::English) + " | " + p.fieldText(Language::English) + " | "
            + p.text(Language::English) + "\n";
    return all;
}

TEST_F(FilingCheck, ACleanReturnHasNoProblem)
{
    checkRun.payerIds = {cleanPayer({}, {})};
    const auto problems = check();
    EXPECT_TRUE(problems.empty()) << describe(problems);
    EXPECT_FALSE(hasErrors(problems));
}

TEST_F(FilingCheck, EachRuleFindsItsProblem)
{
    using S = Severity;
    struct Case {
        const char* what;
        Values transmitterValues;
        Values payer;
        Values recipient;
        std::vector<std::pair<Severity, std::string>> expected;  // severity and English field
    };
    const Case cases[] = {
        {"transmitter number zero", {{"FEDMMNUMBER", "0"}}, {}, {}, {{S::Error, "Transmitter number"}}},
        {"transmitter number of seven digits",
         {{"FEDMMNUMBER", "1234567"}},
         {},
         {},
         {{S::Error, "Transmitter number"}}},
        {"transmitter type 5", {{"FEDTRANSMITTERTYPE", "5"}}, {}, {}, {{S::Error, "Transmitter type"}}},
        {"transmitter name", {{"NAME01", ""}}, {}, {}, {{S::Error, "Name, line 1"}}},
        {"technical contact", {{"TECHNAME", ""}}, {}, {}, {{S::Error, "Technical contact"}}},
        {"short telephone", {{"TECHPHONE", "5550123"}}, {}, {}, {{S::Error, "Technical contact telephone"}}},
        {"no e-mail", {{"TECHEMAIL", ""}}, {}, {}, {{S::Error, "E-mail"}}},
        {"odd e-mail", {{"TECHEMAIL", "anne.example.ca"}}, {}, {}, {{S::Warning, "E-mail"}}},
        {"transmitter state in Canada", {{"PROV", "NY"}}, {}, {}, {{S::Error, "Province or state"}}},
        {"account of two letters", {}, {{"NR_ACCTNUMBER", "NR1234567"}}, {}, {{S::Error, "NR account number"}}},
        {"account of digits", {}, {{"NR_ACCTNUMBER", "123456789"}}, {}, {{S::Error, "NR account number"}}},
        {"payer name", {}, {{"SLIPNAME_01", ""}}, {}, {{S::Error, "Name, line 1"}}},
        {"payer postal code in lower case", {}, {{"SLIPPCODE", "h2x 1y4"}}, {}, {{S::Error, "Postal code"}}},
        {"payer postal code closed up is fine", {}, {{"SLIPPCODE", "H2X1Y4"}}, {}, {}},
        {"payer in the United States with a province",
         {},
         {{"SLIPCOUNTRY_CODE", "USA"}, {"SLIPPROV", "ON"}},
         {},
         {{S::Error, "Province or state"}}},
        {"payer contact", {}, {{"CONTACTNAME", ""}}, {}, {{S::Error, "Summary contact"}}},
        {"operator's contact without operator",
         {},
         {{"CONTACTDEFAULT", "1"}},
         {},
         {{S::Error, "Summary contact"}, {S::Error, "Summary contact telephone"}}},
        {"income code 00 on a line with amounts", {}, {{"INCCODE01", "00"}}, {}, {{S::Error, "Income code, line 1"}}},
        {"no currency", {}, {{"CURRENCYCODE01", ""}}, {}, {{S::Error, "Currency, line 1"}}},
        {"income code 00 on a line without amounts", {}, {{"INCCODE02", "00"}}, {}, {}},
        {"negative NR601 amount", {}, {{"GROSSNR601_602", "-1"}}, {}, {{S::Error, "Gross income on NR601 and NR602"}}},
        {"recipient type 6", {}, {}, {{"RCPTTYPE", "6"}}, {{S::Error, "Recipient type"}}},
        {"individual without surname", {}, {}, {{"RCPTTYPE", "1"}, {"SURNAME_1", ""}}, {{S::Error, "Surname"}}},
        {"joint account without second surname",
         {},
         {},
         {{"RCPTTYPE", "2"}},
         {{S::Error, "Surname of the second person"}}},
        {"corporation without name", {}, {}, {{"RCPTTYPE", "3"}, {"NAME_01", ""}}, {{S::Error, "Name, line 1"}}},
        {"corporation needs no surname", {}, {}, {{"RCPTTYPE", "4"}, {"SURNAME_1", ""}, {"NAME_01", "Trust"}}, {}},
        {"no address country", {}, {}, {{"COUNTRY_CODE", ""}}, {{S::Error, "Country"}}},
        {"resident of Canada for tax", {}, {}, {{"TAXCOUNTRYCODE", "CAN"}}, {{S::Error, "Tax country"}}},
        {"no tax number", {}, {}, {{"FOREIGNSIN", ""}}, {{S::Error, "Tax identification number"}}},
        {"negative amount", {}, {}, {{"BOX17_WITHHELD", "-1"}}, {{S::Error, "Box 17, tax withheld"}}},
        {"Canadian address with a state",
         {},
         {},
         {{"COUNTRY_CODE", "CAN"}, {"PROV", "NY"}, {"PCODE", "K1A 0B1"}},
         {{S::Error, "Province or state"}}},
        {"Canadian postal code of the wrong form",
         {},
         {},
         {{"COUNTRY_CODE", "CAN"}, {"PROV", "ON"}, {"PCODE", "K1A-0B1"}},
         {{S::Error, "Postal code"}}},
        {"state ZZ in the United States", {}, {}, {{"PROV", "ZZ"}}, {{S::Error, "Province or state"}}},
        {"foreign address needs no province",
         {},
         {},
         {{"COUNTRY_CODE", "FRA"}, {"PROV", "ZZ"}, {"PCODE", "75008"}},
         {}},
        {"income on line 2 only",
         {},
         {{"INCCODE02", "02"}},
         {{"BOX16_GROSS", "0"}, {"BOX26_GROSS", "10"}},
         {{S::Warning, "Amounts"}}},
        {"slip without amounts", {}, {}, {{"BOX16_GROSS", "0"}, {"PRINT_NR", "1"}}, {{S::Warning, "Amounts"}}},
        {"payer of another year", {}, {{"YEAR", "2017"}}, {}, {{S::Warning, "Selection"}, {S::Error, "Selection"}}},
        {"payer without slips", {}, {}, {{"BOX16_GROSS", "0"}}, {{S::Warning, "Selection"}, {S::Error, "Selection"}}},
        // Codes are held against the lists of the lookup file, as stored.
        {"income code outside the list", {}, {{"INCCODE01", "99"}}, {}, {{S::Error, "Income code, line 1"}}},
        {"currency outside the list", {}, {{"CURRENCYCODE01", "XYZ"}}, {}, {{S::Error, "Currency, line 1"}}},
        {"payer country outside the list", {}, {{"SLIPCOUNTRY_CODE", "XXX"}}, {}, {{S::Error, "Country"}}},
        {"exemption code Z", {}, {}, {{"BOX18_EXEMPTCODE", "Z"}}, {{S::Error, "Box 18, exemption code"}}},
        {"exemption code 1", {}, {}, {{"BOX28_EXEMPTCODE", "1"}}, {{S::Error, "Box 28, exemption code"}}},
        {"exemption code in lower case", {}, {}, {{"BOX18_EXEMPTCODE", "g"}}, {{S::Error, "Box 18, exemption code"}}},
        {"listed exemption codes", {}, {}, {{"BOX18_EXEMPTCODE", "G"}, {"BOX28_EXEMPTCODE", "U"}}, {}},
        {"address country US", {}, {}, {{"COUNTRY_CODE", "US"}}, {{S::Error, "Country"}}},
        {"tax country XX", {}, {}, {{"TAXCOUNTRYCODE", "XX"}}, {{S::Error, "Tax country"}}},
        {"account of zero digits", {}, {{"NR_ACCTNUMBER", "NRX000000"}}, {}, {{S::Error, "NR account number"}}},
        {"initial a dash", {}, {}, {{"INITIAL_1", "-"}}, {{S::Error, "Initial"}}},
        {"initial a digit", {}, {}, {{"INITIAL_1", "1"}}, {{S::Error, "Initial"}}},
        {"second initial a full stop",
         {},
         {},
         {{"RCPTTYPE", "2"}, {"SURNAME_2", "Roe"}, {"INITIAL_2", "."}},
         {{S::Error, "Initial of the second person"}}},
        {"initials that are letters", {}, {}, {{"INITIAL_1", "J"}, {"INITIAL_2", "\u00C9"}}, {}},
        {"Canadian postal code with a leading blank",
         {},
         {},
         {{"COUNTRY_CODE", "CAN"}, {"PROV", "ON"}, {"PCODE", " K1A 0B1"}},
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        records::Record saved = transmitter;
        testing::fill(transmitter, c.transmitterValues);
        checkRun.payerIds = {cleanPayer(c.payer, c.recipient)};
        const auto problems = check();
        transmitter = saved;
        std::vector<std::pair<Severity, std::string>> found;
        for (const auto& p : problems)
            found.emplace_back(p.severity, p.fieldText(Language::English));
        EXPECT_EQ(found, c.expected) << describe(problems);
    }
}

// The transmitter section of today: the filing account of its kind's shape
// and a RepID of seven letters or digits are required in place of the MM
// number and the transmitter type, which that section does not have.
TEST_F(FilingCheck, TheTransmitterSectionOfTodayHoldsTheFilingAccountToItsKind)
{
    checkRun.transmittal = Transmittal::LoginAccount;
    struct Case {
        const char* kind;
        const char* account;
        const char* repId;
        std::vector<std::string> fields;  // English fields of the errors
    };
    const Case cases[] = {
        {"nr4", "ABC123456", "", {}},
        {"nr4", "ABC12345X", "", {"Filing account number"}},
        {"nr4", "AB1234567", "", {"Filing account number"}},
        {"trust", "T12345678", "", {}},
        {"trust", "12345678T", "", {"Filing account number"}},
        {"bn15", "123456789RC0001", "", {}},
        {"bn15", "123456789RC00012", "", {"Filing account number"}},
        {"bn15", "123456789R10001", "", {"Filing account number"}},
        {"bn9", "123456789", "", {}},
        {"bn9", "1234567890", "", {"Filing account number"}},
        {"bn9", "123456789", "A1B2C3D", {}},
        {"bn9", "123456789", "A1B2C3", {"RepID"}},
        {"bn9", "123456789", "A1B2 3D", {"RepID"}},
        {"bn9", " 123456789", "", {"Filing account number"}},
        {"", "", "", {"Filing account kind", "Filing account number"}},
        {"bn8", "123456789", "", {"Filing account kind"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.kind) + " " + c.account + " " + c.repId);
        records::Record saved = transmitter;
        // Neither the MM number nor the transmitter type is asked for.
        testing::fill(transmitter, {{"FEDMMNUMBER", "0"}, {"FEDTRANSMITTERTYPE", "9"}});
        transmitter.setText(store::tra("LOGINKIND"), c.kind);
        transmitter.setText(store::tra("LOGINACCOUNT"), c.account);
        transmitter.setText(store::tra("REPID"), c.repId);
        checkRun.payerIds = {cleanPayer({}, {})};
        const auto problems = check();
        transmitter = saved;
        std::vector<std::string> errors;
        for (const auto& p : problems)
            if (p.severity == Severity::Error)
                errors.push_back(p.fieldText(Language::English));
        EXPECT_EQ(errors, c.fields) << describe(problems);
    }

    // Named in the user's language, with the shape the kind takes.
    transmitter.setText(store::tra("LOGINKIND"), "trust");
    transmitter.setText(store::tra("LOGINACCOUNT"), "TT2345678");
    checkRun.payerIds = {cleanPayer({}, {})};
    const auto problems = check();
    ASSERT_EQ(problems.size(), 1u) << describe(problems);
    EXPECT_EQ(problems[0].fieldText(Language::French), "Numéro de compte de transmission");
    EXPECT_EQ(problems[0].text(Language::French),
              "Doit avoir la forme A99999999 de son genre de compte (A une lettre, 9 un chiffre).");
}

// Provinces, states and the other codes are the lookup file's: a row it adds is taken, one it drops is refused, and a
// file without its lists stops the check rather than fault every address.
TEST_F(FilingCheck, ProvincesAndStatesComeFromTheLookupFile)
{
    const auto lookupFile = startup / "English.TPS";
    const auto sql = [&](const char* statement) {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(lookupFile.c_str(), &db), SQLITE_OK);
        records::registerKeyCollation(db);
        ASSERT_EQ(sqlite3_exec(db, statement, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
        sqlite3_close(db);
    };
    const auto id = cleanPayer({}, {{"COUNTRY_CODE", "CAN"}, {"PROV", "XT"}, {"PCODE", "X0A 1H0"}});
    checkRun.payerIds = {id};
    auto problems = check();
    ASSERT_EQ(problems.size(), 1u) << describe(problems);
    EXPECT_EQ(problems[0].text(Language::English), "\"XT\" is not a province or territory of Canada.");

    sql("INSERT INTO data (AUTOINC, TOPIC, ABBREVIATION, DESC) VALUES (9001, 2, 'XT', 'New Territory')");
    problems = check();
    EXPECT_TRUE(problems.empty()) << "a province the lookup file lists: " << describe(problems);

    // The other lists too: a code the file no longer lists is refused.
    sql("DELETE FROM data WHERE (TOPIC = 25 AND ABBREVIATION = '11') OR (TOPIC = 1 AND ABBREVIATION = 'USA')");
    problems = check();
    std::vector<std::string> refused;
    for (const auto& p : problems)
        refused.push_back(p.fieldText(Language::English) + ": " + p.text(Language::English));
    EXPECT_EQ(refused,
              (std::vector<std::string>{"Tax country: \"USA\" is not a country code of the lookup list.",
                                        "Income code, line 1: \"11\" is not an income code of the lookup list."}));

    sql("DELETE FROM data WHERE TOPIC = 3");
    auto checked = checkBeforeFiling(checkRun, transmitter, *files);
    ASSERT_FALSE(checked.ok());
    EXPECT_EQ(checked.result().message(), 112);
    EXPECT_NE(checked.result().value("File").find("English.TPS"), std::string::npos);

    fs::remove(lookupFile);
    checked = checkBeforeFiling(checkRun, transmitter, *files);
    ASSERT_FALSE(checked.ok()) << "no lookup file";
    EXPECT_EQ(checked.result().status(), records::Status::FileMissing);
}

TEST_F(FilingCheck, AProblemNamesItsPayerAndRecipientInBothLanguages)
{
    const auto id = cleanPayer({{"SLIPNAME_01", "Maple Ltd"}, {"USER_ID", "MAPLE"}},
                               {{"RCPTTYPE", "3"}, {"NAME_01", "Acme"}, {"TAXCOUNTRYCODE", "CAN"}});
    const auto other = cleanPayer({{"NR_ACCTNUMBER", "NRX12345"}}, {});
    // The problems come back in the order of this selection. The first payer is sound but its
    // recipient is not; the second has the fault in its own account number, which is one digit
    // short.
    checkRun.payerIds = {id, other};
    const auto problems = check();
    ASSERT_EQ(problems.size(), 2u) << describe(problems);
    EXPECT_EQ(problems[0].payerId, id);
    // A problem in a recipient carries the recipient's id along with the payer's. One in the payer
    // itself has 0 as recipient id, as the second problem shows.
    EXPECT_NE(problems[0].recipientId, 0);
    // The label is the payer's name followed by its USER_ID in brackets, which helps to tell apart
    // payers of the same name.
    EXPECT_EQ(problems[0].payer, "Maple Ltd (MAPLE)");
    EXPECT_EQ(problems[0].recipient, "Acme");
    EXPECT_EQ(problems[0].fieldText(Language::French), "Pays de résidence aux fins de l'impôt");
    EXPECT_EQ(problems[1].payerId, other);
    EXPECT_EQ(problems[1].recipientId, 0);
    EXPECT_EQ(problems[1].text(Language::English), "Must be three letters and six digits (now \"NRX12345\").");
    EXPECT_EQ(problems[1].text(Language::French),
              "Doit compter trois lettres et six chiffres (actuellement « NRX12345 »).");
    EXPECT_EQ(severityText(problems[1].severity, Language::French), "Erreur");
    EXPECT_TRUE(hasErrors(problems));

    // A blank value shows blank.
    checkRun.payerIds = {cleanPayer({{"NR_ACCTNUMBER", ""}}, {})};
    const auto blank = check();
    ASSERT_EQ(blank.size(), 1u) << describe(blank);
    EXPECT_EQ(blank[0].text(Language::English), "Must be three letters and six digits (now \"\").");
}

TEST_F(FilingCheck, PayersTheReturnDoesNotTakeAreListedWithWhy)
{
    const auto paper = cleanPayer({{"SLIPNAME_01", "Paper Ltd"}, {"FILINGMETHOD", "1"}}, {});
    const auto nextYear = cleanPayer({{"YEAR", "2017"}}, {});
    // Kind 2 differs from the kind 1 that the fixture gives the transmitter, so this payer belongs
    // to another return.
    const auto amended = cleanPayer({{"DATAORGAMCXL", "2"}}, {});
    // This payer fits in every respect. With it in the selection there is still something to file,
    // so the list ends at three warnings with no error after them.
    const auto filed = cleanPayer({}, {});
    checkRun.payerIds = {paper, nextYear, amended, filed};
    const auto problems = check();
    ASSERT_EQ(problems.size(), 3u) << describe(problems);
    EXPECT_EQ(problems[0].payerId, paper);
    EXPECT_EQ(problems[0].text(Language::English), "Left out: it files on paper (filing method 1).");
    EXPECT_EQ(problems[0].text(Language::French), "Exclu : il produit sur papier (mode de production 1).");
    EXPECT_EQ(problems[1].text(Language::English), "Left out: its tax year is not this return's.");
    EXPECT_EQ(problems[2].text(Language::English), "Left out: its kind of return is not this return's.");
    for (const auto& p : problems)
        EXPECT_EQ(p.severity, Severity::Warning);
}

// Values another program wrote straight into the recipient file: each is
// refused or reported with its field named, never read as something else.
TEST_F(FilingCheck, StoredValuesThatDoNotFitTheirFieldsAreRefusedOrReported)
{
    struct Case {
        const char* what;
        const char* sql;  // on the recipient of the payer checked
        const char* refusedField;  // read refused (message 111) in this field
        Severity severity;  // else: this problem
        const char* field;
        const char* text;
    };
    const Case cases[] = {
        {"text in an amount", "UPDATE data SET BOX16_GROSS = 'abc'", "EMP:BOX16_GROSS", {}, "", ""},
        {"decimals in an amount", "UPDATE data SET BOX16_GROSS = 1234.567", "EMP:BOX16_GROSS", {}, "", ""},
        {"too large for its field", "UPDATE data SET PRINT_NR = 300", "EMP:PRINT_NR", {}, "", ""},
        {"a control character", "UPDATE data SET SURNAME_1 = 'Do' || char(9) || 'e'", nullptr, Severity::Error,
         "Surname", "Holds a control character (code 9), which cannot be filed."},
        {"a C1 control character", "UPDATE data SET CITY = 'Lyon' || char(133)", nullptr, Severity::Error, "City",
         "Holds a control character (code 133), which cannot be filed."},
        {"longer than its field", "UPDATE data SET CITY = printf('%.80c', 'x')", nullptr, Severity::Error, "City",
         "Longer than the"},
        {"a payer that is not on file", "UPDATE data SET PAYERAUTOINC = 99", nullptr, Severity::Warning, "Recipient",
         "Its payer (id 99) is not on file: the recipient is left out of every return."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        files = std::make_unique<store::FileSet>([this] { return names; });
        std::error_code ec;
        fs::remove(names.fileParent, ec);
        fs::remove(names.fileChild, ec);
        checkRun.payerIds = {cleanPayer({}, {})};
        files->close(store::FileId::Payer);
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(names.fileChild.c_str(), &db), SQLITE_OK);
        records::registerKeyCollation(db);
        ASSERT_EQ(sqlite3_exec(db, c.sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
        sqlite3_close(db);

        const auto checked = checkBeforeFiling(checkRun, transmitter, *files);
        const auto& failure = checked.result();
        if (c.refusedField) {
            EXPECT_EQ(failure.message(), 111);
            EXPECT_EQ(failure.value("Field"), c.refusedField);
            EXPECT_EQ(failure.value("Record"), "1");
            // Nor does the filing pass take it.
            run.payerIds = checkRun.payerIds;
            EXPECT_FALSE(make().completed());
            continue;
        }
        ASSERT_TRUE(checked.ok()) << failure.message();
        const auto& problems = checked.value();
        const auto found = std::find_if(problems.begin(), problems.end(), [&](const Problem& p) {
            return p.fieldText(Language::English) == c.field && p.text(Language::English).rfind(c.text, 0) == 0;
        });
        ASSERT_NE(found, problems.end()) << describe(problems);
        EXPECT_EQ(found->severity, c.severity);
        EXPECT_NE(found->recipientId, 0);
    }
}

TEST_F(FilingCheck, AnXmlFileOverTheLimitIsAWarning)
{
    checkRun.payerIds = {cleanPayer({}, {})};
    checkRun.workFile = startup / "NR4RCTTAX.001";
    // Three records of blanks, 1,356 bytes, are well under the limit, so naming a work file does
    // not by itself cause a warning.
    nr4::testing::writeFile(checkRun.workFile, std::string(452 * 3, ' '));
    EXPECT_TRUE(check().empty());

    // A sparse file stands for a work file of about 90,000 slips.
    fs::resize_file(checkRun.workFile, 452 * 90'000);
    const auto problems = check();
    ASSERT_EQ(problems.size(), 1u) << describe(problems);
    EXPECT_EQ(problems[0].severity, Severity::Warning);
    EXPECT_EQ(problems[0].fieldText(Language::English), "XML file");
    EXPECT_NE(problems[0].text(Language::English).find("163 MB"), std::string::npos)
        << problems[0].text(Language::English);
}

const store::TaxYearDescription& described(int year)
{
    const auto* description = store::taxYears().find(year);
    EXPECT_NE(description, nullptr) << year;
    return *description;
}

// The rules the 1.26 edition adds, one bad value each: held where the year's
// description names them, and by the older years only where they held already.
TEST_F(FilingCheck, TheRulesOfTheYearsEditionAreHeld)
{
    using S = Severity;
    struct Case {
        const char* what;
        Values payer;
        Values recipient;
        std::vector<std::pair<Severity, std::string>> in2025;  // severity and English field
        std::vector<std::pair<Severity, std::string>> in2016;
    };
    const Case cases[] = {
        {"initial a digit", {}, {{"INITIAL_1", "1"}}, {{S::Error, "Initial"}}, {{S::Error, "Initial"}}},
        {"currency of line 1 in digits",
         {{"CURRENCYCODE01", "124"}},
         {},
         {{S::Error, "Currency, line 1"}},
         {{S::Error, "Currency, line 1"}}},
        {"recipient postal code with a number sign",
         {},
         {{"COUNTRY_CODE", "FRA"}, {"PROV", "ZZ"}, {"PCODE", "75008#A"}},
         {{S::Error, "Postal code"}},
         {}},
        {"payer postal code with a slash",
         {{"SLIPCOUNTRY_CODE", "FRA"}, {"SLIPPROV", "ZZ"}, {"SLIPPCODE", "75008/A"}},
         {},
         {{S::Error, "Postal Code"}},
         {}},
        {"postal code of letters, digits, blank and hyphen",
         {},
         {{"COUNTRY_CODE", "GBR"}, {"PROV", "ZZ"}, {"PCODE", "SW1A-1A a"}},
         {},
         {}},
        // A required element would be written empty.
        {"individual without surname",
         {},
         {{"RCPTTYPE", "1"}, {"SURNAME_1", ""}},
         {{S::Error, "Surname"}},
         {{S::Error, "Surname"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        checkRun.payerIds = {cleanPayer(c.payer, c.recipient)};
        for (const int year : {2025, 2016}) {
            checkRun.rules = &described(year);
            const auto problems = check();
            std::vector<std::pair<Severity, std::string>> found;
            for (const auto& p : problems)
                found.emplace_back(p.severity, p.fieldText(Language::English));
            EXPECT_EQ(found, year == 2025 ? c.in2025 : c.in2016) << year << "\n" << describe(problems);
            // An error stops the return before anything is written.
            EXPECT_EQ(hasErrors(problems), !found.empty() && found.front().first == S::Error);
        }
    }

    checkRun.rules = &described(2025);
    checkRun.payerIds = {cleanPayer({}, {{"COUNTRY_CODE", "FRA"}, {"PROV", "ZZ"}, {"PCODE", "75008#A"}})};
    const auto problems = check();
    ASSERT_EQ(problems.size(), 1u) << describe(problems);
    EXPECT_EQ(problems[0].fieldText(Language::French), "Code postal");
    EXPECT_EQ(problems[0].text(Language::English),
              "The return of this tax year takes only letters, digits, blanks "
              "and hyphens here (now \"75008#A\").");
    EXPECT_EQ(problems[0].text(Language::French),
              "La déclaration de cette année d'imposition n'accepte ici que des lettres, des chiffres, des espaces et "
              "des traits d'union (actuellement « 75008#A »).");
}

// The files of the fixture are opened with the layout of the working year
// chosen before it is made; 2016 comes back after.
struct ChosenYear2026 {
    ChosenYear2026() { store::TaxYear::choose(2026); }
    ~ChosenYear2026() { store::TaxYear::choose(2016); }
};
class FilingCheck2026
    : private ChosenYear2026
    , public FilingCheck { };

// What the records of 2026 add, one bad value each: the slip's own codes,
// the Canadian number and the amendment note are refused (so the return is
// never written) or told, named by their captions.
TEST_F(FilingCheck2026, TheYearsOwnFieldsAreHeldOneBadValueEach)
{
    ASSERT_EQ(checkRun.filingTaxYear.number(), 2026);
    using S = Severity;
    struct Case {
        const char* what;
        const char* dataType;  // of the transmitter and the payer
        Values payer;
        Values recipient;
        std::vector<std::pair<Severity, std::string>> expected;  // severity and English field
    };
    const Case cases[] = {
        {"own income code outside the list", "1", {}, {{"SLIPINCCODE01", "99"}}, {{S::Error, "Income line 1 code"}}},
        {"own income code 00 on a line with amounts",
         "1",
         {},
         {{"SLIPINCCODE01", "00"}},
         {{S::Error, "Income line 1 code"}}},
        {"own income code 00 on a line without amounts", "1", {}, {{"SLIPINCCODE02", "00"}}, {}},
        {"own currency outside the list", "1", {}, {{"SLIPCURRENCY01", "XYZ"}}, {{S::Error, "Income line 1 currency"}}},
        {"own codes of the lists", "1", {}, {{"SLIPINCCODE01", "02"}, {"SLIPCURRENCY01", "USD"}}, {}},
        // The payer's codes are filed only on the slips without their own.
        {"payer without codes, slip with its own",
         "1",
         {{"INCCODE01", ""}, {"CURRENCYCODE01", ""}},
         {{"SLIPINCCODE01", "02"}, {"SLIPCURRENCY01", "USD"}},
         {}},
        {"payer without currency, slip with its own code only",
         "1",
         {{"CURRENCYCODE01", ""}},
         {{"SLIPINCCODE01", "02"}},
         {{S::Error, "Currency, line 1"}}},
        {"payer without income code, slip with its own currency only",
         "1",
         {{"INCCODE01", ""}},
         {{"SLIPCURRENCY01", "USD"}},
         {{S::Error, "Income code, line 1"}}},
        {"Canadian number of no kind",
         "1",
         {},
         {{"CINKIND", "ssn"}, {"CIN", "123456789"}},
         {{S::Error, "Kind of Canadian number"}}},
        {"SIN of eight digits",
         "1",
         {},
         {{"CINKIND", "sin"}, {"CIN", "12345678"}},
         {{S::Error, "Canadian identification number"}}},
        {"business number without its letters",
         "1",
         {},
         {{"CINKIND", "bn"}, {"CIN", "123456789000001"}},
         {{S::Error, "Canadian identification number"}}},
        {"trust number letter last",
         "1",
         {},
         {{"CINKIND", "trust"}, {"CIN", "12345678T"}},
         {{S::Error, "Canadian identification number"}}},
        {"number without its kind", "1", {}, {{"CIN", "123456789"}}, {{S::Error, "Kind of Canadian number"}}},
        {"kind without its number", "1", {}, {{"CINKIND", "bn"}}, {{S::Error, "Canadian identification number"}}},
        {"numbers of each kind", "1", {}, {{"CINKIND", "trust"}, {"CIN", "T12345678"}}, {}},
        {"business number", "1", {}, {{"CINKIND", "bn"}, {"CIN", "123456789RC0001"}}, {}},
        {"amendment note on an original",
         "1",
         {{"AMENDMENTNOTE", "Box 16 corrected"}},
         {},
         {{S::Warning, "Amendment note"}}},
        {"amendment note of an amended payer", "2", {{"AMENDMENTNOTE", "Box 16 corrected"}}, {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        records::Record saved = transmitter;
        testing::fill(transmitter, {{"FEDDATATYPE", c.dataType}});
        Values payer{{"DATAORGAMCXL", c.dataType}};
        payer.insert(payer.end(), c.payer.begin(), c.payer.end());
        checkRun.payerIds = {cleanPayer(payer, c.recipient)};
        const auto problems = check();
        transmitter = saved;
        std::vector<std::pair<Severity, std::string>> found;
        for (const auto& p : problems)
            found.emplace_back(p.severity, p.fieldText(Language::English));
        EXPECT_EQ(found, c.expected) << describe(problems);
        EXPECT_EQ(hasErrors(problems), !c.expected.empty() && c.expected.front().first == S::Error);
    }

    // Named with its payer, recipient and field, in the user's language.
    const auto id = cleanPayer({{"SLIPNAME_01", "Maple Ltd"}, {"USER_ID", "MAPLE"}},
                               {{"RCPTTYPE", "3"}, {"NAME_01", "Acme"}, {"CINKIND", "bn"}, {"CIN", "12345678RC0001"}});
    checkRun.payerIds = {id};
    const auto problems = check();
    ASSERT_EQ(problems.size(), 1u) << describe(problems);
    EXPECT_EQ(problems[0].payer, "Maple Ltd (MAPLE)");
    EXPECT_EQ(problems[0].recipient, "Acme");
    EXPECT_EQ(problems[0].fieldText(Language::French), "Numéro d'identification canadien");
    EXPECT_EQ(problems[0].text(Language::English),
              "A Canadian number of this kind has the shape 999999999AA9999 (9 a digit, A a letter).");
    EXPECT_EQ(problems[0].text(Language::French),
              "Un numéro canadien de ce genre a la forme 999999999AA9999 (9 un chiffre, A une lettre).");

    checkRun.payerIds = {cleanPayer({}, {{"SLIPINCCODE01", "00"}})};
    const auto code = check();
    ASSERT_EQ(code.size(), 1u) << describe(code);
    EXPECT_EQ(code[0].fieldText(Language::French), "Code de la ligne de revenu 1");
    EXPECT_EQ(code[0].text(Language::French),
              "Le feuillet a des montants à cette ligne, mais son propre code de revenu est « 00 ».");
}

// A payer on paper with more slips than its year allows is told the penalty,
// though the electronic return does not select it; recipients without a slip
// and payers of another year are no matter.
TEST_F(FilingCheck, APayerOnPaperPastTheYearsThresholdIsWarnedOfThePenalty)
{
    const Values slip{{"COUNTRY_CODE", "USA"}, {"PROV", "NY"}, {"BOX16_GROSS", "10"}};
    const auto paper = cleanPayer({{"SLIPNAME_01", "Paper Ltd"}, {"FILINGMETHOD", "1"}}, {});
    addRecipient(paper, {{"COUNTRY_CODE", "USA"}, {"PROV", "NY"}, {"NAME_01", "No slip"}});
    const auto otherYear = cleanPayer({{"YEAR", "2017"}, {"FILINGMETHOD", "2"}}, {});
    const auto online = cleanPayer({}, {});
    int slips = 1;
    const struct {
        int year;
        int slips;
        const char* english;  // the warning past the threshold; nullptr: none
        const char* french;
    } cases[] = {
        {2025, 5, nullptr, nullptr},
        {2025, 6,
         "Files on paper with 6 slips, more than the 5 a payer may file on paper for 2025: file electronically, or the "
         "penalty is $125.",
         "Produit sur papier avec 6 feuillets, plus que les 5 qu'un payeur peut produire sur papier pour 2025 : "
         "produisez par voie électronique, sinon la pénalité est de 125 $."},
        {2016, 50, nullptr, nullptr},
        {2016, 51,
         "Files on paper with 51 slips, more than the 50 a payer may file on paper for 2016: file electronically, or "
         "the penalty is $250.",
         "Produit sur papier avec 51 feuillets, plus que les 50 qu'un payeur peut produire sur papier pour 2016 : "
         "produisez par voie électronique, sinon la pénalité est de 250 $."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.year) + ", " + std::to_string(c.slips) + " slips");
        for (; slips < c.slips; ++slips) {
            addRecipient(paper, slip);
            addRecipient(otherYear, slip);
        }
        checkRun.payerIds = {online};
        checkRun.rules = &described(c.year);
        const auto problems = check();
        ASSERT_EQ(problems.size(), c.english ? 1u : 0u) << describe(problems);
        if (c.english) {
            EXPECT_EQ(problems[0].severity, Severity::Warning);
            EXPECT_EQ(problems[0].payerId, paper);
            EXPECT_EQ(problems[0].payer, "Paper Ltd");
            EXPECT_EQ(problems[0].fieldText(Language::English), "Filing method");
            EXPECT_EQ(problems[0].fieldText(Language::French), "Mode de production");
            EXPECT_EQ(problems[0].text(Language::English), c.english);
            EXPECT_EQ(problems[0].text(Language::French), c.french);
        }
    }

    // Selected, it is left out of the return and warned once.
    checkRun.payerIds = {paper, online};
    const auto problems = check();
    ASSERT_EQ(problems.size(), 2u) << describe(problems);
    EXPECT_EQ(problems[0].text(Language::English), "Left out: it files on paper (filing method 1).");
    EXPECT_EQ(problems[1].payerId, paper);
    EXPECT_EQ(problems[1].fieldText(Language::English), "Filing method");
}

}  // namespace
}  // namespace nr4::filing
