// A process killed in the middle of its work leaves record files that open
// cleanly and hold each transaction whole or not at all.
#ifndef _WIN32

#include "platform/records/file_def.h"
#include "platform/records/owner.h"
#include "platform/records/record_file.h"
#include "support/dies_midway.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace nr4::records {
namespace {

namespace fs = std::filesystem;
using nr4::testing::TempDir;
using namespace std::chrono_literals;

// KeyName below is unique over NAME, so the holders that create writes carry a running number in
// their names.
constexpr FieldDef holderFields[] = {
    longField("ID"),
    textField("NAME", 30),
};

constexpr FieldDef entryFields[] = {
    longField("ID"),
    longField("HOLDER"),
    textField("NOTE", 250),
    textField("MEMO", 250),
    decimalField("AMOUNT", 11, 2),
    dateField("DAY"),
    shortField("SEQ"),
    byteField("KIND"),
};

const FileDef& holderDef()
{
    static const FileDef def(FileDeclaration{
        .label = "Holder",
        .prefix = "HLD",
        .fields = holderFields,
        .groups = {},
        .keys = {{"KeyId", {"ID"}, true, true, true}, {"KeyName", {"NAME"}, true}},
        .recordSize = 34,
        .defaults = {},
        .checks = {},
    });
    return def;
}

const FileDef& entryDef()
{
    static const FileDef def(FileDeclaration{
        .label = "Entry",
        .prefix = "ENT",
        .fields = entryFields,
        .groups = {},
        .keys
        = {{"KeyId", {"ID"}, true, true, true}, {"KeyHolder", {"HOLDER", "ID"}, true}, {"KeyNote", {"NOTE"}, false}},
        .recordSize = 520,
        .defaults = {},
        .checks = {},
    });
    return def;
}

// An entry belongs to the holder whose ID equals its HOLDER. That link is the leading part of
// KeyHolder, and Cascade makes removing a holder remove its entries in the same transaction.
RelationDef holderEntries()
{
    RelationDef r;
    r.one = &holderDef();
    r.many = &entryDef();
    r.manyKey = "KeyHolder";
    r.links = {{"ID", "HOLDER"}};
    r.onDelete = RelationAction::Cascade;
    return r;
}

// A small cache while writing, so that a transaction of a few thousand rows
// reaches the file before its commit and only the journal can undo it.
const OwnerOptions fast{200ms, 2000};

using nr4::testing::dieHere;
using nr4::testing::diesMidway;

// Sets every field but ID, which insert assigns. The two texts put over 440 bytes in each row, so
// thousands of rows touch many pages. The remainders keep a large i within the field types: SEQ
// stays below 30000 and KIND below 200.
void fillEntry(Record& rec, std::int64_t holder, int i)
{
    rec.setNumber("HOLDER", holder);
    rec.setText("NOTE", "note " + std::to_string(i) + " " + std::string(200, static_cast<char>('a' + i % 26)));
    rec.setText("MEMO", std::string(240, static_cast<char>('A' + i % 26)));
    // Decimals are set in units of their last place: 12345 is 123.45.
    rec.setNumber("AMOUNT", 12345 + i);
    rec.setNumber("DAY", 20161231);
    rec.setNumber("SEQ", static_cast<std::int64_t>(i % 30000));
    rec.setNumber("KIND", i % 200);
}

// The parent process builds and inspects the files, and the bodies given to diesMidway open the
// same paths with owners of their own. create and reopen close their handles on return, so no
// SQLite connection of the parent is carried into the child.
class Crash : public ::testing::Test {
protected:
    // Given without an extension; on disk the file is HOLDER.TPS, with HOLDER.TPS-journal beside
    // it during a write.
    fs::path holders() const { return m_dir / "HOLDER"; }
    fs::path entries() const { return m_dir / "ENTRY"; }
    fs::path marker() const { return m_dir / "marker"; }

