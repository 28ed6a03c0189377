/*
 * Turns the arguments of a command line run into one electronic NR4 return, with no window.
 * parseFileCommand checks the arguments and fills a FileCommandOptions; runFileCommand then loads
 * the settings, completes the return's options through the same form the options window uses,
 * picks payers and operator, and hands everything to runReturn. Paths of finished files go to the
 * output stream and messages to the error stream, so a caller can read the paths alone. The status
 * is 0 for a complete run and 2 for a stop, a report that did not complete or a failed schema
 * check.
 */
#include "filing/file_command.h"

#include "filing/filing_reports.h"
#include "filing/return_run.h"
#include "platform/cli/command.h"
#include "platform/text/utf8.h"
#include "platform/ui/console_ui.h"
#include "shell/startup.h"
#include "store/payer_rules.h"
#include "platform/text/windows1252.h"
#include "store/payer_file.h"
#include "store/recipient_file.h"

#include <QCommandLineParser>

#include <charconv>
#include <ostream>
#include <set>

namespace nr4::filing {
namespace {

// Succeeds only when the whole text is one number: from_chars stops at the first foreign
// character, so "12x" leaves the end short and fails. Empty text, a leading blank or plus sign and
// a value too large for long long fail too; a minus sign is accepted, so callers test the range
// themselves. The value may have changed even on failure.
bool number(const std::string& s, long long& value)
{
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    return ec == std::errc() && end == s.data() + s.size();
}

// Splits at commas and drops empty parts: "3,,7," gives "3" and "7". Blanks around a part are
// kept.
std::vector<std::string> split(const std::string& s)
{
    std::vector<std::string> parts;
    std::size_t start = 0;
    // The bound includes the size itself: after a trailing comma start equals the size, where
    // substr still gives an empty part instead of throwing, and the missing comma then ends the
    // loop.
    while (start <= s.size()) {
        const auto comma = s.find(',', start);
        std::string part = s.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        if (!part.empty())
            parts.push_back(part);
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
    return parts;
}

// The fallback completes the sentence in exclusionText: without a recognised code it reads "its
// kind of return is not known".
std::string_view kindName(std::string_view dataType)
{
    if (dataType == "1")
        return "original";
    if (dataType == "2")
        return "amended";
    if (dataType == "3")
        return "cancelled";
    return "known";
}

// Gives the second half of the message choosePayers writes about a named payer, so each text has
// to read on after a colon.
std::string exclusionText(store::ReturnExclusion why, const FileCommandOptions& o, std::string_view kind)
{
    switch (why) {
    case store::ReturnExclusion::OtherYear: return "it is not of the tax year " + o.year.text();
    case store::ReturnExclusion::OtherKind: return "its kind of return is not " + std::string(kindName(kind));
    case store::ReturnExclusion::OnPaper: return "it files on paper";
    case store::ReturnExclusion::NoSlip: return "it has no slip";
    case store::ReturnExclusion::None: break;
    }
    return {};
}

// The payers to file, in the order of their names (as the selection reads
// them): those the selection of the return would tag with Tag All, or those
// named, each of which must be one of them.
std::vector<std::int64_t> choosePayers(store::FileSet& files, const FileCommandOptions& o, std::string_view kind,
                                       std::ostream& err, bool& ok)
{
    // The caller must look at ok, not at the list: an empty list with ok true means that no payer
    // qualified, while a list with ok false must not be filed.
    ok = true;
    std::vector<std::int64_t> ids;
    if (auto opened = files.open(store::FileId::Payer); !opened) {
        err << "nr4: " << ui::messageLine(shell::recordMessage(opened.message(), opened.failure().values)) << "\n";
        ok = false;
        return ids;
    }
    auto& payers = files.file(store::FileId::Payer);
    // Sets, so an id or identifier given twice counts once and a payer matching by both is still
    // taken once.
    const std::set<long long> wantedIds(o.payerIds.begin(), o.payerIds.end());
    std::set<std::string> wantedIdentifiers(o.payerIdentifiers.begin(), o.payerIdentifiers.end());
    std::set<long long> found;
    records::Result read = payers.set(payers.def().keyIndex("KeySumName"));
    // read first holds the result of positioning on the key, then that of each step. A failed
    // positioning skips the loop and is reported by the same status check below.
    while (read) {
        read = payers.next();
        if (!read)
            break;
        const auto& r = payers.record();
        const auto id = r.number(store::pyr("AUTOINC"));
        const std::string identifier(r.text(store::pyr("USER_ID")));
        const bool named = wantedIds.count(id) || wantedIdentifiers.count(identifier);
        if (!o.allPayers && !named)
            continue;
        // Noted before the exclusion test, so that a named payer which exists but cannot be filed
        // gets its reason and is not also reported as missing.
        found.insert(id);
        wantedIdentifiers.erase(identifier);
        const auto why = store::returnExclusion(r, o.year, kind);
        // A payer reached through "all" alone is passed over silently when excluded; only one the
        // user named is worth a message. With "all" and id 12 both given, an excluded payer 12 is
        // therefore still reported.
        if (why == store::ReturnExclusion::None) {
            ids.push_back(id);
        } else if (named) {
            err << "nr4: " << (o.ignoreErrors ? "warning: " : "") << "payer " << id << " ("
                << text::trimRight(r.text(store::pyr("SLIPNAME_01")))
                << ") is not taken by the electronic return: " << exclusionText(why, o, kind)
                << (o.ignoreErrors ? "; left out" : "") << "\n";
            // One refusal keeps ok false for good, but the reading goes on, so a single run
            // reports each named payer that is excluded.
            ok = ok && o.ignoreErrors;
        }
    }
    // Released before the status is looked at, so the file is closed after a read failure as well
    // as after a full pass.
    payers.pause();
    files.close(store::FileId::Payer);
    // The loop ends on whatever is not a successful read, and only the end of the file is a normal
    // end. After another failure the ids gathered so far are dropped, since a partial list would
    // file an incomplete return.
    if (read.status() != records::Status::EndOfFile) {
        err << "nr4: " << ui::messageLine(shell::recordMessage(read.message(), read.failure().values)) << "\n";
        ok = false;
        return {};
    }
    // A name that matches no payer stops the run even with --ignore-errors, which only forgives
    // payers that exist but are excluded.
    for (auto id : wantedIds) {
        if (!found.count(id)) {
            err << "nr4: no payer has the id " << id << "\n";
            ok = false;
        }
    }
    // What is left here was never erased by a matching record.
    for (const auto& identifier : wantedIdentifiers) {
        err << "nr4: no payer has the identifier " << identifier << "\n";
        ok = false;
    }
    return ids;
}

// The filing reports' "printer": a PDF file of DIR named after the print job.
class PdfDirectoryOutput : public pages::Output {
public:
    // Keeps a reference to the sink function, not a copy, so the function must outlive this
    // object.
    PdfDirectoryOutput(std::filesystem::path directory, const PdfFileSink& pdf)
        : m_directory(std::move(directory))
        , m_pdf(pdf)
    {
    }
    std::unique_ptr<pages::PageSink> printer(const pages::PrintTarget& target) override
    {
        // The path is recorded before the sink is made, so files lists what was asked for, not
        // what was written; writeReportPdfs checks that each one exists before printing it.
        files.push_back(m_directory / (target.documentName + ".pdf"));
        return m_pdf(files.back(), target.documentName);
    }
    // There is no window to show a preview in, so it ends at once as one left without printing.
    pages::PreviewEnd preview(pages::Document&&, const pages::PrintTarget&, const std::string&) override
    {
        return pages::PreviewEnd::LeftWithoutPrinting;
    }
    std::vector<std::filesystem::path> files;

private:
    std::filesystem::path m_directory;
    const PdfFileSink& m_pdf;
};

// Prints both filing reports from the work files into the directory. Returns 0 only when both
// reports ran to completion, otherwise 2; by then the XML file has been written and its path
// printed.
int writeReportPdfs(const std::filesystem::path& directory, const std::filesystem::path& workDirectory,
                    const ReturnChoice& choice, const shell::GlobalValues& g, const shell::Globals& globals,
                    const PdfFileSink& pdf, const std::filesystem::path& settingsDir, ui::Ui& ui, std::ostream& out,
                    std::ostream& err)
{
    if (!pdf) {
        err << "nr4: the filing reports cannot be written as PDF files here\n";
        return 2;
    }
    std::error_code ec;
    std::filesystem::create_directories(directory, ec);
    // create_directories reports no error for a directory that already exists, so its error code
    // decides, and the second test makes sure the path really is a directory.
    if (ec || !std::filesystem::is_directory(directory)) {
        err << "nr4: the directory " << directory.string() << " for the reports could not be made"
            << (ec ? ": " + ec.message() : std::string()) << "\n";
        return 2;
    }
    FilingReportsRequest reports;
    reports.workDirectory = workDirectory;
    reports.values
        = filingReportValues(choice.filingTaxYear.text(), choice.xmlFileNameShort, g.dataPath, g.greenBar, g.language);
    reports.values.transmittal = choice.transmittal;
    reports.language = g.language;
    reports.texts = shell::ReportTexts::besideSettings(settingsDir / "Kestrin.ini");
    PdfDirectoryOutput output(directory, pdf);
    const auto printed = printFilingReports(reports, globals.fileNamesSource(), ui, output);
    // Paths of reports that did get written are printed even if the other one failed.
    for (const auto& file : output.files)
        if (std::filesystem::exists(file, ec))
            out << file.string() << "\n";
    return printed.internal.end == ui::RunEnd::Completed && printed.transmittal.end == ui::RunEnd::Completed ? 0 : 2;
}

}  // namespace

// Written by hand, apart from the option list in parseFileCommand, whose descriptions are empty:
// an option added or changed there has to be changed here too.
const char* fileCommandUsage()
{
    return "Usage: nr4 file --submission N [--year YEAR] [--type original|amended|cancelled]\n"
           "                [--transmittal original|today]\n"
           "                [--random NNNNNNNN] --payers all|ID[,ID...] | --identifiers ID[,ID...]\n"
           "                [--operator NAME] [--data-dir DIR] [--ignore-errors]\n"
           "                [--reports-pdf DIR]\n"
           "\n"
           "Writes the electronic NR4 return of the payers given, as the menu item\n"
           "\"Make RevCan NR4 file\" does, without a window: checks the data against the\n"
           "rules of the return's tax year (problems on standard error; errors stop the\n"
           "run with status 2 unless --ignore-errors), writes the work files in the\n"
           "start-up directory and the XML file in the data directory, and prints the\n"
           "XML file's path.\n"
           "The random number is drawn when --random is not given. The operator whose\n"
           "contact data the summaries use is the only one on file, or the one named.\n"
           "Without --type the kind of return kept with the transmitter is filed; a kind\n"
           "given is kept for the next run. \"all\" means every payer the selection of the\n"
           "electronic return offers (filing electronically, with slips, of the year and\n"
           "kind); a payer named that it does not offer stops the run (with\n"
           "--ignore-errors it is left out with a warning). --data-dir takes the payer\n"
           "files from DIR instead of the data directory of the settings.\n"
           "--transmittal today writes the transmitter section as the upload takes it\n"
           "since 2025 (the filing account and RepID of the transmitter); without it the\n"
           "year's own section is written.\n"
           "--reports-pdf writes the two filing reports, which the menu item prints,\n"
           "into DIR as RevCanRptInternal.pdf and RevCanRptTransmittal.pdf and prints\n"
           "their paths after the XML file's.\n"
           "When the preferences name a folder of the tax authority's schema packages,\n"
           "the XML is then held against its year's schema (as nr4 validate does): a file\n"
           "that fails it is kept, its problems go to standard error and the status is 2.\n";
}

// Stops at the first fault with one line in error and returns nothing. Options left out keep the
// defaults of FileCommandOptions, which runFileCommand reads as "not given".
std::optional<FileCommandOptions> parseFileCommand(const std::vector<std::string>& args, std::string& error)
{
    QCommandLineParser parser;
    // An option with a value name, such as "YEAR", takes a value; ignore-errors has none and is a
    // plain switch.
    const QCommandLineOption year("year", {}, "YEAR"), type("type", {}, "TYPE"), submission("submission", {}, "N"),
        random("random", {}, "N"), payers("payers", {}, "IDS"), identifiers("identifiers", {}, "IDS"),
        operatorName("operator", {}, "NAME"), dataDir("data-dir", {}, "DIR"), ignoreErrors("ignore-errors"),
        reportsPdf("reports-pdf", {}, "DIR"), transmittal("transmittal", {}, "SHAPE");
    parser.addOptions({year, type, transmittal, submission, random, payers, identifiers, operatorName, dataDir,
                       ignoreErrors, reportsPdf});
    if (!cli::parse(parser, args, error))
        return std::nullopt;
    if (!parser.positionalArguments().isEmpty()) {
        error = "unknown argument " + parser.positionalArguments().front().toStdString();
        return std::nullopt;
    }
    // For an option given more than once this returns the last value. The payer lists use values()
    // instead, so repeated lists add up.
    auto value = [&parser](const QCommandLineOption& o) { return parser.value(o).toStdString(); };

    FileCommandOptions o;
    long long n = 0;
    if (parser.isSet(year)) {
        // Text that is no number and a year that TaxYear does not take end in the same message,
        // which names the two years accepted.
        const auto taxYear = number(value(year), n) ? store::TaxYear::of(n) : std::nullopt;
        if (!taxYear) {
            error = "--year must be " + store::TaxYear::current().text() + " or " + store::TaxYear::next().text();
            return std::nullopt;
        }
        o.year = *taxYear;
    }
    if (parser.isSet(type)) {
        const auto v = value(type);
        if (v == "original")
            o.dataType = "1";
        else if (v == "amended")
            o.dataType = "2";
        else if (v == "cancelled")
            o.dataType = "3";
        else {
            error = "--type must be original, amended or cancelled";
            return std::nullopt;
        }
    }
    if (parser.isSet(transmittal)) {
        const auto v = value(transmittal);
        if (v == "original")
            o.transmittal = Transmittal::Original;
        else if (v == "today")
            o.transmittal = Transmittal::LoginAccount;
        else {
            error = "--transmittal must be original or today";
            return std::nullopt;
        }
    }
    if (!parser.isSet(submission)) {
        error = "--submission is needed";
        return std::nullopt;
    }
    if (!number(value(submission), n) || n < lowestSubmissionNumber || n > highestSubmissionNumber) {
        // The limits are spelled out in the text, here and for --random, so they must be changed
        // along with the constants.
        error = "--submission must be a number from 1 to 255";
        return std::nullopt;
    }
    o.submission = static_cast<int>(n);
    if (parser.isSet(random)) {
        if (!number(value(random), n) || n < lowestRandomNumber || n > highestRandomNumber) {
            error = "--random must be eight digits, 10000000 to 99999999";
            return std::nullopt;
        }
        o.randomNumber = n;
    }
    // "all" counts only as a whole value: in "all,5" the part "all" reaches the number test and is
    // refused, while "--payers all --payers 5" is accepted.
    for (const auto& v : parser.values(payers)) {
        if (v == "all") {
            o.allPayers = true;
            continue;
        }
        for (const auto& part : split(v.toStdString())) {
            if (!number(part, n) || n <= 0) {
                error = "--payers takes all or payer ids: " + part;
                return std::nullopt;
            }
            o.payerIds.push_back(n);
        }
    }
    for (const auto& v : parser.values(identifiers))
        for (const auto& part : split(v.toStdString()))
            o.payerIdentifiers.push_back(part);
    if (!parser.isSet(payers) && !parser.isSet(identifiers)) {
        error = "name the payers with --payers or --identifiers";
        return std::nullopt;
    }
    o.operatorName = value(operatorName);
    if (parser.isSet(dataDir)) {
        // An empty path is how runFileCommand recognises that no directory was given, so an
        // explicit empty value must be refused here or it would silently fall back to the
        // settings. The reports directory below follows the same rule.
        if (value(dataDir).empty()) {
            error = "--data-dir needs a directory";
            return std::nullopt;
        }
        o.dataDirectory = value(dataDir);
    }
    o.ignoreErrors = parser.isSet(ignoreErrors);
    if (parser.isSet(reportsPdf)) {
        if (value(reportsPdf).empty()) {
            error = "--reports-pdf needs a directory";
            return std::nullopt;
        }
        o.reportsPdfDirectory = value(reportsPdf);
    }
    return o;
}

int runFileCommand(const FileCommandOptions& o, const std::filesystem::path& startupDir,
                   const std::filesystem::path& settingsDir, std::ostream& out, std::ostream& err,
                   const PdfFileSink& pdf)
{
    const auto started = shell::startUp({startupDir, settingsDir});
    // A data directory given on the command line replaces the one from the settings, so the run
    // can then go on.
    if (started.settingsUnreadable && o.dataDirectory.empty()) {
        // Without its settings the run would take the start-up directory for the data directory.
        for (const auto& notice : started.notices)
            err << "nr4: " << ui::messageLine(notice) << "\n";
        return 2;
    }
    shell::Globals globals;
    globals.update([&](shell::GlobalValues& v) {
        v = started.values;
        // The payer and recipient paths derive from the data path, so all three change together;
        // otherwise the run would read its records from one directory and take another for its
        // data. This has to happen before the values are read back and the file set is built.
        if (!o.dataDirectory.empty()) {
            v.dataPath = store::withTrailingSeparator(o.dataDirectory);
            v.fileParent = store::payerFilePath(v.dataPath);
            v.fileChild = store::recipientFilePath(v.dataPath);
        }
    });
    const auto g = globals.get();
    const Language language = g.language;
    store::FileSet files(globals.fileNamesSource());
    ui::ConsoleUi ui(err);

    // The options as the options window takes them: the kind kept with the
    // transmitter unless one is given, and written back.
    ReturnOptionsForm form(globals, language);
    if (auto opened = form.open(); !opened) {
        err << "nr4: " << ui::messageLine(shell::recordMessage(opened.message(), opened.failure().values)) << "\n";
        return 2;
    }
    if (o.dataType)
        form.setDataType(*o.dataType);
    form.setTaxYearValue(std::to_string(o.year.offset()));
    // Set after the tax year, because the year decides which transmitter sections are on offer.
    if (o.transmittal && !form.setTransmittal(*o.transmittal)) {
        err << "nr4: the tax year " << o.year.text() << " does not offer that transmitter section\n";
        return 2;
    }
    form.setSubmissionNumber(o.submission);
    if (o.randomNumber)
        form.setRandomNumber(*o.randomNumber);
    else
        form.drawRandomNumber();
    const auto completed = form.complete();
    // Two different failures follow: here a record could not be read or written, while an empty
    // choice below means that the form turned the values down and can say why.
    if (!completed) {
        const auto& failed = completed.result();
        err << "nr4: " << ui::messageLine(shell::recordMessage(failed.message(), failed.failure().values)) << "\n";
        return 2;
    }
    const auto& choice = completed.value();
    if (!choice) {
        err << "nr4: the options of the return were refused\n";
        for (const auto& why : form.refusals())
            err << "nr4: " << why << "\n";
        return 2;
    }

    bool payersOk = true;
    // Takes the kind from the completed choice, not from the command line, because without --type
    // it is the one kept with the transmitter. choosePayers and chooseOperator write their own
    // messages, so a failure only has to return.
    const auto payerIds = choosePayers(files, o, choice->dataType, err, payersOk);
    if (!payersOk)
        return 2;
    const auto user = shell::chooseOperator(files, o.operatorName, err);
    if (!user)
        return 2;

    ReturnRunRequest request;
    request.choice = *choice;
    request.payerIds = payerIds;
    request.user = *user;
    request.workDirectory = startupDir;
    request.language = language;
    request.schemaFolder = g.schemaFolder;

    // The callback decides whether the run continues over the problems found: warnings alone let
    // it pass, errors only with --ignore-errors.
    const auto result = runReturn(
        request, files, ui, [&](const std::vector<Problem>& found) { return o.ignoreErrors || !hasErrors(found); });
    // Gathered, then written at once: standard error writes each piece as it comes.
    std::string lines;
    // Each line reads severity, payer, recipient, field and text, as in "severity: payer,
    // recipient, field: text", with the two names left out where empty. The list is written before
    // the outcome is tested, so a refused run still shows what stopped it.
    for (const auto& p : result.problems) {
        lines += severityText(p.severity, language);
        lines += ": ";
        // Names and values read from the records, shown without their control characters.
        if (!p.payer.empty())
            lines += text::visibleText(p.payer) + ", ";
        if (!p.recipient.empty())
            lines += text::visibleText(p.recipient) + ", ";
        lines += p.fieldText(language) + ": " + text::visibleText(p.text(language)) + "\n";
    }
    err << lines;
    if (result.refusedForProblems)
        return 2;
    if (result.end != ui::RunEnd::Completed)
        return 2;
    out << result.xmlFile.string() << "\n";
    // The status is held back and not returned at once, so that a failure of the reports does not
    // keep the schema result from being shown.
    const int status = o.reportsPdfDirectory.empty()
        ? 0
        : writeReportPdfs(o.reportsPdfDirectory, startupDir, *choice, g, globals, pdf, settingsDir, ui, out, err);
    if (!result.schema)
        return status;
    // The file is kept whatever the verdict; a return that fails the schema
    // ends the command as a stop, since the upload would refuse it.
    err << "nr4: " << schemaCheckSummary(*result.schema, result.xmlFile, g.schemaFolder, language) << "\n";
    for (const auto& p : result.schema->verdict.problems)
        err << result.xmlFile.filename().string() << ": " << schemaProblemLine(p, language) << "\n";
    // A schema failure gives 2 even when the reports succeeded; otherwise the status of the
    // reports stands.
    return result.schema->fails() ? 2 : status;
}

}  // namespace nr4::filing
