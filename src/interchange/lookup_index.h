#pragma once

#include "platform/records/result.h"
#include "store/lookup_file.h"

#include <cstdint>
#include <filesystem>
#include <unordered_map>
#include <optional>
#include <string>
#include <string_view>

namespace nr4::records {
class Owner;
}

// The lookup rows an import matches values against, read once from both
// language files: a code, or a description in English or in French.
namespace nr4::interchange {

using CodeRow = store::CodeRow;

class LookupIndex {
public:
    // Reads "English.TPS" and "French.TPS" of the start-up directory; a file
    // that cannot be opened, or one without provinces and states, is the
    // failure returned (no value could be matched or address checked).
    records::Result load(records::Owner& owner, const std::filesystem::path& programDir);

    // The row of a topic whose code is value (letter case aside) or whose
    // description in either language is value (case, accents and blanks aside).
    std::optional<CodeRow> match(std::int64_t topic, std::string_view value) const;
    std::optional<CodeRow> byCode(std::int64_t topic, std::string_view code) const;
    bool loaded() const { return m_codes.complete(); }
    // The codes of every topic, for the rules on a record.
    const store::CodeLists& codes() const { return m_codes; }

private:
    store::CodeLists m_codes;
    // Keyed by topic and text: "1|USA".
    std::unordered_map<std::string, CodeRow> m_descriptions;
};

// Upper case of the ASCII letters; other characters as they are.
std::string upperAscii(std::string_view s);
// And lower case.
std::string lowerAscii(std::string_view s);

}  // namespace nr4::interchange
