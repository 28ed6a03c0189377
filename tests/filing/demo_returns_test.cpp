/*
 * Files the demonstration data with the same parse and run functions as the file command, then
 * holds the XML against golden files, a schema and a documented shape. demoReturn is the path the
 * tests of good returns share: it takes a directory already filled and hands back the bytes
 * written there. The working year is state outside the tests, so a ChosenYear has to be alive
 * before the data are written and until the return is read. The remaining tests look at the
 * accounts by themselves and at a record spoiled on purpose.
 */
#include "demo/demo_data.h"
#include "platform/text/windows1252.h"
#include "filing/file_command.h"
#include "platform/records/collation.h"
#include "platform/xml/schema_validation.h"
#include "store/tax_year.h"
#include "store/tax_years.h"
#include "store/year_records.h"
#include "store/transmitter_file.h"
#include "support/lookup_files.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace nr4::filing {
namespace {

namespace fs = std::filesystem;

// The tax authority's own schemas, beside the project's root.
fs::path authoritySchemas()
{
    // With fixtures in /w/project/tests/fixtures the two parents give /w/project, and ".." then
    // leads to /w/shared/cra-schemas. The path keeps its ".." until the skip message normalizes it
    // for display.
    return fs::path(NR4_FIXTURES_DIR).parent_path().parent_path() / ".." / "shared" / "cra-schemas";
}

// The demonstration transmitter's account of each year is one the check takes.
TEST(DemoAccounts, EachKindInTurnAndOfItsShape)
{
    std::vector<std::string> kinds;
    for (int year = 2025; year < 2029; ++year) {
        const auto& account = demo::demoAccountOf(year);
        const auto* kind = store::accountKindOf(account.kind);
        ASSERT_NE(kind, nullptr) << year;
        EXPECT_TRUE(text::fitsShape(account.number, kind->pattern)) << year << ": " << account.number;
        // A representative's id is optional, but one that is present must have the right form.
        EXPECT_TRUE(account.repId.empty() || store::isRepId(account.repId)) << year;
        kinds.emplace_back(account.kind);
    }
    std::vector<std::string> all;
    for (const auto& kind : store::accountKinds)
        all.emplace_back(kind.code);
    // Which year gets which kind is left open, so both lists are sorted first. Comparing whole
    // lists also catches a kind that comes twice, since it would push another out of the four
    // years.
    std::sort(kinds.begin(), kinds.end());
    std::sort(all.begin(), all.end());
    EXPECT_EQ(kinds, all) << "four years in a row show every kind";
}

// The working year of a test, and 2016 again after it.
struct ChosenYear {
    // A constructor cannot use the fatal ASSERT macros, so the outcome is kept in ok and each test
    // asserts it.
    explicit ChosenYear(int year) { ok = store::TaxYear::choose(year); }
    // The destructor also runs when an ASSERT leaves the test early, so the year does not leak
    // into the next test.
    ~ChosenYear() { store::TaxYear::choose(2016); }
    bool ok = false;
};

// The XML return of the demonstration data of the working year, written by
// nr4 file without an error; empty when it failed (the test is told why).
std::string demoReturn(const fs::path& startup, const std::vector<std::string>& extra, const std::string& name)
{
    // A settings directory that is new and empty keeps the run apart from the settings of whoever
    // runs the tests.
    testing::TempDir settings;
    std::string error;
    // The random number is part of the XML's file name. Fixing it lets the caller say beforehand
    // which name to read back.
    std::vector<std::string> args{"--payers", "all", "--random", "48213907"};
    args.insert(args.end(), extra.begin(), extra.end());
    const auto options = parseFileCommand(args, error);
    // ASSERT needs a function returning void, so the failure is recorded here and the return below
    // keeps the empty options from being dereferenced.
    EXPECT_TRUE(options) << error;
    if (!options)
        return {};
    std::ostringstream out, err;
    EXPECT_EQ(runFileCommand(*options, startup, settings.path(), out, err), 0) << err.str();
    EXPECT_EQ(err.str().find("Error"), std::string::npos) << err.str();
    return nr4::testing::readFile(startup / name);
}

// Takes off a carriage return at the end and the indentation in front, so that lines can be
// compared with plain tags.
std::vector<std::string> trimmedLines(const std::string& bytes)
{
    std::vector<std::string> lines;
    std::istringstream in(bytes);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // For a line of blanks find_first_not_of gives npos; min turns that into the line's size
        // and the result is an empty line. Without it substr would throw.
        lines.push_back(line.substr(std::min(line.find_first_not_of(' '), line.size())));
    }
    return lines;
}

