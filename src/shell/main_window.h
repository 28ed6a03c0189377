#pragma once

#include "platform/qt/file_change_watch.h"
#include "shell/menu_commands.h"
#include "shell/qt_desktop.h"

#include <QMainWindow>

#include <functional>
#include <map>
#include <memory>

class QAction;
class QLabel;
class QMdiArea;
class QMenu;
class QPrinter;

namespace nr4::shell {

class SplashWindow;

// How the frame opens help: the help file it was bound to at start-up and what to show.
using HelpOpener
    = std::function<void(DesktopContext&, const std::string& helpFile, CommandKind entry, const std::string& topic)>;

// The program's main frame: menus, toolbar, status bar and the document
// windows inside it.
class MainWindow : public QMainWindow {
public:
    MainWindow(Globals& globals, ui::Ui& ui, const WindowRegistry& registry, std::filesystem::path settingsDir,
               HelpOpener helpOpener, QWidget* parent = nullptr);
    ~MainWindow() override;

    DesktopContext& context() { return m_context; }
    QMdiArea* documents() const { return m_documents; }
    QAction* action(const std::string& itemName) const;
    QAction* toolbarButton(int index) const;
    QString statusZone(int zone) const;
    // The line above the documents that says how to start; hidden once a payer is on file.
    QLabel* startHintLine() const { return m_startHint; }

    // Runs a menu command by its item name, as if the user chose it.
    void runCommand(const std::string& itemName);
    // The menu texts of the current language.
    void applyMenuTexts();
    // Shows the splash window; when it closes with no operator on file, the
    // operator list opens by itself.
    void showSplash(bool noOperators);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void buildMenus();
    void buildToolbar();
    void openWindow(const MenuItem& item);
    void forwardToolbar(int index);
    void refreshStatus();
    void refreshStartHint();
    void arrangeIcons();
    void closeSplash();

    Globals& m_globals;
    const WindowRegistry& m_registry;
    HelpOpener m_helpOpener;
    DesktopContext m_context;
    bool m_switchedBack = false;
    QMdiArea* m_documents = nullptr;
    std::map<std::string, QAction*> m_actions;
    std::map<std::string, QMenu*> m_menus;
    std::vector<QAction*> m_toolbar;
    QLabel* m_zones[3] = {nullptr, nullptr, nullptr};
    QLabel* m_startHint = nullptr;  // how to start, while no payer is on file
    std::unique_ptr<QPrinter> m_printer;
    SplashWindow* m_splash = nullptr;
    bool m_splashOpensOperators = false;
    // A job that adds or removes payers (an import, a copy) shows in the start line.
    std::unique_ptr<qt::FileChangeWatch> m_payerChanges;
};

}  // namespace nr4::shell
