/*
 * Runs the import and export commands in process, as a user would call them, and checks the exit
 * status, the two output texts and the records left behind. The fixture supplies a data directory,
 * and the tests write their documents there before they call run. They go through remembered
 * headings, refused arguments, escaped problem lines, the limit on listed problems and refusals in
 * an empty directory.
 */
#include "interchange/interchange_command.h"

#include "interchange/import_problems.h"
#include "interchange/mapping_memory.h"
#include "interchange_fixture.h"
#include "store/payer_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>

namespace nr4::interchange {
namespace {

// Keeps the settings apart from the data directory. Every test gets a new fixture object and with
// it a new settings directory, so a mapping remembered in one test cannot reach another.
class InterchangeCommand : public testing::InterchangeFixture {
protected:
    nr4::testing::TempDir settings;

    // out and err are overwritten by each call, not appended to, so a test can pass the same two
    // strings again and see the text of the last run alone.
    int run(bool import, const std::vector<std::string>& args, std::string& out, std::string& err)
    {
        std::ostringstream o, e;
        const int status = import ? runImportCommand(args, startup.path(), settings.path(), o, e)
                                  : runExportCommand(args, startup.path(), settings.path(), o, e);
        out = o.str();
        err = e.str();
        return status;
    }
};

TEST_F(InterchangeCommand, ImportsByIdentifierWithMappedAndRememberedHeadings)
{
    const auto payer = addPayer("Northern Trust Co");
    ASSERT_TRUE(files->open(store::FileId::Payer));
    auto& payers = files->file(store::FileId::Payer);
    // The key value goes into the record first, because fetch looks up the record whose AUTOINC it
    // finds there. The payer needs a USER_ID, as --identifier NTC is matched against it below.
    payers.record().setNumber(store::pyr("AUTOINC"), payer);
    ASSERT_TRUE(payers.fetch("KeyAutoInc"));
    ASSERT_TRUE(payers.record().setText(store::pyr("USER_ID"), "NTC"));
    ASSERT_TRUE(payers.change());
    files->close(store::FileId::Payer);

    nr4::testing::writeFile(startup / "a.csv",
                            "Kennung;Nachname;Land;Steuerland;TIN;Brutto\nK1;Weber;DEU;DEU;DE1;100\n");
    std::string out, err;
    EXPECT_EQ(run(true, {"recipients", (startup / "a.csv").string(), "--identifier", "NTC"}, out, err), 2);
    EXPECT_NE(err.find("Row 1, Error: The recipient has no name"), std::string::npos) << err;
    EXPECT_TRUE(recipientsOf(payer).empty());

    const std::vector<std::string> headings{"Kennung", "Nachname", "Land", "Steuerland", "TIN", "Brutto"};
    // One entry per heading, in the order of the headings. Brutto is left without a column, so the
    // gross amount can come only from the --map option of the run below.
    rememberMapping(
        settings.path(), headings,
        {Column::Identifier, Column::Surname, Column::Country, Column::TaxCountry, Column::TaxNumber, std::nullopt});
    ASSERT_EQ(run(true, {"recipients", (startup / "a.csv").string(), "--identifier", "NTC", "--map", "Brutto=box-16"},
                  out, err),
              0)
        << err;
    EXPECT_EQ(out, "1 recipients imported, 0 of them changed.\n");
    const auto stored = recipientsOf(payer);
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].at("SURNAME_1"), "Weber");
    // Amounts are stored in cents: 100 in the file becomes 10000.
    EXPECT_EQ(stored[0].at("BOX16_GROSS"), "10000");

    ASSERT_EQ(run(false, {"recipients", (startup / "out.csv").string(), "--identifiers", "NTC"}, out, err), 0) << err;
    EXPECT_EQ(out, "1 rows written to " + (startup / "out.csv").string() + "\n");

