#pragma once

#include "platform/cli/command.h"

namespace nr4::demo {

// `nr4 demo DIR [--payers N] [--recipients M]`.
cli::Command demoCommand();

}  // namespace nr4::demo
