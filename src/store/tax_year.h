#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace nr4::store {

// A tax year the system works on: the current one (G:CurrentTaxYear) or the
// next, the only two a payer or a return can be of. The previous year is
// only a number, for the names of the files the import reads.
class TaxYear {
public:
    static constexpr TaxYear current() { return TaxYear(2016); }
    static constexpr TaxYear next() { return TaxYear(current().m_year + 1); }

    // Every year the program offers, oldest first: the one list that the
    // imports, the windows and the messages naming the years take.
    static constexpr std::array<TaxYear, 2> offered() { return {current(), next()}; }
    // "2016, 2017", as messages name the years offered.
    static std::string offeredText()
    {
        std::string s;
        for (const auto year : offered())
            s += (s.empty() ? "" : ", ") + year.text();
        return s;
    }

    // 2016 or 2017; nothing for any other year.
    static constexpr std::optional<TaxYear> of(long long year)
    {
        for (const auto offer : offered())
            if (year == offer.m_year)
                return offer;
        return std::nullopt;
    }
    // "2016" or "2017" (as PYR:YEAR stores it, trailing blanks allowed).
    static std::optional<TaxYear> parse(std::string_view text);

    constexpr int number() const { return m_year; }
    constexpr int previousNumber() const { return m_year - 1; }
    // Four digits, "2016".
    std::string text() const { return std::to_string(m_year); }
    // The option of the return's window: 0 for the current year, 1 for the next.
    constexpr int offset() const { return m_year - current().m_year; }

    friend constexpr bool operator==(TaxYear a, TaxYear b) { return a.m_year == b.m_year; }

private:
    constexpr explicit TaxYear(int year)
        : m_year(year)
    {
    }
    int m_year;
};

inline std::optional<TaxYear> TaxYear::parse(std::string_view text)
{
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    if (text.size() != 4)
        return std::nullopt;
    int year = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        year = year * 10 + (c - '0');
    }
    return of(year);
}

// Rows of the shipped lookup files that the system names by id.
namespace lookupRow {
inline constexpr std::int64_t countryUSA = 1;
inline constexpr std::int64_t countryCAN = 4;
inline constexpr std::int64_t currencyCAD = 155;
inline constexpr std::int64_t provinceBC = 183;
inline constexpr std::int64_t provinceQC = 330;
inline constexpr std::int64_t incomeCode00 = 429;
}  // namespace lookupRow

}  // namespace nr4::store
