/*
 * Builds checks that a record must pass, and tests single texts for characters that may not be
 * filed. oneOf, inRange and required each return a function that reads one field, and on failure
 * fills in a message number with its values and returns false. Failure is left untouched when the
 * check passes.
 */
#include "store/field_checks.h"

#include "platform/records/record.h"
#include "platform/text/utf8.h"

#include <string>

namespace nr4::store {

records::RecordCheck oneOf(records::FieldRef field, std::string_view choices, std::string_view fieldText,
                           std::string_view listText)
{
    // The texts are copied into the check, which may run long after the caller's views have gone.
    return [field, choices = std::string(choices), fieldText = std::string(fieldText),
            listText = std::string(listText)](const records::Record& r, records::Failure& failure) {
        std::string value(r.text(field));
        while (!value.empty() && value.back() == ' ')
            value.pop_back();
        // The brackets make the match whole: with choices "]10[]2[" the value "1" looks for "]1["
        // and fails, though "10" contains it.
        if (choices.find("]" + value + "[") != std::string::npos)
            return true;
        failure = {17, {{"Field", fieldText}, {"Message", listText}}};
        return false;
    };
}

records::RecordCheck inRange(records::FieldRef field, long low, long high, std::string_view fieldText,
                             std::string_view rangeText)
{
    return [field, low, high, fieldText = std::string(fieldText),
            rangeText = std::string(rangeText)](const records::Record& r, records::Failure& failure) {
        const auto v = r.number(field);
        if (v >= low && v <= high)
            return true;
        failure = {18, {{"Field", fieldText}, {"Message", rangeText}}};
        return false;
    };
}

records::RecordCheck required(records::FieldRef field)
{
    return [field](const records::Record& r, records::Failure& failure) {
        // Only blanks count as empty here, so an empty text and "   " both fail.
        if (r.text(field).find_first_not_of(' ') != std::string_view::npos)
            return true;
        failure = {109, {{"Field", r.def().qualifiedName(r.def().requiredFieldIndex(field))}}};
        return false;
    };
}

std::optional<char32_t> controlCharacter(std::string_view utf8)
{
    std::size_t i = 0;
    while (i < utf8.size()) {
        // Printable ASCII, most of every text, needs no decoding.
        if (const auto b = static_cast<unsigned char>(utf8[i]); b >= 0x20 && b < 0x7F) {
            ++i;
            continue;
        }
        const auto c = text::decodeUtf8(utf8.substr(i));
        if (c.length > 0 && text::isControlCharacter(c.cp))
            return c.cp;
        // An undecodable byte is stepped over singly, so the loop still moves forward and reaches
        // control characters after it.
        i += c.length > 0 ? static_cast<std::size_t>(c.length) : 1;
    }
    return std::nullopt;
}

bool postalCodeCharacters(std::string_view code)
{
    for (const char c : code)
        if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == ' ' || c == '-'))
            return false;
    return true;
}

}  // namespace nr4::store
