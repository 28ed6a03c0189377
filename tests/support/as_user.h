#pragma once

#include <functional>
#include <optional>
#include <string>

namespace nr4::testing {

// Runs work where file permissions apply: directly for an ordinary user, and
// in a child process switched to user "nobody" when the tests run as root
// (as CI does). work returns "" when all went as expected, else what did not.
// Nothing when privileges cannot be dropped here.
std::optional<std::string> runWithPermissionsApplied(const std::function<std::string()>& work);

}  // namespace nr4::testing
