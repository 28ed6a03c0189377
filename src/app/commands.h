#pragma once

#include "platform/cli/command.h"

#include <vector>

namespace nr4::app {

// Every subcommand of nr4, in the order `nr4 --help` lists them.
std::vector<cli::Command> commands();

// nr4 with its arguments: a subcommand, or the desktop program.
int runProgram(int argc, char** argv);

}  // namespace nr4::app
