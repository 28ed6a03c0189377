/*
 * Reads the saved data directory, or the program directory when none is set, and stores it back
 * with the trailing separator other code relies on.
 */
#include "shell/data_path.h"

#include "platform/settings/ini_file.h"
#include "store/file_names.h"

namespace nr4::shell {

std::string startupDataPath(settings::IniFile& kestrin, const std::filesystem::path& programDir)
{
    const std::string dataPath = store::withTrailingSeparator(
        kestrin.read("Initialization", "DataPathVANTRO", programDir.string()));
    kestrin.write("Initialization", "DataPathVANTRO", dataPath);
    return dataPath;
}

}  // namespace nr4::shell
