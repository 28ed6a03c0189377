#pragma once

#include <string>

namespace nr4::text {

// Appends the UTF-8 bytes of one character.
void appendUtf8(std::string& out, char32_t cp);

}  // namespace nr4::text
