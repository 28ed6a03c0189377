#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

// INI files shared with other programs: reading and writing one key never
// disturbs the rest of the file (other sections and keys, comments, blank
// lines, order, line endings, bytes the program does not understand).
namespace nr4::settings {

enum class IniStatus {
    Ok,
    Unreadable,  // the file exists but cannot be read, or is not INI text
    WriteFailed,  // the file or its folder cannot be written
    ValueHasLineBreak,  // a value holding CR or LF is refused: it would become a key of its own
    BadName,  // a section or key name that is empty, or holds '=', '[', ']', CR or LF
};

class IniFile {
public:
    explicit IniFile(std::filesystem::path path);

    const std::filesystem::path& path() const { return m_path; }

    // The value of key in section, found without regard to letter case; names may
    // hold blanks ("NR4 slips", "DISPLAY STRINGS 2.0"). Surrounding blanks of the
    // value are removed. A missing file, section or key gives fallback; so does an
    // unreadable file (status() then tells why).
    std::string read(std::string_view section, std::string_view key, std::string_view fallback = {}) const;
    long readInt(std::string_view section, std::string_view key, long fallback) const;

    // Writes one key at once (creating the file or section when missing) and
    // leaves every other byte of the file as it was. The file is replaced
    // atomically: a failed write leaves the old file whole.
    IniStatus write(std::string_view section, std::string_view key, std::string_view value);

    // Status of the last read or write.
    IniStatus status() const { return m_status; }

private:
    std::filesystem::path m_path;
    mutable IniStatus m_status = IniStatus::Ok;
};

// The settings directory: $NR4_SETTINGS_DIR when set, else the user's
// configuration directory ($XDG_CONFIG_HOME or ~/.config, under "nr4"; the
// Windows directory on Windows). "Kestrin.ini" and "WIN.INI" live there.
std::filesystem::path settingsDirectory();

}  // namespace nr4::settings
