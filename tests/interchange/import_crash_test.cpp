// An import killed at any moment leaves the record files as they were, or
// with the whole import: never part of it.
#ifndef _WIN32

#include "interchange/recipient_import.h"
#include "interchange_fixture.h"
#include "platform/ui/ui.h"

#include <gtest/gtest.h>

#include "store/transmitter_file.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

// POSIX leaves it to the program to declare this variable; startProgram copies its entries into
// the environment of the programs it starts.
extern char** environ;

namespace nr4::interchange {
namespace {

// Kills its own process when the import reports progress for the n-th time.
class KillingProgress : public ui::Progress {
public:
    // With n = 1 the very first report kills; an n above the number of reports lets the import run
    // to its end.
    explicit KillingProgress(int n)
        : m_n(n)
    {
    }
    void setText(const std::string&) override { }
    void setProgress(long long, long long) override
    {
        // SIGKILL cannot be caught, so no destructor, handler or buffered write of the process
        // runs after this point, as in a real crash.
        if (++m_calls == m_n)
            kill(getpid(), SIGKILL);
    }
    bool cancelled() const override { return false; }

private:
    int m_n;
    int m_calls = 0;
};

// Each import runs in a forked child working on the fixture's directory, and the parent reads the
// record files once the child is gone.
class KilledImport : public testing::InterchangeFixture {
protected:
    // 3000 rows give 3000 / 64 = 46 full progress steps, so there are early, middle and late
    // moments to kill at.
    static constexpr int rows = 3000;
    std::int64_t payer = 0;

    void SetUp() override
    {
        payer = addPayer("Killed Import Ltd");
        std::string csv = "Identifier,Surname,Country,Tax country,Tax identification number,16 Gross income\n";
        // Each row has its own identifier, K1 to K3000, so a whole import stores exactly as many
        // recipients as there are rows.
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
            // Created after the fork, so the handles it opens belong to the child and go away with
            // it.
            store::FileSet set([this] { return names; });
            KillingProgress progress(killAt);
            const auto outcome = storeRecipientFile(set, request, &progress);
            // _exit skips destructors and exit handlers: the child must neither tear down the
            // fixture it shares with the parent nor return into the test runner. The 3 makes an
            // import that stored nothing fail the parent's check for exit code 0.
            _exit(outcome.isStored() ? 0 : 3);
        }
        int status = 0;
        EXPECT_EQ(waitpid(pid, &status, 0), pid);
        // Death by another signal gives false, so a crash of the import itself does not pass for
        // the intended kill.
        if (WIFSIGNALED(status))
            return WTERMSIG(status) == SIGKILL;
        EXPECT_EQ(WEXITSTATUS(status), 0);
        return false;
    }

