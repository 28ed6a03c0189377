/*
 * Takes the preferences from the globals at construction, follows the changes made to them and
 * stores them again. The three flags reach the globals as soon as they are set, while the schema
 * folder waits in the object and the province comes in with close(). That call checks both entries
 * before it changes anything shared, then updates the globals and writes the keys from them. The
 * globals and the lookup file are held by reference and must outlive the object.
 */
#include "maintenance/preferences.h"

#include "platform/text/windows1252.h"
#include "shell/startup.h"
#include "store/lookup_rows.h"

#include <string>

namespace nr4::maintenance {
namespace {

constexpr std::string_view section = "Global";

}  // namespace

Preferences::Preferences(shell::Globals& globals, std::filesystem::path settingsDir, records::RecordFile& lookup)
    : m_globals(globals)
    , m_iniPath(std::move(settingsDir) / "Kestrin.ini")
    , m_lookup(lookup)
    , m_values(globals.get())
    , m_province(m_values.defaultProv)
    , m_schemaFolder(m_values.schemaFolder)
{
}

void Preferences::setFlag(bool shell::GlobalValues::*flag, bool on)
{
    // Both copies change: the getters read m_values, while close() writes the flags from the
    // globals.
    m_values.*flag = on;
    m_globals.update([&](shell::GlobalValues& v) { v.*flag = on; });
}

void Preferences::setGreenBar(bool on) { setFlag(&shell::GlobalValues::greenBar, on); }
void Preferences::setPreviewForms(bool on) { setFlag(&shell::GlobalValues::previewForms, on); }
void Preferences::setPreviewReports(bool on) { setFlag(&shell::GlobalValues::previewReports, on); }

void Preferences::setSchemaFolder(std::string_view folder) { m_schemaFolder = std::string(text::trimBlanks(folder)); }

PreferencesClose Preferences::close(std::string_view entered)
{
    const std::string typed = std::string(text::trimBlanks(entered));
    // An address outside Canada and the United States is no default for new records.
    if (typed.empty() || text::compareFolded(typed, store::outsideCode) == 0)
        return PreferencesClose::ProvinceRefused;

    std::string province;
    std::int64_t provincePDL = 0;
    store::DefaultCountry country;
    // With the file open the entry must match a provState row, and the row's own code and id are
    // kept rather than the typed text. The country follows from that code.
    if (m_lookup.isOpen()) {
        const auto row = store::findByCode(m_lookup, store::topic::provState, typed);
        if (!row)
            return PreferencesClose::ProvinceRefused;
        province = row->code;
        provincePDL = row->id;
        country = store::defaultCountryForProvince(m_lookup, province);
    } else {
        // Without the lookup file nothing can be checked: only the default as
        // it stands can be kept, so that the window can still be closed.
        const auto now = m_globals.get();
        if (text::compareFolded(typed, now.defaultProv) != 0)
            return PreferencesClose::ProvinceRefused;
        province = now.defaultProv;
        provincePDL = now.defaultProvPDL;
        country = {now.defaultCountry, now.defaultCountryPDL};
    }
    // With an error_code a failed check counts as no directory instead of throwing.
    std::error_code ec;
    if (!m_schemaFolder.empty() && !std::filesystem::is_directory(m_schemaFolder, ec))
        return PreferencesClose::SchemaFolderRefused;
    m_province = province;

    m_globals.update([&](shell::GlobalValues& v) {
        v.defaultProv = province;
        v.defaultProvPDL = provincePDL;
        v.defaultCountry = country.code;
        v.defaultCountryPDL = country.rowId;
        v.schemaFolder = m_schemaFolder;
    });
    // Read back after the update, so that the flags setFlag() stored earlier are written together
    // with the new values.
    const auto v = m_globals.get();
    const std::pair<std::string_view, std::string> keys[] = {
        {"GreenBar", v.greenBar ? "1" : "0"},
        {"PreviewFormsNR4", v.previewForms ? "1" : "0"},
        {"PreviewRprtsNR4", v.previewReports ? "1" : "0"},
        {"DefaultProv", v.defaultProv},
        {"DefaultProvPDL", std::to_string(v.defaultProvPDL)},
        {"DefaultCountry", v.defaultCountry},
        {"DefaultCountryPDL", std::to_string(v.defaultCountryPDL)},
        {shell::schemaFolderKey, v.schemaFolder},
    };
    settings::IniFile ini(m_iniPath);
    bool saved = true;
    // write() stands before the && so that a key that fails does not keep the later ones from
    // being tried; one failure is enough for NotSaved.
    for (const auto& [key, value] : keys)
        saved = ini.write(section, key, value) == settings::IniStatus::Ok && saved;
    return saved ? PreferencesClose::Closed : PreferencesClose::NotSaved;
}

}  // namespace nr4::maintenance
