#pragma once

#include "platform/records/file_def.h"

#include <string_view>

namespace nr4::store {

// The payers (filers) of the return, "PYR:"; the second handle "PYR2:" (no
// defaults or checks of its own) and last year's payers "P150:" share the layout.
const records::FileDef& payerDef();
const records::FileDef& payer2Def();
const records::FileDef& payer2015Def();

// The summary's amounts (box 82, NR601 and NR602): like the slips' amounts
// they have no sign, and a negative one is refused where it is typed.
inline constexpr std::string_view payerSummaryAmounts[] = {"TAXREMITTANCES", "GROSSNR601_602", "TAXNR601_602"};
// Of the record and file message table: "The amount of %Field cannot be negative".
inline constexpr int negativeAmountMessage = 110;

}  // namespace nr4::store