    // Pass true when the kill is known to have come before the commit: then nothing may be stored.
    // Pass false when its moment is unknown: 0 or all 3000 recipients are accepted, and the
    // payer's first count must agree with the number found.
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
        // The kills come at reports 1, 23 and 46, the last one after 46 * 64 = 2944 rows. Every
        // pass, and the full import after the loop, opens the files the previous kill left behind.
        EXPECT_TRUE(runChild(at)) << at;
        expectWholeOrNothing(true);
    }
    EXPECT_FALSE(runChild(rows));  // never reached: the import ends
    // Exactly 3000 after three killed runs and one complete one: the killed runs left no rows that
    // would add to this number.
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
    // If the child has already ended it is still unreaped, so its id cannot have passed to another
    // process and this call harms nobody else. How the child ended is therefore not checked, just
    // that it is gone before the files are read.
    kill(pid, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    expectWholeOrNothing(false);
}

// The program itself, started with its start-up directory and settings of
// its own; the process id.
pid_t startProgram(const std::filesystem::path& settings, const std::vector<std::string>& args)
{
    // The inherited XDG_CONFIG_HOME is left out of the copy below, so the name occurs once and
    // programs running side by side keep separate settings.
    std::vector<std::string> env{"XDG_CONFIG_HOME=" + settings.string(), "QT_QPA_PLATFORM=offscreen"};
    for (char** e = environ; *e; ++e)
        if (std::string_view(*e).rfind("XDG_CONFIG_HOME=", 0) != 0)
            env.emplace_back(*e);
    std::vector<std::string> argv{NR4_PROGRAM};
    argv.insert(argv.end(), args.begin(), args.end());
    // The pointers refer into the strings of argv and env, so they are taken once both vectors are
    // complete: growth would move the strings and leave the pointers dangling. Both arrays end
    // with a null pointer, as posix_spawn requires.
    std::vector<char*> a, e;
    for (auto& s : argv)
        a.push_back(s.data());
    a.push_back(nullptr);
    for (auto& s : env)
        e.push_back(s.data());
    e.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    // posix_spawn returns the error number itself, 0 for success. It does not wait for the
    // program, so two can run at once; the caller passes each id to endOf once.
    EXPECT_EQ(posix_spawn(&pid, a[0], &actions, nullptr, a.data(), e.data()), 0);
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

// Waits for the program and gives its exit code, or -1 if a signal ended it, so a crash cannot be
// taken for the success code 0.
int endOf(pid_t pid)
{
    int status = 0;
    EXPECT_EQ(waitpid(pid, &status, 0), pid);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Opens the files afresh under the given directory, so it sees what other processes have stored
// there. A count that cannot be read gives -1, which no real number of records equals.
std::int64_t countOf(const std::filesystem::path& dir, store::FileId id)
{
    store::FileNames names;
    names.programDir = dir;
    names.fileParent = store::payerFilePath(store::withTrailingSeparator(dir.string()));
    names.fileChild = store::recipientFilePath(store::withTrailingSeparator(dir.string()));
    store::FileSet files([names] { return names; });
    EXPECT_TRUE(files.open(id));
    const auto n = files.file(id).count();
    return n ? *n : -1;
}

// One XML return is made from a demonstration, then imported by two processes at once into a new
// directory, several times over.
TEST(ImportsAtOnce, TwoProgramsImportingOneReturnStoreItOnceAndOneTransmitter)
{
    nr4::testing::TempDir demo, demoSettings;
    ASSERT_EQ(endOf(startProgram(demoSettings.path(), {"demo", demo.path().string(), "--payers", "6"})), 0);
    ASSERT_EQ(endOf(startProgram(demoSettings.path(),
                                 {"--dir", demo.path().string(), "file", "--submission", "1", "--payers", "all",
                                  "--random", "24681357"})),
              0);
    // The number given with --random ends the file name, which makes the name predictable.
    const auto xml = demo / "NR4-2016-ORG-001-24681357.xml";
    ASSERT_TRUE(std::filesystem::exists(xml));

    std::int64_t payers = -1, recipients = -1;
    for (int trial = 0; trial < 6; ++trial) {
        nr4::testing::TempDir dir, settingsA, settingsB;
        nr4::testing::copyLookupFiles(dir.path());
        const std::vector<std::string> import{"--dir", dir.path().string(), "import", "xml", xml.string()};
        // Both programs are started before either is waited for, so that their imports can
        // overlap.
        const pid_t a = startProgram(settingsA.path(), import);
        const pid_t b = startProgram(settingsB.path(), import);
        EXPECT_EQ(endOf(a), 0);
        EXPECT_EQ(endOf(b), 0);
        // The first trial sets the reference for the later ones. Whether that reference is itself
        // right shows after the loop: had both imports stored their payers, the lone import would
        // give a smaller number.
        if (payers < 0)
            payers = countOf(dir.path(), store::FileId::Payer),
            recipients = countOf(dir.path(), store::FileId::Recipient);
        EXPECT_EQ(countOf(dir.path(), store::FileId::Payer), payers) << trial;
        EXPECT_EQ(countOf(dir.path(), store::FileId::Recipient), recipients) << trial;
        EXPECT_EQ(countOf(dir.path(), store::FileId::Transmitter), 1) << trial;
    }
    // What one import alone stores.
    nr4::testing::TempDir alone, aloneSettings;
    nr4::testing::copyLookupFiles(alone.path());
    ASSERT_EQ(
        endOf(startProgram(aloneSettings.path(), {"--dir", alone.path().string(), "import", "xml", xml.string()})), 0);
    // Without this, two empty results would compare equal and prove nothing.
    EXPECT_GT(countOf(alone.path(), store::FileId::Payer), 0);
    EXPECT_EQ(countOf(alone.path(), store::FileId::Payer), payers);
    EXPECT_EQ(countOf(alone.path(), store::FileId::Recipient), recipients);

    // A demonstration written beside an import: one transmitter, whichever comes first.
    for (int trial = 0; trial < 4; ++trial) {
        nr4::testing::TempDir dir, settingsA, settingsB;
        nr4::testing::copyLookupFiles(dir.path());
        const pid_t a = startProgram(settingsA.path(), {"--dir", dir.path().string(), "import", "xml", xml.string()});
        const pid_t b = startProgram(settingsB.path(), {"demo", dir.path().string()});
        // Both must have ended before the transmitters are counted; the count is what this part
        // checks, not the exit codes.
        endOf(a);
        endOf(b);
        EXPECT_EQ(countOf(dir.path(), store::FileId::Transmitter), 1) << trial;
    }
}

}  // namespace
}  // namespace nr4::interchange

#endif
