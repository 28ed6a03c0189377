/*
 * Runs the printed forms of the menu: slips, summary and mailing labels. Each run function puts
 * its dialogs into steps (select the records, choose the printer and, for labels, align the stock)
 * and hands them with options, file names and a QtOutput to the driver of that form. The steps
 * capture locals by reference, so they are valid only until the run function returns. From the
 * slips' printer window the user can branch off to one PDF file per recipient, and that window
 * then reports Cancelled.
 */
#include "forms/qt_printed_forms.h"

#include "forms/label_windows.h"
#include "forms/labels.h"
#include "forms/printer_copies_window.h"
#include "forms/recipient_pdfs.h"
#include "forms/summary_form.h"
#include "platform/qt/page_renderer.h"
#include "platform/qt/pdf_file.h"
#include "platform/qt/qt_output.h"
#include "selection/jobs.h"
#include "selection/qt_tagging.h"
#include "shell/texts.h"
#include "store/file_set.h"

#include <QApplication>
#include <QTimer>

namespace nr4::forms {
namespace {

constexpr shell::Text folderTitle{"Folder for the Recipients' PDF Files", "Dossier des fichiers PDF des bénéficiaires"};
constexpr shell::Text writingTitle{"Writing PDF Files", "Écriture des fichiers PDF"};

std::filesystem::path kestrinIni(const shell::DesktopContext& ctx) { return ctx.settingsDir / "Kestrin.ini"; }

// Null when no window of the program is active; a dialog then opens without a parent.
QWidget* activeWindow() { return QApplication::activeWindow(); }

ui::RunEnd selectPrinter(shell::DesktopContext& ctx, int job, Language language,
                         std::function<void()> pdfPerRecipient = {})
{
    // An empty list of printers turns off the button that picks one; the window itself still
    // opens.
    JobPrinterChoice choice(settings::IniFile(kestrinIni(ctx)), job, language, qt::defaultPrinter(),
                            !qt::installedPrinters().empty());
    PrinterCopiesWindow window(std::move(choice), ctx.ui, std::move(pdfPerRecipient), activeWindow());
    // Cancel, closing the window and the PDF button all end the dialog as rejected, so each comes
    // back as Cancelled.
    return window.exec() == QDialog::Accepted ? ui::RunEnd::Completed : ui::RunEnd::Cancelled;
}

void writePdfsPerRecipient(shell::DesktopContext& ctx, long queued)
{
    const auto g = ctx.globals.get();
    const auto language = g.language;
    const auto dir = ctx.ui.chooseFolder(folderTitle.in(language), g.programDir);
    // Without a folder nothing is written and no message is shown.
    if (!dir)
        return;
    RecipientPdfRequest request{g.user, *dir, queued, language};
    RecipientPdfOutcome outcome;
    const auto names = ctx.globals.fileNamesSource();
    // The names are fetched beforehand, and the FileSet lives only as long as the job. outcome is
    // filled through a reference and read below, so the job has to be over when runJob returns.
    ctx.ui.runJob(writingTitle.in(language), [&](ui::Progress& progress) {
        store::FileSet files(names);
        outcome = writeRecipientPdfs(
            request, files,
            [](const std::filesystem::path& file, const std::string& title) {
                // Called from several writer threads at once, so it makes a new sink each time and
                // touches nothing shared.
                return std::make_unique<qt::PdfSink>(file, title);
            },
            &progress);
    });
    // A failure is shown in place of the end message, even when some files were written.
    if (outcome.failure)
        ctx.ui.show(*outcome.failure);
    else
        ctx.ui.show(pdfsEndMessage(outcome, *dir, language));
}

}  // namespace

void runSlips(shell::DesktopContext& ctx)
{
    const auto g = ctx.globals.get();
    const auto language = g.language;
    // Shared by two steps: select sets it and the PDF button passes it on, so select has to run
    // first.
    long count = 0;
    SlipDriverSteps steps;
    steps.select = [&]() -> long {
        // Run mode 1 tags by recipient, any other mode by payer. A selection without an outcome
        // counts as 0.
        const auto outcome = g.runMode == 1 ? selection::tagRecipients(ctx, selection::job::slips)
                                            : selection::tagPayers(ctx, selection::job::slips, true);
        count = outcome ? outcome->count : 0;
        return count;
    };
    steps.selectPrinter = [&] {
        return selectPrinter(ctx, selection::job::slips, language, [&] { writePdfsPerRecipient(ctx, count); });
    };
    SlipDriverOptions options{g.user, language, kestrinIni(ctx), qt::defaultPrinter()};
    qt::QtOutput output(language, g.programDir / "VANTRO.INI", activeWindow);
    printNR4Slips(options, steps, ctx.globals.fileNamesSource(), ctx.ui, output);
}

void runSummary(shell::DesktopContext& ctx)
{
    const auto g = ctx.globals.get();
    const auto language = g.language;
    SummaryDriverSteps steps;
    steps.select = [&]() -> long {
        const auto outcome = selection::tagPayers(ctx, selection::job::summary, true);
        return outcome ? outcome->count : 0;
    };
    // No PDF callback is given, so the summary's window lacks the button for files per recipient.
    steps.selectPrinter = [&] { return selectPrinter(ctx, selection::job::summary, language); };
    SummaryDriverOptions options{g.user, language, kestrinIni(ctx), qt::defaultPrinter(), 0};
    qt::QtOutput output(language, g.programDir / "VANTRO.INI", activeWindow);
    printNR4Summary(options, steps, ctx.globals.fileNamesSource(), ctx.ui, output);
}

void runLabels(shell::DesktopContext& ctx, int job)
{
    const auto g = ctx.globals.get();
    const auto language = g.language;
    // Worked out once, before the steps, so it holds for the whole run. A mode that is neither
    // Payers nor Recipients opens no selection and gives 0.
    const auto mode = labelSelection(job, g.runMode);
    LabelDriverSteps steps;
    steps.select = [&]() -> long {
        std::optional<selection::TagOutcome> outcome;
        if (mode == LabelSelection::Payers)
            outcome = selection::tagPayers(ctx, job, true);
        else if (mode == LabelSelection::Recipients)
            outcome = selection::tagRecipients(ctx, job);
        return outcome ? outcome->count : 0;
    };
    steps.selectPrinter = [&] {
        JobPrinterChoice choice(settings::IniFile(kestrinIni(ctx)), job, language, qt::defaultPrinter(),
                                !qt::installedPrinters().empty());
        LabelPrinterWindow window(std::move(choice), ctx.ui, ctx.showHelp, activeWindow());
        return window.exec() == QDialog::Accepted ? ui::RunEnd::Completed : ui::RunEnd::Cancelled;
    };
    steps.align = [&] {
        AlignmentWindow window(AlignmentChoice(language), ctx.showHelp, activeWindow());
        window.exec();
        // The answer is taken from the window however it was closed; the result of exec is not
        // used.
        return window.answer();
    };
    LabelDriverOptions options{job, g.user, language, kestrinIni(ctx), qt::defaultPrinter()};
    qt::QtOutput output(language, g.programDir / "VANTRO.INI", activeWindow);
    printMailingLabels(options, steps, ctx.globals.fileNamesSource(), ctx.ui, output);
}

void registerPrintedFormsWindows(shell::WindowRegistry& registry)
{
    // Chains of dialogs, not windows: each starts once the menu has returned.
    for (const char* command : {"?FORMSNR4ALL", "?FORMSNR4SOME"})
        registry.add(command, [](shell::DesktopContext& ctx) -> QWidget* {
            // Both commands start the same run, and runSlips goes by the run mode, not by the
            // command. ctx is captured by reference and used after this function has returned, so
            // it must still exist when the timer fires.
            QTimer::singleShot(0, qApp, [&ctx] { runSlips(ctx); });
            return nullptr;
        });
    registry.add("?FORMSNR4SUM", [](shell::DesktopContext& ctx) -> QWidget* {
        QTimer::singleShot(0, qApp, [&ctx] { runSummary(ctx); });
        return nullptr;
    });
    registry.add("?FORMSLABELSPAYER", [](shell::DesktopContext& ctx) -> QWidget* {
        QTimer::singleShot(0, qApp, [&ctx] { runLabels(ctx, selection::job::payerLabels); });
        return nullptr;
    });
    for (const char* command : {"?FORMSLABELSALL", "?FORMSLABELSSOME"})
        registry.add(command, [](shell::DesktopContext& ctx) -> QWidget* {
            // As with the slips, both commands share one run; labelSelection decides from the job
            // and the run mode.
            QTimer::singleShot(0, qApp, [&ctx] { runLabels(ctx, selection::job::recipientLabels); });
            return nullptr;
        });
}

}  // namespace nr4::forms
