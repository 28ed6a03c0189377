#pragma once

#include <string_view>

namespace nr4::store {

// PYR:NR_ACCTNUMBER as the tax authority takes it: three letters and six
// digits, the rest of the field blank.
bool validAccountNumber(std::string_view account);

}  // namespace nr4::store
