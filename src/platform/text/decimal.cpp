/*
 * Turns decimal text into whole counts of 10^-scale units and back, without floating point.
 * parseDecimal trims the text, takes a sign, walks the integer part and the fraction, and only
 * when the whole text is accepted combines them and asks fitsDecimal about the precision.
 * Money::parse takes the same path with scale 2 and drops the reason for a refusal.
 */
#include "platform/text/decimal.h"

namespace nr4::text {

namespace {

// An int64 holds every value of 18 digits, not every value of 19.
constexpr int kMaxDigits = 18;

// n must not exceed 18, or the product overflows; the callers keep to kMaxDigits. Zero or less
// gives 1.
constexpr std::int64_t pow10(int n)
{
    std::int64_t v = 1;
    while (n-- > 0)
        v *= 10;
    return v;
}

constexpr bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Length of the blank at the front of s: space, tab, no-break space U+00A0 or
// narrow no-break space U+202F (what a French thousands separator is typed as).
std::size_t blankAt(std::string_view s, bool includeTab)
{
    if (s.empty())
        return 0;
    if (s[0] == ' ' || (includeTab && s[0] == '\t'))
        return 1;
    // substr shortens itself near the end of s, so a cut-off sequence simply fails to match.
    if (s.substr(0, 2) == "\xC2\xA0")
        return 2;
    if (s.substr(0, 3) == "\xE2\x80\xAF")
        return 3;
    return 0;
}

std::size_t blankBefore(std::string_view s)
{
    if (s.empty())
        return 0;
    if (s.back() == ' ' || s.back() == '\t')
        return 1;
    // The size test comes first because s.size() - 2 would wrap around on a shorter view.
    if (s.size() >= 2 && s.substr(s.size() - 2) == "\xC2\xA0")
        return 2;
    if (s.size() >= 3 && s.substr(s.size() - 3) == "\xE2\x80\xAF")
        return 3;
    return 0;
}

std::string_view trimBlanks(std::string_view s)
{
    // Blanks are one, two or three bytes long, so each is measured before it is cut. An empty view
    // measures 0, which ends the loop.
    while (std::size_t n = blankAt(s, true))
        s.remove_prefix(n);
    while (std::size_t n = blankBefore(s))
        s.remove_suffix(n);
    return s;
}

}  // namespace

DecimalParse parseDecimal(std::string_view text, int precision, int scale, bool decimalComma)
{
    DecimalParse result;
    auto fail = [&result](DecimalError e) {
        result.error = e;
        result.units = 0;
        return result;
    };
    if (scale < 0 || scale > kMaxDigits)
        return fail(DecimalError::NotANumber);
    // fitsDecimal sets no limit above 18 digits, so the cap is applied here.
    if (precision > kMaxDigits)
        precision = kMaxDigits;

    const std::string_view s = trimBlanks(text);
    if (s.empty())
        return fail(DecimalError::Empty);

    std::size_t i = 0;
    bool negative = false;
    if (s[0] == '-' || s[0] == '+') {
        negative = s[0] == '-';
        ++i;
    }

    // Integer part: digits, with separators only between two digits.
    std::int64_t whole = 0;
    int wholeDigits = 0;  // significant ones, leading zeros left out
    bool anyDigit = false;
    while (i < s.size()) {
        if (isDigit(s[i])) {
            anyDigit = true;
            if (wholeDigits > 0 || s[i] != '0') {
                // Counting goes on past 18 digits while whole stops growing, so a long number
                // cannot overflow and is still refused below.
                if (++wholeDigits <= kMaxDigits)
                    whole = whole * 10 + (s[i] - '0');
            }
            ++i;
            continue;
        }
        const std::size_t sep = decimalComma ? blankAt(s.substr(i), false) : (s[i] == ',' ? 1 : 0);
        if (sep == 0)
            break;
        // A separator needs a digit on both sides, so "1,,2" and ",5" are refused. Group lengths
        // are not checked: "1,2,3" reads as 123.
        if (i == 0 || !isDigit(s[i - 1]) || i + sep >= s.size() || !isDigit(s[i + sep]))
            return fail(DecimalError::NotANumber);
        i += sep;
    }

    // Fraction: digits only. Zeros past the scale change nothing and are accepted.
    std::int64_t fraction = 0;
    int fractionDigits = 0;
    bool extraDecimals = false;
    if (i < s.size() && s[i] == (decimalComma ? ',' : '.')) {
        ++i;
        for (; i < s.size() && isDigit(s[i]); ++i) {
            anyDigit = true;
            if (fractionDigits < scale) {
                fraction = fraction * 10 + (s[i] - '0');
                ++fractionDigits;
            } else if (s[i] != '0') {
                extraDecimals = true;
            }
        }
    }
    // Refuses leftovers such as "12x" and texts without a digit such as "-" or "."; ".5" and "5."
    // pass.
    if (i != s.size() || !anyDigit)
        return fail(DecimalError::NotANumber);
    if (extraDecimals)
        return fail(DecimalError::TooManyDecimals);
    // Tested before multiplying: with at most 18 digits in all, the sum below stays under 10^18.
    // The full scale counts even when fewer decimals were typed.
    if (wholeDigits + scale > kMaxDigits)
        return fail(DecimalError::TooManyDigits);

    // "1,234.5" at scale 2 gives 1234 * 100 + 5 * 10 = 123450.
    const std::int64_t units = whole * pow10(scale) + fraction * pow10(scale - fractionDigits);
    if (!fitsDecimal(units, precision))
        return fail(DecimalError::TooManyDigits);
    result.units = negative ? -units : units;
    return result;
}

bool fitsDecimal(std::int64_t units, int precision)
{
    // No digits leave room for zero only.
    if (precision <= 0)
        return units == 0;
    if (precision > kMaxDigits)
        return true;  // 10^19 is beyond every int64
    const std::int64_t limit = pow10(precision);
    return units > -limit && units < limit;
}

std::string formatDecimal(std::int64_t units, int scale, bool grouped, Language language)
{
    const bool french = language == Language::French;
    if (scale < 0)
        scale = 0;
    // Unsigned magnitude: the lowest int64 has no positive counterpart.
    const std::uint64_t magnitude
        = units < 0 ? 0 - static_cast<std::uint64_t>(units) : static_cast<std::uint64_t>(units);
    std::string digits = std::to_string(magnitude);
    const auto fractionLength = static_cast<std::size_t>(scale);
    // Pads so that one digit stands before the mark: 5 at scale 2 becomes "005", shown as "0.05".
    if (digits.size() <= fractionLength)
        digits.insert(0, fractionLength + 1 - digits.size(), '0');
    const std::size_t wholeLength = digits.size() - fractionLength;

    const char* separator = french ? "\xC2\xA0" : ",";
    std::string out;
    out.reserve(digits.size() + digits.size() / 3 * 2 + 2);
    if (units < 0)
        out += '-';
    for (std::size_t k = 0; k < wholeLength; ++k) {
        // A separator goes where a multiple of three digits remains: 1234567 gets one before k = 1
        // and k = 4. The k > 0 test keeps 123456 from starting with one.
        if (grouped && k > 0 && (wholeLength - k) % 3 == 0)
            out += separator;
        out += digits[k];
    }
    if (fractionLength > 0) {
        out += french ? ',' : '.';
        out.append(digits, wholeLength, fractionLength);
    }
    return out;
}

std::optional<Money> Money::parse(std::string_view text, int precision, bool decimalComma)
{
    const DecimalParse p = parseDecimal(text, precision, 2, decimalComma);
    if (!p.ok())
        return std::nullopt;
    return fromCents(p.units);
}

}  // namespace nr4::text
