#pragma once

#include "platform/cli/command.h"

namespace nr4::app {

// `nr4 print`: the forms' slips, summary and labels, and the reports recon,
// status and recipients, through the one page renderer.
cli::Command printCommand();

}  // namespace nr4::app
