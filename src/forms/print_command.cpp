/*
 * Turns the arguments of the print command into PrintCommandOptions and runs them: slips,
 * summaries or labels go into one PDF or to a printer, and recipient slips also into a directory
 * of PDFs. parsePrintCommand refuses bad combinations with a text in error, so the run functions
 * take it for granted that there is one target. runPrintCommand fills the globals with the
 * start-up values and the operator before it selects records, because the selection works from the
 * globals. Labels branch off before that selection and make their own in runLabelCommand. File
 * names and label counts go to out, messages to err, and the failures met here return 2.
 */
#include "forms/print_command.h"

#include "forms/labels.h"
#include "forms/summary_form.h"
#include "platform/cli/command.h"
#include "platform/records/record.h"
#include "platform/text/windows1252.h"
#include "platform/ui/console_ui.h"
#include "selection/command_selection.h"
#include "selection/jobs.h"
#include "selection/walks.h"
#include "shell/messages.h"
#include "shell/startup.h"
#include "store/file_set.h"
#include "store/lookup_rows.h"
#include "store/payer_file.h"
#include "store/recipient_file.h"

#include <QCommandLineParser>

#include <charconv>
#include <map>
#include <ostream>

namespace nr4::forms {
namespace {

// Cuts a comma list into its non-empty parts, so leading, trailing and doubled commas are ignored:
// "a,,b" gives a and b, and an empty text gives no parts. Spaces are not trimmed, so "a, b" gives
// a second part that starts with a space.
std::vector<std::string> split(const std::string& text)
{
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start <= text.size()) {
        auto end = text.find(',', start);
        if (end == std::string::npos)
            end = text.size();
        if (end > start)
            parts.push_back(text.substr(start, end - start));
        // After the last part end is text.size(), so start becomes one more than the size and the
        // loop ends. For "a,,b" start runs through 0, 2, 3 and 5.
        start = end + 1;
    }
    return parts;
}

// The match is exact and case-sensitive. Govt and Rcpt each have two spellings; an unknown name
// gives nullopt, which readIdsAndCopies turns into an error.
std::optional<Copy> copyNamed(const std::string& name)
{
    static constexpr std::pair<const char*, Copy> names[]
        = {{"govt", Copy::Govt},   {"government", Copy::Govt}, {"recipient", Copy::Rcpt}, {"rcpt", Copy::Rcpt},
           {"payer", Copy::Payer}, {"office", Copy::Office},   {"extra", Copy::Extra}};
    for (const auto& [n, c] : names)
        if (name == n)
            return c;
    return std::nullopt;
}

// Pages of several reports into one sink: the sink finishes after the last.
class SharedSink : public pages::PageSink {
public:
    // Passes on pages and the error text but not finish, so whoever owns inner has to finish it
    // after the last report. inner is only referenced and must outlive this object.
    explicit SharedSink(pages::PageSink& inner)
        : m_inner(inner)
    {
    }
    bool accept(pages::Page&& page) override
    {
        // Counted before the page is handed on, so a page that inner refuses is in the count too.
        ++m_pages;
        return m_inner.accept(std::move(page));
    }
    std::string error() const override { return m_inner.error(); }
    int pages() const { return m_pages; }

private:
    pages::PageSink& m_inner;
    int m_pages = 0;
};

}  // namespace

