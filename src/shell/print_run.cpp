/*
 * Runs a print or preview job from start to end and turns its outcome into at most one message for
 * the user. The caller's work function writes pages to a sink, either the printer or a buffer for
 * the preview, and reports back through a PrintPass; runPrint then tests that result in a fixed
 * order: cancelled or stopped, record failure, sink failure, no pages, and only then the preview.
 * The remaining functions word those messages in the user's language and, after a completed run,
 * tell which documents went to which printer or file.
 */
#include "shell/print_run.h"

#include "platform/text/placeholders.h"
#include "platform/ui/run_end.h"
#include "shell/texts.h"

#include <algorithm>
#include <memory>

namespace nr4::shell {
namespace {

constexpr Text printFailedTitle{"Printing Stopped", "Impression arrêtée"};
// %1 must stand before %2 in both languages, as replaced depends on that order. The template
// supplies the final full stop after the reason.
constexpr Text printFailedText{"The forms could not be printed on %1:|%2.",
                               "Les formulaires n'ont pu être imprimés sur %1 :|%2."};
// Ends in a space because the printer's name is joined directly to it.
constexpr Text printerText{"the printer ", "l'imprimante "};
// A print target without a name is the default printer.
constexpr Text defaultPrinterText{"the default printer", "l'imprimante par défaut"};

// A cancelled printer job is aborted, so nothing of it reaches the paper.
constexpr Text notPrintedText{"Nothing was printed.", "Rien n'a été imprimé."};
constexpr Text notPreviewedText{"Nothing is shown in the preview.", "Rien n'est affiché dans l'aperçu."};
constexpr Text recordText{"record", "enregistrement"};
constexpr Text recordsText{"records", "enregistrements"};

constexpr Text pageText{"page", "page"};
constexpr Text pagesText{"pages", "pages"};
// The singular and plural forms are alike in English and differ only in the French participle, so
// both variants are needed for one choice to serve both languages.
constexpr Text printedOnText{"%Document: %Pages printed on %Printer.", "%Document : %Pages imprimée sur %Printer."};
constexpr Text printedOnManyText{"%Document: %Pages printed on %Printer.",
                                 "%Document : %Pages imprimées sur %Printer."};
constexpr Text savedInText{"%Document: %Pages saved in %File.", "%Document : %Pages enregistrée dans %File."};
constexpr Text savedInManyText{"%Document: %Pages saved in %File.", "%Document : %Pages enregistrées dans %File."};

// The values are put in once: a %2 in the printer's name stays as it is.
std::string replaced(std::string text, const std::string& a, const std::string& b)
{
    // Both positions are found before anything is inserted, and the later one is filled first.
    // Filling %1 first would shift the text and leave the position of %2 wrong.
    const auto first = text.find("%1");
    const auto second = text.find("%2");
    if (second != std::string::npos)
        text.replace(second, 2, b);
    if (first != std::string::npos && (second == std::string::npos || first < second))
        text.replace(first, 2, a);
    return text;
}

}  // namespace

ui::Message printFailedMessage(const std::string& target, const std::string& reason, Language language)
{
    // With target "Front Desk" and reason "out of paper" the English text reads "The forms could
    // not be printed on the printer Front Desk:|out of paper."
    const std::string printer = target.empty() ? defaultPrinterText.in(language) : printerText.in(language) + target;
    return ui::notice(printFailedTitle.in(language), replaced(printFailedText.in(language), printer, reason),
                      ui::Beep::Exclamation);
}

// Takes no language: the wording comes from the report texts, which "WIN.INI" can override.
ui::Message nothingToPrintMessage(bool preview, const shell::ReportTexts& texts)
{
    return ui::notice(texts(preview ? "NothingToPrvwTitle" : "NothingToPrntTitle"),
                      texts(preview ? "NothingToPrvwText" : "NothingToPrntText"));
}

// Passes done and total on as records, not pages; they are the last values the job's progress
// reported.
ui::Message reportCancelledMessage(const std::string& title, bool preview, long long done, long long total,
                                   Language language)
{
    ui::EndNote end;
    end.end = ui::RunEnd::Cancelled;
    end.done = done;
    end.total = total;
    end.unit = recordText.in(language);
    end.units = recordsText.in(language);
    end.did = (preview ? notPreviewedText : notPrintedText).in(language);
    return ui::runEndMessage(title, end, language);
}

std::string printedLines(const std::string& title, const std::vector<pages::Delivery>& delivered, Language language)
{
    // Runs of one document to one place in a row (the test rows of labels, then the labels) are told as one.
    std::vector<pages::Delivery> told;
    for (const auto& d : delivered) {
        // Empty deliveries are dropped before the comparison below, so one lying between two runs
        // of the same document does not keep them from being joined.
        if (d.pages <= 0)
            continue;
        // Only neighbours are joined: labels of 1 page and then 3 pages to the same printer become
        // one line of 4 pages, but with another document in between they stay two lines.
        if (!told.empty() && told.back().document == d.document && told.back().printer == d.printer
            && told.back().file == d.file)
            told.back().pages += d.pages;
        else
            told.push_back(d);
    }
    std::string lines;
    for (const auto& d : told) {
        // French: the participle agrees with the pages, singular for one.
        const bool many = language == Language::French ? d.pages > 1 : d.pages != 1;
        const bool file = !d.file.empty();
        // A delivery with a file name counts as saved in that file; without one it counts as
        // printed.
        const Text& line = file ? (many ? savedInManyText : savedInText) : (many ? printedOnManyText : printedOnText);
        const std::string printer
            = d.printer.empty() ? defaultPrinterText.in(language) : printerText.in(language) + d.printer;
        // The "|" goes before each line except the first, so the result has no empty line at
        // either end. A delivery without a document name goes by the title of the run.
        lines += (lines.empty() ? "" : "|")
            + text::replacePlaceholders(
                     line.in(language),
                     {{"Document", d.document.empty() ? title : d.document},
                      {"Pages", ui::countOf(d.pages, pageText.in(language), pagesText.in(language), language)},
                      {"Printer", printer},
                      {"File", d.file.string()}});
    }
    return lines;
}

std::optional<ui::Message> printedMessage(const std::string& title, const std::vector<pages::Delivery>& delivered,
                                          Language language)
{
    ui::EndNote end;
    end.did = printedLines(title, delivered, language);
    // No lines means that no delivery had pages; the caller then gets no message rather than an
    // empty one.
    if (end.did.empty())
        return std::nullopt;
    return ui::runEndMessage(title, end, language);
}

// Here since is the number of deliveries the output already had before the run, so the caller must
// take it beforehand; those from that index on belong to the run.
void tellPrinted(ui::Ui& ui, const pages::Output& output, std::size_t since, ui::RunEnd end, const std::string& title,
                 Language language)
{
    const auto& all = output.delivered();
    // The bound test also protects the iterator arithmetic below, which would be invalid with
    // since past the end.
    if (end != ui::RunEnd::Completed || since >= all.size())
        return;
    const std::vector<pages::Delivery> ofRun(all.begin() + static_cast<std::ptrdiff_t>(since), all.end());
    if (auto message = printedMessage(title, ofRun, language))
        ui.show(*message);
}

void PrintProgress::setProgress(long long done, long long total)
{
    m_inner.setProgress(done, total);
    m_done = done;
    m_total = total;
    // A total of zero or less counts as 0 percent instead of dividing by zero, and the result is
    // capped: 50 of 200 gives 25, while 205 of 200 gives 102 and is shown as 100.
    const int percent = total > 0 ? static_cast<int>(std::min(done * 100 / total, 100LL)) : 0;
    // The text is sent only when the whole percent changes, so a long run does not rewrite the
    // same text for each record. The counts themselves are passed on every time.
    if (percent != m_percent) {
        m_percent = percent;
        m_inner.setText(std::to_string(percent) + m_text);
    }
}

PrintRunResult runPrint(const PrintRunOptions& options, ui::Ui& ui, pages::Output& output, const PrintWork& work)
{
    const bool preview = options.preview;
    const auto& printer = options.printer;
    const auto& texts = options.texts;
    const Language language = options.language;
    const auto& progressKey = options.progressKey;
    PrintRunResult run;
    pages::DocumentSink kept;
    // Stays null in a preview, so no printer job is begun for it. It is declared at this level
    // because sink refers to the object it owns until the function returns.
    std::unique_ptr<pages::PageSink> printerSink;
    if (!preview)
        printerSink = output.printer(printer);
    pages::PageSink& sink = preview ? static_cast<pages::PageSink&>(kept) : *printerSink;
    PrintPass pass;
    // A progress key given in the options wins over the preview and print titles.
    const auto title = texts(!progressKey.empty() ? progressKey : preview ? "ProgWinTitlePrvw" : "ProgWinTitlePrnt");
    // Copied out of the job because the PrintProgress object ends with the lambda, while the
    // cancel message needs its counts afterwards.
    long long done = 0;
    long long total = 0;
    const auto end = ui.runJob(title, [&](ui::Progress& shown) {
        PrintProgress progress(shown, texts);
        work(sink, progress, pass);
        done = progress.done();
        total = progress.total();
    });
    // Set before the first return, so the caller learns the page count even of a cancelled or
    // failed run.
    run.pages = pass.pages;
    // Cancel pressed, and the pages made so far not kept for the preview.
    const bool stopped = pass.end != ui::RunEnd::Completed;
    // Pressing Cancel does not always discard the run: if the pass still completed and asked for
    // its pages to be kept, the checks go on and the partial preview is shown.
    const bool userCancelled = end == ui::RunEnd::Cancelled && (!pass.keepAfterCancel || stopped);
    if (userCancelled || stopped) {
        // A pass that stopped for a failure tells it itself.
        if (userCancelled)
            ui.show(reportCancelledMessage(title, preview, done, total, language));
        run.end = userCancelled ? ui::RunEnd::Cancelled : ui::RunEnd::Failed;
        return run;
    }
    // The failure object tests as true when nothing went wrong, so the negation means that a
    // record error occurred. Its message id and values go through the installed table, not through
    // options.language.
    if (!pass.failure) {
        ui.show(shell::recordMessage(pass.failure.message(), pass.failure.failure().values));
        run.end = ui::RunEnd::Failed;
        return run;
    }
    if (pass.sinkFailed) {
        // The error noted during the pass is preferred; the sink is asked for its own only when
        // the pass recorded none.
        ui.show(
            printFailedMessage(printer.deviceName, pass.sinkError.empty() ? sink.error() : pass.sinkError, language));
        run.end = ui::RunEnd::Failed;
        return run;
    }
    // Comes after the failure checks, so a run that broke before its first page is told as a
    // failure, not as an empty report. run.end keeps its initial value here.
    if (pass.pages == 0) {
        ui.show(nothingToPrintMessage(preview, texts));
        return run;
    }
    // The collected pages are handed over by take, so kept is not to be used after this. abandoned
    // is set only for a preview that was left without printing; a successful direct print shows no
    // message here, which is what tellPrinted is for.
    if (preview)
        run.abandoned
            = output.preview(kept.take(), printer, options.previewTitle) == pages::PreviewEnd::LeftWithoutPrinting;
    return run;
}

}  // namespace nr4::shell
