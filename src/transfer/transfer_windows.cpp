/*
 * Puts windows around the prior-year import and the copy of payer data. Each window only moves
 * values between its controls and a session object, which does the checking; it ends with result 1
 * when the session accepts and 0 on Cancel. The two run functions pass these windows as callbacks
 * to transferOldWinData and transferWinData, which own the order of the steps.
 * registerTransferWindows connects both chains to their menu entries and starts them from the
 * event loop.
 */
#include "transfer/transfer_windows.h"

#include "platform/qt/document_window.h"
#include "selection/jobs.h"
#include "selection/qt_tagging.h"

#include <QApplication>
#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace nr4::transfer {
namespace {

// Sessions and texts use std::string and the widgets QString; these two convert between them as
// UTF-8, so accented French texts and directory names survive both ways.
QString q(const std::string& s) { return QString::fromStdString(s); }
std::string s(const QString& text) { return text.toStdString(); }

// Longest directory the entries take.
constexpr int directoryLength = 249;

QLineEdit* directoryEntry(QWidget* parent, const char* name, const std::string& value)
{
    auto* entry = new QLineEdit(q(value), parent);
    entry->setObjectName(name);
    // Qt also cuts text that is already in the entry, so a longer directory from the session shows
    // only its first 249 characters, and those are what the window hands back.
    entry->setMaxLength(directoryLength);
    entry->setMinimumWidth(360);
    return entry;
}

QLabel* prompt(QWidget* parent, const std::string& text, QWidget* buddy)
{
    auto* label = new QLabel(q(text), parent);
    // The buddy makes the & letter of the prompt work: Alt+F on "&From" moves the focus to the
    // entry. The entry therefore has to exist before its prompt is made.
    label->setBuddy(buddy);
    return label;
}

QPushButton* button(QWidget* parent, const char* name, const std::string& text)
{
    auto* b = new QPushButton(q(text), parent);
    b->setObjectName(name);
    // A browse button would otherwise get the usual minimum width of a push button; it is sized to
    // four dots in the current font plus 16 pixels of margin.
    if (text == "...")
        b->setFixedWidth(b->fontMetrics().horizontalAdvance("....") + 16);
    return b;
}

}  // namespace

// The session is kept by reference and must outlive the window. It belongs to transferOldWinData,
// which waits for the window's result before going on.
PriorImportWindow::PriorImportWindow(shell::DesktopContext& ctx, PriorImportSession& session, QWidget* parent)
    : qt::StepWindow(0, parent)
    , m_ctx(ctx)
    , m_session(session)
{
    const auto& t = session.texts();
    setObjectName("GetOldTfrDirs");
    setWindowTitle(q(t.title));
    // The window frees itself on closing, which is why runPriorImport creates it with new and
    // never deletes it. Nothing may use its pointer after that.
    setAttribute(Qt::WA_DeleteOnClose);
    auto* layout = new QVBoxLayout(this);
    auto* dirs = new QGridLayout;
    m_from = directoryEntry(this, "from", session.fromDir());
    m_browse = button(this, "browse", "...");
    m_to = directoryEntry(this, "to", session.toDir());
    // The import goes into the current data directory, so the target is shown but cannot be
    // changed here.
    m_to->setReadOnly(true);
    dirs->addWidget(prompt(this, t.fromPrompt, m_from), 0, 0);
    dirs->addWidget(m_from, 0, 1);
    dirs->addWidget(m_browse, 0, 2);
    dirs->addWidget(prompt(this, t.toPrompt, m_to), 1, 0);
    dirs->addWidget(m_to, 1, 1);
    layout->addLayout(dirs);
    m_year = new QCheckBox(q(t.yearOption), this);
    m_money = new QCheckBox(q(t.moneyOption), this);
    m_delete = new QCheckBox(q(t.deleteOption), this);
    m_year->setObjectName("yearOption");
    m_money->setObjectName("moneyOption");
    m_delete->setObjectName("deleteOption");
    // The boxes start from the session's options and are written back only in continueImport, so
    // Cancel leaves the options as they were.
    const auto& o = session.options();
    m_year->setChecked(o.year);
    m_money->setChecked(o.money);
    m_delete->setChecked(o.deleteEmpty);
    for (auto* box : {m_year, m_money, m_delete})
        layout->addWidget(box);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    m_continue = button(this, "continue", t.continueButton);
    m_cancel = button(this, "cancel", t.cancelButton);
    m_continue->setDefault(true);
    buttons->addWidget(m_continue);
    buttons->addWidget(m_cancel);
    layout->addLayout(buttons);

    connect(m_browse, &QPushButton::clicked, this, [this] {
        // What was typed goes to the session first, so the chooser opens there. Reading the
        // session back afterwards is right in both cases: it holds the chosen folder or, after a
        // cancelled chooser, the typed text.
        m_session.setFromDir(s(m_from->text()));
        m_session.select();
        m_from->setText(q(m_session.fromDir()));
    });
    connect(m_continue, &QPushButton::clicked, this, &PriorImportWindow::continueImport);
    connect(m_from, &QLineEdit::returnPressed, this, &PriorImportWindow::continueImport);
    connect(m_cancel, &QPushButton::clicked, this, &PriorImportWindow::cancel);
}

