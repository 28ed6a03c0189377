#pragma once

#include "platform/ui/message.h"
#include "shell/globals.h"

#include <filesystem>
#include <optional>
#include <vector>

namespace nr4::shell {

struct StartupOptions {
    std::filesystem::path programDir;   // the current directory at start-up
    std::filesystem::path settingsDir;  // where "Kestrin.ini" lives
    // Read the saved "Language" and start in it (users expect the language they left).
    bool honourSavedLanguage = true;
    // The brand's default province ("QC") when "DefaultProv" is not set.
    bool brandDefaultProvince = true;
};

struct StartupOutcome {
    GlobalValues values;
    std::int64_t operatorsOnFile = 0;   // the operator list opens by itself when 0
    std::vector<ui::Message> notices;   // to show once the frame is up
    bool settingsUnreadable = false;    // "Kestrin.ini" could not be read: defaults were taken
};

// Reads the settings into the process-wide values, writes the data directory
// back with its separator, applies the language, and makes the only operator
// current. Opens nothing but the operator file.
StartupOutcome startUp(const StartupOptions& options);

// G:LanguageIsFrench switched: the lookup file, help file and message table
// follow, and "Global"/"Language" is written at once.
void switchLanguage(Globals& globals, const std::filesystem::path& settingsDir);
void applyLanguage(GlobalValues& values);

// "Data Dir = /data" / "Répertoire = /data": the status bar's third zone.
std::string dataDirectoryStatus(const GlobalValues& values);

// The id of the only operator, or nothing when there are none or several.
std::optional<std::int64_t> onlyOperator(const store::FileNames& names, std::int64_t* count = nullptr);

}  // namespace nr4::shell
