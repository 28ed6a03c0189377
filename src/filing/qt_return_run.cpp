#include "filing/qt_return_run.h"

#include "filing/filing_reports.h"
#include "filing/filing_texts.h"
#include "filing/return_run.h"
#include "filing/revcan_options_window.h"
#include "platform/qt/qt_output.h"
#include "platform/qt/qt_ui.h"
#include "platform/text/utf8.h"
#include "platform/ui/job_ui.h"
#include "shell/texts.h"

#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QTableWidget>
#include <QTextDocument>
#include <QTimer>
#include <QVBoxLayout>

namespace nr4::filing {
namespace {

using shell::Text;

constexpr Text title{"Check Before Filing", "Vérification avant la production"};
constexpr Text errorsText{
    "The tax authority refuses a whole return for one bad slip.|Go on all the same?",
    "L'autorité fiscale refuse toute une déclaration pour un seul feuillet erroné.|Continuer quand même?"};
constexpr Text warningsText{"These points deserve a look before the return is sent.",
                            "Ces points méritent un coup d'œil avant l'envoi de la déclaration."};
constexpr Text headings[] = {{"Kind", "Type"},
                             {"Payer", "Payeur"},
                             {"Recipient", "Bénéficiaire"},
                             {"Field", "Champ"},
                             {"What is wrong", "Problème"}};
constexpr Text copyCaption{"&Copy", "Co&pier"};
constexpr Text printCaption{"&Print ...", "&Imprimer ..."};
constexpr Text goOnCaption{"&Go on", "&Continuer"};
constexpr Text stopCaption{"&Stop", "&Arrêter"};
constexpr Text schemaTitle{"Schema of the Tax Authority", "Schéma de l'autorité fiscale"};
constexpr Text closeCaption{"Close", "&Fermer"};

QString q(const std::string& s) { return QString::fromStdString(s); }

std::vector<QStringList> rows(const std::vector<filing::Problem>& problems, Language language)
{
    std::vector<QStringList> out;
    for (const auto& p : problems)
        out.push_back({q(filing::severityText(p.severity, language)), q(text::visibleText(p.payer)),
                       q(text::visibleText(p.recipient)), q(p.fieldText(language)),
                       q(text::visibleText(p.text(language)))});
    return out;
}

}  // namespace

bool showFilingProblems(const std::vector<filing::Problem>& problems, Language language, QWidget* parent)
{
    const bool errors = filing::hasErrors(problems);
    QDialog dialog(parent);
    dialog.setObjectName("FilingProblems");
    dialog.setWindowTitle(q(title.in(language)));
    auto* layout = new QVBoxLayout(&dialog);
    auto* intro = new QLabel(q(ui::displayText((errors ? errorsText : warningsText).in(language))), &dialog);
    layout->addWidget(intro);
    const auto table = rows(problems, language);
    auto* view = new QTableWidget(static_cast<int>(table.size()), 5, &dialog);
    view->setObjectName("Problems");
    QStringList heads;
    for (const auto& h : headings)
        heads << q(h.in(language));
    view->setHorizontalHeaderLabels(heads);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->verticalHeader()->hide();
    for (int r = 0; r < static_cast<int>(table.size()); ++r)
        for (int c = 0; c < 5; ++c)
            view->setItem(r, c, new QTableWidgetItem(table[static_cast<std::size_t>(r)][c]));
    view->resizeColumnsToContents();
    view->horizontalHeader()->setStretchLastSection(true);
    layout->addWidget(view);

    auto asText = [&] {
        QString text = heads.join('\t') + '\n';
        for (const auto& row : table)
            text += row.join('\t') + '\n';
        return text;
    };
    auto* buttons = new QDialogButtonBox(&dialog);
    auto* copy = buttons->addButton(q(copyCaption.in(language)), QDialogButtonBox::ActionRole);
    auto* print = buttons->addButton(q(printCaption.in(language)), QDialogButtonBox::ActionRole);
    auto* goOn = buttons->addButton(q(goOnCaption.in(language)), QDialogButtonBox::AcceptRole);
    QObject::connect(copy, &QPushButton::clicked, &dialog, [&] { QApplication::clipboard()->setText(asText()); });
    QObject::connect(print, &QPushButton::clicked, &dialog, [&] {
        QPrinter printer;
        QPrintDialog choose(&printer, &dialog);
        if (choose.exec() != QDialog::Accepted)
            return;
        QString html
            = "<h3>" + q(title.in(language)).toHtmlEscaped() + "</h3><table border=1 cellspacing=0 cellpadding=3><tr>";
        for (const auto& h : heads)
            html += "<th>" + h.toHtmlEscaped() + "</th>";
        html += "</tr>";
        for (const auto& row : table) {
            html += "<tr>";
            for (const auto& cell : row)
                html += "<td>" + cell.toHtmlEscaped() + "</td>";
            html += "</tr>";
        }
        QTextDocument document;
        document.setHtml(html + "</table>");
        document.print(&printer);
    });
    QObject::connect(goOn, &QPushButton::clicked, &dialog, &QDialog::accept);
    if (errors) {
        auto* stop = buttons->addButton(q(stopCaption.in(language)), QDialogButtonBox::RejectRole);
        stop->setDefault(true);
        stop->setFocus();
        QObject::connect(stop, &QPushButton::clicked, &dialog, &QDialog::reject);
    } else {
        goOn->setDefault(true);
    }
    layout->addWidget(buttons);
    dialog.resize(900, 420);
    return dialog.exec() == QDialog::Accepted;
}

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
    const auto g = ctx.globals.get();
    filing::ReturnRunRequest request;
    request.choice = selection->choice;
    request.payerIds = selection->payers.payers;
    request.user = g.user;
    request.workDirectory = g.programDir;
    request.language = g.language();
    request.schemaFolder = g.schemaFolder;
    QWidget* parent = QApplication::activeWindow();
    const auto answer = [&](const std::vector<filing::Problem>& problems) {
        bool goOn = false;
        qt::runOnGui([&] { goOn = showFilingProblems(problems, request.language, parent); });
        return goOn;
    };
    filing::ReturnRunResult result;
    // The check, the work files and the XML on files of the job's own.
    const auto names = ctx.globals.fileNamesSource();
    ctx.ui.runJob(filing::progressTitle.in(request.language), [&](ui::Progress& progress) {
        store::FileSet files(names);
        ui::JobUi steps(ctx.ui, progress);
        result = filing::runReturn(request, files, steps, answer);
    });
    if (result.outcome != filing::RunOutcome::Completed)
        return;
    // The filing reports, straight to the default printer; with none
    // installed the output offers a PDF file for each. The XML stands
    // whatever becomes of them.
    filing::FilingReportsRequest reports;
    reports.workDirectory = g.programDir;
    reports.values = filing::filingReportValues(request.choice.filingTaxYear.text(), request.choice.xmlFileNameShort,
                                                g.dataPath, g.greenBar, request.language);
    reports.language = request.language;
    reports.texts = shell::ReportTexts::besideSettings(ctx.settingsDir / "Kestrin.ini");
    qt::QtOutput output(request.language, g.programDir / "VANTRO.INI", [] { return QApplication::activeWindow(); });
    filing::printFilingReports(reports, names, ctx.ui, output);
    auto written = filing::returnWrittenMessage(result, request.language);
    if (result.schema && !result.schema->fails())
        written.text += "||" + schemaCheckSummary(*result.schema, result.xmlFile, g.schemaFolder, request.language);
    ctx.ui.show(written);
    if (result.schema && result.schema->fails())
        showSchemaProblems(*result.schema, result.xmlFile, g.schemaFolder, request.language,
                           QApplication::activeWindow());
}

void registerReturnWindows(shell::WindowRegistry& registry)
{
    registry.add("?DISKFILEREVCAN", [](shell::DesktopContext& ctx) -> QWidget* {
        // A chain of dialogs, not a window: it starts once the menu has returned.
        QTimer::singleShot(0, qApp, [&ctx] { runElectronicReturn(ctx); });
        return nullptr;
    });
}

}  // namespace nr4::filing
