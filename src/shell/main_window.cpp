/*
 * Builds the application frame and turns menu, toolbar and help actions into work. The menus come
 * from the menuItems() table and the toolbar from a table here, both first without text;
 * applyMenuTexts() then fills in the wording and runs again after a language or working year
 * change. Menu choices arrive at runCommand() by item name, and window commands go on to a factory
 * in the registry, whose widget is handed to the context's openDocument callback. The context's
 * callbacks capture the frame and use its status labels and document area, so they work only once
 * the constructor has made these.
 */
#include "shell/main_window.h"

#include "platform/windows/toolbar_action.h"
#include "platform/qt/access_keys.h"
#include "platform/qt/qt_translations.h"
#include "shell/frame_rules.h"
#include "shell/messages.h"
#include "shell/splash_window.h"
#include "shell/startup.h"
#include "shell/texts.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QVBoxLayout>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QPageSetupDialog>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QStatusBar>
#include <QStyle>
#include <QTextEdit>
#include <QToolBar>

namespace nr4::shell {
namespace {

// A button is known by its position in the table: the same index finds its action in m_toolbar,
// its tooltip in applyMenuTexts() and its command in forwardToolbar().
struct ToolbarButton {
    windows::ToolbarAction action;
    // Becomes the QAction's object name and is not shown; the visible text comes from the tooltip.
    const char* name;
    Text tooltip;
    QStyle::StandardPixmap icon;
};

// The order is the order on screen. Moving a row also changes what toolbarButton(index) returns:
// index 3 is Locate, for example.
constexpr ToolbarButton toolbarButtons[] = {
    {windows::ToolbarAction::FirstPage, "Top", ourFrench("Go to the First Page", "Aller à la première page"),
     QStyle::SP_MediaSkipBackward},
    {windows::ToolbarAction::PriorPage, "PageUp", ourFrench("Go to the Prior Page", "Aller à la page précédente"),
     QStyle::SP_MediaSeekBackward},
    {windows::ToolbarAction::PriorRecord, "Up",
     ourFrench("Go to the Prior Record", "Aller à l'enregistrement précédent"), QStyle::SP_ArrowUp},
    {windows::ToolbarAction::Locate, "Locate", ourFrench("Locate record", "Trouver un enregistrement"),
     QStyle::SP_FileDialogContentsView},
    {windows::ToolbarAction::NextRecord, "Down", ourFrench("Go to the Next Record", "Aller à l'enregistrement suivant"),
     QStyle::SP_ArrowDown},
    {windows::ToolbarAction::NextPage, "PageDown", ourFrench("Go to the Next Page", "Aller à la page suivante"),
     QStyle::SP_MediaSeekForward},
    {windows::ToolbarAction::LastPage, "Bottom", ourFrench("Go to the Last Page", "Aller à la dernière page"),
     QStyle::SP_MediaSkipForward},
    {windows::ToolbarAction::Select, "Select", ourFrench("Select This Record", "Sélectionner cet enregistrement"),
     QStyle::SP_DialogApplyButton},
    {windows::ToolbarAction::Insert, "Insert", ourFrench("Insert a New Record", "Insérer un nouvel enregistrement"),
     QStyle::SP_FileIcon},
    {windows::ToolbarAction::Change, "Change", ourFrench("Edit This Record", "Modifier cet enregistrement"),
     QStyle::SP_FileDialogDetailedView},
    {windows::ToolbarAction::Delete, "Delete", ourFrench("Delete This Record", "Supprimer cet enregistrement"),
     QStyle::SP_TrashIcon},
    {windows::ToolbarAction::History, "History", ourFrench("Previous value", "Valeur précédente"),
     QStyle::SP_BrowserReload},
    {windows::ToolbarAction::Help, "Help", ourFrench("Get Help", "Obtenir de l'aide"), QStyle::SP_DialogHelpButton},
};

// Calls the slot by its name, since the three text classes share no base that declares cut, copy
// and paste. With no focus, or with the focus on another kind of widget, the casts give null and
// nothing happens.
void editFocused(const char* operation)
{
    QWidget* focus = QApplication::focusWidget();
    if (qobject_cast<QLineEdit*>(focus) || qobject_cast<QTextEdit*>(focus) || qobject_cast<QPlainTextEdit*>(focus))
        QMetaObject::invokeMethod(focus, operation);
}

}  // namespace

MainWindow::MainWindow(Globals& globals, ui::Ui& ui, const WindowRegistry& registry, std::filesystem::path settingsDir,
                       HelpOpener helpOpener, QWidget* parent)
    : QMainWindow(parent)
    , m_globals(globals)
    , m_registry(registry)
    , m_helpOpener(std::move(helpOpener))
    , m_context{globals, ui, std::move(settingsDir), {}, {}, {}, {}}
    , m_printer(std::make_unique<QPrinter>())
{
    setObjectName("Main");
    qt::keepAltChordsOutOfTextFields();
    m_context.openDocument = [this](QWidget* w) {
        // A factory that showed its own window returns null; openWindow() filters that out
        // already, and this covers other callers of the callback.
        if (!w)
            return;
        qt::preferOwnAccessKeys(w);
        auto* sub = m_documents->addSubWindow(w);
        // Closing must destroy the subwindow and the widget inside it. Without this a closed
        // window would stay in subWindowList(), and closeEvent() would take it for one that
        // refused to close.
        sub->setAttribute(Qt::WA_DeleteOnClose);
        sub->setWindowTitle(w->windowTitle());
        sub->show();
        // The window chose its first field: the focus goes there, not to the window itself.
        if (QWidget* first = w->focusWidget(); first && first != w)
            first->setFocus();
        else
            w->setFocus();
    };
    m_context.runCommand = [this](const std::string& name) { runCommand(name); };
    m_context.showHelp = [this](const std::string& topic) {
        if (m_helpOpener)
            m_helpOpener(m_context, m_globals.get().helpFile, CommandKind::Window, topic);
    };
    // Zones are counted from one and m_zones from zero, so zone 3 is m_zones[2]. refreshStatus()
    // writes the same label and replaces what a window put there.
    m_context.setStatusZone3 = [this](const std::string& text) { m_zones[2]->setText(QString::fromStdString(text)); };
    m_context.setStatusZone2 = [this](const std::string& text) { m_zones[1]->setText(QString::fromStdString(text)); };
    m_context.workingYearChanged = [this] { applyMenuTexts(); };

    const auto values = globals.get();
    setWindowTitle(QString::fromStdString(frameTitle(values)));
    auto* centre = new QWidget(this);
    auto* column = new QVBoxLayout(centre);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_startHint = new QLabel(centre);
    m_startHint->setObjectName("StartHint");
    m_startHint->setContentsMargins(6, 4, 6, 4);
    m_startHint->setWordWrap(true);  // the longer French line never widens the frame
    column->addWidget(m_startHint);
    m_documents = new QMdiArea(centre);
    m_documents->setObjectName("Documents");
    // The stretch of 1 gives the documents all spare height; the hint takes only its own lines and
    // leaves no gap when hidden.
    column->addWidget(m_documents, 1);
    setCentralWidget(centre);
    // A window closed or another brought forward may follow a payer added, imported or deleted.
    connect(m_documents, &QMdiArea::subWindowActivated, this, [this] { refreshStartHint(); });
    // Only a change to the notice file of the current fileParent counts. The globals are read at
    // each change, so a new fileParent is followed without making a new watch; they must outlive
    // the frame.
    m_payerChanges = std::make_unique<qt::FileChangeWatch>(
        [&globals](const std::filesystem::path& changed) {
            return changed == records::noticeName(globals.get().fileParent);
        },
        [this] { refreshStartHint(); });
    for (int i = 0; i < 3; ++i) {
        m_zones[i] = new QLabel(this);
        m_zones[i]->setObjectName(QString("StatusZone%1").arg(i + 1));
        // The stretch factors 3, 1 and 3 make the middle zone the narrow one.
        statusBar()->addWidget(m_zones[i], i == 0 ? 3 : i == 1 ? 1 : 3);
    }
    buildMenus();
    buildToolbar();
    // Must follow buildMenus(), because it looks up every table row in m_actions with at(), which
    // throws when the row is absent.
    applyMenuTexts();
    m_zones[2]->setText(QString::fromStdString(dataDirectoryStatus(values)));
    resize(1000, 700);
}

// The child widgets are deleted by the base class, after this class's members are gone, so a late
// activation signal would otherwise run refreshStartHint() on a half-destroyed frame.
MainWindow::~MainWindow()
{
    // The documents close while the frame is taken down: none of it may answer them.
    disconnect(m_documents, nullptr, this, nullptr);
    m_payerChanges.reset();
}

// Works in one pass, so a menu's row must come before the rows that name it as parent; otherwise
// m_menus.at() throws.
void MainWindow::buildMenus()
{
    for (const auto& item : menuItems()) {
        QMenu* parentMenu = item.parent.empty() ? nullptr : m_menus.at(std::string(item.parent));
        if (item.separatorBefore && parentMenu)
            parentMenu->addSeparator();
        if (item.kind == CommandKind::Menu) {
            auto* menu = parentMenu ? parentMenu->addMenu(QString()) : menuBar()->addMenu(QString());
            menu->setObjectName(QString::fromUtf8(item.name.data(), static_cast<int>(item.name.size())));
            menu->menuAction()->setObjectName(menu->objectName());
            m_menus[std::string(item.name)] = menu;
            // A menu's own action is kept beside the commands, so that applyMenuTexts() can name
            // menus and commands in one loop.
            m_actions[std::string(item.name)] = menu->menuAction();
            continue;
        }
        // A command needs a parent menu: parentMenu is used unchecked here, and only rows of kind
        // Menu may have an empty parent.
        auto* action = parentMenu->addAction(QString());
        action->setObjectName(QString::fromUtf8(item.name.data(), static_cast<int>(item.name.size())));
        const std::string name(item.name);
        connect(action, &QAction::triggered, this, [this, name] { runCommand(name); });
        m_actions[name] = action;
    }
}

void MainWindow::buildToolbar()
{
    auto* bar = addToolBar("Toolbar");
    bar->setObjectName("Toolbar");
    for (int i = 0; i < static_cast<int>(std::size(toolbarButtons)); ++i) {
        const auto& b = toolbarButtons[i];
        auto* a = bar->addAction(style()->standardIcon(b.icon), QString());
        a->setObjectName(b.name);
        // The index is captured by value, because the loop variable is gone by the time the button
        // is clicked.
        connect(a, &QAction::triggered, this, [this, i] { forwardToolbar(i); });
        m_toolbar.push_back(a);
    }
}

void MainWindow::applyMenuTexts()
{
    const auto values = m_globals.get();
    // The title names the working year, which the data directory window may change.
    setWindowTitle(QString::fromStdString(frameTitle(values)));
    MenuTextContext c;
    c.language = values.language;
    c.switchedBack = m_switchedBack;
    c.brand = values.ravikBrand;
    c.previousTaxYear = values.previousTaxYear();
    for (const auto& item : menuItems()) {
        auto* a = m_actions.at(std::string(item.name));
        a->setText(QString::fromStdString(menuText(item, c)));
        a->setStatusTip(QString::fromStdString(menuHint(item, c.language)));
    }
    for (std::size_t i = 0; i < m_toolbar.size(); ++i) {
        const auto tip = QString::fromStdString(toolbarButtons[i].tooltip.in(c.language));
        m_toolbar[i]->setText(tip);
        m_toolbar[i]->setToolTip(tip);
    }
    qt::useQtTranslations(c.language);
    refreshStartHint();
}

void MainWindow::refreshStartHint()
{
    if (!m_startHint)
        return;
    const auto values = m_globals.get();
    // The files are asked each time rather than a count being kept, so payers added by any route
    // are noticed.
    const bool none = noPayerOnFile(values.fileNames());
    // The text is built only when it will be seen. A hidden hint may keep its old language, as it
    // is rewritten before it is shown again.
    if (none) {
        MenuTextContext c;
        c.language = values.language;
        c.switchedBack = m_switchedBack;
        c.brand = values.ravikBrand;
        c.previousTaxYear = values.previousTaxYear();
        m_startHint->setText(QString::fromStdString(startHint(c)));
    }
    m_startHint->setVisible(none);
}

// Finds menus as well as commands, and gives null for an unknown name.
QAction* MainWindow::action(const std::string& itemName) const
{
    auto it = m_actions.find(itemName);
    return it == m_actions.end() ? nullptr : it->second;
}

QAction* MainWindow::toolbarButton(int index) const { return m_toolbar.at(static_cast<std::size_t>(index)); }

// Takes 1 to 3, without a range check.
QString MainWindow::statusZone(int zone) const { return m_zones[zone - 1]->text(); }

void MainWindow::closeSplash()
{
    if (m_splash)
        m_splash->finish();
}

// The flag is only a first condition: the operator file is read again when the splash closes,
// since an operator may have been added meanwhile.
void MainWindow::showSplash(bool noOperators)
{
    m_splashOpensOperators = noOperators;
    m_splash = new SplashWindow([this] {
        // Cleared before anything else, because runCommand() below calls closeSplash(), which must
        // not call finish() again on a splash that is closing.
        m_splash = nullptr;
        // The operator list opens by itself only while the file still holds none.
        if (m_splashOpensOperators) {
            const auto values = m_globals.get();
            if (auto operators = operatorsOnFile(values.fileNames()); !operators) {
                const auto& failed = operators.result();
                m_context.ui.show(
                    recordMessage(messageTable(values.language), failed.message(), failed.failure().values));
            } else if (operators->count == 0) {
                runCommand("?BROWSEOPERATORS");
            }
        }
    });
    // Centres the splash on the frame. With the frame's centre at (600, 400) and a splash of 400
    // by 300, whose own centre is (199, 149), the top left corner lands at (401, 251).
    m_splash->move(geometry().center() - m_splash->rect().center());
    m_splash->show();
}

// An unknown name is ignored silently. Every kind except Menu, which is only a heading, first
// closes the splash.
void MainWindow::runCommand(const std::string& itemName)
{
    const MenuItem* item = findMenuItem(itemName);
    if (!item)
        return;
    if (item->kind != CommandKind::Menu)
        closeSplash();
    switch (item->kind) {
    case CommandKind::Menu: return;
    case CommandKind::Window:
        openWindow(*item);
        // A factory that showed its own window activates no document, so the activation signal
        // can't be relied on to update the hint.
        refreshStartHint();
        return;
    case CommandKind::SwitchLanguage:
        switchLanguage(m_globals, m_context.settingsDir);
        // Read after the switch, so it is true on arriving in English and false on arriving in
        // French. It must be set before applyMenuTexts(), which picks the second English wording
        // by it.
        m_switchedBack = m_globals.get().language == Language::English;
        applyMenuTexts();
        refreshStatus();
        return;
    case CommandKind::PrintSetup: {
        QPageSetupDialog dialog(m_printer.get(), this);
        dialog.exec();
        return;
    }
    // Goes through closeEvent(), so a document that refuses to close also stops Exit.
    case CommandKind::Exit: close(); return;
    case CommandKind::Cut: editFocused("cut"); return;
    case CommandKind::Copy: editFocused("copy"); return;
    case CommandKind::Paste: editFocused("paste"); return;
    case CommandKind::Tile: m_documents->tileSubWindows(); return;
    case CommandKind::Cascade: m_documents->cascadeSubWindows(); return;
    case CommandKind::ArrangeIcons: arrangeIcons(); return;
    case CommandKind::HelpContents:
    case CommandKind::HelpSearch:
    case CommandKind::HelpOnHelp:
        // Help follows the language switch, as every window opened after it does.
        if (m_helpOpener)
            m_helpOpener(m_context, m_globals.get().helpFile, item->kind, "Overview.htm");
        return;
    }
}

void MainWindow::openWindow(const MenuItem& item)
{
    const auto values = m_globals.get();
    // These two commands need a current payer, and 0 means none is chosen. The test comes before
    // the registry lookup, so its message wins over the one for an unavailable window.
    if ((item.name == "?BROWSERECIPIENTS" || item.name == "?IMPORTRECIPIENTS") && values.currentPayer == 0) {
        m_context.ui.show(payerRequiredMessage(values.language));
        return;
    }
    const WindowFactory* factory = m_registry.find(std::string(item.name));
    if (!factory) {
        m_context.ui.show(notAvailableMessage(values.language));
        return;
    }
    // Set before the factory runs, so that it already sees the new mode. A row with 0 leaves the
    // previous mode in place.
    if (item.runMode)
        m_globals.update([&](GlobalValues& v) { v.runMode = item.runMode; });
    // A factory returns its new document window, or nothing when it showed itself.
    if (QWidget* w = (*factory)(m_context))
        m_context.openDocument(w);
}

void MainWindow::forwardToolbar(int index)
{
    closeSplash();
    QMdiSubWindow* active = m_documents->activeSubWindow();
    if (!active)
        return;
    // A cross-cast: the document's class must derive from ToolbarTarget beside QWidget. Documents
    // that don't are left alone.
    if (auto* target = dynamic_cast<windows::ToolbarTarget*>(active->widget()))
        target->toolbarAction(toolbarButtons[index].action);
}

void MainWindow::refreshStatus() { m_zones[2]->setText(QString::fromStdString(dataDirectoryStatus(m_globals.get()))); }

// Lines up the minimized windows from the left along the bottom edge. In a viewport 600 high,
// icons of 160 by 30 go to (0, 570), (160, 570) and (320, 570); other windows take no room in the
// row.
void MainWindow::arrangeIcons()
{
    int x = 0;
    const int bottom = m_documents->viewport()->height();
    for (QMdiSubWindow* sub : m_documents->subWindowList()) {
        if (!sub->isMinimized())
            continue;
        sub->move(x, bottom - sub->height());
        x += sub->width();
    }
}

// Each document is asked to close, and those that refuse stay in the list and keep the frame open.
// Documents that agreed are gone by then, even though the frame stays.
void MainWindow::closeEvent(QCloseEvent* event)
{
    closeSplash();
    m_documents->closeAllSubWindows();
    if (!m_documents->subWindowList().isEmpty()) {
        event->ignore();  // a form kept its changes
        return;
    }
    event->accept();
}

}  // namespace nr4::shell
