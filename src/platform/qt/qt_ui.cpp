/*
 * Gives the program its message boxes, file and printer dialogs, and jobs with progress on top of
 * Qt. Widgets belong to the GUI thread, so calls that touch them pass through onGui(), which runs
 * them there and makes another thread wait. runJob() depends on this: the work runs in a worker
 * thread while the GUI thread turns an event loop, which serves the dialogs and progress updates
 * the work asks for.
 */
#include "platform/qt/qt_ui.h"

#include "platform/qt/page_renderer.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QEventLoop>
#include <QFileDialog>
#include <QMessageBox>
#include <QMetaObject>
#include <QPrintDialog>
#include <QPrinter>
#include <QProgressDialog>
#include <QPushButton>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <exception>
#include <system_error>
#include <type_traits>

namespace nr4::qt {
namespace {

// Without an application there is no thread to hand over to, so the caller counts as the GUI
// thread and onGui() runs in place.
bool onGuiThread()
{
    auto* app = QCoreApplication::instance();
    return !app || QThread::currentThread() == app->thread();
}

// Runs f on the GUI thread and returns its result; from another thread the
// caller waits until it has run.
template <typename F> auto onGui(F&& f) -> decltype(f())
{
    using R = decltype(f());
    // A blocking queued call to the caller's own thread would deadlock, so here f runs directly.
    if (onGuiThread())
        return f();
    if constexpr (std::is_void_v<R>) {
        // Capturing by reference holds because the caller stays blocked until the call has run.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [&] { f(); }, Qt::BlockingQueuedConnection);
    } else {
        // The result type must be default constructible and assignable.
        R result{};
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [&] { result = f(); }, Qt::BlockingQueuedConnection);
        return result;
    }
}

QMessageBox::StandardButton standardButton(ui::Button b)
{
    switch (b) {
    case ui::Button::Ok: return QMessageBox::Ok;
    case ui::Button::Yes: return QMessageBox::Yes;
    case ui::Button::No: return QMessageBox::No;
    case ui::Button::Cancel: return QMessageBox::Cancel;
    case ui::Button::Ignore: return QMessageBox::Ignore;
    }
    return QMessageBox::Ok;
}

class QtProgress : public ui::Progress {
public:
    // Creates its widget directly, not through onGui(), so it must be constructed on the GUI
    // thread; progress() and runJob() see to that. The other methods may be called from the
    // worker.
    QtProgress(QWidget* parent, const std::string& title)
        : m_dialog(new QProgressDialog(parent))
    {
        m_dialog->setWindowTitle(QString::fromStdString(title));
        // Otherwise the dialog would reset and hide itself on reaching its maximum, though the job
        // may still have work to do.
        m_dialog->setAutoClose(false);
        m_dialog->setAutoReset(false);
        m_dialog->setMinimumDuration(0);
        // A range of 0 to 0 shows a busy bar until setProgress() knows a total.
        m_dialog->setRange(0, 0);
        QObject::connect(m_dialog, &QProgressDialog::canceled, m_dialog, [this] { m_cancelled = true; });
        m_dialog->show();
    }

    ~QtProgress() override
    {
        // The last owner may be on any thread, but the widget must be deleted on its own. If its
        // parent has already deleted it, the pointer is null and nothing happens.
        onGui([this] { delete m_dialog.data(); });
    }

    void setCancelText(const std::string& text) override
    {
        onGui([&] {
            if (m_dialog)
                m_dialog->setCancelButtonText(QString::fromStdString(text));
        });
    }

    void setText(const std::string& text) override
    {
        onGui([&] {
            if (m_dialog)
                m_dialog->setLabelText(QString::fromStdString(text));
        });
    }

    void setProgress(long long done, long long total) override
    {
        // Per mille, so that any count fits the dialog's int range and a job
        // posting every record does not flood the GUI thread.
        const int permille = total > 0 ? static_cast<int>(std::clamp(done, 0LL, total) * 1000 / total) : -1;
        // With a total of 2000, counts 250 and 251 both give 125, so the second is not posted. An
        // unknown total gives -1, which is always posted.
        if (permille == m_lastPermille && permille >= 0)
            return;
        m_lastPermille = permille;
        onGui([&] {
            if (m_dialog) {
                if (permille < 0) {
                    m_dialog->setRange(0, 0);
                } else {
                    m_dialog->setRange(0, 1000);
                    m_dialog->setValue(permille);
                }
            }
        });
    }

