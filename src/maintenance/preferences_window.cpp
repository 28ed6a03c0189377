/*
 * Shows the preferences and passes what the user does on to a Preferences object, which does the
 * checking and storing. create() opens the lookup file and hands it to the window, whose
 * constructor builds the rows from top to bottom and then connects them. The check boxes act at
 * once; the province and the schema folder are read when the window closes. The button and the
 * window frame both go through closePreferences(), which marks a refused entry and keeps the
 * window open, or sets m_closed so that the work is done once.
 */
#include "maintenance/preferences_window.h"
#include "platform/qt/document_window.h"

#include "maintenance/pick_list_window.h"
#include "platform/qt/lookup_entry_widget.h"
#include "shell/texts.h"
#include "store/file_set.h"
#include "store/lookup_rows.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPalette>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

namespace nr4::maintenance {
namespace {

using shell::ourFrench;
using shell::Text;

constexpr Text title{"Preferences", "Préférences"};
constexpr Text provincePrompt{"The default province is", "La province par défaut est"};
constexpr Text greenBarLines[]
    = {{"Greenbar is the stripe which appears on", "Une bande verte est la rayure qui apparaît"},
       {"reports to make them easier to read", "sur un rapport afin de le rendre plus lisible"}};
constexpr Text greenBarCaption{"Do you want greenbar on your reports?",
                               "Voulez-vous une bande verte sur vos rapports?"};
constexpr Text previewLines[]
    = {{"Reports and laser forms may be viewed", "Les rapports et les formulaires lasers peuvent"},
       {"on your monitor before printing.", "être visualisés sur votre écran avant l'impression."},
       {"You can turn the preview off.", "Vous pouvez désactiver cette prévisualisation."}};
constexpr Text previewFormsCaption{"Always preview forms", "Toujours prévisualiser les formulaires?"};
constexpr Text previewReportsCaption{"Always preview reports", "Toujours prévisualiser les rapports?"};
constexpr Text schemaLines[]
    = {ourFrench("The tax authority's schema packages, when a folder", "Les paquets de schémas de l'autorité fiscale,"),
       ourFrench("holds them, check every XML return written.",
                 "si un dossier les contient, vérifient chaque déclaration XML écrite.")};
constexpr Text schemaPrompt = ourFrench("&Schema folder", "&Dossier des schémas");
constexpr Text schemaBrowseCaption = ourFrench("&Browse ...", "&Parcourir ...");
constexpr Text schemaChooseTitle = ourFrench("Folder of the Schema Packages", "Dossier des paquets de schémas");
constexpr Text closeCaption{"Close", "&Fermer"};
constexpr Text notSavedTitle{"Preferences not saved", "Préférences non enregistrées"};
constexpr Text notSavedText{"The preferences could not be written to|",
                            "Les préférences n'ont pu être inscrites dans|"};
constexpr Text notSavedTail{".|They are used until the program ends.",
                            ".|Elles restent en usage jusqu'à la fin du programme."};

constexpr const char* helpTopic = "Preferences.htm";
// The codes are two characters long; the entry takes no more, and its width is derived from this
// too.
constexpr int provinceChars = 2;

QLabel* line(const Text& text, Language l, QWidget* parent)
{
    return new QLabel(QString::fromStdString(text.in(l)), parent);
}

// The state is set here, before the constructor connects toggled, so filling the window does not
// write to the globals.
QCheckBox* checkBox(const Text& text, Language l, const char* name, bool checked, QWidget* parent)
{
    auto* box = new QCheckBox(QString::fromStdString(text.in(l)), parent);
    box->setObjectName(name);
    box->setChecked(checked);
    return box;
}

}  // namespace

PreferencesWindow* PreferencesWindow::create(shell::DesktopContext& ctx)
{
    const auto language = ctx.globals.get().language;
    auto files = std::make_shared<store::FileSet>(ctx.globals.fileNamesSource());
    // A notice is shown even when the open succeeded. A failure does not stop the window:
    // Preferences::close() then accepts nothing but the province already in force.
    const auto opened = files->open(store::FileId::Lookup);
    if (!opened || opened.hasNotice())
        lookupWindowServices(ctx, language).show(opened.failure());
    return new PreferencesWindow(ctx, language, std::move(files));
}

// m_files must be initialized before m_preferences, which keeps a reference to the lookup file
// inside the set. The shared pointer keeps the set alive as long as the window, so that reference
// stays valid.
PreferencesWindow::PreferencesWindow(shell::DesktopContext& ctx, Language l, std::shared_ptr<store::FileSet> files)
    : m_ctx(ctx)
    , m_language(l)
    , m_services(lookupWindowServices(ctx, l))
    , m_files(std::move(files))
    , m_preferences(ctx.globals, ctx.settingsDir, m_files->file(store::FileId::Lookup))
{
    // The window deletes itself once a close is accepted, so nothing may use it after that.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QString::fromStdString(title.in(l)));

    // The build functions create the widgets that the connections below use, and so have to run
    // first.
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(buildProvince(l));
    layout->addWidget(buildGreenBar(l));
    layout->addWidget(buildPreview(l));
    layout->addWidget(buildSchema(l));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_close = new QPushButton(QString::fromStdString(closeCaption.in(l)), this);
    m_close->setObjectName("closeButton");
    buttons->addWidget(m_close);
    buttons->addStretch(1);
    layout->addLayout(buttons);

    connect(m_greenBar, &QCheckBox::toggled, this, [this](bool on) { m_preferences.setGreenBar(on); });
    connect(m_previewForms, &QCheckBox::toggled, this, [this](bool on) { m_preferences.setPreviewForms(on); });
    connect(m_previewReports, &QCheckBox::toggled, this, [this](bool on) { m_preferences.setPreviewReports(on); });
    connect(m_schemaBrowse, &QPushButton::clicked, this, [this] {
        // The dialog is given the folder now in the entry. Without a choice the entry stays as it
        // is; a chosen folder is merely put into the entry and is checked at the close like a
        // typed one.
        const auto chosen
            = m_services.ui.chooseFolder(schemaChooseTitle.in(m_language), m_schemaFolder->text().toStdString());
        if (chosen)
            m_schemaFolder->setText(QString::fromStdString(chosen->string()));
    });
    // The preferences are stored before the document is closed. A closeEvent() that follows finds
    // m_closed set and lets the window go without storing again.
    connect(m_close, &QPushButton::clicked, this, [this] {
        if (!closePreferences())
            return;
        qt::closeDocument(this);
    });
    auto* f1 = new QShortcut(QKeySequence(Qt::Key_F1), this);
    // F1 works while the focus is in this window or one of its children, so the same key in
    // another document window does not clash with it.
    f1->setContext(Qt::WidgetWithChildrenShortcut);
    connect(f1, &QShortcut::activated, this, &PreferencesWindow::help);

    m_province->setFocus();
}

QHBoxLayout* PreferencesWindow::buildProvince(Language l)
{
    // This pointer points at the lookup file but shares ownership of the whole file set, so the
    // set cannot go while the entry still holds it.
    std::shared_ptr<records::RecordFile> lookup(m_files, &m_files->file(store::FileId::Lookup));
    m_province = new qt::LookupEntryWidget(lookup, lookupLayout(), store::topic::provState, qt::LookupMode::Code,
                                           m_services, this);
    m_province->setObjectName("defaultProvince");
    m_province->edit()->setMaxLength(provinceChars);
    // Room for six average characters, the two of the code and four to spare for the frame and
    // wider letters.
    m_province->edit()->setFixedWidth(m_province->edit()->fontMetrics().averageCharWidth() * (provinceChars + 4));
    m_province->setCode(m_preferences.province());
    // "Close" looks the entry up itself and keeps the window open for a code to correct.
    m_province->setKeepUnmatched(true);

    auto* provinceRow = new QHBoxLayout;
    auto* prompt = line(provincePrompt, l, this);
    // The prompt's buddy is the inner line edit, since that is the part that takes the typing.
    prompt->setBuddy(m_province->edit());
    provinceRow->addWidget(prompt);
    provinceRow->addWidget(m_province);
    provinceRow->addStretch(1);

    return provinceRow;
}

QGroupBox* PreferencesWindow::buildGreenBar(Language l)
{
    auto* greenGroup = new QGroupBox(this);
    greenGroup->setObjectName("greenBarGroup");
    auto* green = new QVBoxLayout(greenGroup);
    for (const auto& text : greenBarLines)
        green->addWidget(line(text, l, greenGroup));
    m_greenBar = checkBox(greenBarCaption, l, "greenBar", m_preferences.greenBar(), greenGroup);
    green->addWidget(m_greenBar);

    return greenGroup;
}

QGroupBox* PreferencesWindow::buildPreview(Language l)
{
    auto* previewGroup = new QGroupBox(this);
    previewGroup->setObjectName("previewGroup");
    auto* preview = new QVBoxLayout(previewGroup);
    for (const auto& text : previewLines)
        preview->addWidget(line(text, l, previewGroup));
    m_previewForms = checkBox(previewFormsCaption, l, "previewForms", m_preferences.previewForms(), previewGroup);
    m_previewReports
        = checkBox(previewReportsCaption, l, "previewReports", m_preferences.previewReports(), previewGroup);
    preview->addWidget(m_previewForms);
    preview->addWidget(m_previewReports);

    return previewGroup;
}

QGroupBox* PreferencesWindow::buildSchema(Language l)
{
    auto* schemaGroup = new QGroupBox(this);
    schemaGroup->setObjectName("schemaGroup");
    auto* schema = new QVBoxLayout(schemaGroup);
    for (const auto& text : schemaLines)
        schema->addWidget(line(text, l, schemaGroup));
    auto* schemaRow = new QHBoxLayout;
    auto* schemaLabel = line(schemaPrompt, l, schemaGroup);
    // Typing here does not reach Preferences; closePreferences() hands the text over.
    m_schemaFolder = new QLineEdit(QString::fromStdString(m_preferences.schemaFolder()), schemaGroup);
    m_schemaFolder->setObjectName("schemaFolder");
    schemaLabel->setBuddy(m_schemaFolder);
    m_schemaBrowse = new QPushButton(QString::fromStdString(schemaBrowseCaption.in(l)), schemaGroup);
    m_schemaBrowse->setObjectName("schemaFolderButton");
    schemaRow->addWidget(schemaLabel);
    schemaRow->addWidget(m_schemaFolder, 1);
    schemaRow->addWidget(m_schemaBrowse);
    schema->addLayout(schemaRow);

    return schemaGroup;
}

// Qt would delete the entry in the QWidget destructor, which runs after this class's members are
// destroyed. Deleting it here comes before that, and also takes it out of the parent's children,
// so it is not deleted twice.
PreferencesWindow::~PreferencesWindow()
{
    // The entry goes while the lookup file it reads is still open.
    delete m_province;
}

bool PreferencesWindow::closePreferences()
{
    // A second call, such as from closeEvent() after the button, must neither write the file nor
    // show the notice again.
    if (m_closed)
        return true;
    // The folder goes in first because close() checks the one Preferences holds, not the text of
    // the entry.
    m_preferences.setSchemaFolder(m_schemaFolder->text().toStdString());
    const auto outcome = m_preferences.close(m_province->edit()->text().toStdString());
    // close() looks at the province first, so this outcome means that the province was accepted
    // and the folder alone needs correcting.
    if (outcome == PreferencesClose::SchemaFolderRefused) {
        QPalette flagged = m_schemaFolder->palette();
        flagged.setColor(QPalette::Base, QColor(255, 255, 0));
        m_schemaFolder->setPalette(flagged);
        m_schemaFolder->setProperty("flagged", true);
        m_schemaFolder->setFocus();
        m_schemaFolder->selectAll();
        m_services.ui.beep(ui::Beep::Exclamation);
        return false;
    }
    // Takes away the yellow of an earlier try; an empty palette lets the entry inherit its colours
    // again. With a refused province the folder has not been checked yet, and the next try does
    // so.
    m_schemaFolder->setPalette({});
    m_schemaFolder->setProperty("flagged", false);
    if (outcome == PreferencesClose::ProvinceRefused) {
        m_province->setFlagged(true);
        m_province->setFocus();
        m_province->edit()->selectAll();
        m_services.ui.beep(ui::Beep::Exclamation);
        return false;
    }
    // From here on the window may close, whether or not the file could be written.
    m_closed = true;
    // Shows the code as close() settled it, which can differ in case from what was typed.
    m_province->setCode(m_preferences.province());
    // A failed write does not hold the window open: the values are already in the globals, and the
    // notice names the file concerned.
    if (outcome == PreferencesClose::NotSaved)
        m_services.ui.show(
            ui::notice(notSavedTitle.in(m_language),
                       notSavedText.in(m_language) + m_preferences.iniPath().string() + notSavedTail.in(m_language),
                       ui::Beep::Exclamation));
    return true;
}

void PreferencesWindow::closeEvent(QCloseEvent* event)
{
    // Closing by the frame is a "Close": a province to correct keeps the window open.
    if (!closePreferences()) {
        // An ignored close event leaves the window open, with the refused entry focused and
        // selected.
        event->ignore();
        return;
    }
    event->accept();
}

bool PreferencesWindow::toolbarAction(windows::ToolbarAction action)
{
    // False tells the caller that this window did not handle the action.
    if (action != windows::ToolbarAction::Help)
        return false;
    help();
    return true;
}

void PreferencesWindow::help()
{
    // The desktop may have no help function set, and calling an empty one would throw.
    if (m_ctx.showHelp)
        m_ctx.showHelp(helpTopic);
}

}  // namespace nr4::maintenance
