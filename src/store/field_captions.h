#pragma once

#include "platform/records/file_def.h"
#include "platform/text/language.h"

#include <string>
#include <string_view>

// The fields of the payer, recipient, transmitter and operator files as the user meets
// them on the forms, in English and French: messages name a field by its
// caption, never by its declared name.
namespace nr4::store {

struct FieldCaption {
    records::FieldRef field;
    std::string_view english;
    std::string_view french;

    std::string in(Language language) const { return std::string(language == Language::French ? french : english); }
};

// The caption of "PFX:NAME" (the payer's and recipient's second handles and
// last year's files included), or nullptr when the field has none.
const FieldCaption* findFieldCaption(std::string_view qualifiedName);
// Its text in the language, or nothing.
std::string fieldCaption(std::string_view qualifiedName, Language language);
// The same for a field of a layout.
std::string fieldCaption(const records::FileDef& def, int field, Language language);

}  // namespace nr4::store
