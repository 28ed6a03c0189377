#pragma once

#include "platform/cli/command.h"

#include <filesystem>
#include <iosfwd>
#include <string>
#include <vector>

// `nr4 import ...` and `nr4 export ...` without a window, on the files of the
// start-up directory and the data directory of the settings.
namespace nr4::interchange {

const char* importCommandUsage();
const char* exportCommandUsage();
// The entries of the program's table of subcommands.
cli::Command importCommand();
cli::Command exportCommand();

// args are the words after "import" or "export". Exit status: 0 done, 1 usage,
// 2 when the data or a file stops it (errors found: nothing is stored).
int runImportCommand(const std::vector<std::string>& args, const std::filesystem::path& startupDir,
                     const std::filesystem::path& settingsDir, std::ostream& out, std::ostream& err);
int runExportCommand(const std::vector<std::string>& args, const std::filesystem::path& startupDir,
                     const std::filesystem::path& settingsDir, std::ostream& out, std::ostream& err);

}  // namespace nr4::interchange
