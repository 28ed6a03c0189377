#pragma once

#include "platform/records/record.h"

// Rules about a recipient that maintenance, the demonstration data, the
// reports and the electronic return share.
namespace nr4::store {

// Whether the recipient has a slip: any of boxes 16, 17, 26 and 27 above zero.
bool hasSlipData(const records::Record& recipient);
// EMP:PRINT_NR set from the amounts, as saving a recipient does.
void setSlipFlag(records::Record& recipient);

}  // namespace nr4::store
