/*
 * Reads the year descriptions into a list of years in ascending order, a list of faults, and the
 * schema editions of the accepted years. The constructor does all the work in three passes: it
 * accepts or refuses each file, clears next years that no description covers, then collects the
 * editions. The lookups afterwards are plain scans of those lists. Since the lists no longer
 * change then, the pointers they hand out stay valid as long as the object, which for taxYears()
 * is the rest of the program's run.
 */
#include "store/tax_years.h"

#include "resources/years/year_files.h"

#include <algorithm>
#include <map>

namespace nr4::store {
namespace {

constexpr int programYear = 2016;

}  // namespace

TaxYears::TaxYears(std::vector<YearText> files)
{
    // Sorting by name makes the result independent of the order the files came in: when 2015.year
    // and 2016.year claim the same record file name, 2015.year stays and 2016.year is refused.
    std::sort(files.begin(), files.end(), [](const YearText& a, const YearText& b) { return a.name < b.name; });
    std::map<std::string, std::string> fileNames;  // record file name -> description holding it
    for (const auto& file : files) {
        if (file.unreadable) {
            m_faults.push_back({file.name, 0, DescriptionFaultKind::Unreadable, {}, {}});
            continue;
        }
        auto parsed = parseTaxYearDescription(file.text, file.name);
        if (auto* faults = std::get_if<std::vector<DescriptionFault>>(&parsed)) {
            m_faults.insert(m_faults.end(), faults->begin(), faults->end());
            continue;
        }
        auto& d = std::get<TaxYearDescription>(parsed);
        // A description of 2016 is accepted from 2016.year alone; found in 2017.year it is
        // refused, and the fault carries "2016".
        if (file.name != std::to_string(d.year) + ".year") {
            m_faults.push_back({file.name, 1, DescriptionFaultKind::OtherYearsFile, std::to_string(d.year), {}});
            continue;
        }
        if (const auto* first = find(d.year)) {
            m_faults.push_back({file.name, 1, DescriptionFaultKind::DuplicateYear, first->source, {}});
            continue;
        }
        // Both names are tested before the file is refused, so a description that clashes twice
        // gets two faults. Its names are noted only after it is accepted, so a refused file never
        // blocks a later one.
        bool shared = false;
        for (const auto* name : {&d.payerFileName, &d.recipientFileName}) {
            if (const auto at = fileNames.find(*name); at != fileNames.end()) {
                m_faults.push_back({file.name, 0, DescriptionFaultKind::SharedFileName, *name, at->second});
                shared = true;
            }
        }
        if (shared)
            continue;
        fileNames[d.payerFileName] = file.name;
        fileNames[d.recipientFileName] = file.name;
        // The files come in text order, where 999.year follows 2016.year, so the place is sought
        // by number. Keep this order: defaultWorkingYear takes the first match as the earliest.
        const auto at = std::upper_bound(m_years.begin(), m_years.end(), d.year,
                                         [](int year, const TaxYearDescription& e) { return year < e.year; });
        m_years.insert(at, std::move(d));
    }
    // A working year's next must be described itself; without it the working
    // year stays, with no next year.
    for (auto& d : m_years) {
        // This must wait until every file is read: when 2016 is inserted, 2017 has not been
        // reached yet. A nextYear of 0 means none and is no fault.
        if (d.nextYear && !find(d.nextYear)) {
            m_faults.push_back({d.source, 0, DescriptionFaultKind::NextNotDescribed, std::to_string(d.nextYear), {}});
            d.nextYear = 0;
        }
    }
    for (const auto& d : m_years) {
        if (d.schemaFolder.empty())
            continue;
        SchemaEdition e{d.year, d.schemaFolder, {}};
        for (const auto& entry : d.schemaEntries)
            e.entries.emplace_back(entry);
        m_editions.push_back(std::move(e));
    }
}

const TaxYearDescription* TaxYears::find(int year) const
{
    for (const auto& d : m_years)
        if (d.year == year)
            return &d;
    return nullptr;
}

std::vector<int> TaxYears::workingYears() const
{
    std::vector<int> years;
    for (const auto& d : m_years)
        if (d.workingYear)
            years.push_back(d.year);
    return years;
}

const TaxYearDescription* TaxYears::defaultWorkingYear() const
{
    // A 2016 that is described but is no working year is passed over as well, and the earliest
    // working year is taken.
    if (const auto* d = find(programYear); d && d->workingYear)
        return d;
    for (const auto& d : m_years)
        if (d.workingYear)
            return &d;
    return nullptr;
}

const TaxYears& taxYears()
{
    // Built on the first call and kept; the language guarantees a single initialisation even when
    // threads call at once.
    static const TaxYears years([] {
        std::vector<YearText> texts;
        for (auto& f : years::builtInYearFiles())
            texts.push_back({std::move(f.name), std::move(f.text), f.unreadable});
        return texts;
    }());
    return years;
}

const std::vector<SchemaEdition>& schemaEditions() { return taxYears().schemaEditions(); }

const SchemaEdition* schemaEditionOf(int taxYear)
{
    // A year that is described but names no schema folder has no edition, so it gives nullptr just
    // like an unknown year.
    for (const auto& e : schemaEditions())
        if (e.taxYear == taxYear)
            return &e;
    return nullptr;
}

}  // namespace nr4::store
