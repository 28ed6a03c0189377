// An import killed at any moment leaves the record files as they were, or
// with the whole import: never part of it.
#ifndef _WIN32

#include "interchange/recipient_import.h"
#include "interchange_fixture.h"
#include "platform/ui/ui.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

namespace nr4::interchange {
namespace {

// Kills its own process when the import reports progress for the n-th time.
class KillingProgress : public ui::Progress {
public:
    explicit KillingProgress(int n)
        : m_n(n)
    {
    }
    void setText(const std::string&) override { }
    void setProgress(long long, long long) override
    {
        if (++m_calls == m_n)
            kill(getpid(), SIGKILL);
    }
    bool cancelled() const override { return false; }

private:
    int m_n;
    int m_calls = 0;
};

class KilledImport : public testing::InterchangeFixture {
protected:
    static constexpr int rows = 3000;
    std::int64_t payer = 0;

    void SetUp() override
    {
        payer = addPayer("Killed Import Ltd");
        std::string csv = "Identifier,Surname,Country,Tax country,Tax identification number,16 Gross income\n";
        for (int i = 1; i <= rows; ++i)
            csv += "K" + std::to_string(i) + ",Name " + std::to_string(i) + ",GBR,GBR,X" + std::to_string(i)
                + ",1.00\n";
        nr4::testing::writeFile(startup / "big.csv", csv);
    }

    // The child's status: killed (true) or ended by itself.
    bool runChild(int killAt)
    {
        const pid_t pid = fork();
        if (pid == 0) {
            RecipientImportRequest request;
            request.file = startup / "big.csv";
            request.programDir = startup.path();
            request.payerId = payer;
            store::FileSet set([this] { return names; });
            KillingProgress progress(killAt);
            const auto outcome = storeRecipientFile(set, request, &progress);
            _exit(outcome.end == ImportEnd::Stored ? 0 : 3);
        }
        int status = 0;
        EXPECT_EQ(waitpid(pid, &status, 0), pid);
        if (WIFSIGNALED(status))
            return WTERMSIG(status) == SIGKILL;
        EXPECT_EQ(WEXITSTATUS(status), 0);
        return false;
    }

    void expectWholeOrNothing(bool killed)
    {
        const auto stored = recipientsOf(payer).size();
        const auto counts = countsOf(payer);
        if (killed) {
            EXPECT_EQ(stored, 0u);
            EXPECT_EQ(counts, std::make_pair(std::int64_t{0}, std::int64_t{0}));
        } else {
            EXPECT_TRUE(stored == 0u || stored == static_cast<std::size_t>(rows)) << stored;
            EXPECT_EQ(counts.first, static_cast<std::int64_t>(stored));
        }
    }
};

TEST_F(KilledImport, KilledWhileStoringLeavesNothingAndTheFilesOpen)
{
    // Progress is told every 64 rows: early, halfway and at the last report before the counts and the commit.
    for (int at : {1, rows / 64 / 2, rows / 64}) {
        EXPECT_TRUE(runChild(at)) << at;
        expectWholeOrNothing(true);
    }
    EXPECT_FALSE(runChild(rows));  // never reached: the import ends
    EXPECT_EQ(recipientsOf(payer).size(), static_cast<std::size_t>(rows));
    EXPECT_EQ(countsOf(payer), std::make_pair(std::int64_t{rows}, std::int64_t{rows}));
}

TEST_F(KilledImport, KilledFromOutsideAtAnyMomentLeavesAllOrNothing)
{
    const pid_t pid = fork();
    if (pid == 0) {
        RecipientImportRequest request;
        request.file = startup / "big.csv";
        request.programDir = startup.path();
        request.payerId = payer;
        store::FileSet set([this] { return names; });
        storeRecipientFile(set, request);
        _exit(0);
    }
    // Whenever the kill lands (before, during or after the import), the files hold all of it or none.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    kill(pid, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    expectWholeOrNothing(false);
}

}  // namespace
}  // namespace nr4::interchange

#endif
