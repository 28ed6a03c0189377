// The working year on the command line, through the program itself: the
// table of commands is the program's own.
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <filesystem>
#include <string>
#include <vector>

namespace nr4 {
namespace {

namespace fs = std::filesystem;

// Starts the nr4 program as a child process with a given command line and checks how the working
// year is accepted, refused or taken from the settings. The fixture lays out a data and a settings
// directory, writes Kestrin.ini, waits for each run to end, and returns the exit status and both
// output streams as one Outcome. The runs of a test share one data directory: files created by one
// command are found by the next, so the order of the calls matters.
struct Outcome {
    int status = -1;
    std::string out;
    std::string err;
};

class YearOption : public ::testing::Test {
protected:
    testing::TempDir tmp;
    fs::path data() const { return tmp / "data"; }
    fs::path settings() const { return tmp / "settings"; }

    void SetUp() override
    {
        // The settings directory has to exist before keep() writes Kestrin.ini into it.
        fs::create_directories(settings());
        fs::create_directories(data());
        keep("");
    }
    // Kestrin.ini with the data directory and, when given, the working year.
    void keep(const std::string& year)
    {
        std::string ini = "[Initialization]\nDataPathVANTRO=" + data().string() + "/\n";
        // An empty year leaves the key out altogether rather than writing it without a value.
        if (!year.empty())
            ini += "TaxYearVANTRO=" + year + "\n";
        testing::writeFile(settings() / "Kestrin.ini", ini);
    }

    // Puts the program and --dir in front, so a test passes only the command and its options:
    // {"files", "--year", "2018"} runs as nr4 --dir <data> files --year 2018. Blocks until the
    // child has ended.
    Outcome nr4(std::vector<std::string> args)
    {
        std::vector<std::string> argv{NR4_PROGRAM, "--dir", data().string()};
        argv.insert(argv.end(), args.begin(), args.end());
        // This is the child's whole environment; nothing is inherited, so the tester's own home
        // and settings play no part. The offscreen platform lets Qt start without a display.
        std::vector<std::string> env{"NR4_SETTINGS_DIR=" + settings().string(), "QT_QPA_PLATFORM=offscreen",
                                     "HOME=" + tmp.path().string()};
        // These arrays point into the strings of argv and env, which must not change until the
        // spawn is done. Both need a closing null pointer.
        std::vector<char*> a, e;
        for (auto& s : argv)
            a.push_back(s.data());
        a.push_back(nullptr);
        for (auto& s : env)
            e.push_back(s.data());
        e.push_back(nullptr);
        // With files instead of pipes the child can write any amount while the parent just waits.
        // The names are reused by each run, hence O_TRUNC below.
        const std::string outFile = (tmp / "out.txt").string(), errFile = (tmp / "err.txt").string();
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addopen(&actions, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        pid_t pid = 0;
        // posix_spawn returns the error number itself, so 0 means started. a[0] is taken as a
        // path; PATH is not searched.
        EXPECT_EQ(posix_spawn(&pid, a[0], &actions, nullptr, a.data(), e.data()), 0);
        posix_spawn_file_actions_destroy(&actions);
        int status = 0;
        EXPECT_EQ(waitpid(pid, &status, 0), pid);
        // An exit code exists only after a normal exit; a child ended by a signal gives -1. The
        // output is read after the wait, when it is complete.
        return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, testing::readFile(outFile), testing::readFile(errFile)};
    }

