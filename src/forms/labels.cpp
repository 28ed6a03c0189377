/*
 * Prints mailing labels for payers or recipients on sheets of stock and keeps track of how much of
 * the sheet is used. printMailingLabels claims the single run, lets its steps select records and a
 * printer, and then runs the alignment loop, in which each test or real print goes through
 * runLabelReport to writeLabels. There a walk over the records yields an address and a count,
 * placeLabelLines arranges the address and LabelPages prints it. "SkipQty" links the passes:
 * writeLabels starts at that position and stores the new one after each record.
 */
#include "forms/labels.h"

#include "platform/records/record.h"
#include "platform/ui/ui.h"
#include "selection/jobs.h"
#include "selection/walks.h"
#include "shell/texts.h"
#include "store/file_set.h"
#include "store/lookup_rows.h"
#include "store/payer_file.h"
#include "store/recipient_file.h"

#include <algorithm>
#include <atomic>

namespace nr4::forms {
namespace {

using records::Record;
using shell::Text;

constexpr int firstLineY = 50;
constexpr int lineStep = 150;
constexpr int maxCount = 9999;  // the window's four digits

constexpr Text labelsTitle{"Mailing Labels", "Étiquettes d'adresse"};
constexpr Text busyTitle{"Mailing Labels", "Étiquettes d'adresse", true};
constexpr Text busyText{
    "Mailing labels are being printed in another window.|Finish that run before you start another one.",
    "Des étiquettes d'adresse s'impriment dans une autre fenêtre.|Terminez cette impression avant d'en commencer une "
    "autre.",
    true};

std::string lineName(std::size_t i) { return "LabelLine" + std::to_string(i + 1); }

// Clamped while still a long, so a huge number in the file becomes 9999 and a negative one 0
// before the cast to int.
int count(const settings::IniFile& ini, const char* key, long fallback)
{
    return static_cast<int>(std::clamp<long>(ini.readInt(labelsSection, key, fallback), 0, maxCount));
}

// One label run at a time in the program: both jobs advance the same "SkipQty".
std::atomic<bool> labelRunActive{false};

class LabelRunGuard {
public:
    // exchange returns the earlier value, so only a guard that finds false becomes the owner. A
    // refused guard must not clear the flag when it goes, or a third run could start while the
    // first still prints.
    LabelRunGuard()
        : m_owner(!labelRunActive.exchange(true))
    {
    }
    ~LabelRunGuard()
    {
        if (m_owner)
            labelRunActive = false;
    }
    LabelRunGuard(const LabelRunGuard&) = delete;
    LabelRunGuard& operator=(const LabelRunGuard&) = delete;
    explicit operator bool() const { return m_owner; }

private:
    bool m_owner;
};

}  // namespace

// Only type 2 is set here; any other number keeps the defaults of LabelStock. For type 2 a row
// takes 3 x 2625 plus two gaps of 125, 8125 in all, starting at 200.
LabelStock labelStock(int formType)
{
    LabelStock s;
    if (formType == 2) {
        s.formType = 2;
        s.perRow = 3;
        s.perSheet = 30;
        s.labelWidth = 2625;
        s.gapWidth = 125;
        s.left = 200;
        s.textX = 160;
        s.textWidth = 2300;
        s.pointSize = 9;
    }
    return s;
}

LabelSettings readLabelSettings(const settings::IniFile& ini, const std::string& currentPrinter)
{
    LabelSettings s;
    s.payerNR4 = ini.readInt(labelsSection, "PayerNR4", 0) != 0;
    s.payerAll = ini.readInt(labelsSection, "PayerAll", 0) != 0;
    s.payerQty = count(ini, "PayerQty", 0);
    s.rcptNR4 = ini.readInt(labelsSection, "RcptNR4", 0) != 0;
    s.rcptAll = ini.readInt(labelsSection, "RcptAll", 0) != 0;
    s.skipQty = count(ini, "SkipQty", 0);
    s.formType = static_cast<int>(ini.readInt(labelsSection, "FormType", 1));
    s.printer = ini.read(labelsSection, "Printer", currentPrinter);
    s.paperTray = static_cast<int>(ini.readInt(labelsSection, "PaperTray", 265));
    return s;
}

// The two switches do not add up: the larger count wins and payerQty comes on top. With 12 in
// NUMBERSLIPSNR, 15 in NUMBERONFILE, both switches on and payerQty 2, the result is 17. payerQty
// counts even with both switches off.
int payerLabelCount(const Record& payer, const LabelSettings& settings)
{
    std::int64_t n = 0;
    if (settings.payerNR4)
        n = payer.number(store::pyr("NUMBERSLIPSNR"));
    if (settings.payerAll && payer.number(store::pyr("NUMBERONFILE")) > n)
        n = payer.number(store::pyr("NUMBERONFILE"));
    return static_cast<int>(std::max<std::int64_t>(n, 0)) + settings.payerQty;
}

int recipientLabelCount(const Record& recipient, const LabelSettings& settings)
{
    return settings.rcptAll || (settings.rcptNR4 && recipient.number(store::emp("PRINT_NR")) != 0) ? 1 : 0;
}

// Blocks of 3 to 6 lines are centred: the middle between the first and last line stays at 425,
// with lines from 275 to 575, 200 to 650, 125 to 725 or 50 to 800. Any other result of filledLines
// keeps the full grid from 50.
LabelLines placeLabelLines(const store::AddressBlock& block)
{
    LabelLines lines;
    for (std::size_t i = 0; i < lines.size(); ++i)
        lines[i] = {block[i], firstLineY + lineStep * static_cast<int>(i), true};
    switch (store::filledLines(block)) {
    case 5:
        for (std::size_t i = 0; i < 5; ++i)
            lines[i].y = 125 + lineStep * static_cast<int>(i);
        lines[5].visible = false;
        break;
    case 4:
        // One line down: the block starts on the second line.
        for (std::size_t i = 5; i > 0; --i)
            lines[i].text = lines[i - 1].text;
        // The loop above runs from the bottom up so that no text is overwritten before it has
        // moved; the first line must then be emptied or its text would print twice.
        lines[0].text.clear();
        break;
    case 3:
        for (std::size_t i = 0; i < 3; ++i)
            lines[i].y = 275 + lineStep * static_cast<int>(i);
        for (std::size_t i = 3; i < 6; ++i)
            lines[i].visible = false;
        break;
    default: break;
    }
    return lines;
}

LabelLines testLabelLines()
{
    LabelLines lines;
    for (std::size_t i = 0; i < lines.size(); ++i)
        lines[i] = {std::string(50, 'X'), firstLineY + lineStep * static_cast<int>(i), true};
    return lines;
}

namespace {

pages::ReportLayout labelLayout(const LabelStock& stock, LabelOffsets offsets)
{
    pages::ReportLayout layout;
    layout.detailLeft = stock.left;
    layout.detailTop = stock.top;
    layout.detailWidth = labelAreaWidth;
    layout.detailHeight = labelAreaHeight;
    layout.offsetX = offsets.x;
    layout.offsetY = offsets.y;
    layout.fontSize = stock.pointSize;
    return layout;
}

}  // namespace

LabelPages::LabelPages(pages::PageSink& sink, const LabelStock& stock, LabelOffsets offsets, int skip)
    : m_stock(stock)
    , m_writer(sink, labelLayout(stock, offsets))
    , m_label(stock.labelHeight, stock.labelWidth)
    , m_gap(stock.labelHeight, stock.gapWidth)
    , m_skip(std::max(skip, 0))
{
    const pages::Font font{"Arial", stock.pointSize, false};
    for (std::size_t i = 0; i < 6; ++i)
        m_label.addText(lineName(i), stock.textX, firstLineY + lineStep * static_cast<int>(i), stock.textWidth,
                        pages::Align::Left, font);
}

// m_inRun counts skipped labels too, so the columns stay right after a skip. With three per row a
// gap follows labels 1 and 2 but not 3. The result of printing the gap is not used; failed() is
// asked instead.
bool LabelPages::printOne()
{
    const bool ok = m_writer.print(m_label);
    // The next label of the row goes into the next column.
    if (++m_inRun % m_stock.perRow != 0)
        m_writer.print(m_gap);
    return ok && !m_writer.failed();
}

bool LabelPages::add(const LabelLines& lines, int count)
{
    // Returns before the skip, so a record without labels prints no empty positions; they wait for
    // the first record that has some.
    if (count <= 0)
        return !failed();
    if (m_skip > 0) {
        // The positions already used on the sheet: empty labels.
        m_label.setAllVisible(false);
        // m_skip counts down to 0 and stays there, so the empty positions are printed once per
        // LabelPages. They do not count in m_labels.
        for (; m_skip > 0; --m_skip)
            if (!printOne())
                return false;
    }
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const auto name = lineName(i);
        m_label.setText(name, lines[i].text);
        m_label.move(name, m_stock.textX, lines[i].y);
        // Also undoes the hiding done for the skipped positions.
        m_label.setVisible(name, lines[i].visible);
    }
    for (int n = 0; n < count; ++n) {
        if (!printOne())
            return false;
        ++m_labels;
    }
    return true;
}

