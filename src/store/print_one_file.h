#pragma once

#include "platform/records/file_def.h"

namespace nr4::store {

// the print queue of the recipients selected for a slip or label job, "ONE:".
const records::FileDef& printOneDef();

}  // namespace nr4::store
