#pragma once

#include "shell/messages.h"

#include "forms/printer_copies.h"
#include "forms/slip_layout.h"
#include "platform/records/result.h"
#include "platform/report/output.h"
#include "platform/ui/language.h"
#include "store/file_names.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace nr4::records {
class Record;
}
namespace nr4::store {
class FileSet;
}
namespace nr4::ui {
class Progress;
class Ui;
}  // namespace nr4::ui

// NR4 slips: the pages of each layout from the print queue, the report run of
// one copy, and the driver PrintNR4Slips that chains selection, printer and copies.
namespace nr4::forms {

// Lookup descriptions read once each, from the lookup file of the set.
class LookupDescriptions {
public:
    explicit LookupDescriptions(store::FileSet& files);
    ~LookupDescriptions();
    std::string operator()(std::int64_t row);
    LookupDescription function()
    {
        return [this](std::int64_t row) { return (*this)(row); };
    }

private:
    store::FileSet& m_files;
    bool m_open = false;
    bool m_tried = false;
    std::map<std::int64_t, std::string> m_known;
};

// Lays slips out on pages and hands them on: three faces a page, each payer
// from a new page with filler faces; or the recipient copy twice a page over
// the notes in the recipient's language.
class SlipPages {
public:
    SlipPages(report::PageSink& sink, SlipLayout layout);
    bool add(const records::Record& recipient, const records::Record& payer, const LookupDescription& describe);
    bool finish();
    bool failed() const { return m_writer.failed(); }
    int pages() const { return m_writer.pagesProduced(); }

private:
    SlipLayout m_layout;
    report::ReportWriter m_writer;
    report::Band m_band;
    std::int64_t m_lastPayer = 0;
    int m_faces = 0;
};

// Walks the operator's print queue of the job in ONE:KeyPrintSeq order with
// the recipient and its payer; a recipient or payer deleted since the
// selection is passed over. each returns false to stop. Progress may be null;
// Cancel stops the walk (cancelled is then set).
records::Result walkPrintQueue(
    store::FileSet& files, std::int64_t user, int job, ui::Progress* progress, long long total,
    const std::function<bool(const records::Record& recipient, const records::Record& payer)>& each,
    bool* cancelled = nullptr);

// Walks the operator's tagged payers of a payer-level job in TF_:PayerKey
// order (slip name, then id), each fetched by its id; a payer deleted since
// the selection is passed over but counted. each returns false to stop.
// Progress may be null; Cancel stops the walk (cancelled is then set); a total
// of 0 counts the tags.
records::Result walkTaggedPayers(store::FileSet& files, std::int64_t user, int job, ui::Progress* progress,
                                 long long total, const std::function<bool(const records::Record& payer)>& each,
                                 bool* cancelled = nullptr);

struct SlipReportRequest {
    SlipLayout layout = SlipLayout::ThreePerPage;
    std::int64_t user = 0;
    report::PrintTarget printer;
    long queued = 0;  // for the progress bar
    bool preview = false;
    Language language = Language::English;
    shell::ReportTexts texts;
};

struct ReportRunResult {
    long result = 1;  // 1 ran to its end, 2 cancelled or failed
    bool abandoned = false;  // the preview was left without printing
    int pages = 0;
};

// The record file names of the moment: a job opens its own files with them.
using FileNamesSource = std::function<store::FileNames()>;

class ReportProgress;

// What a printed report's pass reports back from its job.
struct ReportPass {
    records::Result failure;
    bool cancelled = false;
    // Cancel was pressed and the user then chose to go on, or to keep the pages made so far.
    bool keepAfterCancel = false;
    bool sinkFailed = false;
    int pages = 0;
};

// One run of a printed report: the pass makes its pages as a worker job into
// the printer, or keeps them for the preview; then the end is told to the
// user (a failure, nothing to print) and the preview shown on this thread.
// The progress window is titled by the display string progressKey, or when
// empty by the one for previewing or for printing.
ReportRunResult runReport(
    bool preview, const report::PrintTarget& printer, const shell::ReportTexts& texts, Language language,
    const std::string& previewTitle, ui::Ui& ui, report::Output& output,
    const std::function<void(report::PageSink& sink, ReportProgress& progress, ReportPass& pass)>& work,
    const std::string& progressKey = {});

// FormNR4Slip3upPlain and FormNR4Slip2upPlain: one copy as a worker job.
ReportRunResult runSlipReport(const SlipReportRequest& request, const FileNamesSource& names, ui::Ui& ui,
                              report::Output& output);

// What the slip driver needs of the desktop (or of a script).
struct SlipDriverSteps {
    std::function<long()> select;  // TagPayers or TagRecipients for job 601: the count
    std::function<long()> selectPrinter;  // FnSelectPrinter for job 601: 1 to go on
};

struct SlipDriverOptions {
    std::int64_t user = 0;
    Language language = Language::English;
    std::filesystem::path settingsFile;  // "Kestrin.ini"
    std::string currentPrinter;
};

struct SlipDriverOutcome {
    std::vector<Copy> printed;  // the copies run, in order
    bool abandoned = false;
    long result = 1;
};

// PrintNR4Slips. The preview choice and the abandoned flag belong to the run.
SlipDriverOutcome printNR4Slips(const SlipDriverOptions& options, const SlipDriverSteps& steps,
                                const FileNamesSource& names, ui::Ui& ui, report::Output& output);

// The message for a printer or file that failed, naming it.
ui::Message printFailedMessage(const std::string& target, const std::string& reason, Language language);
ui::Message nothingToPrintMessage(bool preview, const shell::ReportTexts& texts = {});

// A report's progress: the percentage done followed by the "% Completed" text,
// shown again only when the percentage changes.
class ReportProgress : public ui::Progress {
public:
    ReportProgress(ui::Progress& inner, const shell::ReportTexts& texts)
        : m_inner(inner)
        , m_text(texts("ProgWinPctText"))
    {
    }
    void setText(const std::string& text) override { m_inner.setText(text); }
    void setProgress(long long done, long long total) override;
    bool cancelled() const override { return m_inner.cancelled(); }
    void setCancelText(const std::string& text) override { m_inner.setCancelText(text); }
    void resume() override { m_inner.resume(); }

private:
    ui::Progress& m_inner;
    std::string m_text;
    int m_percent = -1;
};

}  // namespace nr4::forms