namespace {

// The label options as typed. The Set flags tell an option given with an empty value from one not
// given, which the strings alone cannot.
struct LabelArgs {
    bool recipientLabels;
    std::string kinds, extras, stock, skip;
    // copiesSet has no text beside it: it serves only to refuse --copies for labels.
    bool kindsSet, extrasSet, stockSet, skipSet, copiesSet;
};

// Accepts the whole text as a decimal number from 0 to 9999. from_chars skips no spaces and takes
// no plus sign, and r.ptr must reach the end, so "", " 5", "+5" and "12a" all fail. Use n only
// when the result is true: "10000" is refused but has already been stored in n.
bool count(const std::string& text, int& n)
{
    const auto* end = text.data() + text.size();
    const auto r = std::from_chars(text.data(), end, n);
    return r.ec == std::errc() && r.ptr == end && n >= 0 && n <= 9999;
}

// Works on its own copy of the options and returns it completed, or nullopt with the reason in
// error. An option that was not given leaves its optional unset, which later means that the stored
// choice stays as it is.
std::optional<PrintCommandOptions> parseLabelOptions(PrintCommandOptions o, const LabelArgs& a, std::string& error)
{
    auto fail = [&](std::string why) {
        error = std::move(why);
        return std::nullopt;
    };
    // Naming recipients already implies recipient labels, so --recipients works without
    // --recipient-labels.
    o.recipientLabels = a.recipientLabels || !o.recipientIds.empty();
    int n = 0;
    // Giving --kinds decides both kinds: one that is not named is switched off rather than left as
    // stored. With "nr4" the result is nr4Labels true and onFileLabels false; with "none" both are
    // false, which leaves payers just their extras.
    if (a.kindsSet) {
        o.nr4Labels = false;
        o.onFileLabels = false;
        for (const auto& part : split(a.kinds)) {
            if (part == "nr4")
                o.nr4Labels = true;
            else if (part == "onfile")
                o.onFileLabels = true;
            else if (part != "none")
                return fail("--kinds takes nr4, onfile or none: " + part);
        }
    }
    if (a.extrasSet) {
        if (!count(a.extras, n))
            return fail("--extras takes a number from 0 to 9999");
        o.extras = n;
    }
    if (a.stockSet) {
        if (!count(a.stock, n) || (n != 1 && n != 2))
            return fail("--stock takes 1 (4 inch) or 2 (2 5/8 inch)");
        o.stock = n;
    }
    if (a.skipSet) {
        if (!count(a.skip, n))
            return fail("--skip takes a number from 0 to 9999");
        o.skip = n;
    }
    // The printer counts by being set, not by its text, because --printer "" asks for the default
    // printer. A directory alone would also count as one target, so the next test refuses it
    // separately.
    const int targets = (o.pdf.empty() ? 0 : 1) + (o.pdfDir.empty() ? 0 : 1) + (o.printer ? 1 : 0);
    if (targets != 1 || !o.pdfDir.empty())
        return fail("give one of --pdf, --printer");
    if (a.copiesSet)
        return fail("labels have no copies: name the kinds with --kinds");
    if (!o.allPayers && o.payers.empty() && o.recipientIds.empty())
        return fail("name the payers with --payers or the recipients with --recipients");
    if ((o.allPayers || !o.payers.empty()) && !o.recipientIds.empty())
        return fail("give --payers or --recipients, not both");
    // The test is whether --extras was given, not its value, so --extras 0 is refused for
    // recipients too.
    if (o.recipientLabels && o.extras)
        return fail("--extras are labels of each payer: recipients get one label each");
    return o;
}

// The label window's choices given on the command line, kept as the window keeps them.
bool keepLabelChoices(const PrintCommandOptions& o, settings::IniFile& ini)
{
    // The two kinds have separate keys for payers and recipients, while stock and skip are shared
    // by both label jobs.
    const bool payers = !o.recipientLabels;
    bool ok = true;
    auto write = [&](const char* key, const std::string& value) {
        // The write stands before "&& ok", so the remaining keys are still written after a failure
        // and an earlier failure is not covered by a later success.
        ok = ini.write(labelsSection, key, value) == settings::IniStatus::Ok && ok;
    };
    if (o.nr4Labels)
        write(payers ? "PayerNR4" : "RcptNR4", *o.nr4Labels ? "1" : "0");
    if (o.onFileLabels)
        write(payers ? "PayerAll" : "RcptAll", *o.onFileLabels ? "1" : "0");
    if (o.extras)
        write("PayerQty", std::to_string(*o.extras));
    if (o.stock)
        write("FormType", std::to_string(*o.stock));
    if (o.skip)
        write("SkipQty", std::to_string(*o.skip));
    return ok;
}

}  // namespace

