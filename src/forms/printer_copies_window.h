#pragma once

#include "forms/printer_copies.h"

#include <QDialog>

#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;

namespace nr4::forms {

// FnSelectPrinter: the copies to print, the printer and its tray, stored per job.
class PrinterCopiesWindow : public QDialog {
    Q_OBJECT
public:
    // pdfPerRecipient, when given, adds a button that writes the recipient
    // copies one PDF file per recipient instead of printing.
    PrinterCopiesWindow(PrinterCopiesChoice choice, ui::Ui& ui, std::function<void()> pdfPerRecipient = {},
                        QWidget* parent = nullptr);

    PrinterCopiesChoice& choice() { return m_choice; }
    void continueClicked();

private:
    void redisplay();

    PrinterCopiesChoice m_choice;
    ui::Ui& m_ui;
    std::array<QCheckBox*, 5> m_boxes{};
    QComboBox* m_formType = nullptr;
    QLabel* m_printer = nullptr;
    QLabel* m_tray = nullptr;
    QLabel* m_paper = nullptr;
};

}  // namespace nr4::forms
