#pragma once

#include "platform/text/language.h"

#include <string>
#include <string_view>
#include <vector>

namespace nr4::shell {

// What a menu item does when chosen.
enum class CommandKind {
    Menu,  // opens a submenu
    Window,  // opens the window registered under the item's name
    SwitchLanguage,
    PrintSetup,
    Exit,
    Cut,
    Copy,
    Paste,
    Tile,
    Cascade,
    ArrangeIcons,
    HelpContents,
    HelpSearch,
    HelpOnHelp,
};

// One item of the frame's menu tree: its name, its place, its three texts
// (at start-up, after switching back to English, in French; empty means "the
// start-up text"), its status hint and its command.
struct MenuItem {
    std::string_view name;
    std::string_view parent;  // empty for the menu bar
    std::string_view english;
    std::string_view englishAgain;
    std::string_view french;
    std::string_view hint;
    CommandKind kind;
    int runMode = 0;  // G:RunMode set just before the window opens
    bool separatorBefore = false;
};

const std::vector<MenuItem>& menuItems();
const MenuItem* findMenuItem(std::string_view name);

struct MenuTextContext {
    Language language = Language::English;
    bool switchedBack = false;  // English after a switch from French
    bool brand = false;  // G:RavikBrand
    int previousTaxYear = 2015;
};

// The text an item shows now.
std::string menuText(const MenuItem& item, const MenuTextContext& context);
// "Internet | Internet Gateway": the item under its menus as they show it in
// that language, without access letters or a closing "...".
std::string menuPath(std::string_view name, Language language);
// Its status hint in the language given.
std::string menuHint(const MenuItem& item, Language language);

}  // namespace nr4::shell
