#pragma once

#include <string>
#include <string_view>

namespace nr4::text {

// Appends the UTF-8 bytes of one character.
void appendUtf8(std::string& out, char32_t cp);

// The character that utf8 starts with and its length in bytes; length 0 when
// the bytes there are not well-formed UTF-8 (a sequence cut short included).
struct Utf8Character {
    char32_t cp = 0;
    int length = 0;
};
Utf8Character decodeUtf8(std::string_view utf8);

// A control character: C0 (line breaks, tab, escape...), DEL, or C1. No field
// holds one, and no message shows one as it is.
constexpr bool isControlCharacter(char32_t cp) { return cp < 0x20 || (cp >= 0x7F && cp <= 0x9F); }

// utf8 as a message may show it: every control character written as an escape
// ("\r", "\n", "\t", "\x1B", "\u0085") and every byte that is not UTF-8 as
// "\xFF", so that echoed input never moves the cursor or drives the terminal.
std::string visibleText(std::string_view utf8);

}  // namespace nr4::text
