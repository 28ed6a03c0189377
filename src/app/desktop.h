#pragma once

#include "platform/cli/command.h"

#include <string>
#include <vector>

namespace nr4::app {

// A picture of the main window instead of a session: the menu commands run
// first, the picture is taken after waitMs.
struct Screenshot {
    std::string file;
    std::vector<std::string> commands;
    int waitMs = 800;
};

// The desktop program in the start-up directory; with a screenshot, only long
// enough to take it.
int runDesktop(int argc, char** argv, const Screenshot* screenshot = nullptr);

// `nr4 screenshot FILE.png [--command ?ITEM]... [--wait MS]`.
cli::Command screenshotCommand();

}  // namespace nr4::app
