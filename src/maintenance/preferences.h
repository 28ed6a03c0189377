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
    SchemaFolderRefused,  // a schema folder that is no directory: the entry is to be corrected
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
    // The folder of the tax authority's schema packages; blank: none.
    const std::string& schemaFolder() const { return m_schemaFolder; }

    // Each check box takes effect at once; the file is written by close().
    void setGreenBar(bool on);
    void setPreviewForms(bool on);
    void setPreviewReports(bool on);
    // Taken by close(), which refuses a folder that does not exist.
    void setSchemaFolder(std::string_view folder);

    // "Close" with the province as entered. Nothing is written and no global
    // changes when the province or the schema folder is refused.
    PreferencesClose close(std::string_view province);

    const std::filesystem::path& iniPath() const { return m_iniPath; }

private:
    void setFlag(bool shell::GlobalValues::*flag, bool on);

    shell::Globals& m_globals;
    std::filesystem::path m_iniPath;
    records::RecordFile& m_lookup;
    shell::GlobalValues m_values;
    std::string m_province;
    std::string m_schemaFolder;
};

}  // namespace nr4::maintenance
