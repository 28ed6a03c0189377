/*
 * Runs a FileSet against real SQLite files in temporary directories, checking where files are
 * created, which ones are refused, and how records are numbered, ordered and deleted. The fixture
 * holds one changeable set of names, and the sets it hands out read those names through a
 * callback, so a test alters the names before it opens a file. Where state on disk must outlive a
 * set, the first set lives in its own block and a later one reads what it left behind. Finding a
 * record means writing the key value into the file's record buffer, fetching, and then acting on
 * the buffer.
 */
#include "store/file_set.h"
#include "store/file_set_records.h"
#include "support/temp_dir.h"
#include "store/users_file.h"
#include "store/payer_file.h"
#include "store/recipient_file.h"
#include "store/tax_year.h"

#include <sqlite3.h>

#include <gtest/gtest.h>

#include <vector>

namespace nr4::store {
namespace {

using nr4::testing::addPayer;
using nr4::testing::addRecipient;
using nr4::testing::readAll;

namespace fs = std::filesystem;
using records::Position;
using records::Status;

// Program files and payer data get separate directories, so a file created in the wrong one is
// noticed. The sets are locals of the test bodies and are gone before the names they refer to.
class StoreFiles : public ::testing::Test {
protected:
    testing::TempDir startup;
    testing::TempDir data;
    FileNames names;

    StoreFiles()
    {
        names.programDir = startup.path();
        names.fileParent = payerFilePath(data.path().string());
        names.fileChild = recipientFilePath(data.path().string());
        // The 2015 directory is named here but not created; a test that needs it makes it first.
        names.previousYearDir = withTrailingSeparator((data / "2015").string());
    }

