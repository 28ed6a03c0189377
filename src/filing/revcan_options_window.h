#pragma once

#include "filing/return_options.h"
#include "selection/qt_tagging.h"
#include "platform/qt/document_window.h"
#include "shell/qt_desktop.h"

#include <optional>

class QButtonGroup;
class QLineEdit;
class QPushButton;

namespace nr4::filing {

// RevCanFileName: the options of the electronic return and the name of its
// file. Result 1 with the choice when continued with valid values, else 2.
class RevCanOptionsWindow : public qt::StepWindow {
    Q_OBJECT

public:
    // nullptr when the transmitter file could not be read (the message was shown).
    static RevCanOptionsWindow* create(shell::DesktopContext& ctx, filing::ReturnOptionsForm::Draw draw = {});

    RevCanOptionsWindow(shell::DesktopContext& ctx, std::unique_ptr<filing::ReturnOptionsForm> form);
    ~RevCanOptionsWindow() override;

    filing::ReturnOptionsForm& form() { return *m_form; }
    const std::optional<filing::ReturnChoice>& choice() const { return m_choice; }

    void drawRandomNumber();
    void continueReturn();
    void cancel();

private:
    void showValues();
    void showHighlights();
    void randomEdited();
    void submissionEdited();

    shell::DesktopContext& m_ctx;
    std::unique_ptr<filing::ReturnOptionsForm> m_form;
    QButtonGroup* m_taxYear = nullptr;
    QButtonGroup* m_dataType = nullptr;
    QButtonGroup* m_transmittal = nullptr;
    QLineEdit* m_random = nullptr;
    QLineEdit* m_submission = nullptr;
    QLineEdit* m_fileName = nullptr;
    std::optional<filing::ReturnChoice> m_choice;
};

// Steps 1 and 2 of the electronic return: the options, then the payers of job
// 107 of the chosen year and kind. Nothing when either step did not complete.
struct ReturnSelection {
    filing::ReturnChoice choice;
    selection::TagOutcome payers;
};
std::optional<filing::ReturnChoice> runReturnOptions(shell::DesktopContext& ctx);
std::optional<ReturnSelection> selectReturn(shell::DesktopContext& ctx);

}  // namespace nr4::filing