    bool has(const char* name) const { return fs::exists(data() / name); }
};

constexpr const char* offered = "the years offered are 2016 (with 2017), 2025, 2026\n";

TEST_F(YearOption, EachCommandTakesAWorkingYearOrItsNextAndRefusesAnyOtherWithTheList)
{
    // The demo goes into a subdirectory, which leaves data() itself without year files for the
    // has() checks at the end.
    ASSERT_EQ(nr4({"demo", (data() / "demo").string(), "--year", "2025", "--payers", "2", "--recipients", "3"}).status,
              0);
    EXPECT_TRUE(fs::exists(data() / "demo" / "NR4P250.TPS"));
    EXPECT_TRUE(fs::exists(data() / "demo" / "NR4C250.TPS"));
    EXPECT_FALSE(fs::exists(data() / "demo" / "NR4P160.TPS"));

    const struct {
        std::vector<std::string> args;
        // The value is kept apart from args because the message quotes it alone, whether it was
        // passed as "--year 2030" or "--year=2024".
        const char* given;
    } refused[] = {
        {{"export", "payers", "x.csv", "--year", "2030"}, "2030"},
        {{"export", "payers", "x.csv", "--year=2024"}, "2024"},  // described, but no working year
        {{"print", "summary", "--payers", "all", "--copies", "govt", "--pdf", "x.pdf", "--year", "1999"}, "1999"},
        {{"file", "--submission", "1", "--payers", "all", "--year", "twenty"}, "twenty"},
        {{"import-prior", (tmp / "old").string(), "--year", "20255"}, "20255"},
        {{"files", "--year", "2018"}, "2018"},
        {{"copy", "--payers", "1", "--year", "2015"}, "2015"},
    };
    for (const auto& r : refused) {
        SCOPED_TRACE(r.args.front() + " " + r.given);
        const Outcome run = nr4(r.args);
        EXPECT_EQ(run.status, 2);
        // Compares all of stderr, so an extra line would fail too.
        EXPECT_EQ(run.err, "nr4: " + r.args.front() + ": tax year " + r.given + " is not offered; " + offered);
    }
    // A missing value is a usage error with status 1, unlike the 2 of a year that is not offered.
    EXPECT_EQ(nr4({"files", "--year"}).status, 1);
    EXPECT_FALSE(has("NR4P160.TPS"));
    EXPECT_FALSE(has("x.csv"));

    EXPECT_NE(nr4({"export", "--help"}).out.find("Offered: 2016 (with 2017), 2025, 2026."), std::string::npos);
}

TEST_F(YearOption, TwoYearsSideBySideAndAReadOnlyCommandCreatesNoFilesOfAnEmptyYear)
{
    // Written straight into data() this time: the runs below find 2 payers and 3 recipients for
    // 2025 and no files for another year.
    ASSERT_EQ(nr4({"demo", data().string(), "--year", "2025", "--payers", "2", "--recipients", "3"}).status, 0);

    // A year without files, named or resolved (2017 is worked on in 2016's files): empty, nothing created.
    for (const char* year : {"2026", "2017"}) {
        SCOPED_TRACE(year);
        const Outcome run = nr4({"export", "payers", (tmp / "p.csv").string(), "--year", year});
        EXPECT_EQ(run.status, 0) << run.err;
        const std::string working = std::string(year) == "2017" ? "2016" : year;
        // rfind from position 0 can match only at the start, which leaves the directory at the end
        // of the line open.
        EXPECT_EQ(run.out.rfind("nr4: export: tax year " + working + " has no payer or recipient files in ", 0), 0u)
            << run.out;
        EXPECT_FALSE(fs::exists(tmp / "p.csv"));
    }
    const Outcome print = nr4({"print", "summary", "--payers", "all", "--copies", "govt", "--pdf",
                               (tmp / "s.pdf").string(), "--year", "2026"});
    EXPECT_EQ(print.status, 0) << print.err;
    EXPECT_FALSE(has("NR4P260.TPS"));
    EXPECT_FALSE(has("NR4C260.TPS"));
    EXPECT_FALSE(has("NR4P160.TPS"));

    Outcome run = nr4({"export", "payers", (tmp / "p.csv").string(), "--year", "2025"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "2 rows written to " + (tmp / "p.csv").string() + "\n");
    EXPECT_NE(testing::readFile(tmp / "p.csv").find(",2025,"), std::string::npos);

    // Opening 2026 lays out its own files beside 2025's, which keep their records.
    run = nr4({"files", "--year", "2026"});
    // This run must come after the checks above that no 2026 files exist, since it creates them.
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out.rfind("NR4 - 2026\n", 0), 0u) << run.out;
    EXPECT_NE(run.out.find("NR4P260.TPS (payers): created, 0 records"), std::string::npos) << run.out;
    run = nr4({"files", "--year", "2025"});
    EXPECT_NE(run.out.find("NR4P250.TPS (payers): found, 2 records"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("NR4C250.TPS (recipients): found, 3 records"), std::string::npos) << run.out;
    EXPECT_FALSE(has("NR4P160.TPS"));

    // Without --year, the year kept in the settings; --year goes before it.
    keep("2025");
    EXPECT_EQ(nr4({"export", "payers", (tmp / "k.csv").string()}).out,
              "2 rows written to " + (tmp / "k.csv").string() + "\n");
    // 2026 has files by now, though empty ones, so the export writes 0 rows instead of reporting
    // that the year has no files.
    EXPECT_EQ(nr4({"export", "payers", (tmp / "k.csv").string(), "--year", "2026"}).out,
              "0 rows written to " + (tmp / "k.csv").string() + "\n");
    keep("2031");
    run = nr4({"export", "payers", (tmp / "k.csv").string()});
    EXPECT_EQ(run.status, 2);
    // A kept year is checked like a typed one, but the message also names the file and key it came
    // from.
    EXPECT_EQ(run.err,
              "nr4: export: tax year 2031 is not offered; the years offered are 2016 (with 2017), 2025, 2026 "
              "(Kestrin.ini, TaxYearVANTRO)\n");
}

}  // namespace
}  // namespace nr4