    // -1 means not read, so a failed reopen cannot pass for an empty file.
    struct Counts {
        std::int64_t holders = -1;
        std::int64_t entries = -1;
        std::int64_t ofFirst = -1;
    };
    // Opens the files as the next start of the program would.
    Counts reopen()
    {
        Counts c;
        // A new owner has no cached state from earlier work, so what it counts comes from the
        // files, after any journal left by the dead process has been rolled back.
        Owner owner(fast);
        RecordFile h(owner, holderDef());
        RecordFile e(owner, entryDef());
        h.setPath(holders());
        e.setPath(entries());
        // MustExist keeps a lost file from being replaced by a new, empty one that would open
        // without complaint.
        const Result rh = h.open(OpenMode::MustExist);
        const Result re = e.open(OpenMode::MustExist);
        // A key rebuilt on opening would succeed with a notice, so requiring none also shows that
        // the indexes survived intact.
        EXPECT_TRUE(rh && !rh.hasNotice()) << rh.message();
        EXPECT_TRUE(re && !re.hasNotice()) << re.message();
        if (!rh || !re)
            return c;
        c.holders = h.count().value();
        c.entries = e.count().value();
        e.record().clear();
        e.record().setNumber("HOLDER", m_first);
        // The 1 limits the match to the first component of KeyHolder, so every entry of m_first
        // counts whatever its ID.
        c.ofFirst = e.countRange(entryDef().keyIndex("KeyHolder"), 1).value();
        return c;
    }
    // The first holder has firstEntries entries, the others otherEntries.
    void create(int holderCount, int firstEntries, int otherEntries)
    {
        Owner owner(fast);
        RecordFile h(owner, holderDef());
        RecordFile e(owner, entryDef());
        h.setPath(holders());
        e.setPath(entries());
        ASSERT_TRUE(h.open());
        ASSERT_TRUE(e.open());
        // One transaction over both files spares a commit per row and leaves either the full
        // starting data or none of it.
        Transaction tx(owner, {&h, &e});
        ASSERT_TRUE(tx.begun());
        for (int i = 0; i < holderCount; ++i) {
            ASSERT_TRUE(h.prime());
            h.record().setText("NAME", "holder " + std::to_string(i));
            ASSERT_TRUE(h.insert());
            if (i == 0)
                m_first = h.record().number("ID");
            for (int j = 0; j < (i == 0 ? firstEntries : otherEntries); ++j) {
                // Entries are not primed: insert picks the ID and puts it in the buffer, where it
                // is read back below.
                e.record().clear();
                fillEntry(e.record(), h.record().number("ID"), j);
                ASSERT_TRUE(e.insert());
                if (i == 0)
                    m_firstEntries.push_back(e.record().number("ID"));
            }
        }
        ASSERT_TRUE(tx.commit());
    }
    static std::uintmax_t sizeOf(const fs::path& p)
    {
        // The error code overload does not throw; a file that cannot be measured counts as size 0.
        std::error_code ec;
        const auto s = fs::file_size(p, ec);
        return ec ? 0 : s;
    }

