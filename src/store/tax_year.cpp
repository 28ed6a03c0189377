/*
 * Turns year numbers into described tax years around one working year that the whole process
 * shares. choose() sets that year in an atomic pointer, and current() reads it or falls back to
 * the default. next(), of(), offered() and parse() all start from current(), so their answers
 * change after a choose().
 */
#include "store/tax_year.h"

#include "store/tax_years.h"

#include <atomic>
#include <stdexcept>

namespace nr4::store {
namespace {

// The chosen working year; nullptr until one is chosen. Read by every thread.
std::atomic<const TaxYearDescription*> chosenYear{nullptr};

}  // namespace

TaxYear TaxYear::current()
{
    // Loaded once into a local, so the test and the use see the same year even if another thread
    // chooses meanwhile.
    const auto* working = chosenYear.load();
    if (!working)
        working = taxYears().defaultWorkingYear();
    if (!working)
        throw std::runtime_error("no working tax year is described");
    return TaxYear(*working);
}

std::optional<TaxYear> TaxYear::working(long long year)
{
    for (const auto& d : taxYears().years())
        if (d.workingYear && d.year == year)
            return TaxYear(d);
    return std::nullopt;
}

std::optional<TaxYear> TaxYear::described(long long year)
{
    const auto* d = taxYears().find(static_cast<int>(year));
    return d ? std::optional<TaxYear>(TaxYear(*d)) : std::nullopt;
}

std::vector<TaxYear> TaxYear::workingYears()
{
    std::vector<TaxYear> years;
    for (const auto& d : taxYears().years())
        if (d.workingYear)
            years.push_back(TaxYear(d));
    return years;
}

bool TaxYear::choose(long long year)
{
    // A year that is not a working year leaves the earlier choice in place.
    const auto chosen = working(year);
    if (!chosen)
        return false;
    chosenYear.store(chosen->m_description);
    return true;
}

std::optional<TaxYear> TaxYear::workingFor(long long year)
{
    // The year itself wins; only then is a working year sought that names it as its next.
    if (auto itself = working(year))
        return itself;
    for (const auto& w : workingYears())
        if (w.description().nextYear == year)
            return w;
    return std::nullopt;
}

TaxYear TaxYear::next()
{
    const auto now = current();
    const auto* next = taxYears().find(now.description().nextYear);
    // Without a described next year the current one is returned, which offered() recognises and
    // does not list twice.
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
    // Only trailing blanks are dropped: "2017 " is read as 2017, " 2017" is refused for its
    // length.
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