// The 2026 edition's schema was not obtained: its slips are held to the
// shape its description gives, the rest to the 1.26 schema.
void expectDocumentedShape(const std::string& bytes, const store::TaxYearDescription& year,
                           std::vector<std::string>& kindsSeen)
{
    const auto& shape = year.canadianNumber;
    const auto lines = trimmedLines(bytes);
    const std::string open = "<" + shape.element + ">", close = "</" + shape.element + ">";
    std::size_t slips = 0, numbers = 0;
    // A number is expected as three lines: the opening tag at i, one inner element at i + 1 and
    // the closing tag at i + 2. The description's neighbours must stand at i - 1 and i + 3.
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (lines[i] == "<NR4Slip>")
            ++slips;
        if (lines[i] != open)
            continue;
        ++numbers;
        // These two guards cover the furthest lines read below. They are fatal, but leave this
        // helper alone; the calling test goes on.
        ASSERT_GT(i, 0u);
        ASSERT_LT(i + 3, lines.size());
        EXPECT_EQ(lines[i - 1].rfind("<" + shape.after + ">", 0), 0u) << "line " << i;
        EXPECT_EQ(lines[i + 2], close) << "line " << i;
        EXPECT_EQ(lines[i + 3].rfind("<" + shape.before + ">", 0), 0u) << "line " << i;
        const auto& inner = lines[i + 1];
        const auto name = inner.substr(1, inner.find('>') - 1);
        const auto value = inner.substr(name.size() + 2, inner.size() - 2 * name.size() - 5);
        // Putting the line together again proves the slicing was right; a missing or different
        // closing tag shows up here.
        EXPECT_EQ(inner, "<" + name + ">" + value + "</" + name + ">");
        // The element's name settles a business or trust number. The other two kinds are told
        // apart by the value: the description's filler means none, anything else is taken as a
        // sin.
        const std::string kind = name == shape.businessNumberElement ? "bn"
            : name == shape.trustElement                             ? "trust"
            : value == shape.noNumber                                ? "none"
                                                                     : "sin";
        // A recipient without a number is given to the check as an empty kind and an empty value,
        // not as the filler the XML carries.
        EXPECT_EQ(store::checkCanadianNumber(shape, kind == "none" ? "" : kind, kind == "none" ? "" : value),
                  store::CanadianNumberFault::None)
            << inner;
        kindsSeen.push_back(kind);
    }
    EXPECT_GT(slips, 0u);
    EXPECT_EQ(numbers, slips) << "every slip carries its number";
}

// The file with the slips' Canadian numbers taken out, as 1.26 knows it.
fs::path withoutCanadianNumbers(const fs::path& xml, const std::string& element)
{
    // Despite its name, lines is the whole text of the file; the loop cuts it at the line feeds,
    // and each piece keeps its own line ending.
    const auto lines = nr4::testing::readFile(xml);
    std::string kept;
    const std::string open = "<" + element + ">", close = "</" + element + ">";
    bool inside = false;
    for (std::size_t at = 0; at < lines.size();) {
        const auto end = lines.find('\n', at) + 1;
        const auto line = lines.substr(at, end - at);
        const auto text = line.substr(std::min(line.find_first_not_of(' '), line.size()));
        // The opening tag sets the flag before the line is judged and the closing tag clears it
        // afterwards, so both tag lines go out together with what they enclose.
        if (text.rfind(open, 0) == 0)
            inside = true;
        if (!inside)
            kept += line;
        if (text.rfind(close, 0) == 0)
            inside = false;
        at = end;
    }
    // The copy lies beside the return as NR4-….xml.without-numbers.xml, and the return itself
    // stays unchanged.
    auto out = xml;
    out += ".without-numbers.xml";
    nr4::testing::writeFile(out, kept);
    return out;
}

// Gathers every listed problem with its line and element into the failure text, so a schema error
// can be found without validating by hand.
void expectValid(const fs::path& xml, const fs::path& schema)
{
    const auto verdict = xml::validateAgainstSchema(xml, schema);
    std::string problems;
    for (const auto& p : verdict.problems)
        problems += std::to_string(p.line) + " " + p.element + ": " + p.message + "\n";
    EXPECT_TRUE(verdict.valid()) << xml << ": " << verdict.failure << problems;
    EXPECT_EQ(verdict.problemCount, 0u);
}