    bool cancelled() const override { return m_cancelled; }

    // Cancel hid the dialog; it comes back for the rest of the job.
    void resume() override
    {
        // Cancelling resets the bar, so the next setProgress() must post even if its per mille is
        // unchanged.
        m_lastPermille = -2;
        onGui([&] {
            if (m_dialog)
                m_dialog->show();
        });
        m_cancelled = false;
    }

private:
    // A QPointer turns null when the dialog is deleted with its parent, hence the checks before
    // each use.
    QPointer<QProgressDialog> m_dialog;
    // Written on the GUI thread by the cancel button and read by the worker, so it must be atomic.
    std::atomic<bool> m_cancelled{false};
    // Not atomic and used outside onGui(), so setProgress() and resume() belong on one thread. The
    // start value -2 differs from every result (-1 to 1000), so the first call is posted.
    int m_lastPermille = -2;
};

// The progress of a job whose own window shows it.
class SilentProgress : public ui::Progress {
public:
    void setText(const std::string&) override { }
    void setProgress(long long, long long) override { }
    bool cancelled() const override { return false; }
};

// While a job runs no window but a dialog closes: the windows' files and the
// caller of the job stay where they are until the work is over.
class CloseGuard : public QObject {
public:
    // A filter on the application sees the events of all objects on the GUI thread, so windows
    // need no code of their own for this.
    CloseGuard() { QCoreApplication::instance()->installEventFilter(this); }
    ~CloseGuard() override { QCoreApplication::instance()->removeEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Close || !watched->isWidgetType() || qobject_cast<QDialog*>(watched))
            return false;
        // ignore() tells the sender that the close was refused, and returning true keeps the event
        // from the window.
        event->ignore();
        QApplication::beep();
        return true;
    }
};

}  // namespace

void runOnGui(const std::function<void()>& f)
{
    onGui([&] { f(); });
}

QtUi::QtUi(QWidget* parent)
    : m_parent(parent)
{
}

// May return null when no window is active. Call it on the GUI thread only, as the callers here
// do.
QWidget* QtUi::parentWidget() const
{
    if (m_parent)
        return m_parent;
    return QApplication::activeWindow();
}

ui::Button QtUi::show(const ui::Message& message)
{
    return onGui([&] {
        const auto icon = message.icon == ui::Icon::Exclamation ? QMessageBox::Warning
            : message.icon == ui::Icon::Question                ? QMessageBox::Question
                                                                : QMessageBox::Information;
        QMessageBox box(icon, QString::fromStdString(message.title),
                        QString::fromStdString(ui::displayText(message.text)), QMessageBox::NoButton, parentWidget());
        auto buttons = message.buttons;
        if (buttons.empty())
            buttons = {ui::Button::Ok};
        for (auto b : buttons)
            box.addButton(standardButton(b));
        box.setDefaultButton(standardButton(message.defaultButton));
        // Escape answers No, else Cancel, else OK: never a Yes.
        ui::Button escape = buttons.back();
        // Later candidates overwrite earlier ones, so the order runs from least to most preferred:
        // Yes, No, Cancel gives No, and Ok, Cancel gives Cancel. With none of the three, the last
        // button stays.
        for (auto candidate : {ui::Button::Ok, ui::Button::Cancel, ui::Button::No})
            for (auto b : buttons)
                if (b == candidate)
                    escape = b;
        box.setEscapeButton(standardButton(escape));
        if (message.beep != ui::Beep::None)
            QApplication::beep();
        box.exec();
        const auto chosen = box.standardButton(box.clickedButton());
        // Translates the answer back through the same mapping. If no listed button was clicked,
        // the escape answer stands.
        for (auto b : buttons)
            if (standardButton(b) == chosen)
                return b;
        return escape;
    });
}

std::optional<std::filesystem::path> QtUi::chooseFolder(const std::string& title, const std::filesystem::path& start)
{
    return onGui([&]() -> std::optional<std::filesystem::path> {
        std::error_code ec;
        // A native dialog can change the working directory of the process, which would lead
        // relative paths elsewhere, so it is put back afterwards. The error codes keep a failure
        // here from throwing.
        const auto before = std::filesystem::current_path(ec);
        const QString chosen = QFileDialog::getExistingDirectory(parentWidget(), QString::fromStdString(title),
                                                                 QString::fromStdString(start.string()));
        if (!before.empty())
            std::filesystem::current_path(before, ec);
        if (chosen.isEmpty())
            return std::nullopt;
        return std::filesystem::path(chosen.toStdString());
    });
}

