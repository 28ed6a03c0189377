#pragma once

#include "platform/records/record.h"
#include "platform/records/result.h"
#include "store/lookup_file.h"
#include "store/recipient_rules.h"
#include "store/tax_year_description.h"
#include "store/tax_year.h"

#include <cstdint>
#include <string_view>
#include <vector>

// Rules about a payer that the forms, the selection, the check before filing
// and the electronic return share.
namespace nr4::store {

// PYR:NR_ACCTNUMBER as typed so far: up to three capital letters, then digits,
// nine characters at most.
bool accountNumberBeginning(std::string_view number);
// Three capital letters and six digits (trailing blanks ignored).
bool accountNumberShaped(std::string_view number);
// A whole account number: shaped so, and its six digits are not all zeros,
// which name no account.
bool accountNumberWellFormed(std::string_view number);

// The payer's country as the Lookup file lists it, when it is not blank.
void checkPayerCountry(const CodeLists& codes, const records::Record& payer, std::vector<Finding>& findings);
// The income code and currency of line 0 or 1 as the Lookup file lists
// them. A line that is filed needs both, an income code of two digits other
// than 00 and a currency of three capitals; a line that is not filed (yet)
// may leave either blank.
void checkPayerLineCodes(const CodeLists& codes, const records::Record& payer, int line, bool filed,
                         std::vector<Finding>& findings);
// The country, the province or state and both lines' codes of a payer that
// may still be unfinished: a code that is not blank is one the Lookup file lists.
void checkPayerCodes(const CodeLists& codes, const records::Record& payer, std::vector<Finding>& findings);

// Why the electronic return of a year and kind does not take a payer.
enum class ReturnExclusion {
    None,
    OtherYear,  // PYR:YEAR is not the return's year
    NoSlip,  // no recipient has NR4 data (PYR:NUMBERSLIPSNR is 0)
    OnPaper,  // PYR:FILINGMETHOD below '3'
    OtherKind,  // PYR:DATAORGAMCXL is not the return's kind
};

// PYR:FILINGMETHOD '1' or '2': the payer files on paper, done or not.
bool filesOnPaper(const records::Record& payer);

// Whether data of this type (PYR:DATAORGAMCXL) is amended, the only data
// whose summary carries the amendment note.
bool carriesAmendmentNote(std::string_view dataType);
// The amendment note the payer's summary carries: its PYR:AMENDMENTNOTE
// without surrounding blanks when its data is amended and its layout holds a
// note; empty (no element written) otherwise.
std::string_view filedAmendmentNote(const records::Record& payer);
// A note longer than the year's edition takes is refused; a note on a payer
// whose data is not amended is told, as it is not filed.
void checkAmendmentNote(const TaxYearDescription& year, const records::Record& payer, std::vector<Finding>& findings);

// The payers the electronic return takes: of its year and kind, filing
// electronically (method '3' or higher) and with at least one slip. The
// selection window offers only these, the command line's "all" means these.
ReturnExclusion returnExclusion(const records::Record& payer, TaxYear filingYear, std::string_view dataType);
inline bool takenByReturn(const records::Record& payer, TaxYear filingYear, std::string_view dataType)
{
    return returnExclusion(payer, filingYear, dataType) == ReturnExclusion::None;
}

// The most recipients a payer can have: its count PYR:NUMBERONFILE is a short
// field, and the reports, the labels and the copies read the count from it.
inline constexpr std::int64_t mostRecipientsOfPayer = 32767;
// Of the record and file message table: "%Payer would have %Count recipients".
inline constexpr int tooManyRecipientsMessage = 113;

// Puts the payer's two counts into its record: the recipients on file and,
// of those, the ones with NR4 data. A payer with more recipients than its
// count can hold is refused (tooManyRecipientsMessage) and left unchanged:
// a count is never stored cut.
records::Result setPayerCounts(records::Record& payer, std::int64_t onFile, std::int64_t slips);
// The refusal of setPayerCounts.
bool tooManyRecipients(const records::Result& r);

}  // namespace nr4::store
