#pragma once

#include "platform/cli/command.h"

#include <filesystem>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

// `nr4 validate FILE.xml`: an XML return held against the tax authority's
// schema edition of its tax year.
namespace nr4::filing {

// Exit status of the command: a verdict, not the program's usual statuses.
inline constexpr int validateValid = 0;
inline constexpr int validateInvalid = 1;
inline constexpr int validateUsage = 2;  // bad usage, or nothing to hold the file against

struct ValidateOptions {
    std::filesystem::path file;
    int year = 0;  // 0: the year the file names
    std::filesystem::path schemas;  // empty: the folder of the preferences
};

std::optional<ValidateOptions> parseValidateCommand(const std::vector<std::string>& args, std::string& error);
const char* validateCommandUsage();

// Relative paths are taken from startupDir; the folder of the preferences and
// the language are read from the settings of settingsDir.
int runValidateCommand(const ValidateOptions& options, const std::filesystem::path& startupDir,
                       const std::filesystem::path& settingsDir, std::ostream& out, std::ostream& err);

cli::Command validateCommand();

}  // namespace nr4::filing
