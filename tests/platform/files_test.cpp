/*
 * Exercises safe saves, the removal of what ended runs left and the lock file, with real files in
 * a temporary folder for each test. A save is opened, written and then committed or dropped, and
 * the sorted folder listing shows whether anything stayed beside the target. The cases about ended
 * runs fork a child that kills itself, so that no destructor tidies up, and the parent collects it
 * with waitpid before judging what it left. Those cases need POSIX calls and are not built on
 * Windows.
 */
#include "platform/files/file_lock.h"
#include "platform/files/safe_file.h"

#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <fstream>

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

// Directory iteration has no fixed order, so the names are sorted before they are compared with a
// literal list.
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
        EXPECT_TRUE(fs::is_regular_file(file.temporary()));
        ASSERT_TRUE(file.write("0123456789"));
        ASSERT_TRUE(file.write(std::string(300000, 'x')));
        // Positions count from the start of the file: bytes 2 and 3 of 0123456789 become AB,
        // giving 01AB456789. The next plain write still goes to the end, after the 300000 x's, and
        // not to position 4.
        ASSERT_TRUE(file.writeAt(2, "AB"));
        ASSERT_TRUE(file.write("end"));
        EXPECT_EQ(readFile(target), "earlier");
        ASSERT_TRUE(file.commit()) << file.error();
    }
    EXPECT_EQ(readFile(target), "01AB456789" + std::string(300000, 'x') + "end");
    EXPECT_EQ(names(dir.path()), std::vector<std::string>{"return.xml"});
    {
        // Leaving the block without commit() drops the new bytes: the target keeps its committed
        // content and no temporary stays in the folder.
        SafeFile dropped(target);
        ASSERT_TRUE(dropped.open());
        ASSERT_TRUE(dropped.write("half"));
    }
    EXPECT_EQ(readFile(target).substr(0, 4), "01AB");
    EXPECT_EQ(names(dir.path()), std::vector<std::string>{"return.xml"});

    // Not synced: the same, through a temporary of its own.
    {
        SafeFile file(dir / "settings.ini", SafeFile::Options{.sync = false});
        ASSERT_TRUE(file.open()) << file.error();
        ASSERT_TRUE(file.write("[A]\nx=1\n"));
        // The digit stands at position 6, after three bytes for [A], one for the line break and
        // two for x=.
        ASSERT_TRUE(file.writeAt(6, "2"));
        EXPECT_FALSE(fs::exists(dir / "settings.ini"));
        ASSERT_TRUE(file.commit()) << file.error();
    }
    EXPECT_EQ(readFile(dir / "settings.ini"), "[A]\nx=2\n");
    EXPECT_EQ(names(dir.path()), (std::vector<std::string>{"return.xml", "settings.ini"}));

    for (bool sync : {true, false}) {
        SafeFile nowhere(dir / "missing" / "x.pdf", SafeFile::Options{.sync = sync});
        EXPECT_FALSE(nowhere.open());
        EXPECT_FALSE(nowhere.error().empty());
    }
}

#ifndef _WIN32
// A run killed while it writes target leaves its name beside it.
void killedWhileWriting(const fs::path& target, bool sync = true)
{
    // The child kills itself because a normal end of the block would run the SafeFile destructor
    // and drop the temporary. If open() or write() fails it exits with 3, which is not a signal,
    // and the WIFSIGNALED check then fails in the parent.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        SafeFile file(target, SafeFile::Options{.sync = sync, .sweep = false});
        if (file.open() && file.write("half"))
            ::raise(SIGKILL);
        ::_exit(3);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << status;
}

