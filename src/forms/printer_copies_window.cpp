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

PrinterCopiesWindow::PrinterCopiesWindow(PrinterCopiesChoice choice, ui::Ui& ui, std::function<void()> pdfPerRecipient,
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
    m_formType->setCurrentIndex(m_choice.formType() - 1);
    m_formType->setEnabled(m_choice.formTypeEnabled());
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
        connect(box, &QCheckBox::toggled, this, [this, copy](bool on) { m_choice.setCopy(copy, on); });
        m_boxes[static_cast<std::size_t>(copy)] = box;
        copiesLayout->addWidget(box);
    }
    layout->addWidget(copies);

    auto* printer = new QGroupBox(q(c.printerGroup), this);
    auto* printerLayout = new QVBoxLayout(printer);
    auto* select = new QPushButton(q(c.selectPrinter), printer);
    select->setObjectName("SelectPrinter");
    connect(select, &QPushButton::clicked, this, [this] {
        m_choice.printerChosen(m_ui.choosePrinter(m_choice.title(), m_choice.printerChoice()));
        redisplay();
    });
    printerLayout->addWidget(select);
    if (!m_choice.printersInstalled()) {
        select->setEnabled(false);
        auto* none = new QLabel(q(m_choice.noPrinterText()), printer);
        none->setObjectName("NoPrinter");
        none->setWordWrap(true);
        printerLayout->addWidget(none);
    }
    layout->addWidget(printer);

    auto* current = new QGroupBox(q(c.selectionGroup), this);
    auto* currentLayout = new QFormLayout(current);
    m_printer = new QLabel(current);
    m_printer->setObjectName("Printer");
    m_tray = new QLabel(current);
    m_tray->setObjectName("PaperTray");
    m_paper = new QLabel(current);
    m_paper->setObjectName("Paper");
    currentLayout->addRow(q(c.printerPrompt), m_printer);
    currentLayout->addRow(q(c.trayPrompt), m_tray);
    currentLayout->addRow(q(c.paperPrompt), m_paper);
    layout->addWidget(current);

    auto* buttons = new QDialogButtonBox(this);
    auto* go = buttons->addButton(q(c.continueButton), QDialogButtonBox::AcceptRole);
    go->setObjectName("Continue");
    go->setDefault(true);
    if (pdfPerRecipient) {
        const bool fr = m_choice.language() == Language::French;
        auto* pdf = buttons->addButton(fr ? QStringLiteral("&PDF par bénéficiaire...")
                                          : QStringLiteral("&PDF for Each Recipient..."),
                                       QDialogButtonBox::ActionRole);
        pdf->setObjectName("PdfPerRecipient");
        connect(pdf, &QPushButton::clicked, this, [this, pdfPerRecipient] {
            reject();
            pdfPerRecipient();
        });
    }
    auto* cancel = buttons->addButton(q(c.cancelButton), QDialogButtonBox::RejectRole);
    cancel->setObjectName("Cancel");
    connect(go, &QPushButton::clicked, this, &PrinterCopiesWindow::continueClicked);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    layout->addWidget(buttons);
    redisplay();
}

void PrinterCopiesWindow::redisplay()
{
    for (auto copy : allCopies) {
        auto* box = m_boxes[static_cast<std::size_t>(copy)];
        box->blockSignals(true);
        box->setChecked(m_choice.copy(copy));
        box->setEnabled(m_choice.copyEnabled(copy));
        box->blockSignals(false);
    }
    m_printer->setText(q(m_choice.printer()));
    m_tray->setText(q(m_choice.trayText()));
    m_paper->setText(q(m_choice.paperDescription()));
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