bool LabelPages::finish() { return m_writer.finish(); }

LabelReportOutcome writeLabels(const LabelReportRequest& request, store::FileSet& files, pages::PageSink& sink,
                               ui::Progress* progress)
{
    settings::IniFile ini(request.settingsFile);
    const auto chosen = readLabelSettings(ini, {});
    const auto stock = labelStock(chosen.formType);
    // A stored value beyond one sheet is reduced to the position on the sheet: 32 with 30 per
    // sheet starts at 2.
    const int start = chosen.skipQty % stock.perSheet;
    int position = start;
    auto stored = ini.read(labelsSection, "SkipQty");
    auto storePosition = [&](int value) {
        auto text = std::to_string(value);
        // Written only when the text differs, and stored changes only after a write that
        // succeeded, so a failed write can be tried again with the next record.
        if (text != stored && ini.write(labelsSection, "SkipQty", text) == settings::IniStatus::Ok)
            stored = std::move(text);
    };
    LabelPages pages(sink, stock, request.offsets, start);
    store::LookupDescriptions lookup(files);
    const auto describe = lookup.function();
    auto print = [&](const store::AddressBlock& block, int wanted) {
        const bool test = request.test;
        // A test fills one row whatever count the record has and moves the position on by it, so
        // from 0 the next test starts at 3 on a stock with three per row.
        const int n = test ? stock.perRow : wanted;
        pages.add(test ? testLabelLines() : placeLabelLines(block), n);
        // 28 plus 5 labels on a sheet of 30 gives 3: two on the old sheet and three on the new.
        position = (position + n) % stock.perSheet;
        storePosition(position);
        // A test prints one row for the first record only.
        return !test && !pages.failed();
    };
    LabelReportOutcome outcome;
    bool cancelled = false;
    if (request.job == selection::job::payerLabels)
        outcome.failure = selection::walkTaggedPayers(
            files, request.user, request.job, progress, request.selected,
            [&](const Record& payer) {
                return print(store::payerLabelBlock(payer, describe), payerLabelCount(payer, chosen));
            },
            &cancelled);
    else
        outcome.failure = selection::walkPrintQueue(
            files, request.user, request.job, progress, request.selected,
            [&](const Record& recipient, const Record&) {
                return print(store::recipientLabelBlock(recipient, describe), recipientLabelCount(recipient, chosen));
            },
            &cancelled);
    // What "SkipQty" counts comes out, also after Cancel or a record that could
    // not be read: the position stored is where the paper is.
    // With no label there is no page, and no empty job or file to finish.
    outcome.sinkFailed = pages.failed() || (pages.labels() > 0 && !pages.finish());
    // After an output failure the position returns to where this pass began, so a 4 that had
    // become 14 is stored as 4 again. A cancelled pass without such a failure keeps its advance.
    if (outcome.sinkFailed)
        storePosition(start);
    outcome.pages = pages.pages();
    outcome.labels = pages.labels();
    outcome.end = cancelled                      ? ui::RunEnd::Cancelled
        : !outcome.failure || outcome.sinkFailed ? ui::RunEnd::Failed
                                                 : ui::RunEnd::Completed;
    return outcome;
}

