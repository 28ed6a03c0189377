#pragma once

#include <filesystem>
#include <string>

namespace nr4::settings { class IniFile; }

namespace nr4::shell {

// The data directory at start-up: "Initialization"/"DataPathVANTRO" of
// "Kestrin.ini", the start-up directory when absent, always ending with the
// separator, and written back in that form.
std::string startupDataPath(settings::IniFile& kestrin, const std::filesystem::path& programDir);

}  // namespace nr4::shell
