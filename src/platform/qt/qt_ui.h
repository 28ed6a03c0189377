#pragma once

#include "platform/ui/ui.h"

#include <QPointer>

#include <functional>

class QWidget;

namespace nr4::qt {

// Runs f on the GUI thread and waits for it; on the GUI thread it runs at once.
// For windows of a job's own (a list of problems) that the work opens.
void runOnGui(const std::function<void()>& f);

// The interaction port as Qt dialogs: message boxes, the folder chooser, the
// printer dialog and progress windows, parented to the frame.
//
// runJob runs the work on a worker thread under a progress window and waits
// in an event loop of its own, so the main window and the other windows stay
// usable; no window closes (nor the program) until the job has ended.
//
// Dialogs live on the GUI thread. A call from any other thread (a job on a
// worker thread) is carried over to the GUI thread and waits there until the
// dialog is answered, so the GUI thread must never wait on such a thread while
// it may be asking something.
class QtUi : public ui::Ui {
public:
    explicit QtUi(QWidget* parent = nullptr);

    void setParentWidget(QWidget* parent) { m_parent = parent; }

    ui::Button show(const ui::Message& message) override;
    // The current directory is put back afterwards: the record files of the
    // start-up directory are found through it.
    std::optional<std::filesystem::path> chooseFolder(const std::string& title,
                                                      const std::filesystem::path& start) override;
    std::optional<std::filesystem::path> chooseFileToSave(const std::string& title, const std::filesystem::path& start,
                                                          const std::string& filter) override;
    // The printer's name and the index of its paper source.
    std::optional<ui::PrinterChoice> choosePrinter(const std::string& title, const ui::PrinterChoice& current) override;
    std::unique_ptr<ui::Progress> progress(const std::string& title) override;
    void beep(ui::Beep beep) override;
    ui::RunEnd runJob(const std::string& title, const std::function<void(ui::Progress&)>& work) override;

private:
    QWidget* parentWidget() const;

    QPointer<QWidget> m_parent;
};

}  // namespace nr4::qt
