#pragma once

#include "platform/records/record_file.h"
#include "platform/settings/ini_file.h"
#include "shell/globals.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

// The installation's preferences: the default province and country of new
// payers, recipients and the transmitter, green-bar shading and the previews.
// Kept in "Kestrin.ini", section "Global", and in the globals.
namespace nr4::maintenance {

enum class PreferencesClose {
    Closed,  // the seven values are written and in the globals
    ProvinceRefused,  // blank, "ZZ" or no province or state code: the entry is to be corrected
    NotSaved,  // in the globals, but "Kestrin.ini" could not be written
};

class Preferences {
public:
    // lookup is the window's Lookup file, opened or not.
    Preferences(shell::Globals& globals, std::filesystem::path settingsDir, records::RecordFile& lookup);

    // What the window shows when it opens.
    const std::string& province() const { return m_province; }
    bool greenBar() const { return m_values.greenBar; }
    bool previewForms() const { return m_values.previewForms; }
    bool previewReports() const { return m_values.previewReports; }

    // Each check box takes effect at once; the file is written by close().
    void setGreenBar(bool on);
    void setPreviewForms(bool on);
    void setPreviewReports(bool on);

    // "Close" with the province as entered. Nothing is written and no global
    // changes when the province is refused.
    PreferencesClose close(std::string_view province);

    const std::filesystem::path& iniPath() const { return m_iniPath; }

private:
    void setFlag(bool shell::GlobalValues::*flag, bool on);

    shell::Globals& m_globals;
    std::filesystem::path m_iniPath;
    records::RecordFile& m_lookup;
    shell::GlobalValues m_values;
    std::string m_province;
};

}  // namespace nr4::maintenance