    struct Case {
        bool import;
        std::vector<std::string> args;
        int status;
        const char* message;
    };
    // Status 1 goes with arguments the command cannot use, such as no payer option or an unknown
    // column name; status 2 with a complete request that fails on the data or the files, such as
    // payer 9 or a file that cannot be read.
    const std::vector<Case> cases{
        {true, {"recipients", "a.csv"}, 1, "needs --payer ID or --identifier ID"},
        {true, {"recipients", "a.csv", "--payer", "9"}, 2, "no payer has the id 9"},
        {true, {"recipients", "a.csv", "--payer", "1", "--map", "X=nothing"}, 1, "--map needs HEADING=COLUMN"},
        {true, {"xml"}, 1, "import needs recipients FILE or xml FILE"},
        {true, {"xml", (startup / "missing.xml").string()}, 2, "The file cannot be read."},
        {false, {"recipients", "x.csv", "--payers", "7"}, 2, "no payer has the id 7"},
        {false, {"payers", (startup / "no-such-dir" / "p.csv").string()}, 2, "cannot be written"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(run(c.import, c.args, out, err), c.status) << c.message;
        EXPECT_NE(err.find(c.message), std::string::npos) << err;
    }
}

// The problem lines echo what the file holds with its control characters
// escaped: a line break or an escape sequence never reaches the terminal.
TEST_F(InterchangeCommand, ProblemLinesNeverPrintAControlCharacter)
{
    const auto payer = addPayer("Northern Trust Co");
    // The quotes keep the line break inside the surname, so the CR LF belongs to the field and
    // does not end the row. The city carries a terminal escape sequence.
    nr4::testing::writeFile(startup / "c.csv",
                            "Surname,City,Country,Tax country,Tax identification number,16 Gross income\n"
                            "\"Sm\r\nith\",Lyon\x1B[2J,FRA,FRA,F1,10\n");
    std::string out, err;
    EXPECT_EQ(run(true, {"recipients", (startup / "c.csv").string(), "--payer", std::to_string(payer)}, out, err), 2);
    EXPECT_NE(err.find("Encoding of the file: UTF-8\n"), std::string::npos) << err;
    // Code 13 is the carriage return, the first of the two control characters in the surname; the
    // echoed value shows both of them escaped.
    EXPECT_NE(err.find("Row 1, Surname, Error: Holds a control character (code 13), which cannot be filed. "
                       "(Sm\\r\\nith)\n"),
              std::string::npos)
        << err;
    EXPECT_NE(err.find("(Lyon\\x1B[2J)\n"), std::string::npos) << err;
    // Without the cast a byte from 0x80 on could be negative where char is signed and would fail
    // the comparison, although it is no control character of this range.
    for (const char c : err)
        EXPECT_TRUE(c == '\n' || static_cast<unsigned char>(c) >= 0x20) << static_cast<int>(c);
    EXPECT_TRUE(recipientsOf(payer).empty());
}

TEST_F(InterchangeCommand, ALongProblemListEndsBySayingHowManyMoreThereAre)
{
    const auto payer = addPayer("Northern Trust Co");
    std::string csv = "Surname;Country;Tax country;Tax identification number;16 Gross income\n";
    // The list stops at 10,000 problems, so 11,234 rows with one problem each leave 1,234 for the
    // closing line.
    for (int i = 0; i < 11234; ++i)
        csv += "Weber;DEU;DEU;DE1;-5.00\n";  // one problem a row
    nr4::testing::writeFile(startup / "a.csv", csv);
    std::string out, err;
    EXPECT_EQ(run(true, {"recipients", (startup / "a.csv").string(), "--payer", std::to_string(payer)}, out, err), 2);
    // err ends with a line break at size() - 1. The search starts one character before it and so
    // finds the end of the line before the last.
    const auto last = err.substr(err.rfind('\n', err.size() - 2) + 1);
    EXPECT_EQ(last, "... and 1,234 more problems not listed.\n");
    EXPECT_EQ(moreProblemsLine(105062, Language::English), "... and 105,062 more problems not listed.");
}

// A refused import into an empty directory leaves it as it was: no record
// file, not even the operator file that the start-up counts.
TEST_F(InterchangeCommand, ARefusedImportIntoAnEmptyDirectoryLeavesNothing)
{
    nr4::testing::writeFile(startup / "d.xml",
                            "<?xml version=\"1.0\"?>\n<!DOCTYPE Submission [<!ENTITY a \"b\">]>\n"
                            "<Submission>&a;</Submission>\n");
    nr4::testing::writeFile(startup / "r.csv",
                            "Surname,Country,Tax country,Tax identification number\nWeber,DEU,DEU,D1\n");
    const std::vector<std::vector<std::string>> refused{
        {"xml", (startup / "d.xml").string()},
        {"recipients", (startup / "r.csv").string(), "--payer", "1"},
        {"recipients", (startup / "r.csv").string(), "--identifier", "NTC"},
    };
    // The three runs share one directory, so a file left by an earlier one would also fail the
    // later ones.
    for (const auto& args : refused) {
        std::string out, err;
        EXPECT_EQ(run(true, args, out, err), 2) << args[0] << ": " << err;
        std::vector<std::string> left;
        for (const auto& entry : std::filesystem::directory_iterator(startup.path()))
            left.push_back(entry.path().filename().string());
        // A directory listing has no specified order, so the names are sorted before they are
        // compared.
        std::sort(left.begin(), left.end());
        EXPECT_EQ(left, (std::vector<std::string>{"English.TPS", "French.TPS", "d.xml", "r.csv"}))
            << args[0] << ": " << err;
    }
}

}  // namespace
}  // namespace nr4::interchange
