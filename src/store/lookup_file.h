#pragma once

#include "platform/records/file_def.h"

namespace nr4::store {

// coded values of the lookup topics, "LOO:"; read-only reference data.
const records::FileDef& lookupDef();

}  // namespace nr4::store
