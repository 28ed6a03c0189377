#pragma once

#include "platform/records/file_def.h"

namespace nr4::store {

// the operators, "USR:".
const records::FileDef& usersDef();

}  // namespace nr4::store
