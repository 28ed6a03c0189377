#pragma once

#include "store/tax_year_description.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nr4::store {

// A tax year the system works on: the working year (G:CurrentTaxYear) or its
// next, the only two a payer or a return can be of, each with its
// description. The previous year is only a number, for the names of the
// files the import reads. A run takes what it needs of the description once.
class TaxYear {
public:
    // The working year: 2016 until one is chosen (see TaxYears::defaultWorkingYear).
    static TaxYear current();
    // A described year offered as a working year; nothing for any other.
    static std::optional<TaxYear> working(long long year);
    // Any described year, working or not.
    static std::optional<TaxYear> described(long long year);
    // The years offered as working years, in order.
    static std::vector<TaxYear> workingYears();
    // Makes year the working year of the process; false (and nothing changed)
    // when it is no working year. Files opened later are those of the year.
    static bool choose(long long year);
    // The working year whose return options file year: the year itself when
    // it is a working year, else the working year whose next it is.
    static std::optional<TaxYear> workingFor(long long year);
    // The working year's next; the working year itself when it has none.
    static TaxYear next();

    // The working year or its next; nothing for any other year.
    static std::optional<TaxYear> of(long long year);
    // The years a payer or a return can be of now: the working year, then its next.
    static std::vector<TaxYear> offered();
    // "2016, 2017", as messages name the years offered.
    static std::string offeredText()
    {
        std::string s;
        for (const auto year : offered())
            s += (s.empty() ? "" : ", ") + year.text();
        return s;
    }
    // "2016" or "2017" (as PYR:YEAR stores it, trailing blanks allowed).
    static std::optional<TaxYear> parse(std::string_view text);

    int number() const { return m_description->year; }
    int previousNumber() const { return number() - 1; }
    // Four digits, "2016".
    std::string text() const { return std::to_string(number()); }
    // The option of the return's window: 0 for the current year, 1 for the next.
    int offset() const { return number() - current().number(); }
    const TaxYearDescription& description() const { return *m_description; }

    friend bool operator==(TaxYear a, TaxYear b) { return a.number() == b.number(); }

private:
    explicit TaxYear(const TaxYearDescription& description)
        : m_description(&description)
    {
    }
    const TaxYearDescription* m_description;
};

}  // namespace nr4::store