void PriorImportWindow::continueImport()
{
    // The session knows nothing of the controls until this point, so the directory and all three
    // options must be handed over before continueStep checks, stores and packs them.
    m_session.setFromDir(s(m_from->text()));
    auto& o = m_session.options();
    o.year = m_year->isChecked();
    o.money = m_money->isChecked();
    o.deleteEmpty = m_delete->isChecked();
    const bool done = m_session.continueStep();
    // Shows the path as the session now holds it, without trailing spaces and with its separator,
    // also when the window stays open because the directory has no data.
    m_from->setText(q(m_session.fromDir()));
    if (!done) {
        m_browse->setFocus();
        return;
    }
    end(1);
}

// Any result but 1 makes runPriorImport's callback return false, and transferOldWinData then stops
// before the import.
void PriorImportWindow::cancel() { end(0); }

void PriorImportWindow::keyPressEvent(QKeyEvent* event)
{
    // F1 is taken only when the context has a help function; otherwise it goes on to the base
    // class like the other keys.
    if (event->key() == Qt::Key_F1 && m_ctx.showHelp) {
        m_ctx.showHelp(priorImportHelpTopic);
        return;
    }
    qt::StepWindow::keyPressEvent(event);
}

// Unlike the import window, both directories can be typed and chosen here. The session is again
// held by reference and has to outlive the window.
CopyDirsWindow::CopyDirsWindow(shell::DesktopContext& ctx, CopyDirsSession& session, QWidget* parent)
    : qt::StepWindow(0, parent)
    , m_ctx(ctx)
    , m_session(session)
{
    const auto& t = session.texts();
    setObjectName("GetDataTfrDirs");
    setWindowTitle(q(t.title));
    setAttribute(Qt::WA_DeleteOnClose);
    // Created in the order of the controls: "..." from, "..." to, Continue, Cancel, the two entries.
    m_browseFrom = button(this, "browseFrom", t.browseButton);
    m_browseTo = button(this, "browseTo", t.browseButton);
    m_continue = button(this, "continue", t.continueButton);
    m_cancel = button(this, "cancel", t.cancelButton);
    m_from = directoryEntry(this, "from", session.fromDir());
    m_to = directoryEntry(this, "to", session.toDir());
    m_continue->setDefault(true);
    auto* layout = new QVBoxLayout(this);
    auto* dirs = new QGridLayout;
    dirs->addWidget(prompt(this, t.fromPrompt, m_from), 0, 0);
    dirs->addWidget(m_from, 0, 1);
    dirs->addWidget(m_browseFrom, 0, 2);
    dirs->addWidget(prompt(this, t.toPrompt, m_to), 1, 0);
    dirs->addWidget(m_to, 1, 1);
    dirs->addWidget(m_browseTo, 1, 2);
    layout->addLayout(dirs);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_continue);
    buttons->addWidget(m_cancel);
    layout->addLayout(buttons);
    // Tab reads the window as it is laid out; the focus opens in the first entry.
    setTabOrder(m_from, m_browseFrom);
    // Each call places its second widget right after its first, so the calls form a chain and must
    // stay in this order; swapping them would break the sequence.
    setTabOrder(m_browseFrom, m_to);
    setTabOrder(m_to, m_browseTo);
    setTabOrder(m_browseTo, m_continue);
    setTabOrder(m_continue, m_cancel);
    m_from->setFocus();

    connect(m_browseFrom, &QPushButton::clicked, this, [this] {
        // Both entries are handed over, although only one is about to change, so the session has
        // the current text of the other as well.
        takeEntries();
        m_session.selectFrom();
        m_from->setText(q(m_session.fromDir()));
    });
    connect(m_browseTo, &QPushButton::clicked, this, [this] {
        takeEntries();
        m_session.selectTo();
        m_to->setText(q(m_session.toDir()));
    });
    connect(m_continue, &QPushButton::clicked, this, &CopyDirsWindow::continueCopy);
    connect(m_from, &QLineEdit::returnPressed, this, &CopyDirsWindow::continueCopy);
    connect(m_to, &QLineEdit::returnPressed, this, &CopyDirsWindow::continueCopy);
    connect(m_cancel, &QPushButton::clicked, this, &CopyDirsWindow::cancel);
}

