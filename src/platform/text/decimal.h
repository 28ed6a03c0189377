#pragma once

#include "platform/text/language.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// Exact decimals: a value of decimal(p,s) is an integer count of 10^-s units.
// No floating point touches an amount.
namespace nr4::text {

enum class DecimalError { None, Empty, NotANumber, TooManyDecimals, TooManyDigits };

struct DecimalParse {
    std::int64_t units = 0;  // the value in 10^-scale units
    DecimalError error = DecimalError::None;
    bool ok() const { return error == DecimalError::None; }
};

// Parses "1234.56", "-12", "1,234.5", " 7 " into units of 10^-scale. A comma is
// taken as a thousands separator when decimalComma is false, and as the decimal
// mark when it is true (French input: "1 234,56"; blanks and no-break spaces
// between digit groups are accepted then). More decimals than scale, or more than
// precision digits in all, is refused, never rounded.
DecimalParse parseDecimal(std::string_view text, int precision, int scale, bool decimalComma = false);

// True when units fits decimal(precision, scale): |units| < 10^precision.
bool fitsDecimal(std::int64_t units, int precision);

// "1,234.56" (English) or "1 234,56" (French, with a no-break space U+00A0) with
// exactly scale decimals; thousands separators only when grouped is true.
std::string formatDecimal(std::int64_t units, int scale, bool grouped = true, Language language = Language::English);

// An amount in cents, the only decimal type that reaches reports and filings.
class Money {
public:
    constexpr Money() = default;
    static constexpr Money fromCents(std::int64_t cents)
    {
        Money m;
        m.m_cents = cents;
        return m;
    }
    constexpr std::int64_t cents() const { return m_cents; }
    constexpr Money operator+(Money o) const { return fromCents(m_cents + o.m_cents); }
    constexpr Money operator-(Money o) const { return fromCents(m_cents - o.m_cents); }
    constexpr Money& operator+=(Money o)
    {
        m_cents += o.m_cents;
        return *this;
    }
    constexpr auto operator<=>(const Money&) const = default;
    // Parses with scale 2 and at most 'precision' digits (11 for the amount fields).
    static std::optional<Money> parse(std::string_view text, int precision = 11, bool decimalComma = false);
    std::string format(bool grouped = true, Language language = Language::English) const
    {
        return formatDecimal(m_cents, 2, grouped, language);
    }

private:
    std::int64_t m_cents = 0;
};

}  // namespace nr4::text
