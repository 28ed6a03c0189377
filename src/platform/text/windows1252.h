#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

// Everything the program hands to the tax authority is Windows-1252; inside the
// program text is UTF-8. These helpers decide what can cross that border.
namespace nr4::text {

// True when utf8 is well-formed UTF-8 and every character has a Windows-1252 byte.
bool isWindows1252(std::string_view utf8);

// The Windows-1252 bytes of utf8, or nothing when a character has no byte
// (or utf8 is malformed). Never replaces or drops a character.
std::optional<std::string> toWindows1252(std::string_view utf8);

// UTF-8 for Windows-1252 bytes. The five unassigned bytes (0x81, 0x8D, 0x8F,
// 0x90, 0x9D) map to the C1 controls of the same value so a round trip is exact.
std::string fromWindows1252(std::string_view bytes);

// Number of characters (code points) of well-formed UTF-8.
std::size_t characterCount(std::string_view utf8);

// The first character of utf8 that Windows-1252 cannot hold, as UTF-8, for
// messages ("the character 'Ω'"); empty when there is none.
std::string firstForeignCharacter(std::string_view utf8);

// utf8 without its trailing blanks (spaces only; fixed-width fields pad with them).
std::string_view trimRight(std::string_view utf8);
// utf8 without its leading and trailing blanks (spaces only).
std::string_view trimBlanks(std::string_view utf8);
// ASCII letters and digits, as the tax authority's shapes of numbers take them.
constexpr bool isAsciiDigit(char c) { return c >= '0' && c <= '9'; }
constexpr bool isAsciiUpper(char c) { return c >= 'A' && c <= 'Z'; }
constexpr bool isAsciiLetter(char c) { return isAsciiUpper(c) || (c >= 'a' && c <= 'z'); }
// Whether value has a shape's form, character for character: A a letter,
// 9 a digit, X either ("AAA999999" for an NR4 account).
bool fitsShape(std::string_view value, std::string_view shape);
// The first count characters of utf8, never a character cut in two.
std::string_view firstCharacters(std::string_view utf8, std::size_t count);

// Compares without regard to letter case or accents ("Émile" == "emile"),
// character by character on the folded forms; -1, 0 or 1. Used as the key
// collation of the record files, so it must be a strict weak order and fast on ASCII.
int compareFolded(std::string_view a, std::string_view b);
// The folded form that compareFolded gives a Windows-1252 byte: one or two
// Windows-1252 bytes, for storage that orders keys the same way itself.
std::string_view foldedByte(unsigned char byte);

}  // namespace nr4::text
