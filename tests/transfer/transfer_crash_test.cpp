// A copy killed in the middle of a payer leaves whole payers only.
#ifndef _WIN32

#include "transfer/payer_data_copy.h"
#include "transfer/prior_import.h"
#include "support/dies_midway.h"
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

namespace nr4::transfer {
namespace {

using testing::PayerFiles;
using testing::TransferTest;
namespace fs = std::filesystem;

using nr4::testing::diesMidway;

// Prepares a source of three large payers and a target that kills the process late in the third
// one. Both tests then reopen the target and look for payers with only part of their recipients.
// The order matters: fill the source, create the target, arm the trigger, then run the copy.
class KilledTransfer : public TransferTest {
protected:
    // Has to be larger than 2500, otherwise the name "P2 r2500" never occurs, the trigger never
    // fires and the copy runs to its end.
    static constexpr int recipientsEach = 3000;

    // Payers P0, P1, P2 with their recipients "Pi rj".
    void fill(PayerFiles& files)
    {
        // One transaction spans both files, so the 3 payers and 9000 recipients are committed
        // together at the end. The ids are appended to m_ids, so a test that relies on them should
        // call this once.
        records::Transaction tx(files.payerFile().owner(), {&files.payerFile(), &files.recipientFile()});
        for (int i = 0; i < 3; ++i) {
            const auto id = files.addPayer("P" + std::to_string(i));
            m_ids.push_back(id);
            for (int j = 0; j < recipientsEach; ++j)
                files.addRecipient(id, "P" + std::to_string(i) + " r" + std::to_string(j), 100 + j);
        }
        ASSERT_TRUE(tx.commit());
    }

    // The target's recipient file kills the process that writes "P2 r2500".
    void armKill(const std::string& recipientFile)
    {
        // SQLite does not look up the function named in a trigger until the trigger fires. This
        // connection can therefore create it without knowing nr4_test_kill, but the process that
        // does the copy has to have it registered.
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
        // Counts recipients from the payers' side and compares the sum with the whole file; a
        // difference means recipients whose payer is not there. The map is keyed by name, so payer
        // names in the target must be unique.
        std::map<std::string, std::size_t> out;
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
        // Opening the target once creates its tables, which the trigger needs.
        auto there = other();
    }
    armKill(store::recipientFilePath(dir("other")));
    PayerCopyRequest request;
    request.files = copyFilesOf(dir("data"), dir("other"));
    request.programDir = m_root / "start";
    request.payerIds = m_ids;
    request.commitEvery = std::chrono::milliseconds(0);  // every payer durable at once
    // The copy has to die here. If it finished normally, the checks below would say nothing about
    // interrupted writes.
    ASSERT_TRUE(diesMidway(m_root / "marker", [&] { copyPayerData(request, nullptr); }));

    auto there = other();
    const auto payers = wholePayers(there);
    // When the kill came, P2 had its recipients r0 to r2499 written. All of that must be gone,
    // while P0 and P1 are complete, and the exact comparison is possible because each was
    // committed at once.
    EXPECT_EQ(payers, (std::map<std::string, std::size_t>{{"P0", recipientsEach}, {"P1", recipientsEach}}));
}

// The import request sets no commit interval, so it is open how many of the finished payers were
// durable when the process died. The test therefore accepts P0 and P1 as present or absent, but
// never in part.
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
    // With the options off no recipient is dropped on purpose, so a count other than 3000 can only
    // come from the interruption.
    request.options = {false, false, false};
    ASSERT_TRUE(diesMidway(m_root / "marker", [&] { importPriorYear(request, nullptr); }));

    auto now = current();
    const auto payers = wholePayers(now);
    // The payer that was in the target before the import has no recipients and must survive the
    // rollback, which is why the loop below leaves it out.
    EXPECT_EQ(payers.count("Here before"), 1u);
    EXPECT_EQ(payers.count("P2"), 0u);
    for (const auto& [name, recipients] : payers) {
        if (name == "Here before")
            continue;
        EXPECT_EQ(recipients, static_cast<std::size_t>(recipientsEach)) << name;
    }
}

}  // namespace
}  // namespace nr4::transfer

#endif
