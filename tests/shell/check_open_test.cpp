/*
 * Checks how checkOpen deals with a file that is missing, is not a database, lacks a key or is
 * locked. Each test prepares USERS.TPS in a temporary directory, queues answers on the scripted UI
 * and compares the outcome with the message shown and the state of the disk. The data files are
 * SQLite databases, so the tests damage and lock them through the SQLite API directly.
 */
#include "platform/ui/scripted_ui.h"
#include "shell/check_open.h"
#include "support/temp_dir.h"

#include <sqlite3.h>

#include <gtest/gtest.h>

namespace nr4::shell {
namespace {

namespace fs = std::filesystem;
using store::FileId;

class CheckOpen : public ::testing::Test {
protected:
    testing::TempDir startup;
    ui::ScriptedUi ui;
    store::FileNames names;

    CheckOpen() { names.programDir = startup.path(); }
    store::FileSet files()
    {
        // The file names come from a function, and the 100 ms option keeps the test with the held
        // lock short.
        return store::FileSet([this] { return names; }, records::OwnerOptions{std::chrono::milliseconds(100)});
    }

    void exec(const fs::path& file, const char* sql)
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(file.string().c_str(), &db), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
        sqlite3_close(db);
    }
    // The file set is local, so the file is closed again before a test damages or locks it.
    void createUsers()
    {
        auto set = files();
        ASSERT_TRUE(set.open(FileId::Users));
    }
};

TEST_F(CheckOpen, AMissingFileIsCreatedOnlyWhenAllowed)
{
    auto set = files();
    auto out = checkOpen(set, FileId::Users, false, ui);
    EXPECT_FALSE(out.opened);
    EXPECT_TRUE(out.endProgram);
    ASSERT_EQ(ui.shown().size(), 1u);
    EXPECT_EQ(ui.lastMessage().title, "File Creation Error");
    EXPECT_EQ(ui.lastMessage().kind, ui::MessageKind::Fatal);
    EXPECT_NE(ui.lastMessage().text.find("USERS.TPS"), std::string::npos);
    // A refusal must leave no file behind; the second call then succeeds on the same set.
    EXPECT_FALSE(fs::exists(startup / "USERS.TPS"));

    out = checkOpen(set, FileId::Users, true, ui);
    EXPECT_TRUE(out.opened);
    EXPECT_TRUE(fs::exists(startup / "USERS.TPS"));
    EXPECT_TRUE(set.file(FileId::Users).isOpen());
}

TEST_F(CheckOpen, AFileOfAnotherKindEndsTheProgram)
{
    // The text is no SQLite header. Creation is allowed here, yet the file must not be replaced,
    // hence the comparison of its content afterwards.
    testing::writeFile(startup / "USERS.TPS", std::string(4096, 'x'));
    auto set = files();
    const auto out = checkOpen(set, FileId::Users, true, ui);
    EXPECT_TRUE(out.endProgram);
    EXPECT_EQ(ui.lastMessage().title, "Invalid File");
    EXPECT_EQ(testing::readFile(startup / "USERS.TPS"), std::string(4096, 'x'));
}

TEST_F(CheckOpen, ADamagedKeyIsRebuiltOnlyAfterYes)
{
    createUsers();
    exec(startup / "USERS.TPS", "DROP INDEX KeyUserName");
    {
        // The inner scope closes the first set before the second opens. After No the key is still
        // missing, so the second call asks again.
        auto set = files();
        ui.answer(ui::Button::No);
        const auto out = checkOpen(set, FileId::Users, true, ui);
        EXPECT_TRUE(out.endProgram);
        EXPECT_EQ(ui.lastMessage().title, "Invalid Key");
        EXPECT_EQ(ui.lastMessage().kind, ui::MessageKind::Question);
    }
    auto set = files();
    ui.answer(ui::Button::Yes);
    const auto out = checkOpen(set, FileId::Users, true, ui);
    EXPECT_TRUE(out.opened);
    EXPECT_FALSE(out.endProgram);
    EXPECT_EQ(ui.lastMessage().id, 30) << "the rebuild is reported";
}

TEST_F(CheckOpen, ALockHeldPastTheWaitEndsWithDiskError)
{
    createUsers();
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((startup / "USERS.TPS").string().c_str(), &db), SQLITE_OK);
    // A second connection holds the lock through the whole call. It is released before the
    // expectations, so the temporary directory can be removed.
    ASSERT_EQ(sqlite3_exec(db, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    auto set = files();
    const auto out = checkOpen(set, FileId::Users, true, ui);
    sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    EXPECT_FALSE(out.opened);
    EXPECT_TRUE(out.endProgram);
    EXPECT_EQ(out.endText, "Disk Error");
    EXPECT_EQ(ui.lastMessage().title, "File Access Error");
    // Searching backwards from position 0 can match only at the start, so this tests for a prefix.
    EXPECT_EQ(ui.lastMessage().text.rfind("File (", 0), 0u);
}

}  // namespace
}  // namespace nr4::shell
