/*
 * Builds the two dialogs of a label run and keeps each in step with a choice object that holds its
 * values. Widget signals write what the operator enters into m_choice, and the buttons ask
 * m_choice for the result, so a button handler takes no value from a widget directly. In the
 * printer window redisplay carries values the other way, from m_choice to the widgets. Both
 * windows take in half-typed numbers before a button acts, and both attach the help key through
 * the same helper.
 */
#include "forms/label_windows.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QShortcut>
#include <QSpinBox>
#include <QVBoxLayout>

#include <cmath>

namespace nr4::forms {
namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }

// An empty showHelp leaves the dialog without the shortcut. The lambda keeps topic as a bare
// pointer, so pass a string that outlives the dialog, such as the literals used here.
void bindHelp(QDialog* dialog, std::function<void(const std::string&)> showHelp, const char* topic)
{
    if (!showHelp)
        return;
    auto* help = new QShortcut(QKeySequence::HelpContents, dialog);
    QObject::connect(help, &QShortcut::activated, dialog, [showHelp = std::move(showHelp), topic] { showHelp(topic); });
}

QSpinBox* number(QWidget* parent, const char* name)
{
    auto* box = new QSpinBox(parent);
    box->setObjectName(name);
    box->setRange(0, 9999);
    return box;
}

QDoubleSpinBox* change(QWidget* parent, const char* name, Language language)
{
    auto* box = new QDoubleSpinBox(parent);
    box->setObjectName(name);
    // Inches with a decimal comma in French.
    box->setLocale(language == Language::French ? QLocale(QLocale::French, QLocale::Canada)
                                                : QLocale(QLocale::English, QLocale::Canada));
    // The same limits as AlignmentChoice, which clamps to 100 hundredths either way, so box and
    // choice agree at both ends.
    box->setRange(-1.0, 1.0);
    box->setSingleStep(0.01);
    box->setDecimals(2);
    box->setValue(0.0);
    return box;
}

}  // namespace

LabelPrinterWindow::LabelPrinterWindow(JobPrinterChoice choice, ui::Ui& ui,
                                       std::function<void(const std::string&)> showHelp, QWidget* parent)
    : QDialog(parent)
    , m_choice(std::move(choice))
    , m_ui(ui)
{
    setObjectName("FnSelectPrinterLabels");
    const auto c = labelPrinterCaptions(m_choice.language());
    setWindowTitle(q(m_choice.title()));
    auto* layout = new QVBoxLayout(this);

    auto* form = new QGroupBox(q(c.formData), this);
    auto* formLayout = new QHBoxLayout(form);
    m_formType = new QComboBox(form);
    m_formType->setObjectName("FormType");
    for (const auto& t : m_choice.formTypes())
        m_formType->addItem(q(t));
    // activated reports a pick by the user, not a call of setCurrentIndex. The list counts from 0
    // and form types from 1, so the second entry selects type 2; redisplay then shows whatever
    // else the choice has changed.
    connect(m_formType, &QComboBox::activated, this, [this](int i) {
        m_choice.selectFormType(i + 1);
        redisplay();
    });
    formLayout->addWidget(m_formType, 1);
    formLayout->addWidget(new QLabel(q(c.beside), form));
    layout->addWidget(form);

    auto* labels = new QGroupBox(q(c.labelsGroup), this);
    auto* labelsLayout = new QGridLayout(labels);
    m_onFile = new QCheckBox(q(c.onFile), labels);
    m_onFile->setObjectName("OnFile");
    m_nr4 = new QCheckBox(q(c.nr4Slips), labels);
    m_nr4->setObjectName("NR4Slips");
    m_extras = number(labels, "Extras");
    m_skip = number(labels, "Skip");
    auto* extrasLabel = new QLabel(q(c.extras), labels);
    extrasLabel->setBuddy(m_extras);
    auto* skipLabel = new QLabel(q(c.skip), labels);
    skipLabel->setBuddy(m_skip);
    labelsLayout->addWidget(m_onFile, 0, 0);
    labelsLayout->addWidget(m_nr4, 1, 0);
    labelsLayout->addWidget(extrasLabel, 0, 1);
    labelsLayout->addWidget(m_extras, 0, 2);
    labelsLayout->addWidget(skipLabel, 1, 1);
    labelsLayout->addWidget(m_skip, 1, 2);
    // toggled and valueChanged also fire when code changes a widget, which is why redisplay blocks
    // them.
    connect(m_onFile, &QCheckBox::toggled, this, [this](bool on) { m_choice.setOnFile(on); });
    connect(m_nr4, &QCheckBox::toggled, this, [this](bool on) { m_choice.setNr4Slips(on); });
    connect(m_extras, &QSpinBox::valueChanged, this, [this](int v) { m_choice.setExtras(v); });
    connect(m_skip, &QSpinBox::valueChanged, this, [this](int v) { m_choice.setSkip(v); });
    layout->addWidget(labels);

    m_panel = addPrinterPanel(
        this, layout, {c.printerGroup, c.selectPrinter, c.selectionGroup, c.printerPrompt, c.trayPrompt, c.paperPrompt},
        m_choice.printersInstalled(), m_choice.noPrinterText(), [this] {
            m_choice.printerChosen(m_ui.choosePrinter(m_choice.title(), m_choice.printerChoice()));
            redisplay();
        });

    auto* buttons = new QDialogButtonBox(this);
    auto* go = buttons->addButton(q(c.continueButton), QDialogButtonBox::AcceptRole);
    go->setObjectName("Continue");
    go->setDefault(true);
    auto* cancel = buttons->addButton(q(c.cancelButton), QDialogButtonBox::RejectRole);
    cancel->setObjectName("Cancel");
    // Connected to continueClicked and not to accept, since the entries must pass continueChoice
    // before this button may close the window.
    connect(go, &QPushButton::clicked, this, &LabelPrinterWindow::continueClicked);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    layout->addWidget(buttons);
    bindHelp(this, std::move(showHelp), "Mailing_Labels.htm");
    // Comes last because it uses the widget pointers and m_panel set above.
    redisplay();
}