// The demonstration data of 2025 and 2026 file without an error, as their
// golden files hold them: slips with codes of their own beside the payer's,
// in 2026 a Canadian number of each kind; the amended payer's return carries
// its note. 2025 meets the authority's 1.26 schema, 2026 the shape its
// description documents with the rest of 1.26.
TEST(DemoReturns, TheReturnsOf2025And2026AreTheGoldenFilesAndMeetTheirSchemas)
{
    const fs::path schema = authoritySchemas() / "1.26" / "T619_NR4.xsd";
    // The schemas may be absent. The golden files and the documented shape are checked all the
    // same, and the skip is reported at the very end so that it cuts none of that off.
    const bool schemas = fs::exists(schema);
    for (const int year : {2025, 2026}) {
        SCOPED_TRACE(year);
        // The data writer and the lookups are not handed a year here, so the year has to be chosen
        // before them.
        ChosenYear chosen(year);
        ASSERT_TRUE(chosen.ok);
        testing::TempDir startup;
        nr4::testing::copyLookupFiles(startup.path());
        // The golden files belong to these sizes; another number of payers or recipients calls for
        // new ones.
        ASSERT_TRUE(demo::writeDemoData(startup.path(), 6, 80).ok);
        const auto y = std::to_string(year);

        const std::string original
            = demoReturn(startup.path(), {"--submission", "1", "--year", y}, "NR4-" + y + "-ORG-001-48213907.xml");
        const fs::path golden = fs::path(NR4_FIXTURES_DIR) / "filing" / ("demo_" + y + ".xml");
        ASSERT_TRUE(fs::exists(golden));
        // A plain comparison inside EXPECT_TRUE keeps a failure to one line with the path, where
        // EXPECT_EQ would print both returns in full.
        EXPECT_TRUE(original == testing::readFile(golden)) << "differs from " << golden;

        // One payer's slips mix income codes.
        const auto lines = trimmedLines(original);
        // first is emptied at each <Return>, so codes are compared within one payer. The first
        // code line sets it and equals itself; a later line with another code turns mixed true,
        // and it stays true.
        bool mixed = false;
        std::string first;
        for (const auto& line : lines) {
            if (line == "<Return>")
                first.clear();
            if (line.rfind("<inc_1_tcd>", 0) == 0) {
                if (first.empty())
                    first = line;
                mixed = mixed || line != first;
            }
        }
        EXPECT_TRUE(mixed);

        // The amended return comes from the same data under another submission number and type,
        // hence another file name, and the original remains for the schema check.
        const std::string amended = demoReturn(startup.path(), {"--submission", "2", "--year", y, "--type", "amended"},
                                               "NR4-" + y + "-MOD-002-48213907.xml");
        // The note is expected as single bytes, \xE9 for é. The literal is broken before
        // "ficiaires" because f is a hex digit and would otherwise be read as part of the escape.
        EXPECT_NE(
            amended.find("<fileramendmentnote>Montants de la case 16 corrig\xE9s pour deux b\xE9n\xE9"
                         "ficiaires; les feuillets modifi\xE9s remplacent ceux du 28 f\xE9vrier.</fileramendmentnote>"),
            std::string::npos);

        const fs::path files[]
            = {startup / ("NR4-" + y + "-ORG-001-48213907.xml"), startup / ("NR4-" + y + "-MOD-002-48213907.xml")};
        if (year == 2026) {
            const auto& description = *store::taxYears().find(2026);
            std::vector<std::string> kinds;
            expectDocumentedShape(original, description, kinds);
            // unique drops neighbouring duplicates alone, so the kinds have to be sorted first.
            std::sort(kinds.begin(), kinds.end());
            kinds.erase(std::unique(kinds.begin(), kinds.end()), kinds.end());
            EXPECT_EQ(kinds, (std::vector<std::string>{"bn", "none", "sin", "trust"}));
            expectDocumentedShape(amended, description, kinds);
        } else {
            EXPECT_EQ(original.find("<CIN>"), std::string::npos);
        }
        if (!schemas)
            continue;
        // The 1.26 schema does not know the number element, so a 2026 return is validated from a
        // copy without it.
        for (const auto& file : files)
            expectValid(year == 2026 ? withoutCanadianNumbers(file, "CIN") : file, schema);
    }
    if (!schemas)
        GTEST_SKIP() << "the tax authority's schemas are not at " << authoritySchemas().lexically_normal()
                     << " (a clone outside the workplace)";
}

