#pragma once

#include "platform/windows/window_services.h"
#include "shell/messages.h"
#include "shell/qt_desktop.h"

namespace nr4::shell {

// A window's services in the language it opened in: its record and file
// messages come from that language's table whatever is installed later.
inline windows::WindowServices windowServices(shell::DesktopContext& ctx, Language language)
{
    return {ctx.ui, language, [language](int id, const text::Placeholders& values) {
                return shell::recordMessage(shell::messageTable(language), id, values);
            }};
}

}  // namespace nr4::shell