std::optional<std::filesystem::path> QtUi::chooseFileToSave(const std::string& title,
                                                            const std::filesystem::path& start,
                                                            const std::string& filter)
{
    return onGui([&]() -> std::optional<std::filesystem::path> {
        std::error_code ec;
        // Restored after the dialog for the same reason as in chooseFolder().
        const auto before = std::filesystem::current_path(ec);
        const QString chosen
            = QFileDialog::getSaveFileName(parentWidget(), QString::fromStdString(title),
                                           QString::fromStdString(start.string()), QString::fromStdString(filter));
        if (!before.empty())
            std::filesystem::current_path(before, ec);
        if (chosen.isEmpty())
            return std::nullopt;
        return std::filesystem::path(chosen.toStdString());
    });
}

std::optional<ui::PrinterChoice> QtUi::choosePrinter(const std::string& title, const ui::PrinterChoice& current)
{
    return onGui([&]() -> std::optional<ui::PrinterChoice> {
        QPrinter printer;
        if (!current.deviceName.empty())
            printer.setPrinterName(QString::fromStdString(current.deviceName));
        // Set before the dialog opens, so that an untouched source compares equal afterwards.
        printer.setPaperSource(paperSourceForBin(current.paperBin));
        QPrintDialog dialog(&printer, parentWidget());
        dialog.setWindowTitle(QString::fromStdString(title));
        if (dialog.exec() != QDialog::Accepted)
            return std::nullopt;
        // A source left as it was keeps its bin number (265 and 7 are both Qt's automatic source).
        const int bin = printer.paperSource() == paperSourceForBin(current.paperBin)
            ? current.paperBin
            : binForPaperSource(printer.paperSource());
        return ui::PrinterChoice{printer.printerName().toStdString(), bin};
    });
}

std::unique_ptr<ui::Progress> QtUi::progress(const std::string& title)
{
    return onGui(
        [&]() -> std::unique_ptr<ui::Progress> { return std::make_unique<QtProgress>(parentWidget(), title); });
}

// Returns only after the work is over. An empty title means no progress window, and such a job
// cannot be cancelled through its progress.
ui::RunEnd QtUi::runJob(const std::string& title, const std::function<void(ui::Progress&)>& work)
{
    // A job inside a job, or without an application: in place.
    if (!QCoreApplication::instance() || !onGuiThread())
        return Ui::runJob(title, work);
    std::unique_ptr<ui::Progress> progress;
    if (title.empty())
        progress = std::make_unique<SilentProgress>();
    else
        progress = std::make_unique<QtProgress>(parentWidget(), title);
    std::exception_ptr failure;
    QEventLoop waiting;
    std::unique_ptr<QThread> worker(QThread::create([&] {
        try {
            work(*progress);
        } catch (...) {
            // An exception that left the thread's function would end the program, so it is carried
            // over and thrown again in the caller.
            failure = std::current_exception();
        }
    }));
    // Queued, so that a quit from a worker that ends before exec() starts waits in the event
    // queue; a direct call would be lost and the loop would never end.
    QObject::connect(worker.get(), &QThread::finished, &waiting, &QEventLoop::quit, Qt::QueuedConnection);
    {
        CloseGuard guard;
        worker->start();
        waiting.exec();
    }
    // finished is emitted shortly before the thread itself ends, and a QThread must not be
    // destroyed while it runs.
    worker->wait();
    // Read before the progress is destroyed. The dialog is then gone before a failure is thrown
    // on, so it does not stay over an error message.
    const bool cancelled = progress->cancelled();
    progress.reset();
    if (failure)
        std::rethrow_exception(failure);
    // The flag alone decides: a cancel without a later resume() counts even if the work ran to its
    // end.
    return cancelled ? ui::RunEnd::Cancelled : ui::RunEnd::Completed;
}

void QtUi::beep(ui::Beep beep)
{
    if (beep != ui::Beep::None)
        onGui([] { QApplication::beep(); });
}

}  // namespace nr4::qt
