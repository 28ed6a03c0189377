#pragma once

#include "platform/records/file_def.h"
#include "platform/records/record.h"
#include "store/tax_year_description.h"

#include <string>
#include <string_view>

// What a year's payer and recipient records hold beyond the earliest layout.
namespace nr4::store {

// The layouts of the year's record files, by the fields its description says
// they add: slip-income-codes the recipient's own codes, canadian-number also
// its Canadian number, amendment-note the payer's note. A year that adds none
// has the earliest layouts, so its records cost what they always did.
const records::FileDef& payerDefOf(const TaxYearDescription& year);
const records::FileDef& recipientDefOf(const TaxYearDescription& year);

// The income code or currency of a slip line (1 or 2): the recipient's own
// where its layout holds one and it is set, else the payer's.
std::string_view slipIncomeCode(const records::Record& payer, const records::Record& recipient, int line);
std::string_view slipCurrency(const records::Record& payer, const records::Record& recipient, int line);

// EMP:CINKIND: "sin" (a SIN, ITN or TTN), "bn" (a business number), "trust";
// blank when the recipient has no Canadian number.
enum class CanadianNumberKind { None, Sin, BusinessNumber, Trust };
inline constexpr std::string_view canadianNumberKindCodes[] = {"", "sin", "bn", "trust"};

enum class CanadianNumberFault {
    None,
    UnknownKind,  // a kind other than those above
    NumberWithoutKind,
    KindWithoutNumber,
    WrongShape,  // the number has not the kind's shape of the description
};

// Whether the kind and number make a Canadian number of the year's shapes
// (surrounding blanks of the number ignored).
CanadianNumberFault checkCanadianNumber(const CanadianNumberShape& shape, std::string_view kind,
                                        std::string_view number);

// The element inside <CIN> and its value: the kind's element, or the SIN's
// element with the no-number value for a recipient without one.
struct CanadianNumberElement {
    std::string element;
    std::string value;
};
CanadianNumberElement canadianNumberElement(const CanadianNumberShape& shape, std::string_view kind,
                                            std::string_view number);

}  // namespace nr4::store
