#pragma once

#include "shell/main_window.h"
#include "shell/qt_desktop.h"

#include <memory>

namespace nr4::ui {
class Ui;
}

// What the desktop program is made of: the windows each subsystem adds to the
// frame, and the desktop's services.
namespace nr4::app {

void registerWindows(shell::WindowRegistry& registry);
std::unique_ptr<ui::Ui> makeDesktopUi();
shell::HelpOpener helpOpener();

}  // namespace nr4::app
