#pragma once

#include "platform/records/file_def.h"

namespace nr4::store {

// The recipients of one payer with their slip amounts, "EMP:"; the second
// handle "EMP2:" and last year's recipients "C150:" share the layout.
const records::FileDef& recipientDef();
const records::FileDef& recipient2Def();
const records::FileDef& recipient2015Def();

}  // namespace nr4::store
