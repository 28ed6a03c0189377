/*
 * Puts the imports and exports in front of the user. Each import window fills a request from its
 * widgets and hands it to importRecipients or importXmlReturn with callbacks, through which the
 * import shows a ProblemsDialog or asks a question while it runs. The outcome that comes back
 * decides what is told and whether the window closes. Exports have no window: exportAs asks for a
 * file, runs the writing as a job and tells how it ended. registerInterchangeWindows ties the four
 * of them to their command names.
 */
#include "interchange/import_window.h"

#include "interchange/csv_export.h"
#include "interchange/mapping_memory.h"
#include "interchange/recipient_import.h"
#include "interchange/xml_import.h"
#include "platform/qt/document_window.h"
#include "platform/text/utf8.h"
#include "platform/ui/message.h"
#include "platform/ui/run_end.h"
#include "platform/ui/ui.h"
#include "selection/jobs.h"
#include "selection/qt_tagging.h"
#include "store/file_set.h"
#include "shell/qt_desktop.h"
#include "shell/texts.h"

#include <QApplication>
#include <functional>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QShortcut>
#include <QTableWidget>
#include <QTextDocument>
#include <QVBoxLayout>

namespace nr4::interchange {
namespace {

using shell::Text;
// The import and export windows are this program's own: their French is ours.
using shell::ourFrench;

constexpr Text recipientsTitle = ourFrench("Import recipients", "Importer des bénéficiaires");
constexpr Text xmlTitle = ourFrench("Import an NR4 XML return", "Importer une déclaration NR4 en XML");
// The & marks the letter that works with Alt. Letters must differ within one window, in both
// languages: "Fe&rmer" takes the r because "&Fichier" has the f, and "Im&primer" the p because
// "&Importer" has the i.
constexpr Text fileLabel = ourFrench("&File", "&Fichier");
constexpr Text browseText = ourFrench("&Browse...", "&Parcourir...");
constexpr Text updateText = ourFrench("&Change the recipients whose identifier is already on file",
                                      "&Changer les bénéficiaires dont le code de tri est déjà au dossier");
constexpr Text importText = ourFrench("&Import", "&Importer");
constexpr Text closeText = ourFrench("Close", "Fe&rmer");
constexpr Text leftOutText = ourFrench("(not imported)", "(non importée)");
// Also the filter of the save dialog in exportAs, so a change here shows in the exports too.
constexpr Text csvFilter = ourFrench("Spreadsheets saved as CSV (*.csv *.txt);;All files (*)",
                                     "Tableurs enregistrés en CSV (*.csv *.txt);;Tous les fichiers (*)");
constexpr Text xmlFilter
    = ourFrench("XML returns (*.xml);;All files (*)", "Déclarations XML (*.xml);;Tous les fichiers (*)");
constexpr Text previewText
    = ourFrench("The first rows of the file: choose above each column the field it fills.",
                "Les premières rangées du fichier : choisissez au-dessus de chaque colonne le champ qu'elle remplit.");
constexpr Text problemsTitle = ourFrench("Problems found", "Problèmes trouvés");
constexpr Text errorsText
    = ourFrench("Nothing was imported: correct the errors below and import the file again.",
                "Rien n'a été importé : corrigez les erreurs ci-dessous et importez le fichier à nouveau.");
constexpr Text warningsText = ourFrench("Only warnings were found. Import the file?",
                                        "Seuls des avertissements ont été trouvés. Importer le fichier?");
constexpr Text copyLabel = ourFrench("&Copy", "&Copier");
constexpr Text printText = ourFrench("&Print...", "Im&primer...");
constexpr Text goOnText = ourFrench("&Import", "&Importer");
constexpr Text stopText = ourFrench("Cancel", "Annuler");
constexpr Text helpText = ourFrench("&Help", "&Aide");
// Topic names are handed to showHelp as they stand, in either language. They are literals, so the
// pointer that addHelp keeps in its handlers stays valid as long as the program runs.
constexpr const char* recipientsHelp = "ImportRecipients.htm";
constexpr const char* xmlHelp = "ImportXml.htm";
constexpr const char* problemsHelp = "ImportProblems.htm";
constexpr Text doneTitle = ourFrench("Import", "Importation");
constexpr Text exportDoneTitle = ourFrench("Export", "Exportation");
constexpr Text nothingStoredText = ourFrench("Nothing was stored.", "Rien n'a été enregistré.");
constexpr Text failedText = ourFrench("The import stopped: nothing was stored.|%Value",
                                      "L'importation s'est arrêtée : rien n'a été enregistré.|%Value");
constexpr Text exportRecipientsTitle = ourFrench("Export recipients", "Exporter des bénéficiaires");
constexpr Text exportPayersTitle = ourFrench("Export the payer list", "Exporter la liste des payeurs");
constexpr Text exportedText = ourFrench("%Value rows written to %File.", "%Value rangées écrites dans %File.");
constexpr Text noFileWrittenText = ourFrench("No file was written.", "Aucun fichier n'a été écrit.");
constexpr Text replaceTitle = ourFrench("Payers on file", "Payeurs au dossier");
constexpr Text replaceText
    = ourFrench("%Value payers of this return are already on file. Replace them and their recipients?|"
                "No leaves them as they are and imports the other payers.",
                "%Value payeurs de cette déclaration sont déjà au dossier. Les remplacer, avec leurs bénéficiaires?|"
                "Non les laisse tels quels et importe les autres payeurs.");

// Texts are UTF-8 in std::string until they reach a widget; these two overloads are where they
// become QString.
QString q(const Text& t, Language language) { return QString::fromStdString(t.in(language)); }
QString q(const std::string& s) { return QString::fromStdString(s); }

// A Help button at the end of the row of buttons (Tab reaches it last, as it
// reads), and F1 anywhere in the window.
void addHelp(QWidget* window, QHBoxLayout* buttons, Language language,
             const std::function<void(const std::string&)>& showHelp, const char* topic)
{
    auto* button = new QPushButton(q(helpText, language), window);
    button->setObjectName("help");
    buttons->addWidget(button);
    auto* f1 = new QShortcut(QKeySequence(Qt::Key_F1), window);
    f1->setContext(Qt::WindowShortcut);
    // Button and shortcut share one handler. It holds copies of showHelp and topic, since it is
    // called long after addHelp has returned. An empty showHelp is allowed: the button is still
    // there, but neither it nor F1 does anything.
    const auto open = [showHelp, topic] {
        if (showHelp)
            showHelp(topic);
    };
    QObject::connect(button, &QPushButton::clicked, window, open);
    QObject::connect(f1, &QShortcut::activated, window, open);
}

// Runs the dialog to its end and gives true when the user chose to go on. A list with errors has
// no button that accepts, so the answer is then false, whichever way the dialog is closed.
bool showProblems(QWidget* parent, const ProblemList& problems, bool errors, bool byElement, Language language,
                  const std::function<void(const std::string&)>& showHelp)
{
    ProblemsDialog dialog(problems, errors, byElement, language, parent, showHelp);
    return dialog.exec() == QDialog::Accepted;
}

// A plain notice, used here for runs that failed; tellEnd words the ones that completed or were
// cancelled.
void tell(shell::DesktopContext& ctx, Language language, const std::string& text, const Text& title = doneTitle)
{
    ctx.ui.show(ui::notice(title.in(language), text));
}

// How an import or an export ran to its end or was cancelled, said once.
void tellEnd(shell::DesktopContext& ctx, Language language, bool cancelled, const std::string& did,
             const Text& title = doneTitle)
{
    ui::EndNote end;
    end.end = cancelled ? ui::RunEnd::Cancelled : ui::RunEnd::Completed;
    end.did = did;
    ctx.ui.show(ui::runEndMessage(title.in(language), end, language));
}

// The user sees the number of the message, not its text: a failure whose message is 57 puts
// "Message 57" in place of %Value.
std::string failureText(const records::Result& failure, Language language)
{
    return text::replacePlaceholders(failedText.in(language),
                                     {{"Value", "Message " + std::to_string(failure.message())}});
}

// The row of the file to read: its entry, and Browse choosing a file of the
// filter's kind into it; chosen runs after a file was chosen.
QLineEdit* addFileRow(QWidget* window, QVBoxLayout* layout, Language language, const Text& filter,
                      const std::function<void()>& chosen)
{
    auto* row = new QHBoxLayout;
    auto* label = new QLabel(q(fileLabel, language), window);
    auto* file = new QLineEdit(window);
    file->setObjectName("file");
    // Makes Alt and the label's letter move the focus to the entry, as a label cannot take it
    // itself.
    label->setBuddy(file);
    auto* browse = new QPushButton(q(browseText, language), window);
    row->addWidget(label);
    row->addWidget(file, 1);
    row->addWidget(browse);
    layout->addLayout(row);
    // The filter is captured by reference and read at each click, so it must outlive the window:
    // pass one of the constants above, not a temporary. The callback is captured by copy, so a
    // lambda written in the call will do.
    QObject::connect(browse, &QPushButton::clicked, window, [window, file, language, &filter, chosen] {
        const QString name
            = QFileDialog::getOpenFileName(window, window->windowTitle(), file->text(), q(filter, language));
        // Closing the file dialog without a choice gives an empty name; the entry and what was
        // loaded from it stay as they were.
        if (name.isEmpty())
            return;
        // Setting the text from code does not raise editingFinished, so a window that loads on
        // that signal would miss a browsed file. That is why chosen is called here.
        file->setText(name);
        if (chosen)
            chosen();
    });
    return file;
}

}  // namespace

// Shows the list as a table, in one of two forms. With errors the dialog can merely be closed;
// with warnings alone it also offers to go on, and accepting it is the user's consent to import.
// byElement picks the line of the file over the data row for the first column, for XML, where rows
// mean little.
ProblemsDialog::ProblemsDialog(const ProblemList& problems, bool errors, bool byElement, Language language,
                               QWidget* parent, std::function<void(const std::string& topic)> showHelp)
    : QDialog(parent)
    , m_problems(problems)
    , m_byElement(byElement)
    , m_language(language)
{
    setWindowTitle(q(problemsTitle, language));
    setObjectName("problemsDialog");
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(q(errors ? errorsText : warningsText, language), this));
    // The label is left out when the list does not tell the encoding.
    if (const auto encoding = encodingLine(problems, language); !encoding.empty()) {
        auto* label = new QLabel(q(encoding), this);
        label->setObjectName("encoding");
        layout->addWidget(label);
    }
    m_table = new QTableWidget(static_cast<int>(problems.items.size()), 5, this);
    // The headings come from the text form of an empty list, which is its heading line alone, so
    // table, copy and print cannot drift apart. Trimming removes the line break at the end;
    // splitting at tabs then gives five parts, of which part 3, over the severity, is blank.
    const auto headings = q(problemsAsText({}, language, byElement)).trimmed().split('\t');
    m_table->setHorizontalHeaderLabels(
        {headings.value(0), headings.value(1), headings.value(2), QString(), headings.value(4)});
    for (int i = 0; i < static_cast<int>(problems.items.size()); ++i) {
        const auto& p = problems.items[static_cast<std::size_t>(i)];
        const long where = byElement ? p.line : p.row;
        m_table->setItem(i, 0, new QTableWidgetItem(where ? QString::number(where) : QString()));
        // Control characters of the file's own text are shown escaped, as in the copied text, so
        // that a cell with a line break stays one line high and the break can be seen.
        m_table->setItem(i, 1, new QTableWidgetItem(q(text::visibleText(p.columnText(language)))));
        m_table->setItem(i, 2, new QTableWidgetItem(q(text::visibleText(p.value))));
        m_table->setItem(i, 3, new QTableWidgetItem(q(severityWord(p.severity, language))));
        m_table->setItem(i, 4, new QTableWidgetItem(q(text::visibleText(p.text(language)))));
    }
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->horizontalHeader()->setStretchLastSection(true);
    m_table->resizeColumnsToContents();
    layout->addWidget(m_table);
    auto* buttons = new QHBoxLayout;
    auto* copy = new QPushButton(q(copyLabel, language), this);
    auto* printButton = new QPushButton(q(printText, language), this);
    buttons->addWidget(copy);
    buttons->addWidget(printButton);
    buttons->addStretch();
    // Goes with warnings alone. This is the one button that accepts the dialog, so leaving it out
    // is what keeps an import with errors from going on.
    if (!errors) {
        auto* goOn = new QPushButton(q(goOnText, language), this);
        goOn->setObjectName("goOn");
        buttons->addWidget(goOn);
        connect(goOn, &QPushButton::clicked, this, &QDialog::accept);
    }
    auto* stop = new QPushButton(q(errors ? closeText : stopText, language), this);
    stop->setObjectName("stop");
    // Enter stops rather than imports: going on in spite of warnings takes a deliberate choice.
    stop->setDefault(true);
    buttons->addWidget(stop);
    addHelp(this, buttons, language, showHelp, problemsHelp);
    layout->addLayout(buttons);
    connect(copy, &QPushButton::clicked, this, [this] { QApplication::clipboard()->setText(copyText()); });
    connect(printButton, &QPushButton::clicked, this, &ProblemsDialog::print);
    connect(stop, &QPushButton::clicked, this, &QDialog::reject);
    resize(760, 420);
}