void LabelPrinterWindow::redisplay()
{
    // Without the blockers, setChecked or setValue would call back into m_choice halfway through
    // and could change values not yet shown. They end with this function, so later input is
    // reported again.
    const QSignalBlocker a(m_formType), b(m_onFile), c(m_nr4), d(m_extras), e(m_skip);
    m_formType->setCurrentIndex(m_choice.formType() - 1);
    m_onFile->setChecked(m_choice.onFile());
    m_nr4->setChecked(m_choice.nr4Slips());
    m_extras->setValue(m_choice.extras());
    m_extras->setEnabled(m_choice.extrasEnabled());
    m_skip->setValue(m_choice.skip());
    m_panel.show(m_choice.printer(), m_choice.trayText(), m_choice.paperDescription());
}

void LabelPrinterWindow::continueClicked()
{
    // A number being typed counts as entered.
    m_extras->interpretText();
    m_skip->interpretText();
    // interpretText has by now sent a changed number to m_choice through valueChanged. A message
    // from continueChoice is shown and leaves the window open for a correction; without one the
    // window closes as accepted.
    if (const auto message = m_choice.continueChoice()) {
        m_ui.show(*message);
        return;
    }
    accept();
}

// m_answer starts as the Cancel text, so a window closed without a button needs no code of its own
// to answer Cancel.
AlignmentWindow::AlignmentWindow(AlignmentChoice choice, std::function<void(const std::string&)> showHelp,
                                 QWidget* parent)
    : QDialog(parent)
    , m_choice(choice)
    , m_answer(alignmentAnswerText({}))
{
    setObjectName("FnAlignment");
    const auto c = alignmentCaptions(m_choice.language());
    setWindowTitle(q(c.title));
    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    m_horizontal = change(this, "Horizontal", m_choice.language());
    m_vertical = change(this, "Vertical", m_choice.language());
    auto* left = new QLabel(q(c.left), this);
    left->setBuddy(m_horizontal);
    auto* up = new QLabel(q(c.up), this);
    up->setBuddy(m_vertical);
    grid->addWidget(left, 0, 0, Qt::AlignRight);
    grid->addWidget(m_horizontal, 0, 1);
    grid->addWidget(new QLabel(q(c.right), this), 0, 2);
    grid->addWidget(up, 1, 0, Qt::AlignRight);
    grid->addWidget(m_vertical, 1, 1);
    grid->addWidget(new QLabel(q(c.down), this), 1, 2);
    layout->addLayout(grid);
    auto* note = new QLabel(q(c.note), this);
    note->setObjectName("Note");
    layout->addWidget(note);
    // lround is needed because 0.29 * 100 comes out just below 29 in binary, and a plain cast
    // would give 28.
    connect(m_horizontal, &QDoubleSpinBox::valueChanged, this,
            [this](double v) { m_choice.setHorizontal(static_cast<int>(std::lround(v * 100))); });
    connect(m_vertical, &QDoubleSpinBox::valueChanged, this,
            [this](double v) { m_choice.setVertical(static_cast<int>(std::lround(v * 100))); });

    auto* buttons = new QHBoxLayout;
    auto add = [&](const std::string& caption, const char* name, AlignmentAction action) {
        auto* b = new QPushButton(q(caption), this);
        b->setObjectName(name);
        // With autoDefault off, a button that has the focus does not take over Enter, which stays
        // with the test print set as default below.
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, [this, action] { press(action); });
        buttons->addWidget(b);
        return b;
    };
    add(c.cancel, "Cancel", AlignmentAction::Cancel);
    auto* test = add(c.testPrint, "PrintTest", AlignmentAction::TestPrint);
    // The French caption is longer: its real-print button stands further right.
    if (m_choice.language() == Language::French)
        buttons->addSpacing(test->fontMetrics().averageCharWidth() * 4);
    add(c.printData, "PrintData", AlignmentAction::PrintData);
    test->setDefault(true);
    layout->addLayout(buttons);
    bindHelp(this, std::move(showHelp), "Alignment.htm");
}

void AlignmentWindow::press(AlignmentAction action)
{
    // Text still being edited is committed first, because answer works from m_choice and not from
    // the boxes.
    m_horizontal->interpretText();
    m_vertical->interpretText();
    // Set before the window closes. Test print and real print both end in accept, so the caller
    // tells them apart by the first character of answer().
    m_answer = m_choice.answer(action);
    if (action == AlignmentAction::Cancel)
        reject();
    else
        accept();
}

}  // namespace nr4::forms