// The adjacent literals join into one string with static storage, so the caller may keep the
// pointer and must not free it.
const char* printCommandUsage()
{
    return "Usage: nr4 print slips --payers all|PAYER[,PAYER...] | --recipients ID[,ID...]\n"
           "                  --copies recipient,govt,payer,office,extra\n"
           "                  --pdf FILE | --pdf-dir DIR | --printer NAME  [--operator NAME]\n"
           "       nr4 print summary --payers all|PAYER[,PAYER...] --copies govt,payer,office,extra\n"
           "                  --pdf FILE | --printer NAME  [--operator NAME]\n"
           "       nr4 print labels --payers all|PAYER[,PAYER...] [--recipient-labels] | --recipients ID[,ID...]\n"
           "                  [--kinds nr4,onfile|none] [--extras N] [--stock 1|2] [--skip N]\n"
           "                  --pdf FILE | --printer NAME  [--operator NAME]\n"
           "\n"
           "Prints the NR4 slips or summaries of the payers or recipients given, the same\n"
           "pages as the Forms menu, without a window and without the preview: the copies\n"
           "in the order the desktop prints them, into one PDF file (--pdf) or on a printer\n"
           "(--printer; \"\" for the default one). --pdf-dir writes the recipient copy of each\n"
           "recipient into a file of its own in DIR, named from the payer's and the\n"
           "recipient's identifiers, and prints the files' names. The selection replaces the\n"
           "operator's last selection of the job, as the selection window does.\n"
           "\n"
           "PAYER is a payer's identifier (as the Identifier tab of the payer list shows it)\n"
           "or, where no payer has that identifier, the payer's record number; ID is a\n"
           "recipient's record number.\n"
           "\n"
           "Labels: the payers' address labels, or with --recipient-labels (or --recipients)\n"
           "the recipients' labels, on stock 1 (4 inch, two a row) or 2 (2 5/8 inch, three a\n"
           "row), after the positions to skip, at the print offsets found by the alignment.\n"
           "The kinds, extras, stock and skip given are kept in \"Labels\" of \"Kestrin.ini\"\n"
           "as the label window keeps them; the position on the sheet advances as it does.\n";
}

namespace {

// The recipient ids and the copies named.
bool readIdsAndCopies(const std::string& recipients, const std::string& copies, PrintCommandOptions& o,
                      std::string& error)
{
    // An option that was not given arrives as an empty text and adds nothing, so this can run for
    // every form; the form's own checks decide later whether a list may be empty. On an error the
    // entries read before the bad one stay in o, which the caller then discards.
    long long n = 0;
    for (const auto& part : split(recipients)) {
        if (!selection::recordNumber(part, n)) {
            error = "--recipients takes recipient ids: " + part;
            return false;
        }
        o.recipientIds.push_back(n);
    }
    for (const auto& part : split(copies)) {
        const auto c = copyNamed(part);
        if (!c) {
            error = "--copies takes recipient, govt, payer, office, extra: " + part;
            return false;
        }
        o.copies.push_back(*c);
    }
    return true;
}

// Slips and the summary: one target, whom to print and the copies; the summary has no recipient copy.
bool checkFormOptions(PrintCommandOptions& o, std::string& error)
{
    // error has to be empty on entry: after the chain a text in it is what marks the refusal. The
    // tests form one chain, so only the first rule broken is reported.
    const bool slips = o.form == PrintedForm::Slips;
    const int targets = (o.pdf.empty() ? 0 : 1) + (o.pdfDir.empty() ? 0 : 1) + (o.printer ? 1 : 0);
    if (targets != 1)
        error = "give one of --pdf, --pdf-dir, --printer";
    else if (!o.allPayers && o.payers.empty() && o.recipientIds.empty())
        error = slips ? "name the payers with --payers or the recipients with --recipients"
                      : "name the payers with --payers";
    else if ((o.allPayers || !o.payers.empty()) && !o.recipientIds.empty())
        error = "give --payers or --recipients, not both";
    else if (!slips && !o.recipientIds.empty())
        error = "the summary is printed by payer: use --payers";
    else if (!slips && !o.pdfDir.empty())
        error = "--pdf-dir writes recipient copies of slips only";
    else if (o.pdfDir.empty() && o.copies.empty())
        error = "name the copies with --copies";
    if (!error.empty())
        return false;
    // The recipient copy is dropped from a summary without a message as long as another copy
    // remains: "recipient,govt" prints govt, while "recipient" alone leaves the list empty and is
    // refused below. The test for a missing --copies has to come first, or both cases would get
    // the same text.
    if (!slips)
        std::erase(o.copies, Copy::Rcpt);
    if (!slips && o.copies.empty()) {
        error = "the summary has no recipient copy: name govt, payer, office or extra";
        return false;
    }
    return true;
}

}  // namespace

