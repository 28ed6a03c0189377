#pragma once

#include "platform/records/file_def.h"

namespace nr4::store {

// tag sets, "TS_:"; declared with the tagging family, no operation writes them.
const records::FileDef& tagSetDef();

}  // namespace nr4::store
