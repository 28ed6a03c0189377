/*
 * Runs the electronic return from its menu command to the closing message. The run works as a job
 * and calls back when the check has found problems; the list is then shown on the GUI thread and
 * its answer decides whether the run goes on. A row opened from the list is merely noted during
 * the job, and its window opens once the job is over. After a completed run the two reports are
 * printed first, so that the closing message can tell where they went, and a failed schema check
 * gets its own window last.
 */
#include "filing/qt_return_run.h"

#include "filing/filing_reports.h"
#include "filing/filing_texts.h"
#include "filing/problem_list.h"
#include "filing/return_run.h"
#include "filing/revcan_options_window.h"
#include "platform/qt/qt_output.h"
#include "platform/qt/qt_ui.h"
#include "platform/text/utf8.h"
#include "platform/ui/job_ui.h"
#include "shell/frame_rules.h"
#include "shell/texts.h"
#include "store/payer_file.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDialog>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QTableWidget>
#include <QTextDocument>
#include <QTimer>
#include <QVBoxLayout>

#include <optional>

namespace nr4::filing {
namespace {

using shell::Text;

constexpr Text title{"Check Before Filing", "Vérification avant la production"};
constexpr Text errorsText{
    "The tax authority refuses a whole return for one bad slip.|Go on all the same?",
    "L'autorité fiscale refuse toute une déclaration pour un seul feuillet erroné.|Continuer quand même?"};
constexpr Text warningsText{"These points deserve a look before the return is sent.",
                            "Ces points méritent un coup d'œil avant l'envoi de la déclaration."};
constexpr Text copyCaption{"&Copy", "Co&pier"};
constexpr Text printCaption{"&Print ...", "&Imprimer ..."};
constexpr Text goOnCaption{"&Go on", "&Continuer"};
constexpr Text stopCaption{"&Stop", "&Arrêter"};
constexpr Text schemaTitle{"Schema of the Tax Authority", "Schéma de l'autorité fiscale"};
constexpr Text closeCaption{"Close", "&Fermer"};
constexpr Text errorsOnlyCaption{"&Errors only", "&Erreurs seulement"};
constexpr Text openHint{"Enter or a double click on a row stops the run and opens the window of its record.",
                        "Entrée ou un double clic sur une ligne arrête la production et ouvre la fenêtre de son "
                        "enregistrement."};

// Enter on a row opens its record rather than pressing the dialog's default button.
class ProblemTable : public QTableWidget {
public:
    using QTableWidget::QTableWidget;
    // Left empty when the rows cannot be opened; Enter then takes the table's normal path.
    std::function<void(int row)> activate;

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        // Qt reports the main key as Key_Return and the one on the keypad as Key_Enter.
        const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
        if (enter && activate && currentRow() >= 0) {
            activate(currentRow());
            event->accept();
            return;
        }
        QTableWidget::keyPressEvent(event);
    }
};

QString q(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

// Modal, and true just when the user chose to go on. Stopping, closing the window and opening a
// row all give false. The open callback may be empty; otherwise it is called after the dialog has
// closed, with the problem of the chosen row.
bool showFilingProblems(const std::vector<filing::Problem>& problems, Language language, QWidget* parent,
                        const std::function<void(const filing::Problem&)>& open)
{
    // Distinct from QDialog's Rejected (0) and Accepted (1), so that opening a row ends the dialog
    // without counting as consent to go on.
    constexpr int opened = 2;
    const bool errors = filing::hasErrors(problems);
    QDialog dialog(parent);
    dialog.setObjectName("FilingProblems");
    dialog.setWindowTitle(q(title.in(language)));
    auto* layout = new QVBoxLayout(&dialog);
    auto* counts = new QLabel(q(problemCountsText(countProblems(problems), language)), &dialog);
    counts->setObjectName("Counts");
    QFont bold = counts->font();
    bold.setBold(true);
    counts->setFont(bold);
    layout->addWidget(counts);
    auto* intro = new QLabel(q(ui::displayText((errors ? errorsText : warningsText).in(language))), &dialog);
    layout->addWidget(intro);
    auto* errorsOnly = new QCheckBox(q(errorsOnlyCaption.in(language)), &dialog);
    errorsOnly->setObjectName("ErrorsOnly");
    layout->addWidget(errorsOnly);

    QStringList heads;
    for (const auto& h : problemHeadings(language))
        heads << q(h);
    auto* view = new ProblemTable(0, problemColumnCount, &dialog);
    view->setObjectName("Problems");
    view->setHorizontalHeaderLabels(heads);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->verticalHeader()->hide();
    view->horizontalHeader()->setSectionsClickable(true);
    view->horizontalHeader()->setSortIndicatorShown(true);
    layout->addWidget(view);

    // The lambdas below hold these two by reference. They stay valid because exec() returns before
    // this function does.
    ProblemOrder order;
    std::vector<std::size_t> shown;
    // Rebuilds the rows after each change of order or filter. The table's own sorting stays off,
    // so row r is always shown[r]; copy, print and opening a row depend on that. setItem takes
    // ownership of the new item and deletes the one it replaces.
    const auto fill = [&] {
        shown = shownProblems(problems, order, language);
        view->setRowCount(static_cast<int>(shown.size()));
        for (int r = 0; r < static_cast<int>(shown.size()); ++r) {
            const auto cells = problemCells(problems[shown[static_cast<std::size_t>(r)]], language);
            for (int c = 0; c < problemColumnCount; ++c) {
                auto* item = new QTableWidgetItem(q(cells[static_cast<std::size_t>(c)]));
                // The whole text, however narrow the column.
                item->setToolTip(item->text());
                view->setItem(r, c, item);
            }
        }
        view->horizontalHeader()->setSortIndicator(static_cast<int>(order.column),
                                                   order.descending ? Qt::DescendingOrder : Qt::AscendingOrder);
        // A current row lets Enter work at once, and after a new sort it brings the selection back
        // to the top.
        if (!shown.empty())
            view->setCurrentCell(0, 0);
    };
    // Filled before the columns are sized, as the widths are measured from the cells. Later sorts
    // leave the widths alone, so columns do not jump.
    fill();
    view->resizeColumnsToContents();
    view->horizontalHeader()->setStretchLastSection(true);
    QObject::connect(view->horizontalHeader(), &QHeaderView::sectionClicked, &dialog, [&](int column) {
        order = orderedBy(order, static_cast<ProblemColumn>(column));
        fill();
    });
    // Filters the rows only; the counts above the table go on telling the totals of all problems.
    QObject::connect(errorsOnly, &QCheckBox::toggled, &dialog, [&](bool on) {
        order.errorsOnly = on;
        fill();
    });

    // An index into problems, not a row number, so it does not depend on the order or filter in
    // force.
    std::optional<std::size_t> chosen;
    // Without a callback there is no hint, and neither Enter nor a double click opens anything.
    if (open) {
        auto* hint = new QLabel(q(openHint.in(language)), &dialog);
        hint->setObjectName("OpenHint");
        hint->setWordWrap(true);
        layout->addWidget(hint);
        view->activate = [&](int row) {
            if (row < 0 || row >= static_cast<int>(shown.size()))
                return;
            // Stored before done(), because the code after exec() needs both the special result
            // and the index.
            chosen = shown[static_cast<std::size_t>(row)];
            dialog.done(opened);
        };
        QObject::connect(view, &QTableWidget::cellDoubleClicked, &dialog, [&](int row, int) { view->activate(row); });
    }

    auto* buttons = new QDialogButtonBox(&dialog);
    // Copy and Print have ActionRole, which leaves the dialog open so the user can still decide
    // afterwards.
    auto* copy = buttons->addButton(q(copyCaption.in(language)), QDialogButtonBox::ActionRole);
    auto* print = buttons->addButton(q(printCaption.in(language)), QDialogButtonBox::ActionRole);
    auto* goOn = buttons->addButton(q(goOnCaption.in(language)), QDialogButtonBox::AcceptRole);
    // Copies the rows as they stand, in the chosen order and with warnings left out if the box is
    // ticked.
    QObject::connect(copy, &QPushButton::clicked, &dialog,
                     [&] { QApplication::clipboard()->setText(q(problemListText(problems, shown, language))); });
    // Prints the rows now shown, under the counts of all problems. Cancelling the printer dialog
    // returns to the list.
    QObject::connect(print, &QPushButton::clicked, &dialog, [&] {
        QPrinter printer;
        QPrintDialog choose(&printer, &dialog);
        if (choose.exec() != QDialog::Accepted)
            return;
        // Each text is escaped before it goes into the HTML; a name such as "A & B <C>" would
        // otherwise be read as markup.
        QString html = "<h3>" + q(title.in(language)).toHtmlEscaped() + "</h3><p>" + counts->text().toHtmlEscaped()
            + "</p><table border=1 cellspacing=0 cellpadding=3><tr>";
        for (const auto& h : heads)
            html += "<th>" + h.toHtmlEscaped() + "</th>";
        html += "</tr>";
        for (const auto i : shown) {
            html += "<tr>";
            for (const auto& cell : problemCells(problems[i], language))
                html += "<td>" + q(cell).toHtmlEscaped() + "</td>";
            html += "</tr>";
        }
        QTextDocument document;
        document.setHtml(html + "</table>");
        document.print(&printer);
    });
    QObject::connect(goOn, &QPushButton::clicked, &dialog, &QDialog::accept);
    // With errors, Stop is added as default button and given the focus, so a hasty Enter does not
    // send the run on. With warnings alone there is no Stop button, yet Escape or closing the
    // window still rejects and returns false.
    if (errors) {
        auto* stop = buttons->addButton(q(stopCaption.in(language)), QDialogButtonBox::RejectRole);
        stop->setDefault(true);
        stop->setFocus();
        QObject::connect(stop, &QPushButton::clicked, &dialog, &QDialog::reject);
    } else {
        goOn->setDefault(true);
    }
    layout->addWidget(buttons);
    dialog.resize(900, 460);
    const int result = dialog.exec();
    // Called when the list is gone, so that whatever the callback does is not blocked by a modal
    // dialog.
    if (result == opened && chosen)
        open(problems[*chosen]);
    return result == QDialog::Accepted;
}

// Makes the problem's payer the current one, then runs the command for the matching window. A
// payer id of 0 skips the first part and goes straight to the command. If the payer file does not
// open or the payer is not found, nothing is changed and no window opens.
void openProblemRecord(shell::DesktopContext& ctx, const filing::Problem& problem)
{
    if (problem.payerId != 0) {
        store::FileSet files(ctx.globals.fileNamesSource());
        if (!files.open(store::FileId::Payer))
            return;
        auto& payers = files.file(store::FileId::Payer);
        payers.record().clear();
        if (!store::fetchPayer(payers, problem.payerId))
            return;  // gone since the check
        const std::string name(payers.record().text(store::pyr("SLIPNAME_01")));
        const std::string dataType(payers.record().text(store::pyr("DATAORGAMCXL")));
        // Set in one update so payer, name and recipient change together, and before the command
        // runs so that it finds them in place. A recipient id of 0 is written too and replaces an
        // earlier one.
        ctx.globals.update([&](shell::GlobalValues& g) {
            g.currentPayer = problem.payerId;
            g.currentPayerName = name;
            g.recipientToShow = problem.recipientId;
        });
        const auto language = ctx.globals.get().language;
        // The status zones and the command are optional callbacks; calling an empty std::function
        // would throw.
        if (ctx.setStatusZone3)
            ctx.setStatusZone3(shell::payerStatusText(language, name));
        if (ctx.setStatusZone2)
            ctx.setStatusZone2(shell::payerTypeStatusText(language, dataType));
    }
    if (ctx.runCommand)
        ctx.runCommand(problemWindowCommand(problem));
}

// Shows the verdict and the schema problems, with nothing to decide: the window has no result for
// the caller. The loop fills columns 0 to 2, so schemaProblemHeadings has to give three headings
// in that same order.
void showSchemaProblems(const SchemaCheck& check, const std::filesystem::path& xml,
                        const std::filesystem::path& schemaFolder, Language language, QWidget* parent)
{
    QDialog dialog(parent);
    dialog.setObjectName("SchemaProblems");
    dialog.setWindowTitle(q(schemaTitle.in(language)));
    auto* layout = new QVBoxLayout(&dialog);
    auto* intro = new QLabel(q(schemaCheckSummary(check, xml, schemaFolder, language)), &dialog);
    intro->setObjectName("Verdict");
    intro->setWordWrap(true);
    layout->addWidget(intro);
    const auto& problems = check.verdict.problems;
    const auto heads = schemaProblemHeadings(language);
    auto* view = new QTableWidget(static_cast<int>(problems.size()), static_cast<int>(heads.size()), &dialog);
    view->setObjectName("Problems");
    QStringList headings;
    for (const auto& h : heads)
        headings << q(h);
    view->setHorizontalHeaderLabels(headings);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->verticalHeader()->hide();
    for (int r = 0; r < static_cast<int>(problems.size()); ++r) {
        const auto& p = problems[static_cast<std::size_t>(r)];
        // A line number of 0 or less gives a blank cell. The item is created all the same, because
        // Copy reads the text of each cell without testing for null.
        view->setItem(r, 0, new QTableWidgetItem(p.line > 0 ? QString::number(p.line) : QString()));
        view->setItem(r, 1, new QTableWidgetItem(q(p.element)));
        view->setItem(r, 2, new QTableWidgetItem(q(p.message)));
    }
    view->resizeColumnsToContents();
    view->horizontalHeader()->setStretchLastSection(true);
    layout->addWidget(view);

    auto* buttons = new QDialogButtonBox(&dialog);
    auto* copy = buttons->addButton(q(copyCaption.in(language)), QDialogButtonBox::ActionRole);
    auto* close = buttons->addButton(q(closeCaption.in(language)), QDialogButtonBox::AcceptRole);
    // Copies the verdict, the headings and the rows, with tabs between cells, so the text can be
    // pasted into a spreadsheet.
    QObject::connect(copy, &QPushButton::clicked, &dialog, [&] {
        QString text = intro->text() + '\n' + headings.join('\t') + '\n';
        for (int r = 0; r < view->rowCount(); ++r)
            text += view->item(r, 0)->text() + '\t' + view->item(r, 1)->text() + '\t' + view->item(r, 2)->text() + '\n';
        QApplication::clipboard()->setText(text);
    });
    QObject::connect(close, &QPushButton::clicked, &dialog, &QDialog::accept);
    close->setDefault(true);
    layout->addWidget(buttons);
    dialog.resize(900, 420);
    dialog.exec();
}

void runElectronicReturn(shell::DesktopContext& ctx)
{
    const auto selection = selectReturn(ctx);
    if (!selection)
        return;
    // A copy of the globals, so the whole run and its reports use the same user, language and
    // folders even if the globals change meanwhile.
    const auto g = ctx.globals.get();
    filing::ReturnRunRequest request;
    request.choice = selection->choice;
    request.payerIds = selection->payers.payers;
    request.user = g.user;
    request.workDirectory = g.programDir;
    request.language = g.language;
    request.schemaFolder = g.schemaFolder;
    // Fetched here, before the job starts, because widgets may be asked for on the GUI thread
    // only.
    QWidget* parent = QApplication::activeWindow();
    // Holds a copy of the problem, since the list belongs to the run and may be gone when the
    // record is opened.
    std::optional<filing::Problem> toOpen;
    // Called from within the run with the check's findings. The inner lambda writes goOn by
    // reference and the value is read right after, so this relies on runOnGui coming back only
    // when the dialog has been answered.
    const auto answer = [&](const std::vector<filing::Problem>& problems) {
        bool goOn = false;
        qt::runOnGui([&] {
            goOn
                = showFilingProblems(problems, request.language, parent, [&](const filing::Problem& p) { toOpen = p; });
        });
        return goOn;
    };
    filing::ReturnRunResult result;
    // The check, the work files and the XML on files of the job's own.
    const auto names = ctx.globals.fileNamesSource();
    // The lambda writes result and toOpen by reference, and both are read just below, so runJob
    // has to return after the work is done.
    ctx.ui.runJob(filing::progressTitle.in(request.language), [&](ui::Progress& progress) {
        store::FileSet files(names);
        ui::JobUi steps(ctx.ui, progress);
        result = filing::runReturn(request, files, steps, answer);
    });
    // Comes before the test of the run's end, because choosing a row answers the list with false
    // and the record must open even though the run stops.
    if (toOpen)
        openProblemRecord(ctx, *toOpen);
    if (result.end != ui::RunEnd::Completed)
        return;
    // The filing reports, straight to the default printer; with none
    // installed the output offers a PDF file for each. The XML stands
    // whatever becomes of them.
    filing::FilingReportsRequest reports;
    reports.workDirectory = g.programDir;
    reports.values = filing::filingReportValues(request.choice.filingTaxYear.text(), request.choice.xmlFileNameShort,
                                                g.dataPath, g.greenBar, request.language);
    // Set separately because filingReportValues has no parameter for it; the field's own default
    // is Original.
    reports.values.transmittal = request.choice.transmittal;
    reports.language = request.language;
    reports.texts = shell::ReportTexts::besideSettings(ctx.settingsDir / "Kestrin.ini");
    // The parent window is looked up when the output needs one, as the active window may have
    // changed by then.
    qt::QtOutput output(request.language, g.programDir / "VANTRO.INI", [] { return QApplication::activeWindow(); });
    filing::printFilingReports(reports, names, ctx.ui, output);
    // Built after printing, because the lines added next come from what the output has delivered.
    // "|" separates lines in message texts.
    auto written = filing::returnWrittenMessage(result, request.language);
    if (const auto printed = shell::printedLines(written.title, output.delivered(), request.language); !printed.empty())
        written.text += "|" + printed;
    // A passed check adds its summary to the message, and a failed one is shown in its own window
    // after it. Without a schema result neither happens.
    if (result.schema && !result.schema->fails())
        written.text += "||" + schemaCheckSummary(*result.schema, result.xmlFile, g.schemaFolder, request.language);
    ctx.ui.show(written);
    if (result.schema && result.schema->fails())
        showSchemaProblems(*result.schema, result.xmlFile, g.schemaFolder, request.language,
                           QApplication::activeWindow());
}

void registerReturnWindows(shell::WindowRegistry& registry)
{
    // The zero timer queues the run for the event loop, and the null return tells that there is no
    // window to place. ctx is held by reference, so it has to outlive the queued call.
    registry.add("?DISKFILEREVCAN", [](shell::DesktopContext& ctx) -> QWidget* {
        // A chain of dialogs, not a window: it starts once the menu has returned.
        QTimer::singleShot(0, qApp, [&ctx] { runElectronicReturn(ctx); });
        return nullptr;
    });
}

}  // namespace nr4::filing
