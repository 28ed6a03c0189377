// A copy killed in the middle of a payer leaves whole payers only.
#ifndef _WIN32

#include "transfer/payer_data_copy.h"
#include "transfer/prior_import.h"
#include "support/dies_midway.h"
#include "support/temp_dir.h"
#include "transfer_fixture.h"
#include "store/payer_file.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace nr4::transfer {
namespace {

using testing::PayerFiles;
using testing::TransferTest;
namespace fs = std::filesystem;

using nr4::testing::diesMidway;

// Files through a VFS that kills the process once a super-journal has been
// written and synced, before any journal names it.
struct Wrapped {
    // This member has to come first: SQLite hands back the sqlite3_file pointer it allocated, and
    // inner() casts that same address to Wrapped.
    sqlite3_file base;
    // the real file follows
};
// The default VFS as found before the killing one is registered. killingOpen needs it set for
// every open.
sqlite3_vfs* g_real = nullptr;
// Steps over one Wrapped to the real file's object behind it. This holds just for files that
// killingOpen opened as super-journals; other files have the real object at the start of the
// buffer.
sqlite3_file* inner(sqlite3_file* f) { return reinterpret_cast<sqlite3_file*>(reinterpret_cast<Wrapped*>(f) + 1); }

// The forwarding methods pass inner(f) and not f, because the real VFS casts the pointer to its
// own file structure.
int wClose(sqlite3_file* f) { return inner(f)->pMethods->xClose(inner(f)); }
int wRead(sqlite3_file* f, void* b, int n, sqlite3_int64 o) { return inner(f)->pMethods->xRead(inner(f), b, n, o); }
int wWrite(sqlite3_file* f, const void* b, int n, sqlite3_int64 o)
{
    return inner(f)->pMethods->xWrite(inner(f), b, n, o);
}
int wTruncate(sqlite3_file* f, sqlite3_int64 n) { return inner(f)->pMethods->xTruncate(inner(f), n); }
int wSync(sqlite3_file* f, int flags)
{
    // The real sync comes first, so the super-journal is on disk at the moment of death. SQLite
    // syncs it before writing its name into the journals of the single files.
    const int rc = inner(f)->pMethods->xSync(inner(f), flags);
    nr4::testing::dieHere();
    return rc;
}
int wFileSize(sqlite3_file* f, sqlite3_int64* n) { return inner(f)->pMethods->xFileSize(inner(f), n); }
int wLock(sqlite3_file* f, int l) { return inner(f)->pMethods->xLock(inner(f), l); }
int wUnlock(sqlite3_file* f, int l) { return inner(f)->pMethods->xUnlock(inner(f), l); }
int wCheckReservedLock(sqlite3_file* f, int* out) { return inner(f)->pMethods->xCheckReservedLock(inner(f), out); }
int wFileControl(sqlite3_file* f, int op, void* arg) { return inner(f)->pMethods->xFileControl(inner(f), op, arg); }
int wSectorSize(sqlite3_file* f) { return inner(f)->pMethods->xSectorSize(inner(f)); }
int wDeviceCharacteristics(sqlite3_file* f) { return inner(f)->pMethods->xDeviceCharacteristics(inner(f)); }

// Version 1 of the method table ends with xDeviceCharacteristics, so SQLite looks for no
// shared-memory or memory-mapping methods behind it.
const sqlite3_io_methods superJournalMethods = {
    1,
    wClose,
    wRead,
    wWrite,
    wTruncate,
    wSync,
    wFileSize,
    wLock,
    wUnlock,
    wCheckReservedLock,
    wFileControl,
    wSectorSize,
    wDeviceCharacteristics,
};

int killingOpen(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* file, int flags, int* outFlags)
{
    // Databases and ordinary journals get the real object directly in the buffer, and the room
    // added for Wrapped stays unused.
    if (!(flags & SQLITE_OPEN_SUPER_JOURNAL))
        return g_real->xOpen(g_real, name, file, flags, outFlags);
    const int rc = g_real->xOpen(g_real, name, inner(file), flags, outFlags);
    // SQLite calls xClose whenever pMethods is set, even after a failed open. The null keeps it
    // from closing a file that was not opened.
    file->pMethods = rc == SQLITE_OK ? &superJournalMethods : nullptr;
    return rc;
}

void killAfterTheSuperJournal()
{
    // Static because SQLite keeps the pointer to a registered VFS and does not copy the structure.
    static sqlite3_vfs killing;
    // The lookup must come before the registration below. Afterwards the default would be the
    // killing VFS itself, and killingOpen would call itself without end.
    g_real = sqlite3_vfs_find(nullptr);
    killing = *g_real;
    killing.zName = "nr4-killing";
    // SQLite allocates this many bytes per file, so the size must cover the wrapper and the real
    // object behind it.
    killing.szOsFile = static_cast<int>(sizeof(Wrapped)) + g_real->szOsFile;
    killing.xOpen = killingOpen;
    // The 1 makes it the default, so connections opened from here on without a VFS name use it;
    // those already open keep theirs.
    sqlite3_vfs_register(&killing, 1);
}

// SQLite names a super-journal after the main database with "-mj" and hex digits added, which an
// ordinary "-journal" name does not contain. The directory order is unspecified, so compare just
// sizes or the empty list.
std::vector<std::string> superJournals(const fs::path& dir)
{
    std::vector<std::string> out;
    for (const auto& f : fs::directory_iterator(dir))
        if (f.path().filename().string().find("-mj") != std::string::npos)
            out.push_back(f.path().filename().string());
    return out;
}

class KilledTransfer : public TransferTest {
protected:
    // Large enough for the kill at "P2 r2500" to fall inside a payer: in the order of filling,
    // 6000 recipients of P0 and P1 and 2500 of P2 come before it.
    static constexpr int recipientsEach = 3000;

