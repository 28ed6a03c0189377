#pragma once

#include "platform/records/record.h"

#include <optional>
#include <string_view>

// Rules about a recipient that maintenance, the demonstration data, the
// reports and the electronic return share.
namespace nr4::store {

// Whether the recipient has a slip: any of boxes 16, 17, 26 and 27 above zero.
bool hasSlipData(const records::Record& recipient);
// EMP:PRINT_NR set from the amounts, as saving a recipient does.
void setSlipFlag(records::Record& recipient);

// The description of an exemption code (boxes 18 and 28), in English in both
// languages: empty for a blank code, nothing for a code outside the table.
std::optional<std::string_view> exemptionDescription(std::string_view code);

}  // namespace nr4::store
