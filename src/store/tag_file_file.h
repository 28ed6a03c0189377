#pragma once

#include "platform/records/file_def.h"

namespace nr4::store {

// the tagged records of an operator's selection for a job, "TF_:".
const records::FileDef& tagFileDef();

}  // namespace nr4::store
