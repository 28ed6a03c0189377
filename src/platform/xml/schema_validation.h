#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// An XML file held against an XML schema. The file is read as a stream, so
// memory stays flat however large it is; nothing is fetched from the network
// and no document type or external entity is loaded.
namespace nr4::xml {

struct SchemaProblem {
    long line = 0;  // 0 when the parser could not tell
    std::string element;  // empty when the problem is not in an element
    std::string message;  // the parser's text, without the element's name
};

enum class SchemaOutcome {
    Valid,
    Invalid,  // problems says why: not well-formed, or not what the schema describes
    SchemaUnusable,  // the schema could not be read or compiled: failure says why
    FileUnreadable,  // the XML file could not be opened: failure says why
};

struct SchemaVerdict {
    SchemaOutcome outcome = SchemaOutcome::FileUnreadable;
    std::string failure;
    std::vector<SchemaProblem> problems;  // the first ones, in file order
    std::size_t problemCount = 0;  // all found, kept or not

    bool valid() const { return outcome == SchemaOutcome::Valid; }
};

// The problems kept in a verdict; the rest are only counted.
inline constexpr std::size_t problemsKept = 1000;

// Validates xml against the schema whose entry file is schemaEntry (its
// includes and imports are read beside it).
SchemaVerdict validateAgainstSchema(const std::filesystem::path& xml, const std::filesystem::path& schemaEntry,
                                    std::size_t keep = problemsKept);

// The text of the first element of that name, read as a stream up to it;
// nothing when there is none or the file cannot be read that far.
std::optional<std::string> firstElementText(const std::filesystem::path& xml, std::string_view name);

}  // namespace nr4::xml