    // Payers P0, P1, P2 with their recipients "Pi rj".
    void fill(PayerFiles& files)
    {
        // One transaction spans both files, so the 3 payers and 9000 recipients are committed
        // together.
        records::Transaction tx(files.payerFile().owner(), {&files.payerFile(), &files.recipientFile()});
        for (int i = 0; i < 3; ++i) {
            const auto id = files.addPayer("P" + std::to_string(i));
            m_ids.push_back(id);
            // The gross amounts run from 100 to 3099. None is 0, so no recipient counts as one
            // without financial data.
            for (int j = 0; j < recipientsEach; ++j)
                files.addRecipient(id, "P" + std::to_string(i) + " r" + std::to_string(j), 100 + j);
        }
        ASSERT_TRUE(tx.commit());
    }

    // The target's recipient file kills the process that writes "P2 r2500".
    void armKill(const std::string& recipientFile)
    {
        // The data table must exist already, so the tests open the target once before arming it.
        // The trigger is stored in the database file and fires for a connection opened later; that
        // connection must know nr4_test_kill, while creating the trigger does not need it.
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(recipientFile.c_str(), &db), SQLITE_OK);
        ASSERT_EQ(
            sqlite3_exec(
                db,
                "CREATE TRIGGER die BEFORE INSERT ON data WHEN new.NAME_01 = 'P2 r2500' BEGIN SELECT nr4_test_kill(); END",
                nullptr, nullptr, nullptr),
            SQLITE_OK)
            << sqlite3_errmsg(db);
        sqlite3_close(db);
    }

    // Every payer of the target with the number of its recipients; no recipient without its payer.
    std::map<std::string, std::size_t> wholePayers(PayerFiles& target)
    {
        std::map<std::string, std::size_t> out;
        // Compared with all stored recipients below: 6000 linked against 8500 stored would mean
        // 2500 rows whose payer is missing.
        std::size_t linked = 0;
        for (const auto& p : target.payers()) {
            const auto n = target.recipientsOf(p.number(store::pyr("AUTOINC"))).size();
            out[std::string(p.text(store::pyr("SLIPNAME_01")))] = n;
            linked += n;
        }
        EXPECT_EQ(linked, target.recipients().size()) << "recipients without their payer";
        return out;
    }

    std::vector<std::int64_t> m_ids;
};

TEST_F(KilledTransfer, ACopyKeepsThePayersCopiedBeforeTheKillWhole)
{
    {
        auto here = current();
        fill(here);
    }
    {
        // Opened and closed again so that the recipient file has its table before armKill puts a
        // trigger on it.
        auto there = other();
    }
    armKill(store::recipientFilePath(dir("other")));
    PayerCopyRequest request;
    request.files = copyFilesOf(dir("data"), dir("other"));
    request.programDir = m_root / "start";
    request.payerIds = m_ids;
    request.commitEvery = std::chrono::milliseconds(0);  // every payer durable at once
    // The assertion ends the test if the copy was not killed, since the counts below say something
    // only about an interrupted one.
    ASSERT_TRUE(diesMidway(m_root / "marker", [&] { copyPayerData(request, nullptr); }));

    auto there = other();
    const auto payers = wholePayers(there);
    // P2 must be missing altogether, although 2500 of its recipients came before the kill.
    EXPECT_EQ(payers, (std::map<std::string, std::size_t>{{"P0", recipientsEach}, {"P1", recipientsEach}}));
}

