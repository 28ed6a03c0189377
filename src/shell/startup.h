#pragma once

#include "platform/records/value_or.h"
#include "platform/ui/message.h"
#include "shell/globals.h"
#include "store/file_set.h"
#include "store/operator_rules.h"
#include "store/tax_year_description.h"

#include <filesystem>
#include <iosfwd>
#include <optional>
#include <string_view>
#include <vector>

namespace nr4::shell {

// The key of "Kestrin.ini", section "Global", that holds G:SchemaFolder.
inline constexpr std::string_view schemaFolderKey = "SchemaFolderNR4";

struct StartupOptions {
    std::filesystem::path programDir;  // the current directory at start-up
    std::filesystem::path settingsDir;  // where "Kestrin.ini" lives
    // Read the saved "Language" and start in it (users expect the language they left).
    bool honourSavedLanguage = true;
    // The brand's default province ("QC") when "DefaultProv" is not set.
    bool brandDefaultProvince = true;
    // Open the operator file as the frame does, creating it when missing.
    // A command leaves it uncreated: a missing file holds no operator, and a
    // command that only reads or that is refused leaves the directories as
    // it found them.
    bool createOperatorFile = true;
};

struct StartupOutcome {
    GlobalValues values;
    // The operator list opens by itself when 0; none when they could not be
    // counted (a notice says why).
    std::optional<std::int64_t> operatorsOnFile;
    std::vector<ui::Message> notices;  // to show once the frame is up
    bool settingsUnreadable = false;  // "Kestrin.ini" could not be read: defaults were taken
};

// Reads the settings into the process-wide values, writes the data directory
// back with its separator, applies the language, and makes the only operator
// current. Opens nothing but the operator file.
StartupOutcome startUp(const StartupOptions& options);

// G:LanguageIsFrench switched: the lookup file, help file and message table
// follow, and "Global"/"Language" is written at once.
void switchLanguage(Globals& globals, const std::filesystem::path& settingsDir);
void applyLanguage(GlobalValues& values);

// The faults of refused tax year descriptions, each naming its file and line:
// a notice of start-up, and a line of it.
ui::Message yearFaultNotice(const std::vector<store::DescriptionFault>& faults, Language language);
std::string yearFaultText(const store::DescriptionFault& fault, Language language);

// "Data Dir = /data" / "Répertoire = /data": the status bar's third zone.
std::string dataDirectoryStatus(const GlobalValues& values);

// Counts the operators on file, or tells why the operator file cannot be read.
// Without createWhenMissing a missing file is counted as none and not created.
records::ValueOr<store::OperatorsOnFile> operatorsOnFile(const store::FileNames& names, bool createWhenMissing = true);
// The operator a command runs as: the one named, else the only one on file.
// Nothing, with the reason on err, when there is no such operator or the
// operator file cannot be read. A missing operator file holds none and is
// not created.
std::optional<std::int64_t> chooseOperator(store::FileSet& files, const std::string& name, std::ostream& err);

}  // namespace nr4::shell
