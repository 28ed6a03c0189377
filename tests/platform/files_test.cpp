#include "platform/files/file_lock.h"
#include "platform/files/safe_file.h"

#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#ifndef _WIN32
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace nr4::files {
namespace {

namespace fs = std::filesystem;
using testing::readFile;
using testing::TempDir;
using testing::writeFile;

std::vector<std::string> names(const fs::path& folder)
{
    std::vector<std::string> found;
    for (const auto& e : fs::directory_iterator(folder))
        found.push_back(e.path().filename().string());
    std::sort(found.begin(), found.end());
    return found;
}

TEST(SafeFile, ReplacesTheTargetOnlyOnCommit)
{
    TempDir dir;
    const auto target = dir / "return.xml";
    writeFile(target, "earlier");
    {
        SafeFile file(target);
        ASSERT_TRUE(file.open()) << file.error();
        EXPECT_TRUE(fs::is_regular_file(file.mark()));
        ASSERT_TRUE(file.write("0123456789"));
        ASSERT_TRUE(file.write(std::string(300000, 'x')));
        ASSERT_TRUE(file.writeAt(2, "AB"));
        ASSERT_TRUE(file.write("end"));
        EXPECT_EQ(readFile(target), "earlier");
        ASSERT_TRUE(file.commit()) << file.error();
    }
    EXPECT_EQ(readFile(target), "01AB456789" + std::string(300000, 'x') + "end");
    EXPECT_EQ(names(dir.path()), std::vector<std::string>{"return.xml"});
    {
        SafeFile dropped(target);
        ASSERT_TRUE(dropped.open());
        ASSERT_TRUE(dropped.write("half"));
    }
    EXPECT_EQ(readFile(target).substr(0, 4), "01AB");
    EXPECT_EQ(names(dir.path()), std::vector<std::string>{"return.xml"});

    SafeFile nowhere(dir / "missing" / "x.pdf");
    EXPECT_FALSE(nowhere.open());
    EXPECT_FALSE(nowhere.error().empty());
}

#ifndef _WIN32
// A run killed while it writes target leaves its mark.
void killedWhileWriting(const fs::path& target)
{
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        SafeFile file(target, SafeFile::Options{.sweep = false});
        if (file.open() && file.write("half"))
            ::raise(SIGKILL);
        ::_exit(3);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << status;
}

// Where the system gives the bytes being written a name of their own
// ("NAME.abcdef"), an ended run's go with its mark; a live run's, and names
// no ended run of ours left, stay.
TEST(SafeFile, TheSweepRemovesWhatEndedRunsLeftAndNothingElse)
{
    TempDir dir;
    killedWhileWriting(dir / "a.pdf");
    killedWhileWriting(dir / "b.pdf");
    killedWhileWriting(dir / "c.pdf");
    ASSERT_EQ(temporariesOf(dir / "a.pdf").size(), 1u) << "the killed run's mark";
    writeFile(dir / "a.pdf.QwErTy", "ended run's bytes");
    writeFile(dir / "b.pdf.AbCdEf", "bytes of b");
    writeFile(dir / "d.pdf.GhIjKl", "no run of ours ended writing d.pdf");
    writeFile(dir / "a.pdf.1-2.tmp", "not a mark");
    SafeFile live(dir / "b.pdf", SafeFile::Options{.sweep = false});
    ASSERT_TRUE(live.open());

    removeStaleTemporaries(dir / "a.pdf");
    EXPECT_EQ(temporariesOf(dir / "a.pdf"), std::vector<fs::path>{dir / "a.pdf.1-2.tmp"});
    EXPECT_EQ(temporariesOf(dir / "b.pdf").size(), 3u) << "b.pdf is not swept by a.pdf";

    removeStaleTemporariesIn(dir.path(), [](std::string_view name) { return name != "c.pdf"; });
    std::vector<std::string> left = names(dir.path());
    const std::vector<std::string> expected{"a.pdf.1-2.tmp", "b.pdf.AbCdEf", live.mark().filename().string(),
                                            "d.pdf.GhIjKl"};
    EXPECT_EQ(left.size(), expected.size() + 1) << "and c.pdf's mark, not ours here";
    for (const auto& name : expected)
        EXPECT_NE(std::find(left.begin(), left.end(), name), left.end()) << name;
    EXPECT_EQ(temporariesOf(dir / "c.pdf").size(), 1u);
}

TEST(FileLock, ExclusiveBetweenProcessesAndTakenOverWhenItsProcessDies)
{
    TempDir dir;
    const auto path = dir / "RUN.LCK";
    int toParent[2], toChild[2];
    ASSERT_EQ(::pipe(toParent), 0);
    ASSERT_EQ(::pipe(toChild), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const auto held = FileLock::tryLock(path);
        const char c = held ? 'y' : 'n';
        [[maybe_unused]] auto n = ::write(toParent[1], &c, 1);
        char wait = 0;
        n = ::read(toChild[0], &wait, 1);
        ::raise(SIGKILL);
        ::_exit(3);
    }
    char c = 0;
    ASSERT_EQ(::read(toParent[0], &c, 1), 1);
    ASSERT_EQ(c, 'y');
    std::string error = "unset";
    EXPECT_EQ(FileLock::tryLock(path, &error), nullptr);
    EXPECT_EQ(error, "") << "held by another is not an error";

    ASSERT_EQ(::write(toChild[1], &c, 1), 1);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    for (int fd : {toParent[0], toParent[1], toChild[0], toChild[1]})
        ::close(fd);

    auto mine = FileLock::tryLock(path, &error);
    ASSERT_NE(mine, nullptr) << "the killed process's lock is stale";
    EXPECT_EQ(FileLock::tryLock(path), nullptr) << "exclusive within a process too";
    mine.reset();
    EXPECT_NE(FileLock::tryLock(path), nullptr);

    EXPECT_EQ(FileLock::tryLock(dir / "missing" / "RUN.LCK", &error), nullptr);
    EXPECT_FALSE(error.empty());
}
#endif

}  // namespace
}  // namespace nr4::files
