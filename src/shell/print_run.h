#pragma once

#include "platform/records/result.h"
#include "platform/pages/output.h"
#include "platform/text/language.h"
#include "platform/ui/ui.h"
#include "shell/messages.h"
#include "store/file_names.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

// One run of a printout, for every form and report of the system: its pass as
// a job, its progress, the printer or the preview, and how it ended.
namespace nr4::shell {

// The record file names of the moment: a job opens its own files with them.
using FileNamesSource = std::function<store::FileNames()>;

struct PrintRunResult {
    ui::RunEnd end = ui::RunEnd::Completed;
    bool abandoned = false;  // the preview was left without printing
    int pages = 0;
};

class PrintProgress;

// What a printed report's pass reports back from its job.
struct PrintPass {
    records::Result failure;
    // Cancelled by the user, or Failed where the pass stopped for a failure it tells itself.
    ui::RunEnd end = ui::RunEnd::Completed;
    // Cancel was pressed and the user then chose to go on, or to keep the pages made so far.
    bool keepAfterCancel = false;
    bool sinkFailed = false;
    // When not empty, why the pages failed before they reached the sink.
    std::string sinkError;
    int pages = 0;
};

// How a printed report runs: to the preview or straight to the printer.
struct PrintRunOptions {
    bool preview = true;
    pages::PrintTarget printer;
    shell::ReportTexts texts;
    Language language = Language::English;
    std::string previewTitle;
    // The display string that titles the progress window; empty: the one for
    // previewing or for printing.
    std::string progressKey;
};

using PrintWork = std::function<void(pages::PageSink& sink, PrintProgress& progress, PrintPass& pass)>;

// One run of a printed report: the pass makes its pages as a worker job into
// the printer, or keeps them for the preview; then the end is told to the
// user (a failure, nothing to print) and the preview shown on this thread.
PrintRunResult runPrint(const PrintRunOptions& options, ui::Ui& ui, pages::Output& output, const PrintWork& work);

// The message for a printer or file that failed, naming it.
ui::Message printFailedMessage(const std::string& target, const std::string& reason, Language language);
ui::Message nothingToPrintMessage(bool preview, const shell::ReportTexts& texts = {});
// After Cancel: how far the report had come, and that nothing of it was printed or shown.
ui::Message reportCancelledMessage(const std::string& title, bool preview, long long done, long long total,
                                   Language language);

// The message that ends a print run that sent pages out whole: "Done." and,
// for each document, how many pages went to which printer or PDF file.
// Nothing when nothing went out (a preview left without printing).
// A document without a name is the run's title.
std::optional<ui::Message> printedMessage(const std::string& title, const std::vector<pages::Delivery>& delivered,
                                          Language language);
// Its lines alone, for a run whose end says more (the written return); empty when nothing went out.
std::string printedLines(const std::string& title, const std::vector<pages::Delivery>& delivered, Language language);
// Shows it for what output delivered from its delivery since on, for a run
// that ran to its end: a run that failed or was cancelled has told
// its end already.
void tellPrinted(ui::Ui& ui, const pages::Output& output, std::size_t since, ui::RunEnd end, const std::string& title,
                 Language language);

// A report's progress: the percentage done followed by the "% Completed" text,
// shown again only when the percentage changes.
class PrintProgress : public ui::Progress {
public:
    PrintProgress(ui::Progress& inner, const shell::ReportTexts& texts)
        : m_inner(inner)
        , m_text(texts("ProgWinPctText"))
    {
    }
    void setText(const std::string& text) override { m_inner.setText(text); }
    void setProgress(long long done, long long total) override;
    bool cancelled() const override { return m_inner.cancelled(); }
    void setCancelText(const std::string& text) override { m_inner.setCancelText(text); }
    void resume() override { m_inner.resume(); }
    // The last done and total shown.
    long long done() const { return m_done; }
    long long total() const { return m_total; }

private:
    ui::Progress& m_inner;
    std::string m_text;
    int m_percent = -1;
    long long m_done = 0;
    long long m_total = 0;
};

}  // namespace nr4::shell