// Where the system gives the bytes of a safe save a name of their own
// ("NAME.abcdef"), an ended run's go with its lock; a live run's, and names
// no ended run of ours left, stay. An unsynced file's bytes go once their
// run's lock in the folder has ended.
TEST(SafeFile, TheSweepRemovesWhatEndedRunsLeftAndNothingElse)
{
    TempDir dir;
    killedWhileWriting(dir / "a.pdf");
    killedWhileWriting(dir / "b.pdf");
    killedWhileWriting(dir / "c.pdf");
    killedWhileWriting(dir / "e.pdf", false);
    ASSERT_EQ(temporariesOf(dir / "a.pdf").size(), 1u) << "the killed run's lock";
    ASSERT_EQ(temporariesOf(dir / "e.pdf").size(), 1u) << "the killed run's bytes";
    writeFile(dir / "a.pdf.QwErTy", "ended run's bytes");
    writeFile(dir / "b.pdf.AbCdEf", "bytes of b");
    writeFile(dir / "d.pdf.GhIjKl", "no run of ours ended writing d.pdf");
    // b.pdf now has three names beside it: the killed run's lock, the planted AbCdEf bytes and the
    // temporary of this live save. While the save is live the planted bytes must stay too.
    SafeFile live(dir / "b.pdf", SafeFile::Options{.sweep = false});
    ASSERT_TRUE(live.open());
    SafeFile liveUnsynced(dir / "f.pdf", SafeFile::Options{.sync = false, .sweep = false});
    ASSERT_TRUE(liveUnsynced.open());

    removeStaleTemporaries(dir / "a.pdf");
    EXPECT_TRUE(temporariesOf(dir / "a.pdf").empty());
    EXPECT_EQ(temporariesOf(dir / "b.pdf").size(), 3u) << "b.pdf is not swept by a.pdf";

    // The callback says which targets may be swept, so c.pdf keeps its lock. Six names are left:
    // the four expected ones, that lock, and the one the live unsynced run holds in the folder.
    removeStaleTemporariesIn(dir.path(), [](std::string_view name) { return name != "c.pdf"; });
    const std::vector<std::string> left = names(dir.path());
    const std::vector<std::string> expected{"b.pdf.AbCdEf", live.temporary().filename().string(), "d.pdf.GhIjKl",
                                            liveUnsynced.temporary().filename().string()};
    EXPECT_EQ(left.size(), expected.size() + 2) << "and c.pdf's lock, not ours here, and the live run's in the folder";
    for (const auto& name : expected)
        EXPECT_NE(std::find(left.begin(), left.end(), name), left.end()) << name;
    EXPECT_EQ(temporariesOf(dir / "c.pdf").size(), 1u);
    EXPECT_TRUE(temporariesOf(dir / "e.pdf").empty());

    ASSERT_TRUE(liveUnsynced.commit());
    ASSERT_TRUE(live.commit());
    // With both saves committed and every name admitted, the remaining locks go. b.pdf.AbCdEf
    // stays even now, because the killed run's lock for b.pdf went in the sweep before and nothing
    // ties those bytes to an ended run any more.
    removeStaleTemporariesIn(dir.path(), [](std::string_view) { return true; });
    EXPECT_EQ(names(dir.path()), (std::vector<std::string>{"b.pdf", "b.pdf.AbCdEf", "d.pdf.GhIjKl", "f.pdf"}));
}

TEST(FileLock, ExclusiveBetweenProcessesAndTakenOverWhenItsProcessDies)
{
    TempDir dir;
    const auto path = dir / "RUN.LCK";
    // Two pipes put the steps in order: the child reports y or n after trying the lock, then
    // blocks in read() and so keeps holding it until the parent writes a byte.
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
    // Starts non-empty, so that the check below proves tryLock() cleared it.
    std::string error = "unset";
    EXPECT_EQ(FileLock::tryLock(path, &error), nullptr);
    EXPECT_EQ(error, "") << "held by another is not an error";

    ASSERT_EQ(::write(toChild[1], &c, 1), 1);
    int status = 0;
    // The child must be gone before the next attempt, as until then the lock belongs to a live
    // process.
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    for (int fd : {toParent[0], toParent[1], toChild[0], toChild[1]})
        ::close(fd);

    auto mine = FileLock::tryLock(path, &error);
    ASSERT_NE(mine, nullptr) << "the killed process's lock is stale";
    EXPECT_EQ(FileLock::tryLock(path), nullptr) << "exclusive within a process too";
    // The returned object holds the lock, so letting go of it frees the path for the next caller.
    mine.reset();
    EXPECT_NE(FileLock::tryLock(path), nullptr);

    // A null result has two meanings, told apart by the error text: empty when another holder has
    // the lock, filled when the lock could not be made at all.
    EXPECT_EQ(FileLock::tryLock(dir / "missing" / "RUN.LCK", &error), nullptr);
    EXPECT_FALSE(error.empty());
}
#endif

// A lock another station left is not taken over from here, whatever its
// process number, and says which station holds it; this station's own names none.
TEST(FileLock, AnotherStationsLockStaysAndNamesTheStation)
{
    TempDir dir;
    const auto path = dir / "RUN.LCK";
    {
        std::ofstream other(path, std::ios::binary);
        other << "999999\nnr4\nstation-7\n";
    }
    std::string error = "unset";
    EXPECT_EQ(FileLock::tryLock(path, &error), nullptr);
    EXPECT_EQ(error, "");
    EXPECT_EQ(FileLock::otherStation(path), "station-7");
    std::filesystem::remove(path);
    auto mine = FileLock::tryLock(path);
    ASSERT_NE(mine, nullptr);
    EXPECT_EQ(FileLock::otherStation(path), "");
}

}  // namespace
}  // namespace nr4::files
