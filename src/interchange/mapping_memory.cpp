/*
 * Keeps the user's choice of column for each heading in an ini file, under the folded heading,
 * with "-" for a heading left out. rememberMapping writes the choices and rememberedMapping lays
 * them over a suggested mapping.
 */
#include "interchange/mapping_memory.h"

#include "platform/settings/ini_file.h"

#include <algorithm>

namespace nr4::interchange {
namespace {

constexpr std::string_view section = "NR4 Import Columns";

settings::IniFile kestrin(const std::filesystem::path& settingsDir)
{
    return settings::IniFile(settingsDir / "Kestrin.ini");
}

}  // namespace

ColumnMapping rememberedMapping(const std::filesystem::path& settingsDir, const std::vector<std::string>& headings,
                                ColumnMapping mapping)
{
    mapping.resize(headings.size());
    const auto ini = kestrin(settingsDir);
    for (std::size_t i = 0; i < headings.size(); ++i) {
        const auto key = foldHeading(headings[i]);
        if (key.empty())
            continue;
        const auto value = ini.read(section, key);
        // A remembered column is taken only while no other heading holds it, so this step never
        // gives one column to two headings.
        if (value == "-")
            mapping[i].reset();
        else if (auto c = columnByKey(value); c && std::find(mapping.begin(), mapping.end(), c) == mapping.end())
            mapping[i] = c;
    }
    return mapping;
}

void rememberMapping(const std::filesystem::path& settingsDir, const std::vector<std::string>& headings,
                     const ColumnMapping& chosen)
{
    auto ini = kestrin(settingsDir);
    const auto fromHeadings = mappingFromHeadings(headings);
    for (std::size_t i = 0; i < headings.size() && i < chosen.size(); ++i) {
        const auto key = foldHeading(headings[i]);
        if (key.empty())
            continue;
        // A choice equal to the automatic one is not stored, unless an entry exists: the old entry
        // would otherwise override it next time.
        if (chosen[i] == fromHeadings[i] && ini.read(section, key).empty())
            continue;
        ini.write(section, key, chosen[i] ? std::string(columnInfo(*chosen[i]).key) : std::string("-"));
    }
}

}  // namespace nr4::interchange
