#pragma once

#include "shell/messages.h"
#include "shell/print_run.h"

#include "forms/printer_copies.h"
#include "forms/slip_layout.h"
#include "platform/records/result.h"
#include "platform/pages/output.h"
#include "platform/text/language.h"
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

// NR4 slips: the pages of each layout from the print queue, the print run of
// one copy, and the driver PrintNR4Slips that chains selection, printer and copies.
namespace nr4::forms {

using shell::FileNamesSource;
using shell::nothingToPrintMessage;
using shell::printFailedMessage;
using shell::PrintPass;
using shell::PrintProgress;
using shell::PrintRunResult;
using shell::runPrint;

// Lays slips out on pages and hands them on: three faces a page, each payer
// from a new page with filler faces; or the recipient copy twice a page over
// the notes in the recipient's language.
class SlipPages {
public:
    SlipPages(pages::PageSink& sink, SlipLayout layout, const SlipFaces& faces = {});
    bool add(const records::Record& recipient, const records::Record& payer, const LookupDescription& describe);
    bool finish();
    bool failed() const { return m_writer.failed(); }
    int pages() const { return m_writer.pagesProduced(); }

private:
    SlipLayout m_layout;
    SlipFaces m_slipFaces;
    pages::ReportWriter m_writer;
    pages::Band m_band;
    std::int64_t m_lastPayer = 0;
    int m_faces = 0;
};

struct SlipReportRequest {
    SlipLayout layout = SlipLayout::ThreePerPage;
    std::int64_t user = 0;
    pages::PrintTarget printer;
    long queued = 0;  // for the progress bar
    bool preview = false;
    Language language = Language::English;
    shell::ReportTexts texts;
};

// FormNR4Slip3upPlain and FormNR4Slip2upPlain: one copy as a worker job.
PrintRunResult runSlipReport(const SlipReportRequest& request, const FileNamesSource& names, ui::Ui& ui,
                             pages::Output& output);

// What the slip driver needs of the desktop (or of a script).
struct SlipDriverSteps {
    std::function<long()> select;  // TagPayers or TagRecipients for job 601: the count
    std::function<ui::RunEnd()> selectPrinter;  // FnSelectPrinter for job 601: Completed to go on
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
    ui::RunEnd end = ui::RunEnd::Completed;
};

// PrintNR4Slips. The preview choice and the abandoned flag belong to the run.
SlipDriverOutcome printNR4Slips(const SlipDriverOptions& options, const SlipDriverSteps& steps,
                                const FileNamesSource& names, ui::Ui& ui, pages::Output& output);

}  // namespace nr4::forms