    // The callback captures the fixture and copies the names at each call, so a later change to
    // them reaches a set that already exists. A set must not outlive the fixture.
    FileSet files()
    {
        return FileSet([this] { return names; });
    }
};

TEST_F(StoreFiles, EachFileIsCreatedWhereItBelongsAndLookupsNever)
{
    auto set = files();
    // The recipient file and the two tag files are not in this list, so their presence below can
    // come only from opening Payer and TagSet.
    for (auto id : {FileId::Users, FileId::Transmitter, FileId::TagSet, FileId::PrintOne, FileId::Payer})
        ASSERT_TRUE(set.open(id));
    EXPECT_TRUE(fs::exists(startup / "USERS.TPS"));
    EXPECT_TRUE(fs::exists(startup / "Transmtr.TPS"));
    EXPECT_TRUE(fs::exists(startup / "TAGSET_.TPS"));
    EXPECT_TRUE(fs::exists(startup / "TAGFILE_.TPS")) << "opened through the tag set's relations";
    EXPECT_TRUE(fs::exists(startup / "TAGFILEP.TPS"));
    EXPECT_TRUE(fs::exists(startup / "PrintOne30.TPS"));
    EXPECT_TRUE(fs::exists(data / "NR4P160.TPS"));
    EXPECT_TRUE(fs::exists(data / "NR4C160.TPS")) << "the payer file opens its recipients";
    // These two checks fail if the program and data directories are ever swapped.
    EXPECT_FALSE(fs::exists(data / "USERS.TPS"));
    EXPECT_FALSE(fs::exists(startup / "NR4P160.TPS"));

    names.lookupName = "French.TPS";
    const auto lookup = set.open(FileId::Lookup);
    EXPECT_EQ(lookup.status(), Status::FileMissing);
    EXPECT_EQ(lookup.message(), 26);
    // The refused open must not leave an empty file behind, which a later open would then find.
    EXPECT_FALSE(fs::exists(startup / "French.TPS"));

    // With the directory in place, the failure below comes from the absent payer file and not from
    // an absent directory.
    fs::create_directories(data / "2015");
    EXPECT_EQ(set.open(FileId::Payer2015).status(), Status::FileMissing);
    EXPECT_FALSE(fs::exists(data / "2015" / "NR4P150.TPS"));
}

// A file that exists but holds no layout is damaged: it is refused, never set
// up, unless it is an empty file of a kind that is created and that no record
// refers to.
TEST_F(StoreFiles, EmptyOrLayoutlessFilesAreRefusedUnlessNothingIsLost)
{
    // SQLite takes a zero-byte file for a new, empty database, so the refusals below have to come
    // from the store's own check.
    auto empty = [](const fs::path& path) { testing::writeFile(path, ""); };
    {
        // The lookup file is shipped, never made.
        empty(startup / "English.TPS");
        auto set = files();
        const auto r = set.open(FileId::Lookup);
        EXPECT_EQ(r.status(), Status::NotADatabase);
        EXPECT_EQ(r.message(), 26);
        // A size still at zero shows that the refused open wrote no layout into the file.
        EXPECT_EQ(fs::file_size(startup / "English.TPS"), 0u);
    }
    {
        // A database without our tables, of a kind that is created.
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open((startup / "USERS.TPS").c_str(), &db), SQLITE_OK);
        // Setting user_version makes SQLite write its header page. The file is then a valid
        // database that is not empty but has no tables, which is a different case from the
        // zero-byte file above.
        ASSERT_EQ(sqlite3_exec(db, "PRAGMA user_version = 7", nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
        auto set = files();
        const auto r = set.open(FileId::Users);
        EXPECT_EQ(r.status(), Status::NotADatabase);
        EXPECT_EQ(r.message(), 26);
        EXPECT_NE(r.value("ErrorText").find("no record layout"), std::string::npos) << r.value("ErrorText");
    }
    {
        // Payers that count recipients in an empty recipient file: those were lost.
        auto set = files();
        // This also creates the recipient file, which is overwritten once the block has ended and
        // the set has let go of it.
        ASSERT_TRUE(set.open(FileId::Payer));
        auto& payers = set.file(FileId::Payer);
        ASSERT_TRUE(payers.prime());
        // The count is written by hand and no recipient is added. 400 is the number the error text
        // must quote later.
        ASSERT_TRUE(payers.record().setNumber(store::pyr("NUMBERONFILE"), 400));
        ASSERT_TRUE(payers.insert());
    }
    empty(data / "NR4C160.TPS");
    {
        auto set = files();
        auto r = set.open(FileId::Recipient);
        EXPECT_EQ(r.message(), 26);
        EXPECT_NE(r.value("ErrorText").find("the payers count 400 recipients"), std::string::npos)
            << r.value("ErrorText");
        r = set.open(FileId::Payer);  // and so through its relation
        EXPECT_EQ(r.message(), 26);
        // Neither attempt, direct or through the payers, may have set up the empty file.
        EXPECT_EQ(fs::file_size(data / "NR4C160.TPS"), 0u);
    }
    // Nothing refers to an empty recipient file: it is set up.
    fs::remove(data / "NR4P160.TPS");
    {
        // The recipient file is opened first, with no payer file on disk whose count could
        // contradict it.
        auto set = files();
        EXPECT_TRUE(set.open(FileId::Recipient));
        EXPECT_TRUE(set.open(FileId::Payer));
    }
    // A size above zero shows that the layout was written, not merely that the open was let
    // through.
    EXPECT_GT(fs::file_size(data / "NR4C160.TPS"), 0u);
}

// The set is built while the names still point to the first data directory. They change before
// anything is opened, so the new directory must be the one used.
TEST_F(StoreFiles, NamesAreReadWhenAFileOpens)
{
    auto set = files();
    testing::TempDir other;
    names.fileParent = payerFilePath(other.path().string());
    names.fileChild = recipientFilePath(other.path().string());
    ASSERT_TRUE(set.open(FileId::Payer2));
    EXPECT_TRUE(fs::exists(other / "NR4P160.TPS"));
    EXPECT_FALSE(fs::exists(data / "NR4P160.TPS"));
}

TEST_F(StoreFiles, PayersAreNumberedAndTheHighestIdBecomesFreeAgain)
{
    auto set = files();
    ASSERT_TRUE(set.open(FileId::Payer));
    for (int i = 1; i <= 5; ++i)
        EXPECT_EQ(addPayer(set, "Payer"), i);
    auto& payers = set.file(FileId::Payer);
    // The key value goes into the buffer, fetch loads the record with that id, and remove deletes
    // the record now in the buffer.
    ASSERT_TRUE(payers.record().setNumber(store::pyr("AUTOINC"), 5));
    ASSERT_TRUE(payers.fetch("KeyAutoInc"));
    ASSERT_TRUE(payers.remove());
    // The next id is one above the highest still stored: with 5 gone that is 4 + 1 = 5. A counter
    // that never reuses a number would give 6 here.
    EXPECT_EQ(addPayer(set, "Again"), 5);
}

// Names that differ only in case or accents compare as equal, and the id at the end of the key
// then decides their order.
TEST_F(StoreFiles, EqualNamesAndIdentifiersAreKeptInIdOrder)
{
    auto set = files();
    ASSERT_TRUE(set.open(FileId::Payer));
    const auto a = addPayer(set, "Acme Ltd");
    const auto z = addPayer(set, "Zed Inc");
    const auto b = addPayer(set, "ACME LTD");
    // The ids are a = 1, z = 2 and b = 3, so the expected order is 1, 3, 2. A plain byte
    // comparison would put "ACME LTD" before "Acme Ltd" and give 3, 1, 2.
    EXPECT_EQ(readAll(set, FileId::Payer, "KeySumName"), (std::vector<std::int64_t>{a, b, z}));

    const auto r1 = addRecipient(set, a, "Émile", "R1");
    const auto r2 = addRecipient(set, b, "Other", "R1");
    const auto r3 = addRecipient(set, a, "Ann", "R1");
    const auto r4 = addRecipient(set, a, "emile", "R0");
    auto& recipients = set.file(FileId::Recipient);
    // The range of 1 fixes the first key component, the payer, to the value in the buffer. That
    // leaves out r2, which has the same identifier but belongs to the other payer.
    ASSERT_TRUE(recipients.record().setNumber(store::emp("PAYERAUTOINC"), a));
    // R0 comes before R1, and the two R1 records follow in id order: 4, 1, 3.
    EXPECT_EQ(readAll(set, FileId::Recipient, "KeyUser", 1), (std::vector<std::int64_t>{r4, r1, r3}));
    // The reading has used the same buffer, so the payer is set again before the next range.
    ASSERT_TRUE(recipients.record().setNumber(store::emp("PAYERAUTOINC"), a));
    // Ann comes first; "Émile" and "emile" are equal to the key, so id 1 precedes id 4.
    EXPECT_EQ(readAll(set, FileId::Recipient, "KeyName", 1), (std::vector<std::int64_t>{r3, r1, r4}));
    (void)r2;
}

TEST_F(StoreFiles, ASecondOperatorWithTheSameNameIsRefused)
{
    auto set = files();
    ASSERT_TRUE(set.open(FileId::Users));
    auto& users = set.file(FileId::Users);
    ASSERT_TRUE(users.prime());
    ASSERT_TRUE(users.record().setText(store::usr("USERNAME"), "Marie Tremblay"));
    ASSERT_TRUE(users.insert());
    ASSERT_TRUE(users.prime());
    ASSERT_TRUE(users.record().setText(store::usr("USERNAME"), "MARIE TREMBLAY"));
    const auto refused = users.insert();
    EXPECT_EQ(refused.status(), Status::Duplicate);
    EXPECT_EQ(refused.message(), 15);
    // The refusal names the key that was violated, by its description.
    EXPECT_EQ(refused.value("Message"), "USR:KeyUserName");
    // Counted before the pending record is abandoned, so the refused insert itself stored nothing.
    EXPECT_EQ(users.count(), 1);
    // A refused insert leaves the primed record pending, and it is given up explicitly.
    ASSERT_TRUE(users.abandonInsert());
}

TEST_F(StoreFiles, DeletingAPayerDeletesItsRecipientsAndNothingElse)
{
    auto set = files();
    ASSERT_TRUE(set.open(FileId::Payer));
    const auto keep = addPayer(set, "Keep");
    const auto gone = addPayer(set, "Gone");
    for (const char* n : {"A", "B", "C"})
        addRecipient(set, gone, n);
    const auto kept = addRecipient(set, keep, "D");
    auto& payers = set.file(FileId::Payer);
    ASSERT_TRUE(payers.record().setNumber(store::pyr("AUTOINC"), gone));
    ASSERT_TRUE(payers.fetch("KeyAutoInc"));
    ASSERT_TRUE(payers.remove());
    auto& recipients = set.file(FileId::Recipient);
    // Four recipients were added and three belonged to the deleted payer. The count alone does not
    // tell which one is left, so it is fetched by its id next.
    EXPECT_EQ(recipients.count(), 1);
    ASSERT_TRUE(recipients.record().setNumber(store::emp("AUTOINC"), kept));
    EXPECT_TRUE(recipients.fetch("KeyAutoInc"));
    EXPECT_EQ(payers.count(), 1);
}

// The files of a year whose records add fields are opened with its layout,
// deletes still cascade, and a closed handle takes the layout of the year it
// is opened in next.
TEST_F(StoreFiles, EachYearsFilesOpenWithItsLayout)
{
    const auto y2026 = *TaxYear::described(2026);
    // The year and both paths are changed together before the set opens anything, so layout and
    // file names agree.
    names.year = 2026;
    names.fileParent = payerFilePath(data.path().string(), y2026);
    names.fileChild = recipientFilePath(data.path().string(), y2026);
    auto set = files();
    ASSERT_TRUE(set.open(FileId::Payer));
    const auto payer = addPayer(set, "Of 2026");
    // No test code sets YEAR; the value comes from the defaults of the 2026 layout.
    EXPECT_EQ(set.record(FileId::Payer).text(pyr("YEAR")), "2026");
    addRecipient(set, payer, "With a number");
    auto& recipients = set.file(FileId::Recipient);
    ASSERT_GE(recipients.def().fieldIndex(empLater("CIN")), 0);
    ASSERT_TRUE(recipients.record().setText(empLater("CIN"), "123456789"));
    // The record just inserted by addRecipient is still in the buffer, so this changes that record
    // without fetching it.
    ASSERT_TRUE(recipients.change());
    auto& payers = set.file(FileId::Payer);
    ASSERT_TRUE(payers.record().setNumber(pyr("AUTOINC"), payer));
    ASSERT_TRUE(payers.fetch("KeyAutoInc"));
    ASSERT_TRUE(payers.remove());
    EXPECT_EQ(recipients.count(), 0);
    // The recipients were opened through the payer file and must be released with it, or they
    // would keep the 2026 layout in the last check.
    set.close(FileId::Payer);

    names.year = 0;
    names.fileParent = payerFilePath(data.path().string());
    names.fileChild = recipientFilePath(data.path().string());
    ASSERT_TRUE(set.open(FileId::Payer));
    // Addresses are compared: with year 0 the handle must use the very definition object, not one
    // that merely looks the same.
    EXPECT_EQ(&set.file(FileId::Payer).def(), &payerDef());
    EXPECT_EQ(&set.file(FileId::Recipient).def(), &recipientDef());
}

// A payer and its recipients are deleted as one unit, so a failure partway must bring back the
// recipients already deleted.
TEST_F(StoreFiles, AFailureWhileDeletingTheSecondRecipientLeavesEverything)
{
    std::int64_t payer = 0;
    std::vector<std::int64_t> children;
    {
        auto set = files();
        ASSERT_TRUE(set.open(FileId::Payer));
        payer = addPayer(set, "Payer");
        for (const char* n : {"A", "B", "C"})
            children.push_back(addRecipient(set, payer, n));
    }
    // Another program's trigger makes the second deletion fail.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((data / "NR4C160.TPS").string().c_str(), &db), SQLITE_OK);
    // The trigger picks the second child. The first has been deleted by the time it fires, so only
    // a rollback can restore it.
    const std::string trigger = "CREATE TRIGGER fail_second BEFORE DELETE ON data WHEN old.AUTOINC = "
        + std::to_string(children[1]) + " BEGIN SELECT RAISE(ABORT, 'disk failure'); END";
    // RAISE(ABORT) undoes just the failing statement and leaves the transaction open with its
    // earlier changes. Ending the transaction is therefore up to the store.
    ASSERT_EQ(sqlite3_exec(db, trigger.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);

    auto set = files();
    ASSERT_TRUE(set.open(FileId::Payer));
    auto& payers = set.file(FileId::Payer);
    ASSERT_TRUE(payers.record().setNumber(store::pyr("AUTOINC"), payer));
    ASSERT_TRUE(payers.fetch("KeyAutoInc"));
    const auto failed = payers.remove();
    ASSERT_FALSE(failed);
    EXPECT_TRUE(failed.message() == 13 || failed.message() == 24) << failed.message();
    EXPECT_EQ(payers.count(), 1);
    // Three means the first recipient is back; two would mean its deletion had been kept.
    EXPECT_EQ(set.file(FileId::Recipient).count(), 3);
    // A transaction left open would take in whatever the program writes next.
    EXPECT_FALSE(set.owner().inTransaction());
}

}  // namespace
}  // namespace nr4::store
