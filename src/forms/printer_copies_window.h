#pragma once

#include "forms/printer_choice.h"

#include <QDialog>

#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QVBoxLayout;

namespace nr4::forms {

// The two groups every printer window ends with: the printer (a button that
// picks another, or why none can be picked) and the current selection.
struct PrinterPanelTexts {
    std::string printerGroup, selectPrinter, selectionGroup, printerPrompt, trayPrompt, paperPrompt;
};
struct PrinterPanel {
    QLabel* printer = nullptr;
    QLabel* tray = nullptr;
    QLabel* paper = nullptr;
    void show(const std::string& printerName, const std::string& trayText, const std::string& paperText);
};
// choose runs when the button is pressed; without printers installed the
// button is disabled and noPrinterText says why.
PrinterPanel addPrinterPanel(QWidget* window, QVBoxLayout* layout, const PrinterPanelTexts& texts,
                             bool printersInstalled, const std::string& noPrinterText,
                             const std::function<void()>& choose);

// FnSelectPrinter: the copies to print, the printer and its tray, stored per job.
class PrinterCopiesWindow : public QDialog {
    Q_OBJECT
public:
    // pdfPerRecipient, when given, adds a button that writes the recipient
    // copies one PDF file per recipient instead of printing.
    PrinterCopiesWindow(JobPrinterChoice choice, ui::Ui& ui, std::function<void()> pdfPerRecipient = {},
                        QWidget* parent = nullptr);

    JobPrinterChoice& choice() { return m_choice; }
    void continueClicked();

private:
    void redisplay();

    JobPrinterChoice m_choice;
    ui::Ui& m_ui;
    std::array<QCheckBox*, 5> m_boxes{};
    QComboBox* m_formType = nullptr;
    PrinterPanel m_panel;
};

}  // namespace nr4::forms
