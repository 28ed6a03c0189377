#pragma once

#include <string>
#include <string_view>

namespace nr4::records::sql {

// Identifiers come only from the declarations; quoting keeps names such as
// "DESC" or "USER" from being read as SQL words.
inline std::string quoted(std::string_view name)
{
    std::string out = "\"";
    for (char c : name) {
        if (c == '"')
            out += '"';
        out += c;
    }
    out += '"';
    return out;
}

inline constexpr const char* table = "data";
inline constexpr const char* layoutTable = "nr4_layout";

}  // namespace nr4::records::sql