PrintRunResult runLabelReport(const LabelReportRequest& request, const FileNamesSource& names, ui::Ui& ui,
                              pages::Output& output)
{
    return runPrint({.preview = false,
                     .printer = request.printer,
                     .texts = request.texts,
                     .language = request.language,
                     .previewTitle = labelsTitle.in(request.language)},
                    ui, output, [&](pages::PageSink& sink, PrintProgress& progress, PrintPass& pass) {
                        // The job's own files: it runs on a thread of its own.
                        store::FileSet files(names);
                        const auto o = writeLabels(request, files, sink, &progress);
                        pass.failure = o.failure;
                        if (o.end == ui::RunEnd::Cancelled)
                            pass.end = ui::RunEnd::Cancelled;
                        pass.sinkFailed = o.sinkFailed;
                        pass.pages = o.pages;
                    });
}

ui::Message labelRunBusyMessage(Language language) { return ui::notice(busyTitle.in(language), busyText.in(language)); }

// The payer job gives Payers whatever runMode is; only the recipient job looks at it, and values
// other than 1 and 2 give None.
LabelSelection labelSelection(int job, int runMode)
{
    if (job == selection::job::payerLabels)
        return LabelSelection::Payers;
    if (job != selection::job::recipientLabels)
        return LabelSelection::None;
    return runMode == 1 ? LabelSelection::Recipients : runMode == 2 ? LabelSelection::Payers : LabelSelection::None;
}

