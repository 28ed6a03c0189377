#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Telephone numbers are ten digits kept as one whole number, shown with the
// picture "(###) ###-####" and blank for zero.
namespace nr4::text {

inline std::string formatTelephone(std::int64_t number)
{
    if (number <= 0)
        return {};
    std::string digits = std::to_string(number);
    // More than ten digits has no place in the picture: show them as they are
    // rather than lose any.
    if (digits.size() > 10)
        return digits;
    digits.insert(0, 10 - digits.size(), '0');
    return "(" + digits.substr(0, 3) + ") " + digits.substr(3, 3) + "-" + digits.substr(6);
}

// The digits of what the user typed, punctuation of the picture dropped; empty
// for a blank entry.
inline std::string telephoneDigits(std::string_view typed)
{
    std::string digits;
    for (char c : typed)
        if (c >= '0' && c <= '9')
            digits += c;
    return digits;
}

}  // namespace nr4::text
