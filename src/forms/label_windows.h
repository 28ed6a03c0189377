#pragma once

#include "forms/alignment.h"
#include "forms/label_printer.h"
#include "forms/printer_choice.h"
#include "forms/printer_copies_window.h"

#include <QDialog>

#include <functional>
#include <string>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QSpinBox;

// The mailing labels' two windows: FnSelectPrinterLabels and FnAlignment.
namespace nr4::forms {

// FnSelectPrinterLabels: the stock, the kinds of labels, extras and skip, the printer.
class LabelPrinterWindow : public QDialog {
    Q_OBJECT
public:
    LabelPrinterWindow(JobPrinterChoice choice, ui::Ui& ui, std::function<void(const std::string&)> showHelp = {},
                       QWidget* parent = nullptr);

    JobPrinterChoice& choice() { return m_choice; }
    void continueClicked();

private:
    void redisplay();

    JobPrinterChoice m_choice;
    ui::Ui& m_ui;
    QComboBox* m_formType = nullptr;
    QCheckBox* m_onFile = nullptr;
    QCheckBox* m_nr4 = nullptr;
    QSpinBox* m_extras = nullptr;
    QSpinBox* m_skip = nullptr;
    PrinterPanel m_panel;
};

// FnAlignment: one change across and one down, then a test print, the real
// print or Cancel. Escape and the close box answer Cancel.
class AlignmentWindow : public QDialog {
    Q_OBJECT
public:
    explicit AlignmentWindow(AlignmentChoice choice, std::function<void(const std::string&)> showHelp = {},
                             QWidget* parent = nullptr);

    const std::string& answer() const { return m_answer; }
    void press(AlignmentAction action);

private:
    AlignmentChoice m_choice;
    std::string m_answer;
    QDoubleSpinBox* m_horizontal = nullptr;
    QDoubleSpinBox* m_vertical = nullptr;
};

}  // namespace nr4::forms
