#pragma once

#include "store/schema_editions.h"
#include "store/tax_year_description.h"

#include <string>
#include <vector>

// The tax years the program knows: the descriptions it reads at start-up.
// A description with a fault is refused with its faults and the others stay;
// nothing here is looked up per record (a run takes its year's description
// once, through store::TaxYear).
namespace nr4::store {

struct YearText {
    std::string name;  // "2016.year"
    std::string text;
    bool unreadable = false;
};

class TaxYears {
public:
    explicit TaxYears(std::vector<YearText> files);
    TaxYears(const TaxYears&) = delete;
    TaxYears& operator=(const TaxYears&) = delete;

    // Every fault of every refused description, by file and line.
    const std::vector<DescriptionFault>& faults() const { return m_faults; }
    // The described years in order.
    const std::vector<TaxYearDescription>& years() const { return m_years; }
    const TaxYearDescription* find(int year) const;
    // The years offered as the year the program works on.
    std::vector<int> workingYears() const;
    // The year worked on until one is chosen: 2016, whose files the program
    // has always kept, else the earliest working year; nullptr when none is described.
    const TaxYearDescription* defaultWorkingYear() const;
    // The schema editions of the years that name one.
    const std::vector<SchemaEdition>& schemaEditions() const { return m_editions; }

private:
    std::vector<TaxYearDescription> m_years;
    std::vector<DescriptionFault> m_faults;
    std::vector<SchemaEdition> m_editions;
};

// The descriptions built into the program, read once.
const TaxYears& taxYears();

}  // namespace nr4::store
