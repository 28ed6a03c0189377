#pragma once

#include "platform/cli/command.h"

namespace nr4::filing {

// `nr4 file` as a subcommand of the program: the filing reports as PDF files
// through the one page renderer.
cli::Command fileCommand();

}  // namespace nr4::filing