// Made from the list, not from the table's cells, so it also carries the encoding line and the
// count of problems left out. printedHtml starts from this text as well.
QString ProblemsDialog::copyText() const { return q(problemsAsText(m_problems, m_language, m_byElement)); }

void ProblemsDialog::print()
{
    // The print dialog writes the user's choice of printer and pages into this object, so the same
    // one must be given to the document below.
    QPrinter printer;
    QPrintDialog dialog(&printer, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    QTextDocument doc;
    doc.setHtml(printedHtml());
    doc.print(&printer);
}

// Turns the copied text into an HTML table, one row for a line and one cell for a tab-separated
// part. This relies on problemsAsText having escaped tabs and line breaks inside values. The
// encoding line holds no tab and becomes a row of a single cell.
QString ProblemsDialog::printedHtml() const
{
    QString html = "<h3>" + windowTitle().toHtmlEscaped() + "</h3><table border=1 cellspacing=0 cellpadding=2>";
    // The text ends in a line break, which would give an empty last row if empty parts were kept.
    // The cells below do keep their empty parts, or a problem without a value would slide one
    // column to the left.
    for (const auto& line : copyText().split('\n', Qt::SkipEmptyParts)) {
        html += "<tr>";
        // Escaped because cells hold text from the file: a value such as "<b>" must print as those
        // three characters, not turn the rest bold.
        for (const auto& cell : line.split('\t'))
            html += "<td>" + cell.toHtmlEscaped() + "</td>";
        html += "</tr>";
    }
    return html + "</table>";
}

// The payer and the language are taken once, here, and serve until the window closes. The title
// shows the name of the current payer while the records go to payerId, so the caller must pass the
// current payer, as the registration at the end does.
ImportRecipientsWindow::ImportRecipientsWindow(shell::DesktopContext& ctx, std::int64_t payerId, QWidget* parent)
    : QWidget(parent)
    , m_ctx(ctx)
    , m_payerId(payerId)
    , m_language(ctx.globals.get().language)
{
    setWindowTitle(q(recipientsTitle, m_language) + " - " + q(ctx.globals.get().currentPayerName));
    setObjectName("importRecipients");
    auto* layout = new QVBoxLayout(this);
    // Loads at once after Browse; a path typed by hand is loaded through editingFinished,
    // connected below.
    m_file = addFileRow(this, layout, m_language, csvFilter, [this] { loadFile(); });
    m_status = new QLabel(q(previewText, m_language), this);
    layout->addWidget(m_status);
    m_preview = new QTableWidget(0, 0, this);
    m_preview->setEditTriggers(QAbstractItemView::NoEditTriggers);
    layout->addWidget(m_preview, 1);
    m_update = new QCheckBox(q(updateText, m_language), this);
    layout->addWidget(m_update);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    m_import = new QPushButton(q(importText, m_language), this);
    // Stays disabled until loadFile has read a file, since without its columns there is no mapping
    // to import with.
    m_import->setEnabled(false);
    m_import->setDefault(true);
    auto* close = new QPushButton(q(closeText, m_language), this);
    buttons->addWidget(m_import);
    buttons->addWidget(close);
    addHelp(this, buttons, m_language, ctx.showHelp, recipientsHelp);
    layout->addLayout(buttons);
    connect(m_file, &QLineEdit::editingFinished, this, [this] { loadFile(); });
    connect(m_import, &QPushButton::clicked, this, &ImportRecipientsWindow::runImport);
    connect(close, &QPushButton::clicked, this, [this] { qt::closeDocument(this); });
    setMinimumSize(820, 380);
}

// Reads the start of the file named in the entry and rebuilds the preview from nothing. False
// means the file was refused: the table is then empty, Import is disabled and the status line
// gives the reason.
bool ImportRecipientsWindow::loadFile()
{
    CsvPreview preview;
    ImportProblem refusal;
    // These pointers lead to combo boxes the table owns and deletes when it is emptied. They must
    // go together with the table's contents, or mapping would read boxes that no longer exist.
    m_columns.clear();
    m_preview->clear();
    m_preview->setRowCount(0);
    m_preview->setColumnCount(0);
    m_import->setEnabled(false);
    if (!previewCsv(m_file->text().toStdString(), 5, preview, refusal)) {
        m_status->setText(q(refusal.text(m_language)));
        return false;
    }
    // Puts the hint back, in case an earlier file left its refusal here.
    m_status->setText(q(previewText, m_language));
    m_headings = preview.headings;
    // Looked up by the headings, under which runImport stores the user's choice, with the mapping
    // of the preview passed along. The result is indexed by column below, so it must have an entry
    // for each heading.
    const auto mapping = rememberedMapping(m_ctx.settingsDir, m_headings, preview.mapping);
    const int columns = static_cast<int>(m_headings.size());
    // The fields of the working year's records.
    const auto& layout = store::layoutOf(store::FileId::Recipient, m_ctx.globals.get().fileNames());
    m_preview->setColumnCount(columns);
    // Two rows come before the data: row 0 holds the combo boxes and row 1 the headings of the
    // file. A preview of 5 rows makes a table of 7, with data row r at r + 2. The row labels
    // follow suit: two blanks, then 1, 2, 3.
    m_preview->setRowCount(static_cast<int>(preview.rows.size()) + 2);
    QStringList rowLabels{QString(), QString()};
    for (std::size_t r = 0; r < preview.rows.size(); ++r)
        rowLabels << QString::number(r + 1);
    m_preview->setVerticalHeaderLabels(rowLabels);
    for (int c = 0; c < columns; ++c) {
        auto* box = new QComboBox(m_preview);
        // The first entry, with -1 as its data, stands for a column that is not imported. It must
        // stay at index 0, which the choice below falls back to, and its data must stay negative,
        // which mapping tests for.
        box->addItem(q(leftOutText, m_language), -1);
        for (const auto& info : recipientColumns())
            if (importable(info, layout))
                box->addItem(q(heading(info.column, m_language)), static_cast<int>(info.column));
        // An unmapped column selects index 0. So does a mapped field that importable kept out of
        // the box: findData does not find it and gives -1, which would leave the box with nothing
        // selected.
        const auto current = mapping[static_cast<std::size_t>(c)];
        // A column of a field the year's records do not hold is left out.
        const int chosen = current ? box->findData(static_cast<int>(*current)) : 0;
        box->setCurrentIndex(chosen < 0 ? 0 : chosen);
        // The table takes the box over and deletes it; m_columns merely points to it. Boxes are
        // added from left to right, so their order is that of the file's columns.
        m_preview->setCellWidget(0, c, box);
        m_columns.push_back(box);
        auto* headingItem = new QTableWidgetItem(q(m_headings[static_cast<std::size_t>(c)]));
        QFont bold = headingItem->font();
        bold.setBold(true);
        headingItem->setFont(bold);
        m_preview->setItem(1, c, headingItem);
        // Rows may be shorter than the heading row. With 4 headings and a row of 2 fields, the
        // cells of columns 2 and 3 are left blank rather than read past the row's end.
        for (std::size_t r = 0; r < preview.rows.size(); ++r) {
            const auto& row = preview.rows[r];
            m_preview->setItem(static_cast<int>(r) + 2, c,
                               new QTableWidgetItem(static_cast<std::size_t>(c) < row.size()
                                                        ? q(row[static_cast<std::size_t>(c)])
                                                        : QString()));
        }
    }
    m_preview->resizeColumnsToContents();
    m_import->setEnabled(true);
    return true;
}

// Reads the user's choices back from the boxes, one entry per column of the file in the file's
// order, with an empty one for a column left out. Boxes with the data 4, -1 and 2 give field 4,
// nothing, field 2. Empty entries must stay in the list, or later fields would be matched to the
// wrong columns.
ColumnMapping ImportRecipientsWindow::mapping() const
{
    ColumnMapping mapping;
    for (auto* box : m_columns) {
        const int chosen = box->currentData().toInt();
        mapping.push_back(chosen < 0 ? std::nullopt : std::optional<Column>(static_cast<Column>(chosen)));
    }
    return mapping;
}

// Gathers the request from the widgets, runs the import and tells its end. The window closes after
// a stored import; otherwise it stays open with its choices, so the user can correct something and
// try again.
void ImportRecipientsWindow::runImport()
{
    RecipientImportRequest request;
    request.file = m_file->text().toStdString();
    request.programDir = m_ctx.globals.get().fileNames().programDir;
    request.payerId = m_payerId;
    request.updateExisting = m_update->isChecked();
    request.mapping = mapping();
    request.language = m_language;
    // Done before the import starts, so the choice of columns is kept even when the import is
    // refused, cancelled or fails, and need not be made again for the corrected file.
    rememberMapping(m_ctx.settingsDir, m_headings, request.mapping);
    // The callback may open the problems dialog on top of this window, and its answer tells the
    // import whether to go on. The false argument lists problems by data row and column heading.
    const auto outcome = importRecipients(
        m_ctx.ui, m_ctx.globals.get().fileNames(), request, [this](const ProblemList& problems, bool errors) {
            return showProblems(this, problems, errors, false, m_language, m_ctx.showHelp);
        });
    // A refused import has no branch: the words for it, that nothing was imported, stand at the
    // top of the problems dialog, and a second message would repeat them.
    if (outcome.isStored()) {
        tellEnd(m_ctx, m_language, false, importedText(outcome, m_language));
        qt::closeDocument(this);
    } else if (outcome.isCancelled()) {
        tellEnd(m_ctx, m_language, true, nothingStoredText.in(m_language));
    } else if (outcome.isFailed()) {
        tell(m_ctx, m_language, failureText(outcome.failure, m_language));
    }
}

// Simpler than the window for recipients: an XML return has no columns to match, so nothing is
// loaded beforehand, the file row gets no callback and Import is enabled from the start. The path
// is first read when Import is clicked.
ImportXmlWindow::ImportXmlWindow(shell::DesktopContext& ctx, QWidget* parent)
    : QWidget(parent)
    , m_ctx(ctx)
    , m_language(ctx.globals.get().language)
{
    setWindowTitle(q(xmlTitle, m_language));
    setObjectName("importXml");
    auto* layout = new QVBoxLayout(this);
    m_file = addFileRow(this, layout, m_language, xmlFilter, {});
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    m_import = new QPushButton(q(importText, m_language), this);
    m_import->setDefault(true);
    auto* close = new QPushButton(q(closeText, m_language), this);
    buttons->addWidget(m_import);
    buttons->addWidget(close);
    addHelp(this, buttons, m_language, ctx.showHelp, xmlHelp);
    layout->addLayout(buttons);
    connect(m_import, &QPushButton::clicked, this, &ImportXmlWindow::runImport);
    connect(close, &QPushButton::clicked, this, [this] { qt::closeDocument(this); });
    setMinimumSize(560, 110);
}

// Same course as the import of recipients, with one more callback for payers already on file. It
// too closes the window after a stored import and leaves a refusal to the problems dialog.
void ImportXmlWindow::runImport()
{
    XmlImportRequest request;
    request.file = m_file->text().toStdString();
    request.programDir = m_ctx.globals.get().fileNames().programDir;
    request.language = m_language;
    const auto outcome = importXmlReturn(
        m_ctx.ui, m_ctx.globals.get().fileNames(), request,
        [this](const ProblemList& problems, bool errors) {
            // The true argument lists problems by line of the file and element, as an XML return
            // has no rows.
            return showProblems(this, problems, errors, true, m_language, m_ctx.showHelp);
        },
        [this](const std::vector<XmlReturnFound>& onFile) {
            // One question covers the whole list of payers found on file: with three of them the
            // user reads "3 payers" and answers once for the three. The answer goes back to the
            // import as ask gives it.
            return m_ctx.ui.ask(ui::question(
                replaceTitle.in(m_language),
                text::replacePlaceholders(replaceText.in(m_language), {{"Value", std::to_string(onFile.size())}}),
                ui::Button::No));
        });
    if (outcome.isStored()) {
        tellEnd(m_ctx, m_language, false, xmlImportedText(outcome, m_language));
        qt::closeDocument(this);
    } else if (outcome.isCancelled()) {
        tellEnd(m_ctx, m_language, true, nothingStoredText.in(m_language));
    } else if (outcome.isFailed()) {
        tell(m_ctx, m_language, failureText(outcome.failure, m_language));
    }
}

namespace {

// Asks for the file, then writes it as a job; the outcome is told.
void exportAs(shell::DesktopContext& ctx, const Text& title,
              const std::function<ExportOutcome(store::FileSet&, const std::filesystem::path&, ui::Progress&)>& write)
{
    const Language language = ctx.globals.get().language;
    const auto chosen
        = ctx.ui.chooseFileToSave(title.in(language), ctx.globals.get().fileNames().programDir, csvFilter.in(language));
    // The user gave up choosing a file: nothing was begun, so nothing is said.
    if (!chosen)
        return;
    const std::filesystem::path file = *chosen;
    ExportOutcome outcome;
    // Taken once, before the job: the file set gets this copy whenever it asks for the names, so
    // the export reads one set of files from start to end.
    const auto names = ctx.globals.get().fileNames();
    // The job works on outcome, file and write by reference. They are locals of this function,
    // which holds because runJob comes back with the end of the run, after the job is done with
    // them.
    const auto end = ctx.ui.runJob(title.in(language), [&](ui::Progress& progress) {
        // Lives inside the job, so the record files are let go before the user is told how it
        // ended.
        store::FileSet files([names] { return names; });
        outcome = write(files, file, progress);
    });
    // The order matters. Cancelling comes first because outcome starts out as Failed: a run
    // cancelled before write filled it would otherwise be told as a failure. Next comes a record
    // file that stopped the run, told by its message number, then a file that could not be
    // written, told by its error text. What is left is a completed export with its count of rows.
    if (end == ui::RunEnd::Cancelled || outcome.end == ui::RunEnd::Cancelled)
        tellEnd(ctx, language, true, noFileWrittenText.in(language), exportDoneTitle);
    else if (!outcome.failure.ok())
        tell(ctx, language, failureText(outcome.failure, language), exportDoneTitle);
    else if (outcome.end != ui::RunEnd::Completed)
        tell(ctx, language, outcome.error, exportDoneTitle);
    else
        tellEnd(ctx, language, false,
                text::replacePlaceholders(exportedText.in(language),
                                          {{"Value", ui::countText(outcome.rows, language)}, {"File", file.string()}}),
                exportDoneTitle);
}

}  // namespace

// Registers what each command does. An import returns a new window without a parent, which the
// caller takes over. An export does its whole work inside the call and returns null, as there is
// no window to show.
void registerInterchangeWindows(shell::WindowRegistry& registry)
{
    registry.add("?EXPORTRECIPIENTS", [](shell::DesktopContext& ctx) -> QWidget* {
        // The payers are chosen before the file. Without a choice the command ends here, and no
        // file is asked for.
        const auto tagged = selection::tagPayers(ctx, selection::job::exportRecipients, true);
        if (!tagged)
            return nullptr;
        const Language language = ctx.globals.get().language;
        // Capturing tagged and language by reference is enough, because exportAs has finished with
        // the lambda when it returns.
        exportAs(ctx, exportRecipientsTitle,
                 [&](store::FileSet& files, const std::filesystem::path& file, ui::Progress& progress) {
                     return exportRecipients(files, tagged->payers, file, language, &progress);
                 });
        return nullptr;
    });
    registry.add("?EXPORTPAYERS", [](shell::DesktopContext& ctx) -> QWidget* {
        const Language language = ctx.globals.get().language;
        exportAs(ctx, exportPayersTitle,
                 [&](store::FileSet& files, const std::filesystem::path& file, ui::Progress& progress) {
                     return exportPayers(files, file, language, &progress);
                 });
        return nullptr;
    });
    registry.add("?IMPORTRECIPIENTS", [](shell::DesktopContext& ctx) -> QWidget* {
        // The payer is the one current when the command is given; the window keeps that number for
        // its import.
        return new ImportRecipientsWindow(ctx, ctx.globals.get().currentPayer);
    });
    registry.add("?FILEIMPORTXML", [](shell::DesktopContext& ctx) -> QWidget* { return new ImportXmlWindow(ctx); });
}

}  // namespace nr4::interchange
