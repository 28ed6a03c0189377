/*
 * Shows the printer window over a JobPrinterChoice, which holds the state and the rules while the
 * widgets mirror it. Ticks and picks go to m_choice, and redisplay copies the boxes and the panel
 * back from it after a change of form type or printer. addPrinterPanel builds the printer and
 * selection groups for a window, which then fills the labels with PrinterPanel::show. Continue
 * closes the dialog as accepted once continueChoice has no message to show.
 */
#include "forms/printer_copies_window.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace nr4::forms {
namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

// Needs the labels made by addPrinterPanel: a PrinterPanel built by itself holds null pointers.
void PrinterPanel::show(const std::string& printerName, const std::string& trayText, const std::string& paperText)
{
    printer->setText(q(printerName));
    tray->setText(q(trayText));
    paper->setText(q(paperText));
}

PrinterPanel addPrinterPanel(QWidget* window, QVBoxLayout* layout, const PrinterPanelTexts& texts,
                             bool printersInstalled, const std::string& noPrinterText,
                             const std::function<void()>& choose)
{
    auto* printer = new QGroupBox(q(texts.printerGroup), window);
    auto* printerLayout = new QVBoxLayout(printer);
    auto* select = new QPushButton(q(texts.selectPrinter), printer);
    select->setObjectName("SelectPrinter");
    // window is the context of the connection, so choose is no longer called once the window is
    // destroyed.
    QObject::connect(select, &QPushButton::clicked, window, choose);
    printerLayout->addWidget(select);
    if (!printersInstalled) {
        select->setEnabled(false);
        auto* none = new QLabel(q(noPrinterText), printer);
        none->setObjectName("NoPrinter");
        none->setWordWrap(true);
        printerLayout->addWidget(none);
    }
    layout->addWidget(printer);

    auto* current = new QGroupBox(q(texts.selectionGroup), window);
    auto* currentLayout = new QFormLayout(current);
    // The labels belong to their Qt parents and the panel just points to them, so it must not be
    // used after the window is gone. They stay empty until the first show.
    PrinterPanel panel;
    panel.printer = new QLabel(current);
    panel.printer->setObjectName("Printer");
    panel.tray = new QLabel(current);
    panel.tray->setObjectName("PaperTray");
    panel.paper = new QLabel(current);
    panel.paper->setObjectName("Paper");
    currentLayout->addRow(q(texts.printerPrompt), panel.printer);
    currentLayout->addRow(q(texts.trayPrompt), panel.tray);
    currentLayout->addRow(q(texts.paperPrompt), panel.paper);
    layout->addWidget(current);
    return panel;
}

PrinterCopiesWindow::PrinterCopiesWindow(JobPrinterChoice choice, ui::Ui& ui, std::function<void()> pdfPerRecipient,
                                         QWidget* parent)
    : QDialog(parent)
    , m_choice(std::move(choice))
    , m_ui(ui)
{
    setObjectName("FnSelectPrinter");
    const auto c = printerCopiesCaptions(m_choice.language());
    setWindowTitle(q(m_choice.title()));
    auto* layout = new QVBoxLayout(this);

    auto* form = new QGroupBox(q(c.formData), this);
    auto* formLayout = new QVBoxLayout(form);
    m_formType = new QComboBox(form);
    m_formType->setObjectName("FormType");
    for (const auto& t : m_choice.formTypes())
        m_formType->addItem(q(t));
    // Form types count from 1 and the rows of the combo from 0: type 2 is row 1, and the handler
    // below adds the 1 back.
    m_formType->setCurrentIndex(m_choice.formType() - 1);
    m_formType->setEnabled(m_choice.formTypeEnabled());
    // activated fires for the user's picks and not for setCurrentIndex, so filling the combo does
    // not count as a choice.
    connect(m_formType, &QComboBox::activated, this, [this](int i) {
        m_choice.selectFormType(i + 1);
        redisplay();
    });
    formLayout->addWidget(m_formType);
    layout->addWidget(form);

    auto* copies = new QGroupBox(q(c.copiesGroup), this);
    auto* copiesLayout = new QHBoxLayout(copies);
    for (auto copy : allCopies) {
        auto* box = new QCheckBox(q(c.copies[static_cast<std::size_t>(copy)]), copies);
        box->setObjectName(copyKey(copy));
        // A tick goes straight to the choice, so m_choice is already up to date when Continue is
        // pressed.
        connect(box, &QCheckBox::toggled, this, [this, copy](bool on) { m_choice.setCopy(copy, on); });
        m_boxes[static_cast<std::size_t>(copy)] = box;
        copiesLayout->addWidget(box);
    }
    layout->addWidget(copies);

    m_panel = addPrinterPanel(
        this, layout, {c.printerGroup, c.selectPrinter, c.selectionGroup, c.printerPrompt, c.trayPrompt, c.paperPrompt},
        m_choice.printersInstalled(), m_choice.noPrinterText(), [this] {
            // The answer may be empty; it is left to printerChosen to judge, and the panel is
            // refreshed either way.
            m_choice.printerChosen(m_ui.choosePrinter(m_choice.title(), m_choice.printerChoice()));
            redisplay();
        });

    auto* buttons = new QDialogButtonBox(this);
    auto* go = buttons->addButton(q(c.continueButton), QDialogButtonBox::AcceptRole);
    go->setObjectName("Continue");
    go->setDefault(true);
    if (pdfPerRecipient) {
        auto* pdf = buttons->addButton(q(c.pdfPerRecipient), QDialogButtonBox::ActionRole);
        pdf->setObjectName("PdfPerRecipient");
        connect(pdf, &QPushButton::clicked, this, [this, pdfPerRecipient] {
            // Rejected first, so that exec does not report an acceptance and the PDF files take
            // the place of printing. The callback runs inside this click, before exec returns to
            // its caller.
            reject();
            pdfPerRecipient();
        });
    }
    auto* cancel = buttons->addButton(q(c.cancelButton), QDialogButtonBox::RejectRole);
    cancel->setObjectName("Cancel");
    connect(go, &QPushButton::clicked, this, &PrinterCopiesWindow::continueClicked);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    layout->addWidget(buttons);
    // The first fill of the boxes and the panel; it comes last because it needs the widgets made
    // above.
    redisplay();
}

void PrinterCopiesWindow::redisplay()
{
    for (auto copy : allCopies) {
        auto* box = m_boxes[static_cast<std::size_t>(copy)];
        // With signals blocked, setChecked sends no toggled, so filling a box does not write back
        // through setCopy.
        box->blockSignals(true);
        box->setChecked(m_choice.copy(copy));
        box->setEnabled(m_choice.copyEnabled(copy));
        box->blockSignals(false);
    }
    m_panel.show(m_choice.printer(), m_choice.trayText(), m_choice.paperDescription());
}

void PrinterCopiesWindow::continueClicked()
{
    if (const auto message = m_choice.continueChoice()) {
        m_ui.show(*message);
        return;
    }
    accept();
}

}  // namespace nr4::forms
