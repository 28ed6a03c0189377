/*
 * Builds the two Qt windows for the data directory and ties their controls to NewDirectory and
 * DataPathSession, which make the decisions. In DataPathWindow a button first copies the entry and
 * year into the session with takeEntry(), then runs a step, then shows the session's values again.
 * OK and Cancel return a Step, which follow() turns into closing the window or moving the focus.
 * The close box and Escape take the same way as Cancel, and m_closing keeps a decided close from
 * asking twice.
 */
#include "shell/data_directory_window.h"
#include "platform/qt/document_window.h"

#include "shell/qt_desktop.h"
#include "shell/texts.h"
#include "shell/working_year.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QVBoxLayout>

namespace nr4::shell {
namespace {

constexpr Text kDataFiles{"Data files", "Les données"};
constexpr Text kLocatedIn{"are located in this directory", "se trouvent dans ce répertoire"};
constexpr Text kOk{"OK"};
// Qt makes the letter after '&' an Alt shortcut, so the letters of one window have to differ
// within each language: S and D in English, S, C and A in French.
constexpr Text kSelect{"&Select", "&Sélectionner"};
constexpr Text kCreate{"Create a &Directory", "&Créer un répertoire"};
constexpr Text kCreateTip = ourFrench("Create a NEW directory", "Créer un NOUVEAU répertoire");
constexpr Text kCancel{"Cancel", "&Annuler"};
constexpr Text kDirectoryToCreate = ourFrench("Directory to Create", "Répertoire à créer");
constexpr Text kDoIt = ourFrench("&Do it", "&Exécuter");
constexpr Text kCreateCancel = ourFrench("Cancel", "&Annuler");
constexpr const char* kHelpTopic = "Datapath.htm";

QString q(const Text& text, Language language) { return QString::fromStdString(text.in(language)); }

}  // namespace

// --- CreateNewDir -------------------------------------------------------------

NewDirectoryWindow::NewDirectoryWindow(ui::Ui& ui, Language language, std::string passedIn, QWidget* parent)
    : QDialog(parent)
    , m_logic(ui, language, passedIn)
    , m_result(std::move(passedIn))
{
    setWindowTitle(q(kDirectoryToCreate, language));
    m_entry = new QLineEdit(QString::fromStdString(m_logic.passedIn()), this);
    // The limit of the field does not replace the check in the logic: a path of 249 characters
    // fits here, but reaches 250 with its final separator and is refused.
    m_entry->setMaxLength(static_cast<int>(maxDirectoryLength));
    m_entry->setMinimumWidth(360);
    m_doIt = new QPushButton(q(kDoIt, language), this);
    // Enter in the entry presses the default button of a QDialog, so returnPressed needs no
    // connection here.
    m_doIt->setDefault(true);
    m_cancel = new QPushButton(q(kCreateCancel, language), this);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_doIt);
    buttons->addWidget(m_cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_entry);
    layout->addLayout(buttons);

    connect(m_doIt, &QPushButton::clicked, this, &NewDirectoryWindow::doIt);
    connect(m_cancel, &QPushButton::clicked, this, &NewDirectoryWindow::reject);
}

// The result is stored before accept() ends exec(). After a refusal the dialog stays open and the
// text can be corrected.
void NewDirectoryWindow::doIt()
{
    if (const std::optional<std::string> created = m_logic.doIt(m_entry->text().toStdString())) {
        m_result = *created;
        accept();
        return;
    }
    m_entry->setFocus();
}

// QDialog sends Escape and the close box through reject() as well, so each way out without
// creating gives back the directory passed in.
void NewDirectoryWindow::reject()
{
    m_result = m_logic.cancel();
    QDialog::reject();
}

// --- GetDataPath --------------------------------------------------------------