// Whichever kind of filing account the demonstration transmitter is given,
// its return of 2026 passes the check and names the account by its kind.
TEST(DemoReturns, EachKindOfFilingAccountFilesTheReturn)
{
    ChosenYear chosen(2026);
    ASSERT_TRUE(chosen.ok);
    for (const auto& kind : store::accountKinds) {
        SCOPED_TRACE(kind.code);
        testing::TempDir startup;
        nr4::testing::copyLookupFiles(startup.path());
        demo::DemoDataOptions options;
        options.startupDir = startup.path();
        options.payers = 2;
        options.recipients = 6;
        // The kind's code is both the option given to the data writer and the tag in the return:
        // for nr4 the search is for <nr4>, the account's number and </nr4>.
        options.account = std::string(kind.code);
        ASSERT_TRUE(demo::writeDemoData(options).ok);
        const auto xml
            = demoReturn(startup.path(), {"--submission", "1", "--year", "2026"}, "NR4-2026-ORG-001-48213907.xml");
        const auto* account = demo::demoAccountOfKind(kind.code);
        ASSERT_NE(account, nullptr);
        const std::string element
            = "<" + std::string(kind.code) + ">" + std::string(account->number) + "</" + std::string(kind.code) + ">";
        EXPECT_NE(xml.find(element), std::string::npos) << element;
    }
    // A kind outside the table must be refused by the data writer itself, with a message that
    // lists the four it accepts.
    demo::DemoDataOptions unknown;
    testing::TempDir startup;
    unknown.startupDir = startup.path();
    unknown.account = "bn8";
    const auto outcome = demo::writeDemoData(unknown);
    EXPECT_FALSE(outcome.ok);
    EXPECT_EQ(outcome.error, "the filing account kind bn8 is none of nr4, trust, bn15 and bn9");
}

// A Canadian number of the wrong shape, stored by another program: the check
// names it with its payer and recipient, and no return is written.
TEST(DemoReturns, ABadCanadianNumberStopsTheReturnBeforeAnythingIsWritten)
{
    ChosenYear chosen(2026);
    ASSERT_TRUE(chosen.ok);
    testing::TempDir startup;
    nr4::testing::copyLookupFiles(startup.path());
    ASSERT_TRUE(demo::writeDemoData(startup.path(), 2, 12).ok);
    // The row is changed through SQLite directly, so the program's own rules for setting a field
    // play no part.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((startup / "NR4C260.TPS").c_str(), &db), SQLITE_OK);
    // SQLite refuses a statement that needs a collation the connection does not know, so the
    // program's own is registered before the update.
    records::registerKeyCollation(db);
    // The new value has eight digits where the shape asks for nine. MIN(AUTOINC) keeps the change
    // to one slip.
    ASSERT_EQ(
        sqlite3_exec(
            db,
            "UPDATE data SET CIN = '12345678' WHERE AUTOINC = (SELECT MIN(AUTOINC) FROM data WHERE CINKIND = 'sin' AND PRINT_NR = 1)",
            nullptr, nullptr, nullptr),
        SQLITE_OK)
        << sqlite3_errmsg(db);
    // No row changed would mean that the data hold no such slip, and the rest of the test would
    // prove nothing.
    EXPECT_EQ(sqlite3_changes(db), 1);
    sqlite3_close(db);

    testing::TempDir settings;
    std::string error;
    const auto options
        = parseFileCommand({"--submission", "1", "--payers", "all", "--random", "48213907", "--year", "2026"}, error);
    ASSERT_TRUE(options) << error;
    std::ostringstream out, err;
    // --ignore-errors is left out here, so an error of the check ends the run with status 2 before
    // the XML is written.
    EXPECT_EQ(runFileCommand(*options, startup.path(), settings.path(), out, err), 2);
    EXPECT_NE(err.str().find("Error: "), std::string::npos) << err.str();
    EXPECT_NE(err.str().find("Canadian identification number: A Canadian number of this kind has the shape 999999999"),
              std::string::npos)
        << err.str();
    EXPECT_FALSE(fs::exists(startup / "NR4-2026-ORG-001-48213907.xml"));
}

}  // namespace
}  // namespace nr4::filing
