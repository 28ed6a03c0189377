#pragma once

#include "platform/cli/command.h"

#include <filesystem>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "store/tax_year.h"

// `nr4 file`: the electronic return without a window.
namespace nr4::filing {

struct FileCommandOptions {
    store::TaxYear year = store::TaxYear::current();
    // '1' original, '2' amended, '3' cancelled; absent: the kind kept in the
    // transmitter record. A kind given is kept there for the next run.
    std::optional<std::string> dataType;
    int submission = 0;
    std::optional<long long> randomNumber;  // drawn when absent
    bool allPayers = false;
    std::vector<long long> payerIds;
    std::vector<std::string> payerIdentifiers;
    std::string operatorName;  // the only operator when empty
    bool ignoreErrors = false;
    std::string dataDirectory;  // empty: the one of the settings
};

// Options from the words after "file"; a usage error gives nothing and its text.
std::optional<FileCommandOptions> parseFileCommand(const std::vector<std::string>& args, std::string& error);
const char* fileCommandUsage();

// Runs the return in the start-up directory with the settings of settingsDir;
// prints the XML file's path on out and problems on err. Exit status: 0 done,
// 1 usage, 2 when the data or a file stops it (errors found, unless ignored).
int runFileCommand(const FileCommandOptions& options, const std::filesystem::path& startupDir,
                   const std::filesystem::path& settingsDir, std::ostream& out, std::ostream& err);

// The `file` entry of the program's commands.
cli::Command fileCommand();

}  // namespace nr4::filing