// Returns the options only when every check has passed; otherwise nullopt with the reason in
// error. The caller should pass error in empty, since checkFormOptions reads any text there as a
// refusal.
std::optional<PrintCommandOptions> parsePrintCommand(const std::vector<std::string>& args, std::string& error)
{
    QCommandLineParser parser;
    const QCommandLineOption payers("payers", {}, "IDS"), recipients("recipients", {}, "IDS"),
        copies("copies", {}, "LIST"), pdf("pdf", {}, "FILE"), pdfDir("pdf-dir", {}, "DIR"),
        printer("printer", {}, "NAME"), operatorName("operator", {}, "NAME"), recipientLabels("recipient-labels"),
        kinds("kinds", {}, "LIST"), extras("extras", {}, "N"), stock("stock", {}, "1|2"), skip("skip", {}, "N");
    parser.addOptions(
        {payers, recipients, copies, pdf, pdfDir, printer, operatorName, recipientLabels, kinds, extras, stock, skip});
    if (!cli::parse(parser, args, error))
        return std::nullopt;
    const auto words = parser.positionalArguments();
    if (words.isEmpty() || (words.front() != "slips" && words.front() != "summary" && words.front() != "labels")) {
        error = "say slips, summary or labels";
        return std::nullopt;
    }
    if (words.size() > 1) {
        error = "unknown argument " + words[1].toStdString();
        return std::nullopt;
    }
    // For an option that was not given this is an empty string, which leaves the paths and lists
    // below empty. Where an empty value has a meaning of its own, isSet has to be asked as well.
    auto value = [&parser](const QCommandLineOption& option) { return parser.value(option).toStdString(); };

    PrintCommandOptions o;
    o.form = words.front() == "slips" ? PrintedForm::Slips
        : words.front() == "summary"  ? PrintedForm::Summary
                                      : PrintedForm::Labels;
    if (parser.isSet(payers)) {
        // Only the whole value "all" means every payer; in "all,12" it is taken as a payer's
        // identifier like the 12.
        if (value(payers) == "all") {
            o.allPayers = true;
        } else {
            o.payers = split(value(payers));
        }
    }
    if (!readIdsAndCopies(value(recipients), value(copies), o, error))
        return std::nullopt;
    o.pdf = value(pdf);
    o.pdfDir = value(pdfDir);
    // Left unset unless the option was given: an empty name stands for the default printer and
    // must differ from no printer at all.
    if (parser.isSet(printer))
        o.printer = value(printer);
    o.operatorName = value(operatorName);
    // The braces fill LabelArgs by position. Four strings and then five flags follow each other,
    // so a changed order here or in the struct would still compile and mix up the options.
    if (o.form == PrintedForm::Labels)
        return parseLabelOptions(o,
                                 {parser.isSet(recipientLabels), value(kinds), value(extras), value(stock), value(skip),
                                  parser.isSet(kinds), parser.isSet(extras), parser.isSet(stock), parser.isSet(skip),
                                  !o.copies.empty()},
                                 error);
    // Refused rather than ignored, so that nobody expects a skip or a stock to affect slips or
    // summaries.
    if (parser.isSet(recipientLabels) || parser.isSet(kinds) || parser.isSet(extras) || parser.isSet(stock)
        || parser.isSet(skip)) {
        error = "--recipient-labels, --kinds, --extras, --stock and --skip are options of labels";
        return std::nullopt;
    }
    if (!checkFormOptions(o, error))
        return std::nullopt;
    return o;
}

