#pragma once

#include "interchange/recipient_columns.h"

#include <filesystem>
#include <string>
#include <vector>

// The columns the user matched to headings the import does not know, kept in
// "Kestrin.ini" (section "NR4 Import Columns", one key per folded heading) so
// that the next file with the same headings is read the same way.
namespace nr4::interchange {

// The mapping from the headings, with the remembered matches in place of the
// headings that named no column.
ColumnMapping rememberedMapping(const std::filesystem::path& settingsDir, const std::vector<std::string>& headings,
                                ColumnMapping fromHeadings);
// Remembers the user's choice for every heading that the headings alone do not map so.
void rememberMapping(const std::filesystem::path& settingsDir, const std::vector<std::string>& headings,
                     const ColumnMapping& chosen);

}  // namespace nr4::interchange
