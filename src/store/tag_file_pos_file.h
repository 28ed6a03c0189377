#pragma once

#include "platform/records/file_def.h"

namespace nr4::store {

// tag entries by position text, "TP_:"; declared with the tagging family, no operation writes them.
const records::FileDef& tagFilePosDef();

}  // namespace nr4::store
