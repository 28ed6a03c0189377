#pragma once

#include "platform/cli/command.h"

namespace nr4::reports {

// `nr4 print`: the forms' slips and summary, and the reports recon, status and
// recipients, through the one page renderer.
cli::Command printCommand();

}  // namespace nr4::reports