DataPathWindow::DataPathWindow(DesktopContext& context, QWidget* parent)
    : QWidget(parent)
    , m_context(context)
    , m_session(context.globals, context.ui, context.settingsDir, context.setStatusZone3, context.workingYearChanged)
{
    const Language language = m_session.language();
    setWindowTitle(q(kDataFiles, language));

    m_prompt = new QLabel(q(kLocatedIn, language), this);
    m_entry = new QLineEdit(this);
    m_entry->setMaxLength(static_cast<int>(maxDirectoryLength));
    m_entry->setMinimumWidth(360);
    m_prompt->setBuddy(m_entry);
    // The working year: its payer and recipient files are those of the directory.
    m_year = new QComboBox(this);
    m_year->setObjectName("WorkingYear");
    // The year number is stored as item data; findData() and takeEntry() work with it and not with
    // the text shown.
    for (const auto& year : store::TaxYear::workingYears())
        m_year->addItem(QString::fromStdString(year.text()), year.number());
    // findData() gives -1 for a year that is not listed, which leaves the box without a choice.
    m_year->setCurrentIndex(m_year->findData(m_session.editedYear()));
    auto* yearLabel = new QLabel(QString::fromStdString(workingYearCaption(language)), this);
    yearLabel->setBuddy(m_year);
    m_ok = new QPushButton(q(kOk, language), this);
    m_select = new QPushButton(q(kSelect, language), this);
    m_create = new QPushButton(q(kCreate, language), this);
    m_create->setToolTip(q(kCreateTip, language));
    m_cancel = new QPushButton(q(kCancel, language), this);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_ok);
    buttons->addWidget(m_select);
    buttons->addWidget(m_create);
    buttons->addStretch();
    buttons->addWidget(m_cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_prompt);
    layout->addWidget(m_entry);
    auto* yearRow = new QHBoxLayout;
    yearRow->addWidget(yearLabel);
    yearRow->addWidget(m_year);
    yearRow->addStretch();
    layout->addLayout(yearRow);
    layout->addLayout(buttons);
    showEntry();

    connect(m_ok, &QPushButton::clicked, this, [this] {
        takeEntry();
        follow(m_session.ok());
    });
    // A plain QWidget has no default button, so Enter in the entry is led to OK by hand.
    connect(m_entry, &QLineEdit::returnPressed, m_ok, &QPushButton::click);
    connect(m_cancel, &QPushButton::clicked, this, [this] {
        takeEntry();
        follow(m_session.cancel());
    });
    connect(m_select, &QPushButton::clicked, this, [this] {
        takeEntry();
        m_session.select();
        showEntry();
    });
    connect(m_create, &QPushButton::clicked, this, &DataPathWindow::createDirectory);
}

// The session works on its own copies, so this has to run before each step or the step would use
// old text.
void DataPathWindow::takeEntry()
{
    m_session.setEdited(m_entry->text().toStdString());
    // With no year chosen currentData() is invalid and toInt() would give 0, so the session keeps
    // its year.
    if (m_year->currentIndex() >= 0)
        m_session.setEditedYear(m_year->currentData().toInt());
}

// A step may change the values, as when ok() turns "/data" into "/data/". setText() moves the
// cursor to the end, so equal text is left alone.
void DataPathWindow::showEntry()
{
    const QString text = QString::fromStdString(m_session.edited());
    if (m_entry->text() != text)
        m_entry->setText(text);
    if (const int at = m_year->findData(m_session.editedYear()); at >= 0 && at != m_year->currentIndex())
        m_year->setCurrentIndex(at);
}

void DataPathWindow::follow(Step step)
{
    showEntry();
    if (step.close) {
        closeWindow();
        return;
    }
    if (step.focus == Focus::Entry)
        m_entry->setFocus();
    else if (step.focus == Focus::Select)
        m_select->setFocus();
}

void DataPathWindow::closeWindow()
{
    // The decision is made; closing must not ask again.
    m_closing = true;
    // closeEvent() reads m_closing, so the flag has to be set before this call.
    qt::closeDocument(this);
}

void DataPathWindow::createDirectory()
{
    takeEntry();
    // The outcome of exec() is not needed, since result() holds the passed directory after a
    // cancel. The lambda returns a copy, made before the dialog is destroyed.
    m_session.createDirectory([this](const std::string& dir) {
        NewDirectoryWindow dialog(m_context.ui, m_session.language(), dir, this);
        dialog.exec();
        return dialog.result();
    });
    showEntry();
}

// False tells the caller that nothing was done, also when no help callback is set; F1 then goes on
// to QWidget.
bool DataPathWindow::toolbarAction(windows::ToolbarAction action)
{
    if (action != windows::ToolbarAction::Help || !m_context.showHelp)
        return false;
    m_context.showHelp(kHelpTopic);
    return true;
}

// When cancel() ends in an OK that is refused, the event is ignored and the focus goes where the
// step says.
void DataPathWindow::closeEvent(QCloseEvent* event)
{
    // The close box is Cancel: an edited directory is not dropped unasked.
    if (!m_closing) {
        takeEntry();
        const Step step = m_session.cancel();
        showEntry();
        if (!step.close) {
            event->ignore();
            follow(step);
            return;
        }
        m_closing = true;
    }
    event->accept();
}

void DataPathWindow::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        // Clicking the button keeps Escape on the same path as the mouse.
        m_cancel->click();
        return;
    }
    if (event->key() == Qt::Key_F1 && toolbarAction(windows::ToolbarAction::Help))
        return;
    QWidget::keyPressEvent(event);
}

void registerDataDirectoryWindows(WindowRegistry& registry)
{
    // The window is created without a parent, and the caller of this function receives the bare
    // pointer.
    registry.add("?DATAPATH", [](DesktopContext& context) -> QWidget* { return new DataPathWindow(context); });
}

}  // namespace nr4::shell
