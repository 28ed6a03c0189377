#pragma once

#include "platform/cli/command.h"

namespace nr4::forms {

// `nr4 print slips|summary` as a subcommand of the program: PDF files and
// printers through the one page renderer.
cli::Command printCommand();

}  // namespace nr4::forms
