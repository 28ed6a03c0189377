/*
 * Makes text fit for display by walking it one decoded character at a time, copying printable
 * characters and writing the rest as ASCII escapes.
 */
#include "platform/text/utf8.h"

namespace nr4::text {

std::string visibleText(std::string_view utf8)
{
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(utf8.size());
    std::size_t i = 0;
    while (i < utf8.size()) {
        const auto c = decodeUtf8(utf8.substr(i));
        if (c.length == 0) {
            const auto b = static_cast<unsigned char>(utf8[i]);
            out += "\\x";
            out += hex[b >> 4];
            out += hex[b & 0xF];
            // Only one byte is passed over, so decoding resumes at the very next one.
            ++i;
            continue;
        }
        if (!isControlCharacter(c.cp)) {
            out.append(utf8.substr(i, static_cast<std::size_t>(c.length)));
        } else if (c.cp == '\r') {
            out += "\\r";
        } else if (c.cp == '\n') {
            out += "\\n";
        } else if (c.cp == '\t') {
            out += "\\t";
        } else if (c.cp < 0x80) {
            out += "\\x";
            out += hex[c.cp >> 4];
            out += hex[c.cp & 0xF];
        } else {
            out += "\\u00";
            out += hex[c.cp >> 4];
            out += hex[c.cp & 0xF];
        }
        i += static_cast<std::size_t>(c.length);
    }
    return out;
}

}  // namespace nr4::text
