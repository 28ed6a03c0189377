#pragma once

#include "platform/records/result.h"
#include "platform/text/language.h"
#include "platform/ui/run_end.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace nr4::store {
class FileSet;
}
namespace nr4::ui {
class Progress;
}

// Export to CSV for spreadsheets: UTF-8 with a byte order mark, commas, the
// headings of the import in the user's language, so that an exported file
// imports back to the same records. The file is written whole or not at all.
namespace nr4::interchange {

struct ExportOutcome {
    // Completed: the file is written; Failed: failure or error says why.
    ui::RunEnd end = ui::RunEnd::Failed;
    long rows = 0;
    records::Result failure;  // a record file that stopped it
    std::string error;  // the file could not be written
};

// One field as a spreadsheet reads it back: quoted when it holds a comma, a
// quote or a line break; a text that a spreadsheet would take for a formula
// (starting with =, +, - or @) gets an apostrophe in front so it stays text.
std::string csvField(std::string_view value, bool text = true);

// The recipients of the payers, payer by payer in the order given and each
// payer's recipients in order of entry.
ExportOutcome exportRecipients(store::FileSet& files, const std::vector<std::int64_t>& payerIds,
                               const std::filesystem::path& file, Language language, ui::Progress* progress = nullptr);

// Every payer by name, with its counts and the totals of its slips.
ExportOutcome exportPayers(store::FileSet& files, const std::filesystem::path& file, Language language,
                           ui::Progress* progress = nullptr);

}  // namespace nr4::interchange
