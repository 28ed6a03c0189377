/*
 * Runs the import and export subcommands without a window: checks the words of the command line,
 * opens the store's files and hands the work to the import and export functions. Both run
 * functions check the first words, start up with the two directories, build one FileSet and choose
 * a branch by the first word. An import fills a request, stores it, then prints the problems, the
 * failure or the success line in that order. Success text goes to out, everything else to err.
 * Helpers that report an error return the exit status, so a caller can report and leave in one
 * statement.
 */
#include "interchange/interchange_command.h"

#include "interchange/csv_export.h"
#include "interchange/import_problems.h"
#include "interchange/mapping_memory.h"
#include "interchange/recipient_import.h"
#include "interchange/xml_import.h"
#include "platform/records/record_file.h"
#include "platform/text/utf8.h"
#include "platform/ui/console_ui.h"
#include "shell/messages.h"
#include "shell/startup.h"
#include "store/file_set.h"
#include "store/payer_file.h"

#include <QCommandLineParser>

#include <cstdlib>
#include <ostream>
#include <set>

namespace nr4::interchange {
namespace {

using store::FileId;

// What the file gave is echoed with its control characters escaped: a line
// break or an escape sequence must not reach the terminal as it is.
void printProblems(const ProblemList& problems, Language language, bool byElement, std::ostream& err)
{
    // The encoding line belongs to the list of problems, so an import with an empty list prints
    // nothing about encoding.
    if (!problems.items.empty())
        if (const auto encoding = encodingLine(problems, language); !encoding.empty())
            err << encoding << "\n";
    for (const auto& p : problems.items) {
        // XML problems are placed by line and spreadsheet problems by row. A position of 0 means
        // the problem has no place in the file, so the message then starts with the column or the
        // severity.
        if (byElement ? p.line != 0 : p.row != 0)
            err << (byElement ? (language == Language::French ? "Ligne " : "Line ")
                              : (language == Language::French ? "Rangée " : "Row "))
                << (byElement ? p.line : p.row) << ", ";
        if (const auto column = p.columnText(language); !column.empty())
            err << text::visibleText(column) << ", ";
        const auto what = text::visibleText(p.text(language));
        // The value is escaped before the search below, because the message it is searched in is
        // escaped too; a raw value with a control character would not be found there and would be
        // printed twice.
        const auto value = text::visibleText(p.value);
        err << severityWord(p.severity, language) << ": " << what;
        // The value is added in brackets only where the message does not already quote it. A
        // message that contains the value 12X stays as it is; one that does not gets " (12X)"
        // after it.
        if (!value.empty() && what.find(value) == std::string::npos)
            err << " (" << value << ")";
        err << "\n";
    }
    // leftOut counts problems that are not in items, so the reader learns that the list above is
    // not complete.
    if (problems.leftOut)
        err << moreProblemsLine(problems.leftOut, language) << "\n";
}

// Turns a failed record operation into a message line and exit status 2, so that a command can
// return the call itself. Call it only with a result that failed, since it reads the failure's
// values.
int failed(const records::Result& r, std::ostream& err)
{
    err << "nr4: " << ui::messageLine(shell::recordMessage(r.message(), r.failure().values)) << "\n";
    return 2;
}

// Accepts a whole decimal number above zero. strtoll leaves end at the first character it did not
// use, so "12" passes while "12x", "", "0" and "-5" are refused. n is written even when the answer
// is false, so use it only after true.
bool number(const std::string& s, long long& n)
{
    char* end = nullptr;
    n = std::strtoll(s.c_str(), &end, 10);
    return !s.empty() && end && *end == '\0' && n > 0;
}

// The payer named by id or by identifier; 0 with the reason on err when none or several.
std::int64_t findPayer(store::FileSet& files, long long id, const std::string& identifier, std::ostream& err)
{
    // A missing payer file holds no payer: it is not created only to be found empty.
    const auto opened = files.open(FileId::Payer, records::OpenMode::MustExist, records::KeyRepair::Rebuild);
    const bool none = opened.status() == records::Status::FileMissing;
    if (!opened && !none) {
        // Called for its message only. The status 2 it returns must not be passed on from here,
        // because the caller would take it for payer id 2.
        failed(opened, err);
        return 0;
    }
    auto& payers = files.file(FileId::Payer);
    payers.record().clear();
    // An id decides alone and the identifier is not looked at; the caller has already made sure
    // that only one of the two is given.
    if (id > 0) {
        // With the file missing there is nothing open to read, so the fetch is skipped and the id
        // is reported as not found.
        if (!none && store::fetchPayer(payers, id))
            return id;
        err << "nr4: no payer has the id " << id << "\n";
        return 0;
    }
    std::vector<std::int64_t> found;
    if (!none) {
        // The identifier has to be in the record buffer before set(), which takes its starting
        // position from the buffer. set() itself gives no record: the first next() in the loop
        // reads the first match, and the loop ends at the first result that is not ok.
        payers.record().setText(store::pyr("USER_ID"), identifier);
        auto r = payers.set(payers.def().keyIndex("KeyUser"), records::Position::AtBuffer, 1);
        while (r && (r = payers.next()))
            found.push_back(payers.record().number(store::pyr("AUTOINC")));
        payers.pause();
    }
    // An identifier need not be unique among payers, so all matches are collected and only a
    // single one is accepted. With two matches the user is told the count and asked for an id
    // instead of getting the first payer.
    if (found.size() == 1)
        return found[0];
    if (found.empty())
        err << "nr4: no payer has the identifier " << identifier << "\n";
    else
        err << "nr4: " << found.size() << " payers have the identifier " << identifier
            << ": name one with --payer ID\n";
    return 0;
}

// Reports a mistake in the words of the command and returns 1, which keeps it apart from the 2 of
// a failure in data or files.
int usage(const std::string& text, std::ostream& err)
{
    err << "nr4: " << text << " (see nr4 import --help, nr4 export --help)\n";
    return 1;
}

}  // namespace

// The column names in this text are typed by hand, while --map checks its value with columnByKey.
// A column added or renamed there has to be changed here as well.
const char* importCommandUsage()
{
    return "Usage: nr4 import recipients FILE.csv --payer ID|--identifier ID [--update] [--map HEADING=COLUMN]...\n"
           "       nr4 import xml FILE.xml [--replace]\n"
           "\n"
           "recipients  reads a spreadsheet saved as CSV (comma, semicolon or tab) into the\n"
           "            recipients of the payer. The whole file is read in one encoding, UTF-8,\n"
           "            Windows-1252 or UTF-16 (with its byte order mark), which the problems list\n"
           "            names; a row holding bytes that are not text in that encoding is refused.\n"
           "            The headings name the columns, in English or French; --map names the\n"
           "            column a heading fills (identifier, type, surname, given-name, initial,\n"
           "            second-surname, second-given-name, second-initial, name-line-1,\n"
           "            name-line-2, address-line-1, address-line-2, city, province, postal-code,\n"
           "            country, tax-country, tax-number, language, box-16, box-17, box-18,\n"
           "            box-26, box-27, box-28; held against the payer: payer-identifier,\n"
           "            slip-status, tax-year, income-code-1, currency-1, income-code-2,\n"
           "            currency-2, which from 2025 are the slip's own where not the payer's;\n"
           "            from 2025: slip-income-code-1, slip-currency-1, slip-income-code-2,\n"
           "            slip-currency-2; from 2026: canadian-number-kind (sin, bn or trust),\n"
           "            canadian-number), or \"-\" to leave it out;\n"
           "            the mappings chosen in the import window are remembered and used too.\n"
           "            A sheet one row a slip whose first heading reads NR4 is read by that\n"
           "            layout's headings (LASTNAME1, COUNTRYCODE, PAYERID, INCOME1, ...; NULL left out).\n"
           "            --update changes the recipient whose identifier is on file instead of\n"
           "            refusing the row as a duplicate.\n"
           "xml         reads an NR4 XML return: the transmitter when there is none on file, each\n"
           "            Return's payer and its recipients. A payer on file with the same account\n"
           "            number and name is left out, or replaced with its recipients (--replace).\n"
           "            From 2025 a payer whose slips mix income codes or currencies takes its first\n"
           "            slip's and each other slip keeps its own; before, such a return is refused.\n"
           "            A document that declares a document type (<!DOCTYPE) is refused before it\n"
           "            is read, and one of sizes no NR4 return comes near (elements nested too deep,\n"
           "            too many in one section or too many Returns, a million characters without\n"
           "            markup or in one tag or comment) is refused whole.\n"
           "\n"
           "Every row is checked first; with any error nothing is stored and the problems are\n"
           "listed on standard error. Warnings are listed and the import goes on.\n";
}

const char* exportCommandUsage()
{
    return "Usage: nr4 export recipients FILE.csv --payers all|ID[,ID...] [--identifiers ID[,ID...]]\n"
           "       nr4 export payers FILE.csv\n"
           "\n"
           "recipients  writes the recipients of the payers with the headings the import reads.\n"
           "payers      writes the payer list with its counts and the totals of its slips.\n";
}

namespace {

// Needs at least two words in args, which the caller checks. The file is always the second word
// and options are parsed from the third on, so an option cannot stand before the file name.
int importXml(const std::vector<std::string>& args, store::FileSet& files, const store::FileNames& names,
              Language language, std::ostream& out, std::ostream& err)
{
    const std::filesystem::path file = args[1];
    XmlImportRequest request;
    request.file = file;
    request.programDir = names.programDir;
    request.language = language;
    QCommandLineParser parser;
    const QCommandLineOption replace("replace");
    parser.addOption(replace);
    std::string error;
    if (!cli::parse(parser, std::vector<std::string>(args.begin() + 2, args.end()), error))
        return usage("import xml: " + error, err);
    if (!parser.positionalArguments().isEmpty())
        return usage("import xml: unknown argument " + parser.positionalArguments().front().toStdString(), err);
    request.replaceExisting = parser.isSet(replace);
    const auto outcome = storeXmlReturn(files, request);
    // Printed before the outcome is judged, so warnings are shown for a return that was stored as
    // well as for one that was refused.
    printProblems(outcome.problems, language, true, err);
    if (!outcome.failure.ok())
        return failed(outcome.failure, err);
    // No record operation failed but nothing was stored: the reasons are in the problems already
    // printed, so only the status is returned.
    if (!outcome.isStored())
        return 2;
    out << xmlImportedText(outcome, language) << "\n";
    return 0;
}

// Settles the payer first, then the column mapping, then stores the rows. The words are all
// checked before the payer file is opened, so a usage error touches neither that file nor the CSV.
int importRecipientRows(const std::vector<std::string>& args, store::FileSet& files, const store::FileNames& names,
                        Language language, const std::filesystem::path& settingsDir, std::ostream& out,
                        std::ostream& err)
{
    const std::filesystem::path file = args[1];
    RecipientImportRequest request;
    request.file = file;
    request.programDir = names.programDir;
    request.language = language;
    QCommandLineParser parser;
    const QCommandLineOption payerOption("payer", {}, "ID"), identifierOption("identifier", {}, "ID"), update("update"),
        map("map", {}, "HEADING=COLUMN");
    parser.addOptions({payerOption, identifierOption, update, map});
    std::string error;
    if (!cli::parse(parser, std::vector<std::string>(args.begin() + 2, args.end()), error))
        return usage("import recipients: " + error, err);
    if (!parser.positionalArguments().isEmpty())
        return usage("import recipients: unknown argument " + parser.positionalArguments().front().toStdString(), err);
    long long payerId = 0;
    // Without --payer the id stays 0, which the check of the two options below reads as not given.
    // An explicit --payer 0 is refused here, so it cannot be mistaken for that.
    if (parser.isSet(payerOption) && !number(parser.value(payerOption).toStdString(), payerId))
        return usage("import recipients: --payer needs a payer id", err);
    const std::string identifier = parser.value(identifierOption).toStdString();
    request.updateExisting = parser.isSet(update);
    std::vector<std::pair<std::string, std::string>> maps;
    for (const auto& value : parser.values(map)) {
        const std::string m = value.toStdString();
        // The last equals sign divides the two parts, because a heading may contain one and a
        // column key is what follows. "A=B=city" maps the heading "A=B" to city.
        const auto eq = m.rfind('=');
        if (eq == std::string::npos || (m.substr(eq + 1) != "-" && !columnByKey(m.substr(eq + 1))))
            return usage("import recipients: --map needs HEADING=COLUMN with a column the import knows", err);
        maps.emplace_back(m.substr(0, eq), m.substr(eq + 1));
    }
    // Exactly one of the two must be given. With neither, both sides are false and equal; with
    // both, both are true and equal; either way the command is refused.
    if ((payerId > 0) == !identifier.empty())
        return usage("import recipients needs --payer ID or --identifier ID", err);
    request.payerId = findPayer(files, payerId, identifier, err);
    if (request.payerId == 0)
        return 2;
    CsvPreview preview;
    ImportProblem refusal;
    // Read before the import itself because the mapping is held by column position, and the
    // headings are needed to turn the names given by the user into positions.
    if (!previewCsv(file, 0, preview, refusal)) {
        err << "nr4: " << text::visibleText(refusal.text(language)) << " (" << text::visibleText(file.string())
            << ")\n";
        return 2;
    }
    // The order sets the precedence: the mapping found from the headings, then the remembered
    // choices, then --map, which overwrites both for this run. The loop indexes the mapping by
    // heading position, so it must have an entry for each heading.
    request.mapping = rememberedMapping(settingsDir, preview.headings, preview.mapping);
    for (const auto& [headingText, key] : maps)
        for (std::size_t c = 0; c < preview.headings.size(); ++c)
            if (foldHeading(preview.headings[c]) == foldHeading(headingText))
                request.mapping[c] = key == "-" ? std::nullopt : columnByKey(key);
    const auto outcome = storeRecipientFile(files, request);
    printProblems(outcome.problems, language, false, err);
    if (!outcome.failure.ok())
        return failed(outcome.failure, err);
    if (!outcome.isStored())
        return 2;
    out << importedText(outcome, language) << "\n";
    return 0;
}

}  // namespace

// The words are checked before start-up, so a wrong command ends without reading settings or
// opening files.
int runImportCommand(const std::vector<std::string>& args, const std::filesystem::path& startupDir,
                     const std::filesystem::path& settingsDir, std::ostream& out, std::ostream& err)
{
    if (args.size() < 2 || (args[0] != "recipients" && args[0] != "xml"))
        return usage("import needs recipients FILE or xml FILE", err);
    const auto started
        = shell::startUp({.programDir = startupDir, .settingsDir = settingsDir, .createOperatorFile = false});
    const Language language = started.values.language;
    const auto names = started.values.fileNames();
    // The lambda holds its own copy of the names, so the FileSet can ask for them at any time
    // without depending on the local variable.
    store::FileSet files([names] { return names; });
    if (args[0] == "xml")
        return importXml(args, files, names, language, out, err);
    return importRecipientRows(args, files, names, language, settingsDir, out, err);
}

int runExportCommand(const std::vector<std::string>& args, const std::filesystem::path& startupDir,
                     const std::filesystem::path& settingsDir, std::ostream& out, std::ostream& err)
{
    if (args.size() < 2 || (args[0] != "recipients" && args[0] != "payers"))
        return usage("export needs recipients FILE or payers FILE", err);
    const auto started
        = shell::startUp({.programDir = startupDir, .settingsDir = settingsDir, .createOperatorFile = false});
    const Language language = started.values.language;
    const auto names = started.values.fileNames();
    store::FileSet files([names] { return names; });
    ExportOutcome outcome;
    if (args[0] == "payers") {
        // This form has no options, so any further word is refused instead of being ignored.
        if (args.size() != 2)
            return usage("export payers takes only a file name", err);
        outcome = exportPayers(files, args[1], language);
    } else {
        QCommandLineParser parser;
        const QCommandLineOption payersOption("payers", {}, "IDS"), identifiersOption("identifiers", {}, "IDS");
        parser.addOptions({payersOption, identifiersOption});
        std::string error;
        if (!cli::parse(parser, std::vector<std::string>(args.begin() + 2, args.end()), error))
            return usage("export recipients: " + error, err);
        if (!parser.positionalArguments().isEmpty())
            return usage("export recipients: unknown argument " + parser.positionalArguments().front().toStdString(),
                         err);
        bool all = false;
        std::set<long long> ids;
        std::set<std::string> identifiers;
        for (const auto& option : {payersOption, identifiersOption}) {
            const bool byId = option.names().front() == "payers";
            for (const auto& value : parser.values(option)) {
                // The added comma lets the loop treat the last item like the others: "3,7" becomes
                // "3,7," and gives 3 and 7. An empty item, as in "3,,7", is neither a number nor
                // an identifier and ends in the usage error.
                const std::string list = value.toStdString() + ",";
                for (std::size_t from = 0, comma; (comma = list.find(',', from)) != std::string::npos;
                     from = comma + 1) {
                    const std::string item = list.substr(from, comma - from);
                    long long n = 0;
                    // "all" has its special meaning only under --payers; under --identifiers it is
                    // an ordinary identifier.
                    if (byId && item == "all")
                        all = true;
                    else if (byId && number(item, n))
                        ids.insert(n);
                    else if (!byId && !item.empty())
                        identifiers.insert(item);
                    else
                        return usage("export recipients: " + item + " is not a payer id", err);
                }
            }
        }
        if (!all && ids.empty() && identifiers.empty())
            return usage("export recipients needs --payers all|IDS or --identifiers IDS", err);
        if (auto r = files.open(FileId::Payer); !r)
            return failed(r, err);
        auto& payers = files.file(FileId::Payer);
        std::vector<std::int64_t> chosen;
        // The payers are walked in the order of this key, so the export receives them in that
        // order and not in the order typed on the command line.
        auto r = payers.set(payers.def().keyIndex("KeySumName"));
        while (r && (r = payers.next())) {
            const auto id = payers.record().number(store::pyr("AUTOINC"));
            // Each payer record is tested once, so one named by both its id and its identifier is
            // chosen once. An id is taken out of its set when it matches, while an identifier
            // stays, because several payers can share it.
            if (all || ids.erase(id) || identifiers.count(std::string(payers.record().text(store::pyr("USER_ID")))))
                chosen.push_back(id);
        }
        payers.pause();
        files.close(FileId::Payer);
        for (auto id : ids) {
            err << "nr4: no payer has the id " << id << "\n";
            return 2;
        }
        outcome = exportRecipients(files, chosen, args[1], language);
    }
    if (!outcome.failure.ok())
        return failed(outcome.failure, err);
    // An export can stop without a failed record operation; its reason is then in error, and the
    // line with the row count is not printed.
    if (outcome.end != ui::RunEnd::Completed) {
        err << "nr4: " << outcome.error << "\n";
        return 2;
    }
    out << outcome.rows << (language == Language::French ? " rangées écrites dans " : " rows written to ") << args[1]
        << "\n";
    return 0;
}

}  // namespace nr4::interchange

namespace nr4::interchange {

// The help text is taken when the entry is built, and the import runs only when the function in
// the entry is called. The status of the run is passed back unchanged.
cli::Command importCommand()
{
    return {
        "import", "import recipients FILE.csv --payer ID|--identifier ID | import xml FILE.xml",
        "recipients from a spreadsheet saved as CSV, or an NR4 XML return read\nback; nothing is stored when a row has an error",
        importCommandUsage(), [](cli::Invocation& call) {
            return runImportCommand(call.args, call.startupDir, call.settingsDir, call.out, call.err);
        }};
}

cli::Command exportCommand()
{
    return {"export", "export recipients FILE.csv --payers all|IDS | export payers FILE.csv",
            "the recipients of payers, or the payer list with its totals, to CSV\nwith the headings the import reads",
            exportCommandUsage(), [](cli::Invocation& call) {
                return runExportCommand(call.args, call.startupDir, call.settingsDir, call.out, call.err);
            }};
}

}  // namespace nr4::interchange