TEST_F(KilledTransfer, AnImportLeavesNoPayerWithPartOfItsRecipients)
{
    {
        auto old = prior();
        fill(old);
    }
    {
        auto now = current();
        now.addPayer("Here before");
    }
    armKill(store::recipientFilePath(dir("data")));
    PriorImportRequest request;
    request.fromDir = dir("prior");
    request.toParent = store::payerFilePath(dir("data"));
    request.toChild = store::recipientFilePath(dir("data"));
    request.programDir = m_root / "start";
    request.options = {false, false, false};
    ASSERT_TRUE(diesMidway(m_root / "marker", [&] { importPriorYear(request, nullptr); }));

    auto now = current();
    const auto payers = wholePayers(now);
    EXPECT_EQ(payers.count("Here before"), 1u);
    EXPECT_EQ(payers.count("P2"), 0u);
    // Which of P0 and P1 arrived is left open here, unlike in the copy test; a payer that is
    // present must have all 3000 recipients.
    for (const auto& [name, recipients] : payers) {
        if (name == "Here before")
            continue;
        EXPECT_EQ(recipients, static_cast<std::size_t>(recipientsEach)) << name;
    }
}

// Killed between writing the super-journal of a commit over the payer and the
// recipient file and naming it in their journals: the next opening of the
// files removes it, and a later import leaves none.
TEST_F(KilledTransfer, AnImportKilledInItsCommitLeavesNoSuperJournalBehind)
{
    {
        auto old = prior();
        fill(old);
    }
    {
        auto now = current();
        now.addPayer("Here before");
    }
    PriorImportRequest request;
    request.fromDir = dir("prior");
    request.toParent = store::payerFilePath(dir("data"));
    request.toChild = store::recipientFilePath(dir("data"));
    request.programDir = m_root / "start";
    request.options = {false, false, false};
    ASSERT_TRUE(diesMidway(m_root / "marker", [&] {
        // Must run before the import opens its files, because a connection is bound to its VFS
        // when it opens. No trigger is armed here, so the rows all go in and the commit is what
        // dies.
        killAfterTheSuperJournal();
        importPriorYear(request, nullptr);
    }));
    ASSERT_EQ(superJournals(m_root / "data").size(), 1u) << "the kill left no super-journal";
    {
        auto now = current();
        // The killed commit counts as not done: none of P0, P1 and P2 is there, and the earlier
        // payer is unchanged.
        EXPECT_EQ(wholePayers(now), (std::map<std::string, std::size_t>{{"Here before", 0}}));
    }
    EXPECT_EQ(superJournals(m_root / "data"), std::vector<std::string>{});
    const auto outcome = importPriorYear(request, nullptr);
    EXPECT_TRUE(outcome.failure.ok());
    EXPECT_EQ(outcome.payers, 3);
    EXPECT_EQ(superJournals(m_root / "data"), std::vector<std::string>{});
}

// A super-journal whose files another process holds for writing belongs to a
// commit in progress: it stays.
TEST_F(KilledTransfer, TheSuperJournalOfACommitInProgressStays)
{
    {
        auto now = current();
        now.addPayer("Here");
    }
    const std::string recipients = store::recipientFilePath(dir("data"));
    // Follows SQLite's own pattern for such names: six hex digits, a 9 and two more.
    const fs::path super = store::payerFilePath(dir("data")) + "-mj0A1B2C9D3";
    // A super-journal lists journal names, each ended by a zero byte. The one-character string
    // supplies that byte; a "\0" literal would append nothing.
    nr4::testing::writeFile(super, recipients + "-journal" + std::string(1, '\0'));
    sqlite3* writer = nullptr;
    ASSERT_EQ(sqlite3_open(recipients.c_str(), &writer), SQLITE_OK);
    // IMMEDIATE takes the write lock at once, without a row being written.
    ASSERT_EQ(sqlite3_exec(writer, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    {
        auto now = current();
    }
    EXPECT_TRUE(fs::exists(super));
    sqlite3_exec(writer, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(writer);
    {
        // The super-journal is the same as at the opening before. Just the writer's lock is gone,
        // and that alone must decide its removal.
        auto now = current();
    }
    EXPECT_FALSE(fs::exists(super));
}

}  // namespace
}  // namespace nr4::transfer

#endif