    TempDir m_dir;
    std::int64_t m_first = 0;
    // IDs in order of insertion, so index 4499 is the 4,500th entry of the first holder.
    std::vector<std::int64_t> m_firstEntries;
};

TEST_F(Crash, KilledWhileACascadeDeletesChildren)
{
    constexpr int children = 5000;
    create(3, children, 40);
    {
        // The child process dies as the cascade reaches the 4,500th child: far
        // enough for deleted pages to have been written to the file.
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open((m_dir / "ENTRY.TPS").c_str(), &db), SQLITE_OK);
        // SQLite looks up nr4_test_kill when it compiles a delete that fires the trigger, not when
        // the trigger is created. The trigger is stored in the file, so the child process meets it
        // too.
        const std::string trigger = "CREATE TRIGGER die BEFORE DELETE ON data WHEN old.ID = "
            + std::to_string(m_firstEntries[4499]) + " BEGIN SELECT nr4_test_kill(); END";
        ASSERT_EQ(sqlite3_exec(db, trigger.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
        sqlite3_close(db);
    }
    // Taken after the trigger is in place, so that the byte comparison further down shows the work
    // of the cascade and not the trigger's own change. The total is 5000 + 2 * 40 = 5080.
    const Counts before = reopen();
    ASSERT_EQ(before.entries, children + 80);
    const std::string bytesBefore = nr4::testing::readFile(m_dir / "ENTRY.TPS");

    // The distinct exit codes tell a failed preparation from the expected death, and _exit leaves
    // without running the destructors and exit handlers inherited from the parent.
    ASSERT_TRUE(diesMidway(marker(), [&] {
        Owner owner(fast);
        RecordFile h(owner, holderDef());
        RecordFile e(owner, entryDef());
        h.setPath(holders());
        e.setPath(entries());
        if (!h.open() || !e.open())
            _exit(6);
        const RelationDef relation = holderEntries();
        h.relate(e, relation);
        h.record().setNumber("ID", m_first);
        // remove acts on the record that was read, so the holder has to be fetched first.
        if (!h.fetch("KeyId"))
            _exit(7);
        h.remove();
    }));
    // Both files were in the middle of one transaction, and the child file was
    // already partly rewritten: only its journal can put it back.
    EXPECT_TRUE(fs::exists(m_dir / "ENTRY.TPS-journal"));
    EXPECT_TRUE(fs::exists(m_dir / "HOLDER.TPS-journal"));
    EXPECT_NE(nr4::testing::readFile(m_dir / "ENTRY.TPS"), bytesBefore);

    // This has to follow the journal checks: reading a file with a leftover journal rolls it back
    // and deletes the journal.
    const Counts after = reopen();
    EXPECT_EQ(after.holders, before.holders);
    EXPECT_EQ(after.entries, before.entries);
    EXPECT_EQ(after.ofFirst, children);

    // And the files work: without the trap the same removal goes through.
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open((m_dir / "ENTRY.TPS").c_str(), &db), SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(db, "DROP TRIGGER die", nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
    }
    {
        Owner owner(fast);
        RecordFile h(owner, holderDef());
        RecordFile e(owner, entryDef());
        h.setPath(holders());
        e.setPath(entries());
        ASSERT_TRUE(h.open());
        ASSERT_TRUE(e.open());
        const RelationDef relation = holderEntries();
        h.relate(e, relation);
        h.record().setNumber("ID", m_first);
        ASSERT_TRUE(h.fetch("KeyId"));
        ASSERT_TRUE(h.remove());
    }
    // Committed in rollback-journal mode: no journal is left behind.
    EXPECT_FALSE(fs::exists(m_dir / "ENTRY.TPS-journal"));
    EXPECT_FALSE(fs::exists(m_dir / "HOLDER.TPS-journal"));
    const Counts removed = reopen();
    // One holder and its 5000 entries are gone; the 80 entries of the other two holders remain.
    EXPECT_EQ(removed.holders, before.holders - 1);
    EXPECT_EQ(removed.entries, 80);
    EXPECT_EQ(removed.ofFirst, 0);
}

// A transaction of a few megabytes keeps its pages in memory until it
// commits: nothing reaches the file (and no journal sync) before then.
TEST_F(Crash, ALargeTransactionWritesTheFileOnlyAtItsCommit)
{
    create(2, 10, 10);
    const auto sizeBefore = sizeOf(m_dir / "ENTRY.TPS");
    Owner owner(OwnerOptions{200ms});
    RecordFile e(owner, entryDef());
    e.setPath(entries());
    ASSERT_TRUE(e.open());
    Transaction tx(owner, {&e});
    for (int i = 0; i < 10000; ++i) {
        e.record().clear();
        fillEntry(e.record(), m_first, i);
        ASSERT_TRUE(e.insert());
    }
    EXPECT_EQ(sizeOf(m_dir / "ENTRY.TPS"), sizeBefore);
    ASSERT_TRUE(tx.commit());
    EXPECT_GT(sizeOf(m_dir / "ENTRY.TPS"), sizeBefore);
}

TEST_F(Crash, KilledHalfwayThroughALargeTransaction)
{
    create(2, 10, 10);
    const Counts before = reopen();
    const auto sizeBefore = sizeOf(m_dir / "ENTRY.TPS");

    ASSERT_TRUE(diesMidway(marker(), [&] {
        Owner owner(fast);
        RecordFile e(owner, entryDef());
        e.setPath(entries());
        if (!e.open())
            _exit(6);
        // One transaction that is committed whole...
        {
            // The inner scope ends this transaction before the next begins, so the second is a
            // transaction of its own and not a savepoint inside the first.
            Transaction tx(owner, {&e});
            for (int i = 0; i < 10000; ++i) {
                e.record().clear();
                fillEntry(e.record(), m_first, i);
                if (!e.insert())
                    _exit(7);
            }
            if (!tx.commit())
                _exit(8);
        }
        // ...and one that dies at half its length.
        Transaction tx(owner, {&e});
        for (int i = 0; i < 10000; ++i) {
            // By now 5000 inserts of this transaction have succeeded and none is committed.
            if (i == 5000)
                dieHere();
            e.record().clear();
            // create numbers holders consecutively, so this is the second one. Rows surviving from
            // the dead transaction would raise the total but not the count of the first holder.
            fillEntry(e.record(), m_first + 1, i);
            if (!e.insert())
                _exit(9);
        }
        tx.commit();
    }));
    ASSERT_TRUE(fs::exists(m_dir / "ENTRY.TPS-journal"));
    // The dying transaction was large enough to reach the file itself, so only
    // the journal can undo it.
    EXPECT_GT(sizeOf(m_dir / "ENTRY.TPS"), sizeBefore);

    const Counts after = reopen();
    EXPECT_EQ(after.holders, before.holders);
    // 20 entries at the start plus the 10000 committed make 10020, of which 10010 belong to the
    // first holder.
    EXPECT_EQ(after.entries, before.entries + 10000);
    EXPECT_EQ(after.ofFirst, before.ofFirst + 10000);
    EXPECT_FALSE(fs::exists(m_dir / "ENTRY.TPS-journal"));

    // Numbering goes on from what is really there.
    Owner owner(fast);
    RecordFile e(owner, entryDef());
    e.setPath(entries());
    ASSERT_TRUE(e.open());
    ASSERT_TRUE(e.prime());
    // The next number is 10021: the 5000 IDs given out by the lost transaction are free again.
    EXPECT_EQ(e.record().number("ID"), before.entries + 10000 + 1);
    ASSERT_TRUE(e.abandonInsert());
}

}  // namespace
}  // namespace nr4::records

#endif
