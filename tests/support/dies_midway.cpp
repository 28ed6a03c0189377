/*
 * Forks a child for the work and accepts its death only if SIGKILL caused it and the marker file
 * exists. The marker's path is stored in a global before the fork, so the child inherits it and
 * dieHere() can use it, also when SQL calls it.
 */
#ifndef _WIN32

#include "support/dies_midway.h"

#include "support/temp_dir.h"

#include <sqlite3.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

namespace nr4::testing {
namespace {

std::filesystem::path g_marker;

void killFunction(sqlite3_context*, int, sqlite3_value**) { dieHere(); }

int registerKillFunction(sqlite3* db, char**, const sqlite3_api_routines*)
{
    return sqlite3_create_function(db, "nr4_test_kill", 0, SQLITE_UTF8, nullptr, killFunction, nullptr, nullptr);
}

}  // namespace

void dieHere()
{
    // Must come first: nothing runs after SIGKILL, and the closed file outlasts the process.
    writeFile(g_marker, "killed");
    raise(SIGKILL);
    _exit(5);  // not reached
}

::testing::AssertionResult diesMidway(const std::filesystem::path& marker, const std::function<void()>& work)
{
    g_marker = marker;
    // Empties the output buffers so that the child cannot print inherited text a second time.
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid < 0)
        return ::testing::AssertionFailure() << "fork failed";
    if (pid == 0) {
        // Registered in the child before the work opens a connection; the parent's connections
        // stay without the function.
        sqlite3_auto_extension(reinterpret_cast<void (*)()>(registerKillFunction));
        try {
            work();
        } catch (...) {
            _exit(4);
        }
        _exit(3);  // the work ended without reaching the kill
    }
    int status = 0;
    if (waitpid(pid, &status, 0) != pid)
        return ::testing::AssertionFailure() << "waitpid failed";
    if (!WIFSIGNALED(status) || WTERMSIG(status) != SIGKILL)
        return ::testing::AssertionFailure() << "child ended with status " << status << " instead of being killed";
    if (!std::filesystem::exists(marker))
        return ::testing::AssertionFailure() << "child was killed before the marked point";
    return ::testing::AssertionSuccess();
}

}  // namespace nr4::testing

#endif