namespace {

int runLabelCommand(const PrintCommandOptions& o, shell::Globals& globals, std::int64_t user,
                    const std::filesystem::path& settingsDir, const PrintDevices& devices, std::ostream& out,
                    std::ostream& err)
{
    const Language language = globals.get().language;
    settings::IniFile ini(settingsDir / "Kestrin.ini");
    // The choices are saved before they are used: reading them back below fills in those not given
    // from the file. They therefore stay saved even when the run stops later, for instance because
    // nothing was selected.
    if (!keepLabelChoices(o, ini)) {
        err << "nr4: the label choices could not be saved in " << ini.path().string() << "\n";
        return 2;
    }
    const auto chosen = readLabelSettings(ini, {});
    // Payers can print with both kinds off as long as there are extras; recipients have no extras,
    // so they need one of the two kinds.
    const bool none = o.recipientLabels ? !chosen.rcptNR4 && !chosen.rcptAll
                                        : !chosen.payerNR4 && !chosen.payerAll && chosen.payerQty == 0;
    if (none) {
        err << "nr4: " << ui::messageLine(noCopyMessage(language)) << " (--kinds, --extras)\n";
        return 2;
    }
    const int job = o.recipientLabels ? selection::job::recipientLabels : selection::job::payerLabels;
    const auto count
        = selection::selectForCommand(globals, {o.allPayers, o.payers, o.recipientIds}, job, language, err);
    if (!count)
        return 2;
    if (*count == 0) {
        err << "nr4: no payer or recipient selected\n";
        return 2;
    }
    const pages::PrintTarget target{o.printer.value_or(std::string()), 265, "Mailing labels"};
    // parseLabelOptions has let through exactly one target, so an empty PDF path means the
    // printer.
    auto sink = o.pdf.empty() ? devices.printer(target) : devices.pdf(o.pdf, "Mailing labels");
    LabelReportRequest request;
    request.job = job;
    request.user = user;
    request.selected = *count;
    request.offsets = readLabelOffsets(ini);
    request.language = language;
    // writeLabels reads the choices from this same file and advances the position to skip in it,
    // so it has to be the file that keepLabelChoices wrote.
    request.settingsFile = ini.path();
    store::FileSet files(globals.fileNamesSource());
    const auto written = writeLabels(request, files, *sink, nullptr);
    // Despite its name the result is true when all went well, so the negation is the failed case.
    if (!written.failure) {
        err << "nr4: "
            << ui::messageLine(shell::recordMessage(written.failure.message(), written.failure.failure().values))
            << "\n";
        return 2;
    }
    if (written.sinkFailed) {
        err << "nr4: "
            << ui::messageLine(o.pdf.empty() ? printFailedMessage(target.deviceName, sink->error(), language)
                                             : fileFailedMessage(o.pdf, sink->error(), language))
            << "\n";
        return 2;
    }
    // Records can be selected and still yield no label, as when only recipients with an NR4 slip
    // get one and none of those chosen has a slip.
    if (written.labels == 0) {
        err << "nr4: " << ui::messageLine(nothingToPrintMessage(false, shell::ReportTexts(settingsDir / "WIN.INI")))
            << "\n";
        return 2;
    }
    if (!o.pdf.empty())
        out << o.pdf.string() << "\n";
    // skipQty is read again because the run has advanced it. It counts the positions already used,
    // so the next one is one higher: after 7 used positions the line says 8.
    out << written.labels << (written.labels == 1 ? " label; " : " labels; ") << "next position on the sheet "
        << readLabelSettings(ini, {}).skipQty + 1 << "\n";
    return 0;
}

}  // namespace

