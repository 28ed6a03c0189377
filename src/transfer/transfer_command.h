#pragma once

#include "platform/cli/command.h"

// nr4 import-prior and nr4 copy: the two transfers without a window.
namespace nr4::transfer {

// `nr4 import-prior DIR [--keep-year] [--keep-amounts] [--keep-empty]`.
cli::Command importPriorCommand();
// `nr4 copy FROM TO --payers all|ID[,ID...] [--duplicate]`.
cli::Command copyCommand();

}  // namespace nr4::transfer
