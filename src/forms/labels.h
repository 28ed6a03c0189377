#pragma once

#include "forms/alignment.h"
#include "forms/slip_run.h"
#include "platform/pages/band.h"
#include "platform/pages/report_writer.h"
#include "store/address_block.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

namespace nr4::records {
class Record;
}

// Mailing labels: payer address labels (job 110) and recipient labels (job
// 605) on two stocks of laser labels, continuing on a partly used sheet; the
// label report and the drivers MailingLabelsPayer and MailingLabelsRecipient.
namespace nr4::forms {

// A stock of labels: where the page area starts, the label and gap bands, and
// the text lines on a label (thousandths of an inch).
struct LabelStock {
    int formType = 1;
    int perRow = 2;
    int perSheet = 20;
    int labelWidth = 4000;
    int labelHeight = 1000;
    int gapWidth = 200;
    int left = 150;  // page area origin before the offsets
    int top = 500;
    int textX = 500;
    int textWidth = 3000;
    int pointSize = 10;  // Arial
};
inline constexpr int labelAreaWidth = 8300;
inline constexpr int labelAreaHeight = 10000;

// "FormType" 2 is the 2 5/8-inch stock (three a row); any other the 4-inch stock.
LabelStock labelStock(int formType);

// What the label window stored in "Labels".
struct LabelSettings {
    bool payerNR4 = false;
    bool payerAll = false;
    int payerQty = 0;
    bool rcptNR4 = false;
    bool rcptAll = false;
    int skipQty = 0;
    int formType = 1;
    std::string printer;
    int paperTray = 265;
};
// Counts that another program wrote out of range read as 0 to 9999.
LabelSettings readLabelSettings(const settings::IniFile& ini, const std::string& currentPrinter);

// Labels for one payer: its NR4 slips, or its recipients on file when more, plus the extras.
int payerLabelCount(const records::Record& payer, const LabelSettings& settings);
// One for every selected recipient, or only for those with an NR4 slip.
int recipientLabelCount(const records::Record& recipient, const LabelSettings& settings);

// The six lines of a label placed by how many are filled: five and three are
// centred, four start one line down, others stand at the default heights.
struct LabelLine {
    std::string text;
    int y = 0;
    bool visible = true;
};
using LabelLines = std::array<LabelLine, 6>;
LabelLines placeLabelLines(const store::AddressBlock& block);
// A test label: six lines of 50 letters X at the default heights.
LabelLines testLabelLines();

// Lays labels out across and down the sheets and hands the pages on. The
// first record's labels follow the empty positions to skip; a row's labels
// are separated by gap bands. A run that prints no label prints no page.
class LabelPages {
public:
    LabelPages(pages::PageSink& sink, const LabelStock& stock, LabelOffsets offsets, int skip);
    // Prints the lines count times.
    bool add(const LabelLines& lines, int count);
    bool finish();
    bool failed() const { return m_writer.failed(); }
    int pages() const { return m_writer.pagesProduced(); }
    int labels() const { return m_labels; }  // labels printed, empty ones not counted

private:
    bool printOne();

    LabelStock m_stock;
    pages::ReportWriter m_writer;
    pages::Band m_label;
    pages::Band m_gap;
    int m_skip = 0;
    int m_inRun = 0;  // labels printed in this run, empty ones included
    int m_labels = 0;
};

struct LabelReportRequest {
    int job = 0;  // 110 payer labels, 605 recipient labels
    std::int64_t user = 0;
    pages::PrintTarget printer;
    long selected = 0;  // the total of the progress bar
    LabelOffsets offsets;
    bool test = false;
    Language language = Language::English;
    shell::ReportTexts texts;
    std::filesystem::path settingsFile;  // "Kestrin.ini": "Labels" read, "SkipQty" advanced
};

struct LabelReportOutcome {
    records::Result failure;
    ui::RunEnd end = ui::RunEnd::Completed;  // Cancelled between records; Failed: failure or the sink
    bool sinkFailed = false;
    int pages = 0;
    int labels = 0;
};

// The labels of the run's records into the sink; "SkipQty" advanced after
// every record. A printer that refused the pages leaves "SkipQty" where the
// paper is: unchanged when no page came out, else at a new sheet.
LabelReportOutcome writeLabels(const LabelReportRequest& request, store::FileSet& files, pages::PageSink& sink,
                               ui::Progress* progress);

// PrintPayerLabels and PrintRecipientLabels: straight to the printer, as a
// worker job; 1 when the run ended, 2 when cancelled or stopped.
PrintRunResult runLabelReport(const LabelReportRequest& request, const FileNamesSource& names, ui::Ui& ui,
                              pages::Output& output);

// What a label driver needs of the desktop (or of a script).
struct LabelDriverSteps {
    std::function<long()> select;  // the selection: payers (110) or the queued recipients (605)
    std::function<ui::RunEnd()> selectPrinter;  // FnSelectPrinterLabels: Completed to go on
    std::function<std::string()> align;  // FnAlignment: its answer
};

struct LabelDriverOptions {
    int job = 0;
    std::int64_t user = 0;
    Language language = Language::English;
    std::filesystem::path settingsFile;  // "Kestrin.ini"
    std::string currentPrinter;
};

// MailingLabelsPayer (job 110) and MailingLabelsRecipient (605): selection,
// label window, then the alignment loop's test prints and real print. One
// label run at a time: a second is refused while one runs, since both would
// advance the same position on the sheet. Completed when the labels printed.
ui::RunEnd printMailingLabels(const LabelDriverOptions& options, const LabelDriverSteps& steps,
                              const FileNamesSource& names, ui::Ui& ui, pages::Output& output);

ui::Message labelRunBusyMessage(Language language);

// Which selection a label job opens for G:RunMode: recipients need 1
// (individuals) or 2 (payers); payer labels always select payers.
enum class LabelSelection { None, Payers, Recipients };
LabelSelection labelSelection(int job, int runMode);

}  // namespace nr4::forms