namespace {

// Where the slips or summaries go, and how a failure there is told.
struct PrintRun {
    // The members refer to locals and parameters of runPrintCommand, so a PrintRun must not
    // outlive that call.
    const PrintCommandOptions& o;
    const PrintDevices& devices;
    store::FileSet& files;
    pages::PageSink* pdf;  // the one PDF, or nullptr for the printer
    const pages::PrintTarget& target;
    Language language;
    std::ostream& err;

    // Returns the exit status, so a caller can tell the failure and leave in one statement. device
    // matters only for a printer; for a PDF the message names the path in o.
    int fail(const std::string& device, const std::string& reason) const
    {
        err << "nr4: "
            << ui::messageLine(o.pdf.empty() ? printFailedMessage(device, reason, language)
                                             : fileFailedMessage(o.pdf, reason, language))
            << "\n";
        return 2;
    }
};

// Each copy of the queued slips in the order of the copies; 0, else the exit status.
int printSlipCopies(const PrintRun& run, std::int64_t user, int job, long count, int& pages)
{
    // The fixed list sets the order, not the command line: "govt,recipient" prints the recipient
    // copies first. A copy named twice is printed once, because the list is only searched.
    std::vector<Copy> order;
    for (auto c : {Copy::Rcpt, Copy::Govt, Copy::Payer, Copy::Office, Copy::Extra})
        if (std::find(run.o.copies.begin(), run.o.copies.end(), c) != run.o.copies.end())
            order.push_back(c);
    for (auto c : order) {
        std::unique_ptr<pages::PageSink> printer;
        // On a printer each copy gets a sink of its own and is finished on its own below; the PDF
        // sink is the caller's and goes on to the next copy.
        if (!run.pdf)
            printer = run.devices.printer(run.target);
        pages::PageSink& inner = run.pdf ? *run.pdf : *printer;
        SharedSink shared(inner);
        SlipPages pagesOut(shared, c == Copy::Rcpt ? SlipLayout::RecipientCopy : SlipLayout::ThreePerPage,
                           slipFacesOf(yearOfFiles(run.files.names())));
        store::LookupDescriptions lookup(run.files);
        const auto describe = lookup.function();
        // The whole queue is walked again for each copy, so the copies come out as complete sets
        // one after the other rather than slip by slip.
        const auto walked = selection::walkPrintQueue(
            run.files, user, job, nullptr, count,
            [&](const records::Record& e, const records::Record& p) { return pagesOut.add(e, p, describe); });
        if (!walked) {
            run.err << "nr4: " << ui::messageLine(shell::recordMessage(walked.message(), walked.failure().values))
                    << "\n";
            return 2;
        }
        // One PDF takes every copy: it is finished after the last.
        pagesOut.finish();
        // Asked after finish, so that a failure while finishing is caught as well as one during
        // the walk.
        if (pagesOut.failed())
            return run.fail(run.target.deviceName, inner.error());
        if (printer && !printer->finish())
            return run.fail(run.target.deviceName, printer->error());
        pages += shared.pages();
    }
    return 0;
}

int printSummaryCopies(const PrintRun& run, std::int64_t user, int& pages)
{
    // All copies go through one sink here, unlike the slips, because writeSummaries is called once
    // and given the number of copies.
    std::unique_ptr<pages::PageSink> printer;
    if (!run.pdf)
        printer = run.devices.printer(run.target);
    pages::PageSink& inner = run.pdf ? *run.pdf : *printer;
    SharedSink shared(inner);
    SummaryReportRequest request;
    request.user = user;
    // The summary is asked for by number, not by kind: "govt,payer" gives 2. checkFormOptions has
    // already removed the recipient copy, which would otherwise add one.
    request.copies = static_cast<int>(run.o.copies.size());
    request.language = run.language;
    bool sinkFailed = false;
    const auto written = writeSummaries(request, run.files, shared, nullptr, nullptr, &pages, &sinkFailed);
    // A failure in the data is told before one of the sink, and either way the printer is not
    // finished here.
    if (!written) {
        run.err << "nr4: " << ui::messageLine(shell::recordMessage(written.message(), written.failure().values))
                << "\n";
        return 2;
    }
    if (sinkFailed)
        return run.fail(run.target.deviceName, inner.error());
    if (printer && !printer->finish())
        return run.fail(run.target.deviceName, printer->error());
    return 0;
}

}  // namespace