void CopyDirsWindow::takeEntries()
{
    m_session.setFromDir(s(m_from->text()));
    m_session.setToDir(s(m_to->text()));
}

void CopyDirsWindow::continueCopy()
{
    takeEntries();
    // The result is kept in the window because end carries only a number; files hands it out
    // afterwards. An empty value means the session turned the directories down, and the window
    // stays open.
    m_files = m_session.continueStep();
    if (!m_files) {
        m_browseFrom->setFocus();
        return;
    }
    end(1);
}

void CopyDirsWindow::cancel() { end(0); }

void CopyDirsWindow::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_F1 && m_ctx.showHelp) {
        m_ctx.showHelp(copyDirsHelpTopic);
        return;
    }
    qt::StepWindow::keyPressEvent(event);
}

void runPriorImport(shell::DesktopContext& ctx)
{
    transferOldWinData(ctx.globals, ctx.ui, ctx.settingsDir, [&ctx](PriorImportSession& session) {
        // runStep returns the number given to end, and only 1, from Continue, counts as a
        // go-ahead.
        return qt::runStep(new PriorImportWindow(ctx, session), ctx.openDocument) == 1;
    });
}

void runCopyPayerData(shell::DesktopContext& ctx)
{
    transferWinData(
        ctx.globals, ctx.ui,
        [&ctx](CopyDirsSession& session) -> std::optional<CopyFiles> {
            auto* window = new CopyDirsWindow(ctx, session);
            std::optional<CopyFiles> files;
            // The files are copied out in the callback, while the window still exists; it deletes
            // itself on closing, so asking it after runStep could reach a destroyed object. For a
            // result other than 1, files stays empty, which tells transferWinData that the step
            // was cancelled.
            qt::runStep(window, ctx.openDocument, [&files, window](int result) {
                if (result == 1)
                    files = window->files();
            });
            return files;
        },
        [&ctx](const CopyFiles& files, bool preselect) -> std::optional<std::vector<std::int64_t>> {
            // The payers are tagged in the source files just chosen, not in the current data.
            // Leaving the selection gives no value, which is different from a list that is there
            // but empty.
            auto chosen = selection::tagPayersIn(ctx, selection::job::transferData, preselect, files.fromParent,
                                                 files.fromChild);
            if (!chosen)
                return std::nullopt;
            return chosen->payers;
        });
}

void registerTransferWindows(shell::WindowRegistry& registry)
{
    // Chains of windows, not one window: they start once the menu has returned.
    registry.add("?FILEIMPORTOLDDATA", [](shell::DesktopContext& ctx) -> QWidget* {
        // The context is captured by reference and used only in a later turn of the event loop, so
        // it must live as long as the loop runs. The null return tells the registry's caller that
        // there is no window to show.
        QTimer::singleShot(0, qApp, [&ctx] { runPriorImport(ctx); });
        return nullptr;
    });
    registry.add("?FILEDATATRANSFER", [](shell::DesktopContext& ctx) -> QWidget* {
        QTimer::singleShot(0, qApp, [&ctx] { runCopyPayerData(ctx); });
        return nullptr;
    });
}

}  // namespace nr4::transfer
