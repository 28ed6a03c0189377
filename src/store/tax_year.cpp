#include "store/tax_year.h"

#include "store/tax_years.h"

#include <stdexcept>

namespace nr4::store {

TaxYear TaxYear::current()
{
    const auto* working = taxYears().defaultWorkingYear();
    if (!working)
        throw std::runtime_error("no working tax year is described");
    return TaxYear(*working);
}

TaxYear TaxYear::next()
{
    const auto now = current();
    const auto* next = taxYears().find(now.description().nextYear);
    return next ? TaxYear(*next) : now;
}

std::optional<TaxYear> TaxYear::of(long long year)
{
    const auto now = current();
    if (year == now.number())
        return now;
    if (year == now.description().nextYear)
        return next();
    return std::nullopt;
}

std::vector<TaxYear> TaxYear::offered()
{
    std::vector<TaxYear> years{current()};
    if (const auto n = next(); !(n == years.front()))
        years.push_back(n);
    return years;
}

std::optional<TaxYear> TaxYear::parse(std::string_view text)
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

}  // namespace nr4::store
