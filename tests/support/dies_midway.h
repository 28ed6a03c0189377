#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

// A child process killed in the middle of its work, for the tests that a
// kill leaves the files whole. POSIX only.
namespace nr4::testing {

// Runs work in a forked child that must kill itself with SIGKILL, by
// dieHere() or by the SQL function nr4_test_kill() (a trigger can call it:
// it is registered on every connection the child opens). Success when the
// child was killed after writing the marker.
::testing::AssertionResult diesMidway(const std::filesystem::path& marker, const std::function<void()>& work);

// In the child: writes the marker and kills the process.
[[noreturn]] void dieHere();

}  // namespace nr4::testing
