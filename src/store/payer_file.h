#pragma once

#include "platform/records/file_def.h"

namespace nr4::store {

// The payers (filers) of the return, "PYR:"; the second handle "PYR2:" (no
// defaults or checks of its own) and last year's payers "P150:" share the layout.
const records::FileDef& payerDef();
const records::FileDef& payer2Def();
const records::FileDef& payer2015Def();

}  // namespace nr4::store
