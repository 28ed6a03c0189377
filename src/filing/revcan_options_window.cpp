/*
 * Shows the options of the electronic return, hands back what the user chose and then has the
 * payers picked for it. The values live in the form object: an option click or a finished edit
 * goes to the form first, and showValues then refills the widgets from it, so that the file name
 * follows the options. continueReturn asks the form to complete, stores the choice and ends the
 * step. runReturnOptions copies that choice out in the callback of the step, and selectReturn
 * passes its year and kind on to the payer selection.
 */
#include "filing/revcan_options_window.h"
#include "platform/qt/document_window.h"

#include "selection/jobs.h"
#include "shell/qt_window_services.h"
#include "shell/texts.h"

#include <QButtonGroup>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>
#include <QVBoxLayout>

#include <algorithm>

namespace nr4::filing {
namespace {

using shell::Text;

constexpr Text title{"Magnetic Media File Name", "Nom du fichier de supports magnétiques"};
constexpr Text constantGroup = shell::ourFrench("Constant", "Constantes");
constexpr Text typeOfReturn{"Type of return", "Genre de déclaration"};
constexpr Text taxYearPrompt{"Tax year", "Année d'imposition"};
constexpr Text dataTypePrompt{"Data type", "Données"};
constexpr Text originalRadio{"Original"};
constexpr Text amendedRadio{"Amended", "Modifié"};
constexpr Text cancelledRadio{"Cancelled", "Annulé"};
constexpr Text transmittalGroup{"Transmitter section", "Section du transmetteur"};
constexpr Text identifierGroup{"Identifier", "Identification"};
constexpr Text randomPrompt{"Random number", "Numéro au hasard"};
constexpr Text submissionPrompt{"Submission number", "Numéro de soumission"};
constexpr Text clickHere{"Click here", "Cliquer ici"};
constexpr Text internetGroup{"Internet"};
constexpr Text fileNamePrompt{"File name", "Nom du fichier"};
constexpr Text cancelCaption{"Cancel", "&Annuler"};
constexpr Text continueCaption{"Continue", "OK"};

constexpr const char* helpTopic = "MagneticFiling.htm";
// Results of the step, handed to end. The choice is read only on completed, so cancelled needs no
// value behind it.
constexpr int completed = 1;
constexpr int cancelled = 2;

const QColor randomNormal(225, 255, 255);
const QColor errorHighlight(255, 255, 0);

QString qs(const std::string& s) { return QString::fromStdString(s); }

// Without a colour the style sheet is emptied and the field goes back to its default look. With
// errorHighlight the sheet names #ffff00.
void setBackground(QLineEdit* edit, const std::optional<QColor>& colour)
{
    if (colour)
        edit->setStyleSheet(QString("QLineEdit { background-color: %1; }").arg(colour->name()));
    else
        edit->setStyleSheet({});
}

// Pads with zeros to the three places the field holds: 7 shows as 007, 120 stays 120.
QString submissionText(int n) { return QString("%1").arg(n, 3, 10, QChar('0')); }

}  // namespace

// The form is opened before any window exists, so a failure leaves nothing to close: the message
// is shown and the form goes with its unique_ptr. On success the form's ownership passes to the
// window, which deletes itself when closed; callers must not delete the pointer or keep it past
// that.
RevCanOptionsWindow* RevCanOptionsWindow::create(shell::DesktopContext& ctx, filing::ReturnOptionsForm::Draw draw)
{
    const Language l = ctx.globals.get().language;
    auto form = std::make_unique<filing::ReturnOptionsForm>(ctx.globals, l, std::move(draw));
    if (const auto opened = form->open(); !opened) {
        shell::windowServices(ctx, l).show(opened.failure());
        return nullptr;
    }
    return new RevCanOptionsWindow(ctx, std::move(form));
}

RevCanOptionsWindow::RevCanOptionsWindow(shell::DesktopContext& ctx, std::unique_ptr<filing::ReturnOptionsForm> form)
    : qt::StepWindow(cancelled)
    , m_ctx(ctx)
    , m_form(std::move(form))
{
    setAttribute(Qt::WA_DeleteOnClose);
    // Read through m_form, since the parameter form has already been moved from by the initializer
    // list.
    const Language l = m_form->language();
    setWindowTitle(qs(title.in(l)));
    auto* layout = new QVBoxLayout(this);

    auto* constant = new QGroupBox(qs(constantGroup.in(l)), this);
    auto* constantRows = new QFormLayout(constant);
    auto* nr4 = new QLabel("NR4", constant);
    nr4->setObjectName("typeOfReturn");
    constantRows->addRow(qs(typeOfReturn.in(l)), nr4);
    auto* years = new QHBoxLayout;
    m_taxYear = new QButtonGroup(this);
    // The button ids 0 and 1 are the form's tax year values. The click handler sends them back as
    // the strings "0" and "1".
    for (int value = 0; value < 2; ++value) {
        auto* radio = new QRadioButton(qs(m_form->taxYearCaption(value)), constant);
        radio->setObjectName(QString("taxYear%1").arg(value));
        m_taxYear->addButton(radio, value);
        years->addWidget(radio);
    }
    constantRows->addRow(qs(taxYearPrompt.in(l)), years);
    layout->addWidget(constant);

    auto* types = new QHBoxLayout;
    m_dataType = new QButtonGroup(this);
    const Text* typeCaptions[] = {&originalRadio, &amendedRadio, &cancelledRadio};
    // Ids start at 1 because they are the data type's own digits, hence the index one lower: id 2
    // takes typeCaptions[1], Amended.
    for (int value = 1; value <= 3; ++value) {
        auto* radio = new QRadioButton(qs(typeCaptions[value - 1]->in(l)), this);
        radio->setObjectName(QString("dataType%1").arg(value));
        m_dataType->addButton(radio, value);
        types->addWidget(radio);
    }
    auto* typeRow = new QFormLayout;
    typeRow->addRow(qs(dataTypePrompt.in(l)), types);
    layout->addLayout(typeRow);

    auto* transmittal = new QGroupBox(qs(transmittalGroup.in(l)), this);
    transmittal->setObjectName("transmittalGroup");
    auto* shapes = new QVBoxLayout(transmittal);
    m_transmittal = new QButtonGroup(this);
    // Both shapes get a button here, whatever the year. showValues hides those that the year does
    // not offer, so a change of year needs no new widgets.
    for (const auto shape : {filing::Transmittal::Original, filing::Transmittal::LoginAccount}) {
        // The id is the enum's value, which the click handler and showValues cast back to a
        // Transmittal.
        const int id = static_cast<int>(shape);
        auto* radio = new QRadioButton(qs(filing::transmittalCaption(shape, l)), transmittal);
        radio->setObjectName(QString("transmittal%1").arg(id));
        m_transmittal->addButton(radio, id);
        shapes->addWidget(radio);
    }
    auto* uploadNote = new QLabel(qs(filing::uploadTakesNowText(l)), transmittal);
    uploadNote->setObjectName("uploadNote");
    uploadNote->setWordWrap(true);
    shapes->addWidget(uploadNote);
    layout->addWidget(transmittal);

    auto* identifier = new QGroupBox(qs(identifierGroup.in(l)), this);
    auto* idRows = new QFormLayout(identifier);
    m_random = new QLineEdit(identifier);
    m_random->setObjectName("randomNumber");
    // Spaces count towards the nine characters, as randomEdited removes them only after typing.
    m_random->setMaxLength(9);
    auto* draw = new QPushButton(qs(clickHere.in(l)), identifier);
    draw->setObjectName("drawButton");
    draw->setAutoDefault(false);
    auto* randomRow = new QHBoxLayout;
    randomRow->addWidget(m_random);
    randomRow->addWidget(draw);
    idRows->addRow(qs(randomPrompt.in(l)), randomRow);
    m_submission = new QLineEdit(identifier);
    m_submission->setObjectName("submissionNumber");
    // With a validator set, Qt holds back editingFinished while the text is not acceptable, so
    // submissionEdited does not run for a number above the highest. The textEdited handler below
    // covers that case.
    m_submission->setValidator(new QIntValidator(0, filing::highestSubmissionNumber, m_submission));
    m_submission->setMaxLength(3);
    idRows->addRow(qs(submissionPrompt.in(l)), m_submission);
    layout->addWidget(identifier);

    auto* internet = new QGroupBox(qs(internetGroup.in(l)), this);
    auto* internetRows = new QFormLayout(internet);
    m_fileName = new QLineEdit(internet);
    m_fileName->setObjectName("fileName");
    m_fileName->setReadOnly(true);
    internetRows->addRow(qs(fileNamePrompt.in(l)), m_fileName);
    layout->addWidget(internet);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* cancelButton = new QPushButton(qs(cancelCaption.in(l)), this);
    cancelButton->setObjectName("cancelButton");
    cancelButton->setAutoDefault(false);
    auto* continueButton = new QPushButton(qs(continueCaption.in(l)), this);
    continueButton->setObjectName("continueButton");
    continueButton->setAutoDefault(false);
    buttons->addWidget(cancelButton);
    buttons->addWidget(continueButton);
    layout->addLayout(buttons);

    // idClicked comes from the user's clicks and not from setChecked, so showValues can set the
    // radios without calling these handlers again.
    connect(m_taxYear, &QButtonGroup::idClicked, this, [this](int id) {
        m_form->setTaxYearValue(std::to_string(id));
        showValues();
    });
    connect(m_dataType, &QButtonGroup::idClicked, this, [this](int id) {
        m_form->setDataType(std::to_string(id));
        showValues();
    });
    connect(m_transmittal, &QButtonGroup::idClicked, this, [this](int id) {
        m_form->setTransmittal(static_cast<filing::Transmittal>(id));
        showValues();
    });
    connect(draw, &QPushButton::clicked, this, &RevCanOptionsWindow::drawRandomNumber);
    connect(m_random, &QLineEdit::editingFinished, this, &RevCanOptionsWindow::randomEdited);
    connect(m_submission, &QLineEdit::editingFinished, this, &RevCanOptionsWindow::submissionEdited);
    // Marked as it is typed: "256" is not a number the validator refuses, and
    // OK must not go on with the last number that was in range.
    connect(m_submission, &QLineEdit::textEdited, this, [this](const QString& typed) {
        // An empty field converts to 0. Only the highlights are refreshed here: showValues would
        // rewrite a typed 1 as 001, and the field, full at three characters, would take no further
        // digit. The rest is refreshed when the edit is finished.
        m_form->setSubmissionNumber(typed.toInt());
        showHighlights();
    });
    connect(cancelButton, &QPushButton::clicked, this, &RevCanOptionsWindow::cancel);
    connect(continueButton, &QPushButton::clicked, this, &RevCanOptionsWindow::continueReturn);
    auto* help = new QShortcut(QKeySequence::HelpContents, this);
    connect(help, &QShortcut::activated, this, [this] {
        if (m_ctx.showHelp)
            m_ctx.showHelp(helpTopic);
    });

    // The widgets are still blank at this point; their first values and colours come from the
    // opened form.
    showValues();
    showHighlights();
}

RevCanOptionsWindow::~RevCanOptionsWindow() = default;

// Copies the form's state into the widgets and overwrites any text being typed, so the edit
// handlers call it only after the form has accepted the value.
void RevCanOptionsWindow::showValues()
{
    // A stored value other than "1" selects the first year button.
    if (auto* b = m_taxYear->button(m_form->taxYearValue() == "1" ? 1 : 0))
        b->setChecked(true);
    const auto& type = m_form->dataType();
    // Type "2" gives '2' - '0' = 2, the id of Amended. An empty, longer or unknown type gives -1,
    // an id that no button has, and leads to the branch that clears the radios.
    if (auto* b = m_dataType->button(type.size() == 1 && type[0] >= '1' && type[0] <= '3' ? type[0] - '0' : -1)) {
        b->setChecked(true);
    } else {
        // A kind the list does not know: no radio is on.
        m_dataType->setExclusive(false);
        // An exclusive group does not let its checked button be unchecked, so exclusivity is
        // lifted for this loop and restored right after it.
        for (auto* button : m_dataType->buttons())
            button->setChecked(false);
        m_dataType->setExclusive(true);
    }
    // Only the shapes the filing year offers are shown.
    const auto& offer = m_form->transmittalOffer();
    for (auto* button : m_transmittal->buttons()) {
        const auto shape = static_cast<filing::Transmittal>(m_transmittal->id(button));
        button->setVisible(std::find(offer.offered.begin(), offer.offered.end(), shape) != offer.offered.end());
        button->setChecked(shape == m_form->transmittal());
    }
    m_random->setText(qs(filing::randomNumberText(m_form->randomNumber())));
    m_submission->setText(submissionText(m_form->submissionNumber()));
    m_fileName->setText(qs(m_form->fileName()));
}

void RevCanOptionsWindow::showHighlights()
{
    setBackground(m_random, m_form->randomHighlighted() ? errorHighlight : randomNormal);
    // The optional is spelled out because a QColor and nullopt have no common type for the
    // conditional. Unlike the random number, this field has no tint of its own when in order.
    setBackground(m_submission, m_form->submissionHighlighted() ? std::optional<QColor>(errorHighlight) : std::nullopt);
}

// Moves on to the submission number, the next field to fill in, once the new number and the file
// name are shown.
void RevCanOptionsWindow::drawRandomNumber()
{
    m_form->drawRandomNumber();
    showValues();
    showHighlights();
    m_submission->setFocus();
}

void RevCanOptionsWindow::randomEdited()
{
    QString digits = m_random->text();
    // Digits may be typed in groups: "482 139 07" is read as 48213907.
    digits.remove(' ');
    bool ok = false;
    const auto value = digits.toLongLong(&ok);
    // On a refusal the method returns before showValues, which would replace the typed text; the
    // user gets it back to correct.
    if (!ok || !m_form->setRandomNumber(value)) {
        showHighlights();
        m_random->setFocus();
        return;
    }
    showValues();
    showHighlights();
}

void RevCanOptionsWindow::submissionEdited()
{
    if (!m_form->setSubmissionNumber(m_submission->text().toInt())) {
        showHighlights();
        m_submission->setFocus();
        return;
    }
    showValues();
    showHighlights();
}

void RevCanOptionsWindow::continueReturn()
{
    // The answer has two layers: a failure means storing went wrong, while a success may still
    // hold no choice because fields were refused. The highlights are refreshed before either is
    // looked at, so that both exits show the current state.
    auto done = m_form->complete();
    showHighlights();
    if (!done) {
        // The kind could not be stored: the message says so and the run stops.
        shell::windowServices(m_ctx, m_form->language()).show(done.result().failure());
        end(cancelled);
        return;
    }
    std::optional<filing::ReturnChoice> choice = std::move(done).value();
    if (!choice) {
        // The window stays open on the fields at fault, with the reasons.
        std::string why;
        // Reasons are joined with a bar between them and none in front: two give "first|second".
        for (const auto& text : m_form->refusals())
            why += (why.empty() ? "" : "|") + text;
        m_ctx.ui.show(ui::notice(title.in(m_form->language()), why, ui::Beep::Exclamation));
        (m_form->randomHighlighted() ? m_random : m_submission)->setFocus();
        return;
    }
    // Must be stored before end, as the step's callback reads choice() when the result is
    // completed.
    m_choice = std::move(choice);
    end(completed);
}

void RevCanOptionsWindow::cancel() { end(cancelled); }

std::optional<filing::ReturnChoice> runReturnOptions(shell::DesktopContext& ctx)
{
    auto* window = RevCanOptionsWindow::create(ctx);
    if (!window)
        return std::nullopt;
    std::optional<filing::ReturnChoice> choice;
    // The choice is copied inside the callback because the window deletes itself on closing and
    // must not be touched after runStep. The local is captured by reference and returned right
    // after, so this relies on the callback having run by then.
    qt::runStep(window, ctx.openDocument, [&](int result) {
        if (result == completed)
            choice = window->choice();
    });
    return choice;
}

std::optional<ReturnSelection> selectReturn(shell::DesktopContext& ctx)
{
    auto choice = runReturnOptions(ctx);
    if (!choice)
        return std::nullopt;
    // The choice is only read here and moved out further down, since the payers are selected by
    // its filing year and data type. If this step is not completed, the options chosen are dropped
    // with it.
    auto payers
        = selection::tagPayers(ctx, selection::job::electronicReturn, true, {choice->filingTaxYear, choice->dataType});
    if (!payers)
        return std::nullopt;
    return ReturnSelection{std::move(*choice), std::move(*payers)};
}

}  // namespace nr4::filing
