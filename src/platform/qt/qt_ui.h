#pragma once

#include "platform/ui/ui.h"

#include <QPointer>

class QWidget;

namespace nr4::qt {

// The interaction port as Qt dialogs: message boxes, the folder chooser, the
// printer dialog and progress windows, parented to the frame.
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
    // The printer's name and the index of its paper source.
    std::optional<ui::PrinterChoice> choosePrinter(const std::string& title, const ui::PrinterChoice& current) override;
    std::unique_ptr<ui::Progress> progress(const std::string& title) override;
    void beep(ui::Beep beep) override;

private:
    QWidget* parentWidget() const;

    QPointer<QWidget> m_parent;
};

}  // namespace nr4::qt
