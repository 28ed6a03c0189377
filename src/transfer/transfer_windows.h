/*
 * Asks for the directories of a transfer in two step windows, and starts the transfers through
 * free functions that need only the desktop context. Both windows are built on a context and a
 * session that they keep by reference, and they hand out their entries and buttons through
 * accessors. Continuing and cancelling are public methods, so either outcome can also be triggered
 * from code without a click.
 */
#pragma once

#include "platform/qt/document_window.h"
#include "shell/qt_desktop.h"
#include "transfer/payer_data_copy.h"
#include "transfer/prior_import.h"

#include <optional>

class QCheckBox;
class QLineEdit;
class QPushButton;

namespace nr4::transfer {

// GetOldTfrDirs: last year's directory and the three options of the import.
// Ends with 1 when continued, 0 when cancelled.
class PriorImportWindow : public qt::StepWindow {
    Q_OBJECT

public:
    PriorImportWindow(shell::DesktopContext& ctx, PriorImportSession& session, QWidget* parent = nullptr);

    QLineEdit* fromEntry() const { return m_from; }
    QLineEdit* toEntry() const { return m_to; }
    QPushButton* browseButton() const { return m_browse; }
    QCheckBox* yearOption() const { return m_year; }
    QCheckBox* moneyOption() const { return m_money; }
    QCheckBox* deleteOption() const { return m_delete; }
    QPushButton* continueButton() const { return m_continue; }
    QPushButton* cancelButton() const { return m_cancel; }

    void continueImport();
    void cancel();

protected:
    // Qt passes a key on to the window when the focused child has ignored it, so a key the child
    // accepts does not arrive here.
    void keyPressEvent(QKeyEvent* event) override;

private:
    shell::DesktopContext& m_ctx;
    // Held by reference: the caller owns the session and must keep it alive for as long as the
    // window exists.
    PriorImportSession& m_session;
    QLineEdit* m_from = nullptr;
    QLineEdit* m_to = nullptr;
    QPushButton* m_browse = nullptr;
    QCheckBox* m_year = nullptr;
    QCheckBox* m_money = nullptr;
    QCheckBox* m_delete = nullptr;
    QPushButton* m_continue = nullptr;
    QPushButton* m_cancel = nullptr;
};

// GetDataTfrDirs: the from and the to directory of a copy of payer data.
// Ends with 1 when continued, 0 when cancelled.
class CopyDirsWindow : public qt::StepWindow {
    Q_OBJECT

public:
    CopyDirsWindow(shell::DesktopContext& ctx, CopyDirsSession& session, QWidget* parent = nullptr);

    QPushButton* browseFromButton() const { return m_browseFrom; }
    QPushButton* browseToButton() const { return m_browseTo; }
    QPushButton* continueButton() const { return m_continue; }
    QPushButton* cancelButton() const { return m_cancel; }
    QLineEdit* fromEntry() const { return m_from; }
    QLineEdit* toEntry() const { return m_to; }
    // Empty as long as m_files has not been set. The reference points into the window, so copy the
    // value out before the window is destroyed.
    const std::optional<CopyFiles>& files() const { return m_files; }

    void continueCopy();
    void cancel();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void takeEntries();

    shell::DesktopContext& m_ctx;
    CopyDirsSession& m_session;
    std::optional<CopyFiles> m_files;
    QPushButton* m_browseFrom = nullptr;
    QPushButton* m_browseTo = nullptr;
    QPushButton* m_continue = nullptr;
    QPushButton* m_cancel = nullptr;
    QLineEdit* m_from = nullptr;
    QLineEdit* m_to = nullptr;
};

// "?FILEIMPORTOLDDATA" and "?FILEDATATRANSFER": the two transfers from the File menu.
void runPriorImport(shell::DesktopContext& ctx);
void runCopyPayerData(shell::DesktopContext& ctx);
void registerTransferWindows(shell::WindowRegistry& registry);

}  // namespace nr4::transfer
