#pragma once

#include <map>
#include <string>
#include <string_view>

namespace nr4::text {

// Values of a message's placeholders, by name without the percent sign:
// {"File", "NR4P160.TPS"}, {"ErrorText", "disk full"}.
using Placeholders = std::map<std::string, std::string, std::less<>>;

// Replaces every %Name of text whose Name is in values; the longest name wins
// ("%FileError" is not "%File" followed by "Error"). Unknown placeholders stay
// as written. Values are inserted as they are and never scanned again.
std::string replacePlaceholders(std::string_view text, const Placeholders& values);

}  // namespace nr4::text
