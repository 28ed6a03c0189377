#pragma once

#include "platform/records/file_def.h"
#include "store/recipient_rules.h"

#include <optional>
#include <string_view>

namespace nr4::store {

// A text that must be one of a list: the value, clipped of trailing blanks and
// enclosed in "]" and "[", must occur in choices ("]1[]2["); a blank value
// fails. On failure: message 17 with the given field and list texts.
records::RecordCheck oneOf(records::FieldRef field, std::string_view choices, std::string_view fieldText,
                           std::string_view listText);

// A number that must lie in low..high inclusive; message 18 on failure.
records::RecordCheck inRange(records::FieldRef field, long low, long high, std::string_view fieldText,
                             std::string_view rangeText);

// A text that must not be blank (a name the record is known by); message 109
// naming the field on failure.
records::RecordCheck required(records::FieldRef field);

// The first control character of a text (a line break, a tab, an escape...):
// no text of a record may hold one, as the tax authority's files cannot. The
// check before filing and the imports hold every text to it.
std::optional<char32_t> controlCharacter(std::string_view utf8);
// What is wrong with such a text; %Value stands for the character's code.
inline constexpr Bilingual controlCharacterText{
    "Holds a control character (code %Value), which cannot be filed.",
    "Contient un caractère de contrôle (code %Value), qui ne peut être produit."};

// Letters, digits, blanks and hyphens only, the postal codes an edition with
// the postal-code rule takes (ASCII, so alike in UTF-8 and Windows-1252).
bool postalCodeCharacters(std::string_view code);

}  // namespace nr4::store
