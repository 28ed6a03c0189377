#pragma once

#include <string_view>

namespace nr4::store {

// The flat files of the electronic return: fixed-length records laid end to
// end, and the text lines of the XML return. Their fields are laid out with
// the filing pass.
struct FlatFileDef {
    std::string_view label;
    std::string_view prefix;
    int recordSize;  // bytes of one record; for text lines, the longest line
};

inline constexpr FlatFileDef rctSlipsNR4{"RctSlipsNR4", "SLIP", 452};
inline constexpr FlatFileDef rctSumsNR4{"RctSumsNR4", "SUMS", 552};
inline constexpr FlatFileDef rctDataNR4{"RctDataNR4", "RCT", 452};
inline constexpr FlatFileDef outputXml{"OutputXML", "XML", 250};

}  // namespace nr4::store
