#pragma once

#include "filing/transmittal.h"
#include "platform/records/record.h"
#include "platform/records/result.h"
#include "platform/records/value_or.h"
#include "platform/text/placeholders.h"
#include "platform/text/language.h"
#include "shell/texts.h"
#include "store/file_set.h"
#include "store/tax_year.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

// The check before filing: the tax authority refuses a whole return for one
// bad slip, so the selected payers' data are held against the rules of the
// return's tax year before anything is sent.
namespace nr4::filing {

enum class Severity { Error, Warning };

struct Problem {
    Severity severity = Severity::Error;
    std::int64_t payerId = 0;  // 0: the transmitter or the return as a whole
    std::int64_t recipientId = 0;  // 0: the payer itself
    std::string payer;  // as messages name it (name line 1, identifier)
    std::string recipient;
    shell::Text field;  // what is wrong is in this field
    shell::Text what;  // what is wrong; %Value stands for the value found
    text::Placeholders values;

    std::string fieldText(Language language) const { return field.in(language); }
    std::string text(Language language) const;
};

std::string severityText(Severity severity, Language language);
bool hasErrors(const std::vector<Problem>& problems);

struct CheckRun {
    store::TaxYear filingTaxYear = store::TaxYear::current();  // G:FilingTaxYear
    std::vector<std::int64_t> payerIds;  // the selected payers
    std::int64_t user = 0;  // G:User, for the payers whose contact is the operator's
    std::filesystem::path workFile;  // "NR4RCTTAX.001" once written: the XML's size is estimated from it
    // The description whose edition rules and filing threshold are held;
    // nullptr: filingTaxYear's.
    const store::TaxYearDescription* rules = nullptr;
    Transmittal transmittal = Transmittal::Original;  // the shape the transmitter is held to
};

// The largest XML file the Internet filing service takes, and a generous
// estimate of the XML made from a work file of this many bytes.
inline constexpr std::uintmax_t xmlSizeLimit = 150'000'000;
std::uintmax_t estimatedXmlBytes(std::uintmax_t workFileBytes);

// What rides on the check's one read of the records (the work files of the
// return): each payer the return takes, its slips, each payer of the
// selection gone through.
class CheckedRecords {
public:
    virtual ~CheckedRecords() = default;
    // The recipient fields it needs read besides those the check reads.
    virtual std::vector<int> recipientFields(const records::FileDef& recipients) const = 0;
    virtual void payer(const records::Record& payer) = 0;
    // false: reading stops (cancelled).
    virtual bool slip(const records::Record& payer, const records::Record& recipient) = 0;
    virtual void payerDone(const records::Record& payer) = 0;
    // After each payer of the selection; false: reading stops (cancelled).
    virtual bool gone(long long done, long long total) = 0;
};

// The problems found, transmitter first, then payer by payer in the order
// given. Payers and recipients are chosen as the filing pass chooses them.
// When a file cannot be read the failure is given instead. alongside, when
// given, sees the records as they are read; stopped by it, the check ends
// with the problems found so far.
records::ValueOr<std::vector<Problem>> checkBeforeFiling(const CheckRun& run, const records::Record& transmitter,
                                                         store::FileSet& files, CheckedRecords* alongside = nullptr);

}  // namespace nr4::filing
