#pragma once

#include "platform/records/file_def.h"

namespace nr4::store {

// the transmitter of the electronic return, "TRA:".
const records::FileDef& transmitterDef();

}  // namespace nr4::store
