#pragma once

#include "platform/cli/command.h"

#include <string>
#include <vector>

namespace nr4::app {

// A picture of the main window instead of a session: the menu commands run
// and the buttons are pressed in their order, each button in the window in
// front (by its object name: "changeButton" opens the highlighted record's
// form); the picture is taken after waitMs.
struct Screenshot {
    // A menu command ("?BROWSEPAYERS") or a button to press, in the order given.
    struct Step {
        bool press = false;
        std::string name;
    };
    std::string file;
    std::vector<Step> steps;
    int waitMs = 800;
};

// The desktop program in the start-up directory; with a screenshot, only long
// enough to take it.
int runDesktop(int argc, char** argv, const Screenshot* screenshot = nullptr);

// `nr4 screenshot FILE.png [--command ?ITEM]... [--press BUTTON]... [--wait MS]`.
cli::Command screenshotCommand();

}  // namespace nr4::app
