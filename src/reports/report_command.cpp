/*
 * Runs a report of the Reports menu from the words of a command line, with no window.
 * parseReportCommand turns the words into ReportCommandOptions and refuses combinations that make
 * no sense; runReportCommand then starts the shell, tags the payers if the report has a selection
 * job, and hands over to runMenuReport. The tagging is finished before the report starts, so the
 * report's selection step only gets a count back. Pages leave through CommandOutput, which sends
 * them to one PDF file or one printer.
 */
#include "reports/report_command.h"

#include "platform/cli/command.h"
#include "platform/ui/console_ui.h"
#include "selection/command_selection.h"
#include "shell/startup.h"
#include "store/file_set.h"

#include <QCommandLineParser>

#include <algorithm>
#include <ostream>

namespace nr4::reports {
namespace {

struct Named {
    const char* word;
    MenuReport report;
};
constexpr Named reportWords[] = {
    {"recon", MenuReport::Reconciliation},
    {"status", MenuReport::PayerStatus},
    {"recipients", MenuReport::RecipientList},
};

// Compares the whole word, case included. isReportCommand and parseReportCommand both go through
// this table, so a report added to it is known to both.
std::optional<MenuReport> reportNamed(const std::string& word)
{
    for (const auto& n : reportWords)
        if (word == n.word)
            return n.report;
    return std::nullopt;
}

// The printer or the PDF file of the command in place of the desktop's output; no preview.
class CommandOutput : public pages::Output {
public:
    // Keeps references only: the options and devices must outlive the object, as the parameters of
    // runReportCommand do.
    CommandOutput(const ReportCommandOptions& options, const ReportDevices& devices)
        : m_options(options)
        , m_devices(devices)
    {
    }
    std::unique_ptr<pages::PageSink> printer(const pages::PrintTarget& target) override
    {
        // The PDF path decides, since parseReportCommand lets through only one of the two devices.
        // For a PDF just the document name of the target is used.
        if (!m_options.pdf.empty())
            return m_devices.pdf(m_options.pdf, target.documentName);
        return m_devices.printer(target);
    }
    pages::PreviewEnd preview(pages::Document&&, const pages::PrintTarget&, const std::string&) override
    {
        // The request is made with preview off; should a preview be asked for all the same, this
        // ends it without printing a page.
        return pages::PreviewEnd::LeftWithoutPrinting;
    }

private:
    const ReportCommandOptions& m_options;
    const ReportDevices& m_devices;
};

}  // namespace

// Looks at every argument and not just the first, so options may stand before the report's word.
bool isReportCommand(const std::vector<std::string>& args)
{
    return std::any_of(args.begin(), args.end(), [](const std::string& a) { return reportNamed(a).has_value(); });
}

const char* reportCommandUsage()
{
    return "\n       nr4 print recon|recipients --payers all|PAYER[,PAYER...] [--order name|identifier]\n"
           "                  --pdf FILE | --printer NAME  [--operator NAME]\n"
           "       nr4 print status [--order name|identifier] --pdf FILE | --printer NAME\n"
           "\n"
           "recon, status and recipients print the reconciliation list, the payer status\n"
           "report and the recipient list of the Reports menu, without the preview; the\n"
           "recipients of each payer (recon, recipients) or the payers (status) by name or\n"
           "by identifier. The payers given replace the operator's last selection of the report;\n"
           "PAYER is a payer's identifier or, where no payer has that identifier, its record number.\n";
}

// The checks run from top to bottom and the first one that fails sets error and returns nothing,
// so the caller has one message to show.
std::optional<ReportCommandOptions> parseReportCommand(const std::vector<std::string>& args, std::string& error)
{
    QCommandLineParser parser;
    const QCommandLineOption payers("payers", {}, "IDS"), order("order", {}, "ORDER"), pdf("pdf", {}, "FILE"),
        printer("printer", {}, "NAME"), operatorName("operator", {}, "NAME");
    parser.addOptions({payers, order, pdf, printer, operatorName});
    if (!cli::parse(parser, args, error))
        return std::nullopt;
    const auto words = parser.positionalArguments();
    // The test for an empty list has to come first, as front() needs an element.
    const auto report = words.isEmpty() ? std::nullopt : reportNamed(words.front().toStdString());
    if (!report) {
        error = "say recon, status or recipients";
        return std::nullopt;
    }
    if (words.size() > 1) {
        error = "unknown argument " + words[1].toStdString();
        return std::nullopt;
    }
    auto value = [&parser](const QCommandLineOption& option) { return parser.value(option).toStdString(); };
    ReportCommandOptions o;
    o.report = *report;
    // Without --order the run mode stays 1, by name.
    if (parser.isSet(order)) {
        if (value(order) == "name")
            o.runMode = 1;
        else if (value(order) == "identifier")
            o.runMode = 2;
        else {
            error = "--order takes name or identifier: " + value(order);
            return std::nullopt;
        }
    }
    // A job of 0 marks a report without a payer selection. Such a report refuses --payers, and the
    // others insist on it.
    const bool tagged = selectionJob(o.report) != 0;
    if (parser.isSet(payers)) {
        if (!tagged) {
            error = "the payer status report lists every payer: leave out --payers";
            return std::nullopt;
        }
        const auto list = value(payers);
        if (list == "all") {
            o.allPayers = true;
        } else {
            // Splits at the commas. "A,B" gives "A" from 0 to 1, then "B" from 2 to 3, and start
            // becomes 4, past the size of 3. The <= lets the loop run once more after a trailing
            // comma: "A," reaches start 2 with size 2, finds an empty part and is refused, as is
            // an empty list.
            std::size_t start = 0;
            while (start <= list.size()) {
                auto end = list.find(',', start);
                if (end == std::string::npos)
                    end = list.size();
                const auto part = list.substr(start, end - start);
                if (part.empty()) {
                    error = "--payers takes all or payers: an empty one between commas";
                    return std::nullopt;
                }
                o.payers.push_back(part);
                start = end + 1;
            }
        }
    } else if (tagged) {
        error = "name the payers with --payers";
        return std::nullopt;
    }
    o.pdf = value(pdf);
    // Set only when the option is there, so that an empty name still counts as a printer given.
    if (parser.isSet(printer))
        o.printer = value(printer);
    o.operatorName = value(operatorName);
    // Counts the devices given: 0 and 2 are both refused. An empty PDF path counts as none.
    if ((o.pdf.empty() ? 0 : 1) + (o.printer ? 1 : 0) != 1) {
        error = "give one of --pdf, --printer";
        return std::nullopt;
    }
    return o;
}

int runReportCommand(const ReportCommandOptions& o, const std::filesystem::path& startupDir,
                     const std::filesystem::path& settingsDir, const ReportDevices& devices, std::ostream& out,
                     std::ostream& err)
{
    const auto started
        = shell::startUp({.programDir = startupDir, .settingsDir = settingsDir, .createOperatorFile = false});
    shell::Globals globals;
    globals.update([&](shell::GlobalValues& v) { v = started.values; });
    const auto g = globals.get();
    ListReportRequest request;
    request.runMode = o.runMode;
    request.greenBar = g.greenBar;
    request.language = g.language;
    const int job = selectionJob(o.report);
    std::function<long()> select;
    if (job != 0) {
        store::FileSet files(globals.fileNamesSource());
        const auto user = shell::chooseOperator(files, o.operatorName, err);
        if (!user)
            return 2;
        // Tags are kept per operator, so the operator must be in the globals before
        // selectForCommand builds its selection from them.
        globals.update([&](shell::GlobalValues& v) { v.user = *user; });
        request.user = *user;
        // The empty third member leaves recipientIds empty, which makes this a selection of
        // payers.
        const auto count
            = selection::selectForCommand(globals, {o.allPayers, o.payers, {}}, job, request.language, err);
        // No value means a failure already told on err; a count of 0 has no message yet and gets
        // one below.
        if (!count)
            return 2;
        if (*count == 0) {
            err << "nr4: no payer selected\n";
            return 2;
        }
        // The count is copied into the function because it goes out of scope before runMenuReport
        // can call it. For a report without a job, select stays empty.
        select = [n = *count] { return n; };
    }
    request.preview = false;
    request.printer = o.printer.value_or(std::string());
    request.texts = settingsDir.empty() ? shell::ReportTexts() : shell::ReportTexts(settingsDir / "WIN.INI");
    ui::ConsoleUi ui(err);
    CommandOutput output(o, devices);
    const auto run = runMenuReport(o.report, request, select, globals.fileNamesSource(), ui, output);
    // A run that completes without a page also ends with 2, and the PDF's path is then not written
    // to out.
    if (run.end != ui::RunEnd::Completed || run.pages == 0)
        return 2;
    if (!o.pdf.empty())
        out << o.pdf.string() << "\n";
    return 0;
}

}  // namespace nr4::reports