int runPrintCommand(const PrintCommandOptions& o, const std::filesystem::path& startupDir,
                    const std::filesystem::path& settingsDir, const PrintDevices& devices, std::ostream& out,
                    std::ostream& err)
{
    const auto started
        = shell::startUp({.programDir = startupDir, .settingsDir = settingsDir, .createOperatorFile = false});
    shell::Globals globals;
    globals.update([&](shell::GlobalValues& v) { v = started.values; });
    const Language language = started.values.language;
    store::FileSet files(globals.fileNamesSource());
    const auto user = shell::chooseOperator(files, o.operatorName, err);
    if (!user)
        return 2;
    // selectForCommand gets no operator as an argument, so the globals must hold the one chosen
    // before either selection below runs.
    globals.update([&](shell::GlobalValues& v) { v.user = *user; });
    if (o.form == PrintedForm::Labels)
        return runLabelCommand(o, globals, *user, settingsDir, devices, out, err);
    const bool slips = o.form == PrintedForm::Slips;
    const int job = slips ? selection::job::slips : selection::job::summary;
    const auto count
        = selection::selectForCommand(globals, {o.allPayers, o.payers, o.recipientIds}, job, language, err);
    if (!count)
        return 2;
    if (*count == 0) {
        err << "nr4: "
            << (slips ? "no slip to print: the recipients chosen have no NR4 amounts\n" : "no payer selected\n");
        return 2;
    }

    ui::ConsoleUi ui(err);
    const auto names = globals.fileNamesSource();
    // These are recipient copies by definition, so o.copies is not looked at, and the function
    // returns before any shared sink is made.
    if (!o.pdfDir.empty()) {
        const auto written = writeRecipientPdfs({*user, o.pdfDir, *count, language}, files, devices.pdf, nullptr);
        // The names come before the test for failure, so files written before the run stopped are
        // still listed.
        for (const auto& f : written.written)
            out << f.string() << "\n";
        if (written.failure) {
            err << "nr4: " << ui::messageLine(*written.failure) << "\n";
            return 2;
        }
        return 0;
    }

    // Stays null for a printer, and the print functions tell the two cases apart by that.
    std::unique_ptr<pages::PageSink> pdf;
    if (!o.pdf.empty())
        pdf = devices.pdf(o.pdf, slips ? "NR4 slips" : "NR4 summary");
    const pages::PrintTarget target{o.printer.value_or(std::string()), 265, slips ? "NR4 slips" : "NR4 summary"};
    const PrintRun run{o, devices, files, pdf.get(), target, language, err};
    int pages = 0;
    // Zero is success, so the branch is taken only for a failure, which has already been told on
    // err.
    if (int status = slips ? printSlipCopies(run, *user, job, *count, pages) : printSummaryCopies(run, *user, pages))
        return status;
    // Tested before the PDF is finished, so a run without pages ends with a message and status 2
    // and names no file.
    if (pages == 0) {
        err << "nr4: "
            << ui::messageLine(nothingToPrintMessage(
                   false, settingsDir.empty() ? shell::ReportTexts() : shell::ReportTexts(settingsDir / "WIN.INI")))
            << "\n";
        return 2;
    }
    if (pdf) {
        // The path goes to out only after finish has succeeded, so a script reading it does not
        // get the name of a file that failed.
        if (!pdf->finish())
            return run.fail(o.pdf.string(), pdf->error());
        out << o.pdf.string() << "\n";
    }
    return 0;
}

}  // namespace nr4::forms