ui::RunEnd printMailingLabels(const LabelDriverOptions& options, const LabelDriverSteps& steps,
                              const FileNamesSource& names, ui::Ui& ui, pages::Output& output)
{
    // Held until the function returns, so the run stays claimed through the test prints as well as
    // the real one.
    const LabelRunGuard guard;
    if (!guard) {
        ui.show(labelRunBusyMessage(options.language));
        return ui::RunEnd::Failed;
    }
    const long selected = steps.select ? steps.select() : 0;
    if (selected <= 0)
        return ui::RunEnd::Cancelled;
    if (!steps.selectPrinter || steps.selectPrinter() != ui::RunEnd::Completed)
        return ui::RunEnd::Cancelled;
    // Opened after selectPrinter has completed, so settings which that step stored are the ones
    // read here.
    settings::IniFile ini(options.settingsFile);
    const auto chosen = readLabelSettings(ini, options.currentPrinter);
    LabelReportRequest request;
    request.job = options.job;
    request.user = options.user;
    request.printer = {chosen.printer, chosen.paperTray, labelsTitle.in(options.language)};
    request.selected = selected;
    request.language = options.language;
    request.texts = shell::ReportTexts::besideSettings(options.settingsFile);
    request.settingsFile = options.settingsFile;
    AlignmentSteps alignment;
    alignment.ask = steps.align;
    // One request serves all rounds: only the offsets and the test flag change between prints.
    alignment.print = [&](LabelOffsets offsets, bool test) {
        request.offsets = offsets;
        request.test = test;
        return runLabelReport(request, names, ui, output).end;
    };
    // Taken before the loop so that tellPrinted can tell what this run delivered from what was
    // there already.
    const std::size_t since = output.delivered().size();
    const auto end = runAlignmentLoop(ini, alignment);
    shell::tellPrinted(ui, output, since, end, labelsTitle.in(options.language), options.language);
    return end;
}

}  // namespace nr4::forms
