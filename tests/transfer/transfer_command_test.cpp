/*
 * Runs the copy and import-prior commands in process and checks three things after each run: the
 * exit status, the text on the two streams and what the payer and recipient files then hold. A
 * test first writes a source pair through the fixture's file objects, sometimes alters it with raw
 * SQL to put in values those objects were not asked to write, runs a command, and reopens the
 * target to compare. An import finds its target through the settings file in the start directory,
 * so that file has to be written before the run. Tests that run under working year 2026 change a
 * year held by the whole process and put 2016 back when they end.
 */
#include "transfer/transfer_command.h"

#include "platform/settings/ini_file.h"
#include "shell/working_year.h"
#include "store/field_captions.h"
#include "store/tax_year.h"
#include "transfer_fixture.h"

#include <gtest/gtest.h>

#include <optional>
#include <sstream>

namespace nr4::transfer {
namespace {

using testing::execSql;
using testing::PayerFiles;
using testing::TransferTest;
namespace fs = std::filesystem;

// Adds to the shared fixture a way to run one command and look at what it printed. Both streams
// hold the output of the latest run alone, so a test that needs the text of an earlier run must
// copy it before calling run again.
class TransferCommands : public TransferTest {
protected:
    std::ostringstream out, err;

    int run(const cli::Command& command, std::vector<std::string> args)
    {
        // Emptied first because many tests compare the whole text with EXPECT_EQ, and a leftover
        // from the run before would make that fail.
        out.str({});
        err.str({});
        // The start directory under m_root is passed for both paths. The import tests write
        // Kestrin.ini into that same directory, which is how a run comes to see their settings.
        cli::Invocation call{std::move(args), m_root / "start", m_root / "start", out, err};
        return command.run(call);
    }
};

// Pins the exact wording of the refusals as well as the status, since the message is all a user
// has to go by.
TEST_F(TransferCommands, UsageErrorsAreRefusedWithAReason)
{
    struct Case {
        std::vector<std::string> args;
        std::string error;
    };
    // The last word of a list such as 3,x is at fault, yet the message repeats the whole value as
    // typed. An id of 0 is refused in the same way as a word that is no number, and a trailing
    // --payers counts as lacking its value, not as lacking altogether.
    const Case copies[] = {
        {{"/a", "/b"}, "--payers is needed"},
        {{"/a", "--payers", "all"}, "the from and the to directory are needed"},
        {{"/a", "/b", "--payers"}, "--payers needs a value"},
        {{"/a", "/b", "--payers", "3,x"}, "--payers takes all or ids such as 3,7: 3,x"},
        {{"/a", "/b", "--payers", "0"}, "--payers takes all or ids such as 3,7: 0"},
        {{"/a", "/b", "--payers", "all", "--force"}, "unknown argument --force"},
    };
    for (const auto& c : copies) {
        EXPECT_EQ(run(copyCommand(), c.args), cli::usageFailure);
        // The expected line is built around the reason, so the first case must print "nr4: copy:
        // --payers is needed (see nr4 copy --help)" and nothing else.
        EXPECT_EQ(err.str(), "nr4: copy: " + c.error + " (see nr4 copy --help)\n");
    }
    // With no argument only the status is checked. The text compared below belongs to the run
    // after this one.
    EXPECT_EQ(run(importPriorCommand(), {}), cli::usageFailure);
    EXPECT_EQ(run(importPriorCommand(), {"/p", "--keep-all"}), cli::usageFailure);
    EXPECT_EQ(err.str(), "nr4: import-prior: unknown argument --keep-all (see nr4 import-prior --help)\n");
}

TEST_F(TransferCommands, CopyRefusesUnknownPayersAndTheSameDirectoryWithoutBeingAsked)
{
    {
        // The inner block destroys the writer before the command opens the same files. The other
        // tests set up their data in the same way.
        auto here = current();
        here.addRecipient(here.addPayer("A"), "r", 100);
    }
    EXPECT_EQ(run(copyCommand(), {dir("data"), dir("data"), "--payers", "1"}), cli::stopped);
    EXPECT_NE(err.str().find("From = To"), std::string::npos);
    // Payer 1 exists and payer 5 does not. The list is refused as a whole: the target has no payer
    // file afterwards, so payer 1 was not copied ahead of the refusal.
    EXPECT_EQ(run(copyCommand(), {dir("data"), dir("other"), "--payers", "1,5"}), cli::stopped);
    EXPECT_EQ(err.str(), "nr4: no payer with id 5 in " + dir("data") + "\n");
    EXPECT_FALSE(fs::exists(store::payerFilePath(dir("other"))));
    EXPECT_EQ(run(copyCommand(), {dir("data"), dir("other"), "--payers", "1"}), cli::success);
    // The ids in brackets are those given in the target, where numbering starts afresh at 1.
    EXPECT_EQ(out.str(), "1 payers and 1 recipients copied into " + dir("other") + " (new ids 1)\n");
    // With --duplicate the same directory is accepted as source and target, and the one payer
    // becomes two.
    EXPECT_EQ(run(copyCommand(), {dir("data"), dir("data"), "--payers", "all", "--duplicate"}), cli::success);
    EXPECT_EQ(current().payers().size(), 2u);
}

TEST_F(TransferCommands, CopyAsksForDuplicateHoweverTheSameDirectoryIsWritten)
{
    {
        auto here = current();
        here.addRecipient(here.addPayer("A"), "r", 100);
    }
    const std::string data = (m_root / "data").string();
    // Three spellings of the source directory: a trailing dot, a detour through start and its
    // parent, and a doubled separator. A plain comparison of the strings would take each for
    // another directory and double the payers unasked.
    for (const std::string& to : {data + "/.", (m_root / "start" / ".." / "data").string(), data + "//"}) {
        EXPECT_EQ(run(copyCommand(), {dir("data"), to, "--payers", "all"}), cli::stopped) << to;
        EXPECT_NE(err.str().find("From = To"), std::string::npos) << to;
    }
    // Counted after all three refusals, so a copy made by one of them would show as a second
    // payer.
    EXPECT_EQ(current().payers().size(), 1u);
    // Letter case tells directories apart.
    fs::create_directories(m_root / "DATA");
    // This step needs a file system that tells upper from lower case. There DATA is a second,
    // empty directory, and the copy must go through without --duplicate.
    EXPECT_EQ(run(copyCommand(), {dir("data"), dir("DATA"), "--payers", "all"}), cli::success) << err.str();
    EXPECT_EQ(current().payers().size(), 1u);
    EXPECT_EQ(PayerFiles(store::payerFilePath(dir("DATA")), store::recipientFilePath(dir("DATA"))).recipients().size(),
              1u);
}

TEST_F(TransferCommands, CopyNamesTheMissingRecipientFileAndCreatesNothing)
{
    {
        auto here = current();
        here.addPayer("A");
    }
    // Leaves a payer file without its partner, the state in which the command has to name the
    // absent file by its path.
    fs::remove(store::recipientFilePath(dir("data")));
    EXPECT_EQ(run(copyCommand(), {dir("data"), dir("other"), "--payers", "all"}), cli::stopped);
    EXPECT_NE(err.str().find(store::recipientFilePath(dir("data"))), std::string::npos) << err.str();
    // "No Data Available" is what the import says of a directory without files. Here a payer is
    // present, so that text would mislead.
    EXPECT_EQ(err.str().find("No Data Available"), std::string::npos) << err.str();
    // Looking for the source must not bring an empty recipient file into being, or the next run
    // would find a complete pair and no longer report the loss.
    EXPECT_FALSE(fs::exists(store::recipientFilePath(dir("data"))));
    EXPECT_FALSE(fs::exists(store::payerFilePath(dir("other"))));
}

TEST_F(TransferCommands, ImportPriorCarriesLastYearIntoTheDataDirectoryOfTheSettings)
{
    {
        auto old = prior();
        const auto id = old.addPayer("Acme");
        old.addRecipient(id, "Paid", 100);
        old.addRecipient(id, "Unpaid", 0);
    }
    // import-prior takes only the source on its command line. The target is this setting, which is
    // why the messages below name the data directory.
    settings::IniFile(m_root / "start" / "Kestrin.ini").write("Initialization", "DataPathVANTRO", dir("data"));
    EXPECT_EQ(run(importPriorCommand(), {dir("other")}), cli::stopped);
    EXPECT_NE(err.str().find("No Data Available"), std::string::npos);
    // --keep-empty is what brings the count to 2, because the recipient with amount 0 is carried
    // as well. The 2026 import below runs without it and reports 1 recipient from a like pair.
    EXPECT_EQ(run(importPriorCommand(), {dir("prior"), "--keep-empty", "--keep-amounts"}), cli::success);
    EXPECT_EQ(out.str(), "1 payers and 2 recipients copied into " + dir("data") + "\n");
    auto now = current();
    ASSERT_EQ(now.payers().size(), 1u);
    // Without --keep-year the payer is moved into the year of the run.
    EXPECT_EQ(now.payers()[0].text("YEAR"), "2016");
    // --keep-amounts preserves the remittances. In the 2026 import, which lacks the option, the
    // same field ends at 0.
    EXPECT_EQ(now.payers()[0].number("TAXREMITTANCES"), 150000);
}

// Into working year 2026 the import reads the 2025 files by their description,
// with --from or as the year before; a year it cannot read stops it with the
// years it can.
TEST_F(TransferCommands, ImportPriorCarries2025Into2026ByTheYearsFileNames)
{
    const auto y2025 = *store::TaxYear::described(2025);
    const auto y2026 = *store::TaxYear::described(2026);
    // The run leaves its year chosen in the process.
    struct Back {
        // Done in a destructor so that 2016 comes back even when a failed ASSERT leaves the test
        // early. Otherwise later tests in the same process would look for the files of 2026.
        ~Back() { store::TaxYear::choose(2016); }
    } back;
    std::int64_t id = 0;
    {
        PayerFiles old(store::payerFilePath(dir("prior"), y2025), store::recipientFilePath(dir("prior"), y2025), true,
                       &y2025.description());
        // The period end is chosen to show the shift of one year: 20250228 must arrive as
        // 20260228.
        id = old.addPayer("Acme", "2025", 20250228);
        old.addRecipient(id, "Paid", 100);
        old.addRecipient(id, "Unpaid", 0);
    }
    {
        // A 2015 pair beside them is not what a 2026 import reads.
        PayerFiles stray(dir("prior") + "NR4P150.TPS", dir("prior") + "NR4C150.TPS", true);
        stray.addPayer("Of 2015");
    }
    settings::IniFile(m_root / "start" / "Kestrin.ini").write("Initialization", "DataPathVANTRO", dir("data"));
    // The wrapper is what makes --year known to the command. The tests for 2016 run the bare
    // command.
    const auto command = shell::withWorkingYear(importPriorCommand());
    // A year cannot be imported into itself, and the message has to list the years that can be
    // read into 2026.
    EXPECT_EQ(run(command, {dir("prior"), "--year", "2026", "--from", "2026"}), cli::stopped);
    EXPECT_NE(err.str().find("cannot be imported into 2026"), std::string::npos) << err.str();
    EXPECT_NE(err.str().find("2024, 2025"), std::string::npos) << err.str();
    EXPECT_EQ(run(command, {dir("prior"), "--year", "2026", "--from", "2014"}), cli::stopped);
    // 2024 is a year the import can read, so this run gets further than the two before it and
    // stops at the absent file, which it names by the 2024 file name.
    EXPECT_EQ(run(command, {dir("prior"), "--year", "2026", "--from", "2024"}), cli::stopped);
    EXPECT_NE(err.str().find("NR4P240.TPS"), std::string::npos) << err.str();
    // None of the three refused runs may have created the target's payer file.
    EXPECT_FALSE(fs::exists(store::payerFilePath(dir("data"), y2026)));

    EXPECT_EQ(run(command, {dir("prior"), "--year", "2026", "--from", "2025"}), cli::success) << err.str();
    EXPECT_EQ(out.str(), "1 payers and 1 recipients copied into " + dir("data") + "\n");
    // No --from here, so the year before 2026 is read, the same pair as in the run above. The
    // payer is added a second time, which gives the two payers counted below.
    EXPECT_EQ(run(command, {dir("prior"), "--year", "2026", "--keep-year"}), cli::success) << err.str();
    EXPECT_FALSE(fs::exists(store::payerFilePath(dir("data"), *store::TaxYear::described(2016))))
        << "2016's files are not written by a 2026 import";

    PayerFiles now(store::payerFilePath(dir("data"), y2026), store::recipientFilePath(dir("data"), y2026), false,
                   &y2026.description());
    const auto payers = now.payers();
    ASSERT_EQ(payers.size(), 2u);
    EXPECT_EQ(payers[0].text(store::pyr("SLIPNAME_01")), "Acme");
    EXPECT_EQ(payers[0].text(store::pyr("YEAR")), "2026");
    EXPECT_EQ(payers[0].number(store::pyr("PERIODENDDATE")), 20260228);
    EXPECT_EQ(payers[0].number(store::pyr("TAXREMITTANCES")), 0);
    EXPECT_EQ(payers[1].text(store::pyr("YEAR")), "2025") << "--keep-year leaves it in the year it came from";
    // Looked up through the payer's id in the target, which shows that the recipient is linked to
    // the copied payer. Only the paid one came along.
    EXPECT_EQ(now.recipientsOf(payers[0].number(store::pyr("AUTOINC"))).size(), 1u);
}

// A copy between two data directories of 2026 carries every field of the
// year, the Canadian number and the amendment note among them, and holds the
// recipients' own codes against the lookup lists like the others.
TEST_F(TransferCommands, ACopyIn2026CarriesEveryFieldOfTheYear)
{
    struct Back {
        ~Back() { store::TaxYear::choose(2016); }
    } back;
    const auto y2026 = *store::TaxYear::described(2026);
    // Opens the 2026 pair of a directory with the description of that year, so that the fields the
    // later years add can be read and written.
    const auto files = [&](const char* d) {
        return PayerFiles(store::payerFilePath(dir(d), y2026), store::recipientFilePath(dir(d), y2026), false,
                          &y2026.description());
    };
    std::int64_t acme = 0, odd = 0;
    {
        auto here = files("data");
        acme = here.addPayer("Acme", "2026", 20261231);
        // Adding the payer leaves it in the record buffer, so setting a field and calling change
        // rewrites that payer without fetching it first.
        auto& p = here.payerFile().record();
        ASSERT_TRUE(p.setText(store::pyrLater("AMENDMENTNOTE"), "Box 16 of two slips was corrected"));
        ASSERT_TRUE(here.payerFile().change());
        const auto r = here.addRecipient(acme, "Paid", 1000);
        auto& e = here.recipientFile().record();
        // The recipient is fetched by its key before it is changed: clear the buffer, set the id,
        // fetch, then set the fields. The reference e stays on the same buffer, so after the fetch
        // it shows the stored record and change keeps the fields not named here.
        e.clear();
        e.setNumber(store::emp("AUTOINC"), r);
        ASSERT_TRUE(here.recipientFile().fetch("KeyAutoInc"));
        for (const auto& [field, value] :
             {std::pair{store::empLater("CINKIND"), "sin"}, std::pair{store::empLater("CIN"), "046454286"},
              std::pair{store::empLater("SLIPINCCODE01"), "46"}, std::pair{store::empLater("SLIPCURRENCY01"), "USD"}})
            ASSERT_TRUE(e.setText(field, value));
        ASSERT_TRUE(here.recipientFile().change());
        odd = here.addPayer("Odd", "2026", 20261231);
        here.addRecipient(odd, "Unlisted", 1000);
    }
    // Only the second payer's recipient gets the unlisted code, so the same source serves both a
    // copy that succeeds and one that is refused.
    execSql(store::recipientFilePath(dir("data"), y2026),
            "UPDATE data SET SLIPINCCODE02 = '98' WHERE NAME_01 = 'Unlisted'");
    const auto command = shell::withWorkingYear(copyCommand());
    EXPECT_EQ(run(command, {dir("data"), dir("other"), "--year", "2026", "--payers", std::to_string(acme)}),
              cli::success)
        << err.str();
    EXPECT_EQ(run(command, {dir("data"), dir("other"), "--year", "2026", "--payers", std::to_string(odd)}),
              cli::stopped);
    EXPECT_NE(err.str().find("\"98\" in " + store::fieldCaption("EMP:SLIPINCCODE02", Language::English)),
              std::string::npos)
        << err.str();
    // A copy that ignored the working year would have left files under the 2016 names.
    EXPECT_FALSE(fs::exists(store::payerFilePath(dir("other"), *store::TaxYear::described(2016))));

    auto here = files("data");
    auto there = files("other");
    ASSERT_EQ(there.payers().size(), 1u) << "nothing of the payer with an unlisted code";
    const auto original = here.payers().at(0);
    const auto copied = there.payers().at(0);
    // Goes by the field list of the year's definition, so a field added there is covered without a
    // change here. The payer's id is compared too, which holds because Acme is the first payer in
    // both files.
    for (int f = 0; f < copied.def().fieldCount(); ++f)
        EXPECT_TRUE(copied.text(f) == original.text(f) && copied.number(f) == original.number(f))
            << copied.def().field(f).name;
    // The loop above would also pass if both sides were blank. This check and the one on CIN pin
    // real values.
    EXPECT_EQ(copied.text(store::pyrLater("AMENDMENTNOTE")), "Box 16 of two slips was corrected");
    const auto from = here.recipientsOf(acme).at(0);
    const auto to = there.recipientsOf(copied.number(store::pyr("AUTOINC"))).at(0);
    // The recipient's own id and the id of its payer belong to the file they are stored in, so
    // they are left out. The link itself was already used to find the record.
    for (int f = 0; f < to.def().fieldCount(); ++f)
        if (to.def().field(f).name != "AUTOINC" && to.def().field(f).name != "PAYERAUTOINC") {
            // Text and number are both compared, so the loop need not ask for the type of the
            // field.
            EXPECT_TRUE(to.text(f) == from.text(f) && to.number(f) == from.number(f)) << to.def().field(f).name;
        }
    EXPECT_EQ(to.text(store::empLater("CIN")), "046454286");

    // A payer file of 2026 without its recipient file names the missing file.
    fs::remove(store::recipientFilePath(dir("data"), y2026));
    EXPECT_EQ(run(command, {dir("data"), dir("other"), "--year", "2026", "--payers", "all"}), cli::stopped);
    EXPECT_NE(err.str().find(store::recipientFilePath(dir("data"), y2026)), std::string::npos) << err.str();
}

// A writer opens a file with the checks of a reader: into a recipient file
// whose amount column another program made a text column (where every read
// would refuse what is written), neither the copy nor the import writes.
TEST_F(TransferCommands, NothingIsWrittenIntoAFileThatTheReadsRefuse)
{
    {
        // Three pairs are needed: a source for the copy, a source for the import, and one target
        // that already holds a payer and is used by both.
        auto here = current();
        here.addRecipient(here.addPayer("Acme"), "R", 100);
        auto old = prior();
        old.addRecipient(old.addPayer("Acme"), "R", 100);
        auto there = other();
        there.addRecipient(there.addPayer("There"), "T", 100);
    }
    execSql(store::recipientFilePath(dir("other")),
            "ALTER TABLE data DROP COLUMN BOX16_GROSS; ALTER TABLE data ADD COLUMN BOX16_GROSS TEXT");
    // Taken after the column was changed and before the first run, so whatever differs at the end
    // was written by one of the commands.
    const auto before = nr4::testing::readFile(store::recipientFilePath(dir("other")));
    const auto payersBefore = nr4::testing::readFile(store::payerFilePath(dir("other")));
    EXPECT_EQ(run(copyCommand(), {dir("data"), dir("other"), "--payers", "all"}), cli::stopped);
    EXPECT_NE(err.str().find("the column BOX16_GROSS is of type TEXT, not INTEGER"), std::string::npos) << err.str();
    // Points the import at the altered directory as well, so both commands meet the same file.
    settings::IniFile(m_root / "start" / "Kestrin.ini").write("Initialization", "DataPathVANTRO", dir("other"));
    EXPECT_EQ(run(importPriorCommand(), {dir("prior"), "--keep-empty", "--keep-amounts"}), cli::stopped);
    EXPECT_NE(err.str().find("the column BOX16_GROSS is of type TEXT, not INTEGER"), std::string::npos) << err.str();
    EXPECT_EQ(nr4::testing::readFile(store::recipientFilePath(dir("other"))), before);
    // The payer file has nothing wrong with it and must still be byte for byte the same: a payer
    // stored before the recipient file was refused would be left without its recipients.
    EXPECT_EQ(nr4::testing::readFile(store::payerFilePath(dir("other"))), payersBefore);
}

// The field of the one record of a file as a read takes it (a number as its
// digits), or nothing when the read refuses it with message 111.
std::optional<std::string> readBack(const std::string& file, const records::FileDef& def, const char* field,
                                    std::string& refusal)
{
    // Declared before the file object that takes it, so it is destroyed after it.
    records::Owner owner;
    records::RecordFile f(owner, def);
    f.setPath(file);
    // EXPECT and not ASSERT, because ASSERT returns without a value and cannot be used in a
    // function that returns one.
    EXPECT_TRUE(f.open(records::OpenMode::MustExist));
    EXPECT_TRUE(f.set(f.def().keyIndex("KeyAutoInc")));
    const records::Result r = f.next();
    f.pause();
    if (!r) {
        EXPECT_EQ(r.message(), 111) << field;
        // Hands the name of the refused field back to the caller, which turns it into the caption
        // expected in the message of the copy.
        refusal = r.value("Field");
        return std::nullopt;
    }
    const int i = def.requiredFieldIndex(field);
    return def.field(i).type == records::FieldType::Text ? std::string(f.record().text(i))
                                                         : std::to_string(f.record().number(i));
}

TEST_F(TransferCommands, AStoredValueIsTakenOrRefusedAlikeByEveryReadAndEveryCopy)
{
    struct Case {
        bool payer;  // in the payer, else in its recipient
        const char* field;
        const char* stored;  // as another program writes it
        std::optional<std::string> read;  // what every path takes; none: refused
    };
    // Text of digits is taken as its number, so '0012' reads back as 12, while the bytes of "12"
    // given as a blob are refused. 1e20 is beyond a 64-bit integer, whose limit is about 9.2e18. A
    // sign is taken in the amount but refused in PRINT_NR, and a plain 12 in a name reads as the
    // text "12".
    const Case cases[] = {
        {false, "BOX16_GROSS", "'12abc'", std::nullopt},
        {false, "BOX16_GROSS", "'12.5'", std::nullopt},
        {false, "BOX16_GROSS", "1e20", std::nullopt},
        {false, "BOX16_GROSS", "x'3132'", std::nullopt},
        {false, "BOX16_GROSS", "''", std::nullopt},
        {false, "BOX16_GROSS", "1000000000000", std::nullopt},  // 13 digits in decimal(11,2)
        {false, "BOX16_GROSS", "'-7'", "-7"},  // a whole number: the check before filing refuses its sign
        {false, "BOX16_GROSS", "'0012'", "12"},
        {false, "PRINT_NR", "'-7'", std::nullopt},
        {false, "PRINT_NR", "'yes'", std::nullopt},
        {false, "NAME_01", "x'41'", std::nullopt},
        {false, "NAME_01", "12", "12"},
        {true, "TAXREMITTANCES", "'12.5'", std::nullopt},
        {true, "PERIODENDDATE", "'2015-12-31'", std::nullopt},
    };
    // The import goes into a directory of its own.
    fs::create_directories(m_root / "next");
    // Written once for all cases: the loop empties the data directories but leaves start alone.
    settings::IniFile(m_root / "start" / "Kestrin.ini").write("Initialization", "DataPathVANTRO", dir("next"));
    const std::string priorPayers = dir("prior") + "NR4P150.TPS";
    const std::string priorRecipients = dir("prior") + "NR4C150.TPS";
    for (const auto& c : cases) {
        const std::string label = std::string(c.field) + " = " + c.stored;
        // Every case begins with empty directories. A record left in a target would be the first
        // one read back and would hide the result of the present case.
        for (const char* d : {"data", "other", "prior", "next"})
            for (const auto& file : fs::directory_iterator(m_root / d))
                fs::remove(file.path());
        {
            auto here = current();
            here.addRecipient(here.addPayer("Acme"), "R", 100);
            auto old = prior();
            old.addRecipient(old.addPayer("Acme"), "R", 100);
        }
        const std::string update = std::string("UPDATE data SET ") + c.field + " = " + c.stored;
        // No WHERE is needed, since each file holds exactly one record. The same value goes into
        // the source of the copy and the source of the import.
        execSql(c.payer ? store::payerFilePath(dir("data")) : store::recipientFilePath(dir("data")), update);
        execSql(c.payer ? priorPayers : priorRecipients, update);

        // Reading the record.
        std::string refused;
        const records::FileDef& def = c.payer ? store::payerDef() : store::recipientDef();
        const auto path = [&](const std::string& d) {
            return c.payer ? store::payerFilePath(dir(d)) : store::recipientFilePath(dir(d));
        };
        // The plain read comes first. It sets the yardstick for both commands and fills in the
        // refused field used further down.
        EXPECT_EQ(readBack(path("data"), def, c.field, refused), c.read) << label;

        // nr4 copy and nr4 import-prior, keeping what they would otherwise reset.
        const int copied = run(copyCommand(), {dir("data"), dir("other"), "--payers", "all"});
        // Kept in a string because the import that follows empties the stream.
        const std::string copyErr = err.str();
        const int imported = run(importPriorCommand(), {dir("prior"), "--keep-year", "--keep-amounts", "--keep-empty"});
        const std::string importErr = err.str();
        if (!c.read) {
            EXPECT_EQ(copied, cli::stopped) << label;
            // The message names the field by its caption.
            EXPECT_NE(copyErr.find("holds in " + store::fieldCaption(refused, Language::English)), std::string::npos)
                << label << ": " << copyErr;
            EXPECT_EQ(imported, cli::stopped) << label;
            // The import must name the file of the prior year that holds the value: NR4P150.TPS
            // for a payer field, NR4C150.TPS for a recipient field.
            EXPECT_NE(importErr.find("NR4" + std::string(c.payer ? "P" : "C") + "150.TPS"), std::string::npos)
                << label << ": " << importErr;
            EXPECT_NE(importErr.find("holds in"), std::string::npos) << label << ": " << importErr;
            // Nothing of the payer was written anywhere.
            EXPECT_TRUE(!fs::exists(store::payerFilePath(dir("other"))) || other().payers().empty()) << label;
            // The target may be absent or present without payers. Either way nothing was stored.
            EXPECT_TRUE(!fs::exists(store::payerFilePath(dir("next")))
                        || PayerFiles(store::payerFilePath(dir("next")), store::recipientFilePath(dir("next")))
                               .payers()
                               .empty())
                << label;
            continue;
        }
        EXPECT_EQ(copied, cli::success) << label << ": " << copyErr;
        EXPECT_EQ(imported, cli::success) << label << ": " << importErr;
        // Read back from both targets, so a value that is taken must come out the same after the
        // copy and after the import. For '0012' that is 12 in each.
        EXPECT_EQ(readBack(path("other"), def, c.field, refused), c.read) << label;
        EXPECT_EQ(readBack(path("next"), def, c.field, refused), c.read) << label;
    }
}

// The codes of what is copied are held against the lists of the run's lookup
// file: a payer that holds a code it does not list is refused, naming the
// payer (and recipient), the field and the code, and nothing of it is stored.
TEST_F(TransferCommands, EveryCopyHoldsTheCodesItCopiesAgainstTheLookupLists)
{
    struct Case {
        bool payer;  // in the payer, else in its recipient
        // Kept apart from the SQL because a case may set two columns. The refusal has to name the
        // province even where the country was set along with it.
        const char* field;  // the field named in the refusal
        const char* set;  // as another program writes it
        const char* value;  // the code named in the refusal; none: a listed code, copied
    };
    // Most refused codes stand beside a listed one for the same kind of field, so a check that
    // refused everything would fail too. The province cases set the country as well: NY passes
    // with USA, QQ is refused with CAN and ZZ with USA.
    const Case cases[] = {
        {true, "INCCODE01", "INCCODE01 = '99'", "99"},
        {true, "INCCODE02", "INCCODE02 = '1'", "1"},
        {true, "INCCODE01", "INCCODE01 = '09'", nullptr},
        {true, "CURRENCYCODE01", "CURRENCYCODE01 = 'XXX'", "XXX"},
        {true, "CURRENCYCODE02", "CURRENCYCODE02 = 'USD'", nullptr},
        {true, "SLIPCOUNTRY_CODE", "SLIPCOUNTRY_CODE = 'US'", "US"},
        {true, "SLIPPROV", "SLIPCOUNTRY_CODE = 'CAN', SLIPPROV = 'QQ'", "QQ"},
        {true, "SLIPPROV", "SLIPCOUNTRY_CODE = 'USA', SLIPPROV = 'NY'", nullptr},
        {false, "BOX18_EXEMPTCODE", "BOX18_EXEMPTCODE = 'Z'", "Z"},
        {false, "BOX28_EXEMPTCODE", "BOX28_EXEMPTCODE = '1'", "1"},
        {false, "BOX18_EXEMPTCODE", "BOX18_EXEMPTCODE = 'H'", nullptr},
        {false, "COUNTRY_CODE", "COUNTRY_CODE = 'US'", "US"},
        {false, "TAXCOUNTRYCODE", "TAXCOUNTRYCODE = 'XX'", "XX"},
        {false, "PROV", "COUNTRY_CODE = 'USA', PROV = 'ZZ'", "ZZ"},
        {false, "PROV", "COUNTRY_CODE = 'CAN', PROV = 'ON', TAXCOUNTRYCODE = 'FRA'", nullptr},
    };
    fs::create_directories(m_root / "next");
    settings::IniFile(m_root / "start" / "Kestrin.ini").write("Initialization", "DataPathVANTRO", dir("next"));
    // A target without a payer file counts as 0 payers. The size_t there also matches the type of
    // size(), as the two returns of the lambda must agree on one type.
    const auto payersIn = [&](const std::string& d) {
        if (!fs::exists(store::payerFilePath(dir(d))))
            return std::size_t{0};
        return PayerFiles(store::payerFilePath(dir(d)), store::recipientFilePath(dir(d))).payers().size();
    };
    for (const auto& c : cases) {
        const std::string label = c.set;
        for (const char* d : {"data", "other", "prior", "next"})
            for (const auto& file : fs::directory_iterator(m_root / d))
                fs::remove(file.path());
        {
            // A payer before the one at fault, which stays copied.
            auto here = current();
            // Added first and therefore with id 1, ahead of Acme with id 2, which is the order the
            // copy is asked for below.
            here.addRecipient(here.addPayer("Before"), "B", 100);
            here.addRecipient(here.addPayer("Acme"), "Smith", 100);
            auto old = prior();
            old.addRecipient(old.addPayer("Before"), "B", 100);
            old.addRecipient(old.addPayer("Acme"), "Smith", 100);
        }
        // Limits the change to Acme or its recipient Smith, so that the payer before it stays
        // valid.
        const std::string update = std::string("UPDATE data SET ") + c.set
            + (c.payer ? " WHERE SLIPNAME_01 = 'Acme'" : " WHERE NAME_01 = 'Smith'");
        execSql(c.payer ? store::payerFilePath(dir("data")) : store::recipientFilePath(dir("data")), update);
        execSql(dir("prior") + (c.payer ? "NR4P150.TPS" : "NR4C150.TPS"), update);

        const int copied = run(copyCommand(), {dir("data"), dir("other"), "--payers", "1,2"});
        const std::string copyErr = err.str();
        const int imported = run(importPriorCommand(), {dir("prior"), "--keep-year", "--keep-amounts"});
        const std::string importErr = err.str();
        // A listed code: both payers must arrive in both targets.
        if (!c.value) {
            EXPECT_EQ(copied, cli::success) << label << ": " << copyErr;
            EXPECT_EQ(imported, cli::success) << label << ": " << importErr;
            EXPECT_EQ(payersIn("other"), 2u) << label;
            EXPECT_EQ(payersIn("next"), 2u) << label;
            continue;
        }
        const std::string caption
            = store::fieldCaption(std::string(c.payer ? "PYR:" : "EMP:") + c.field, Language::English);
        // With an empty caption the search below would shrink to the code followed by " in ,", and
        // a message that names no field would no longer be told apart from a good one.
        ASSERT_FALSE(caption.empty()) << c.field;
        for (const auto& [code, text] : {std::pair{copied, copyErr}, std::pair{imported, importErr}}) {
            EXPECT_EQ(code, cli::stopped) << label;
            EXPECT_NE(text.find("Acme"), std::string::npos) << label << ": " << text;
            // The quotes and the closing comma make the match exact, so a longer code or a longer
            // caption that merely contains the expected one does not pass.
            EXPECT_NE(text.find("\"" + std::string(c.value) + "\" in " + caption + ","), std::string::npos)
                << label << ": " << text;
            EXPECT_NE(text.find("English.TPS"), std::string::npos) << label << ": " << text;
            EXPECT_NE(text.find("Nothing of this payer was copied"), std::string::npos) << label << ": " << text;
            if (!c.payer) {
                EXPECT_NE(text.find("recipient Smith"), std::string::npos) << label << ": " << text;
            }
        }
        // The payer before it is whole; nothing of the one at fault is stored.
        EXPECT_EQ(payersIn("other"), 1u) << label;
        EXPECT_EQ(payersIn("next"), 1u) << label;
        // The recipients are counted apart from the payers, because a Smith stored without Acme
        // would not show in the count of payers.
        EXPECT_EQ(
            PayerFiles(store::payerFilePath(dir("other")), store::recipientFilePath(dir("other"))).recipients().size(),
            1u)
            << label;
        EXPECT_EQ(
            PayerFiles(store::payerFilePath(dir("next")), store::recipientFilePath(dir("next"))).recipients().size(),
            1u)
            << label;
    }
}

}  // namespace
}  // namespace nr4::transfer
