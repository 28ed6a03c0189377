#pragma once

#include "platform/cli/command.h"

namespace nr4::shell {

// `nr4 files`: the record files found and created, through the desktop's own start-up.
cli::Command filesCommand();

}  // namespace nr4::shell
