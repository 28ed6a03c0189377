#pragma once

#include "platform/ui/ui.h"
#include "shell/globals.h"

#include <filesystem>
#include <functional>
#include <map>
#include <string>

class QWidget;

namespace nr4::shell {

// What every window of the desktop program gets when it opens: the process-wide
// values, the interaction port, and the frame's services. A window reads the
// language once, when it opens, and keeps it.
struct DesktopContext {
    Globals& globals;
    ui::Ui& ui;
    std::filesystem::path settingsDir;  // "Kestrin.ini", "WIN.INI"
    std::function<void(QWidget*)> openDocument;  // shows a window inside the frame
    std::function<void(const std::string& topic)> showHelp;  // "Operators.htm"
    std::function<void(const std::string& command)> runCommand;  // a menu command by its name, "?BROWSEOPERATORS"
    std::function<void(const std::string& text)> setStatusZone3;  // data directory or current payer
    std::function<void(const std::string& text)> setStatusZone2 = {};  // type of the current payer's data
    std::function<void()> workingYearChanged = {};  // the frame's title and menus follow
};

// The windows that subsystems add to the frame, by the name of the command
// that opens them. The frame knows none of them itself.
using WindowFactory = std::function<QWidget*(DesktopContext&)>;

class WindowRegistry {
public:
    void add(const std::string& command, WindowFactory factory) { m_factories[command] = std::move(factory); }
    const WindowFactory* find(const std::string& command) const
    {
        auto it = m_factories.find(command);
        return it == m_factories.end() ? nullptr : &it->second;
    }

private:
    std::map<std::string, WindowFactory> m_factories;
};

}  // namespace nr4::shell
