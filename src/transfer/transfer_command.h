#pragma once

#include "transfer/prior_import.h"

#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

// nr4 import-prior and nr4 copy: the two transfers without a window.
namespace nr4::transfer {

struct ImportPriorCommand {
    std::string fromDir;
    PriorImportOptions options;
};

struct CopyCommand {
    std::string fromDir;
    std::string toDir;
    bool allPayers = false;
    std::vector<std::int64_t> payerIds;
    bool sameDirectory = false;  // --duplicate: copying into the from directory is meant
};

std::string importPriorUsage();
std::string copyUsage();

// Nothing, with error set, for a usage error.
std::optional<ImportPriorCommand> parseImportPrior(const std::vector<std::string>& args, std::string& error);
std::optional<CopyCommand> parseCopy(const std::vector<std::string>& args, std::string& error);

// Exit status: 0 done, 2 when the data or a file stopped it.
int runImportPrior(const ImportPriorCommand& command, const std::filesystem::path& programDir,
                   const std::filesystem::path& settingsDir, std::ostream& out, std::ostream& err);
int runCopy(const CopyCommand& command, const std::filesystem::path& programDir, std::ostream& out, std::ostream& err);

}  // namespace nr4::transfer
