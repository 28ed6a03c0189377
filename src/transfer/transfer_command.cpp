/*
 * Turns the arguments of two commands into requests for the copying routines and reports the
 * outcome as lines of text and an exit code. Both runs go the same way: parse the options, check
 * the directories, look for the data, fill a request, copy, print the summary. A wrong argument
 * ends in cli::usageError, a refusal over the data in a line on call.err and cli::stopped. These
 * checks come before the copy starts, so a call they refuse has copied nothing. Directories travel
 * as strings ending in their separator, which lets file names be appended directly.
 */
#include "transfer/transfer_command.h"

#include "platform/ui/console_ui.h"
#include "shell/data_directory.h"
#include "shell/messages.h"
#include "shell/startup.h"
#include "transfer/payer_data_copy.h"
#include "store/tax_year.h"
#include "transfer/prior_import.h"

#include <QCommandLineParser>

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <ostream>
#include <sstream>

namespace nr4::transfer {
namespace {

// The text comes from the English table whatever language the settings hold, filled with the
// values the failure carries. The callers pass a result that has already tested false.
std::string failureLine(const records::Result& failure)
{
    return "nr4: "
        + ui::messageLine(shell::recordMessage(shell::messageTable(Language::English), failure.message(),
                                               failure.failure().values));
}

// Reads ids in the order given and keeps duplicates: "3,7,3" gives 3, 7, 3. On false, ids may hold
// the items before the bad one ("3,x" leaves 3), so the caller must drop the list.
bool parseIds(const std::string& text, std::vector<std::int64_t>& ids)
{
    std::stringstream list(text);
    std::string item;
    // A trailing comma yields no further item, so "3," passes as 3; "3,,7" yields an empty item,
    // which from_chars refuses. An empty text yields no item at all and is refused after the loop.
    while (std::getline(list, item, ',')) {
        std::int64_t id = 0;
        const auto [p, ec] = std::from_chars(item.data(), item.data() + item.size(), id);
        // The number must fill the whole item: "7a" stops short at the a, and " 7" fails because
        // from_chars skips no blanks. A number too large for the type is reported in ec as well.
        if (ec != std::errc() || p != item.data() + item.size() || id <= 0)
            return false;
        ids.push_back(id);
    }
    return !ids.empty();
}

// An empty result means refusal, with the reason in error; on success error is left alone and the
// directory comes back with its trailing separator.
std::string checkedDirectory(const std::string& dir, std::string& error)
{
    if (shell::dataDirectoryProblem(dir) != shell::DirectoryProblem::None) {
        error = "not a usable directory: " + dir;
        return {};
    }
    return store::withTrailingSeparator(dir);
}

// The same directory written twice, or written otherwise ("data" and its
// full path, "a/../data"): copying would duplicate its payers in place.
bool sameDirectory(const std::string& from, const std::string& to)
{
    std::error_code ec;
    // Given ec, equivalent returns false for paths it cannot resolve instead of throwing; such
    // paths count as different directories.
    return from == to || std::filesystem::equivalent(from, to, ec);
}

std::string noDataLine(const std::string& dir)
{
    return "nr4: " + ui::messageLine(noDataAvailableMessage(Language::English)) + " (" + dir + ")";
}

const char* importHelp
    = "Usage: nr4 import-prior DIR [--from YEAR] [--keep-year] [--keep-amounts] [--keep-empty]\n"
      "\n"
      "Copies every payer of last year's files in DIR with its recipients into the working\n"
      "year's files of the data directory named in \"Kestrin.ini\", under new ids.\n"
      "  --from YEAR      the year whose files DIR holds, by the names of its description\n"
      "                   (\"NR4P250.TPS\", \"NR4C250.TPS\" for 2025); by default the year\n"
      "                   before the working year (2015 for 2016: \"NR4P150.TPS\", \"NR4C150.TPS\")\n"
      "By default payers of an earlier year move to the current tax year, last year's\n"
      "amounts become zero and recipients without amounts are left out:\n"
      "  --keep-year      move earlier payers to the previous tax year only\n"
      "  --keep-amounts   keep the amounts of payers and recipients\n"
      "  --keep-empty     copy recipients without amounts too\n"
      "A payer whose codes, or those of a recipient of it, are not in the lists of the\n"
      "lookup file stops the import before it: nothing of that payer is stored.\n";

const char* copyHelp = "Usage: nr4 copy FROM TO --payers all|ID[,ID...] [--duplicate]\n"
                       "\n"
                       "Copies the payers named, each with all of its recipients, from the data directory\n"
                       "FROM into the data directory TO, under new ids; FROM is not changed.\n"
                       "  --payers all     every payer of FROM, in name order\n"
                       "  --payers 3,7     the payers with these ids, in this order\n"
                       "  --duplicate      FROM and TO are the same directory: copy the payers beside themselves\n"
                       "A payer whose codes, or those of a recipient of it, are not in the lists of the\n"
                       "lookup file stops the copy before it: nothing of that payer is stored.\n";

int runImportPrior(cli::Invocation& call)
{
    QCommandLineParser parser;
    const QCommandLineOption keepYear("keep-year"), keepAmounts("keep-amounts"), keepEmpty("keep-empty"),
        fromYear("from", {}, "YEAR");
    parser.addOptions({keepYear, keepAmounts, keepEmpty, fromYear});
    std::string error;
    if (!cli::parse(parser, call.args, error))
        return cli::usageError(call.err, "import-prior", error);
    const auto words = parser.positionalArguments();
    if (words.isEmpty())
        return cli::usageError(call.err, "import-prior", "last year's directory is needed");
    if (words.size() > 1)
        return cli::usageError(call.err, "import-prior", "unknown argument " + words[1].toStdString());
    const std::string from = checkedDirectory(words.front().toStdString(), error);
    if (from.empty())
        return cli::usageError(call.err, "import-prior", error);
    PriorImportOptions options;
    // The switches say what to keep, the options what to change, hence the negation: with no
    // switch all three stay true, and --keep-amounts alone gives year true, money false,
    // deleteEmpty true.
    options.year = !parser.isSet(keepYear);
    options.money = !parser.isSet(keepAmounts);
    options.deleteEmpty = !parser.isSet(keepEmpty);

    const int working = store::TaxYear::current().number();
    std::optional<int> year;
    if (parser.isSet(fromYear)) {
        const std::string text = parser.value(fromYear).toStdString();
        int number = 0;
        const auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), number);
        if (ec == std::errc() && p == text.data() + text.size())
            year = number;
        // An unset year must be caught first: "2015x" leaves it empty, and priorYearFiles would
        // take that as the year before the working year and let the mistyped option pass.
        if (!year || !priorYearFiles(working, year)) {
            call.err << "nr4: import-prior: tax year " << text << " cannot be imported into " << working
                     << "; the years it can be imported from are " << priorYearsText(working) << "\n";
            return cli::stopped;
        }
    }
    // A year given with --from has passed the check above, so an empty source here means that
    // --from was left out; that is why the message can name working - 1.
    const auto source = priorYearFiles(working, year);
    if (!source) {
        call.err << "nr4: import-prior: the files of tax year " << working - 1
                 << " are not described; give --from, one of " << priorYearsText(working) << "\n";
        return cli::stopped;
    }
    if (!hasPriorData(from, *source)) {
        call.err << noDataLine(from + source->payerFile) << "\n";
        return cli::stopped;
    }
    const auto started
        = shell::startUp({.programDir = call.startupDir, .settingsDir = call.settingsDir, .createOperatorFile = false});
    PriorImportRequest request;
    request.fromDir = from;
    request.source = *source;
    request.toParent = started.values.fileParent;
    request.toChild = started.values.fileChild;
    request.programDir = call.startupDir;
    request.lookupName = started.values.lookupName;
    request.options = options;
    request.currentYear = started.values.currentTaxYear.number();
    const auto outcome = importPriorYear(request, nullptr);
    // Printed before the failure is looked at, so that an import that broke off still tells how
    // far it came.
    call.out << importSummary(outcome) << " into " << started.values.dataPath << "\n";
    if (!outcome.failure) {
        call.err << failureLine(outcome.failure) << "\n";
        return cli::stopped;
    }
    return cli::success;
}

int runCopy(cli::Invocation& call)
{
    QCommandLineParser parser;
    const QCommandLineOption payers("payers", {}, "IDS"), duplicate("duplicate");
    parser.addOptions({payers, duplicate});
    std::string error;
    if (!cli::parse(parser, call.args, error))
        return cli::usageError(call.err, "copy", error);
    const auto words = parser.positionalArguments();
    if (words.size() != 2)
        return cli::usageError(call.err, "copy", "the from and the to directory are needed");
    if (!parser.isSet(payers))
        return cli::usageError(call.err, "copy", "--payers is needed");
    const std::string list = parser.value(payers).toStdString();
    std::vector<std::int64_t> ids;
    // The exact word all selects the whole file; ids then stays empty and the check of single ids
    // below has nothing to do. "All" goes to parseIds and is refused there.
    const bool all = list == "all";
    if (!all && !parseIds(list, ids))
        return cli::usageError(call.err, "copy", "--payers takes all or ids such as 3,7: " + list);
    const std::string from = checkedDirectory(words[0].toStdString(), error);
    if (from.empty())
        return cli::usageError(call.err, "copy", error);
    const std::string to = checkedDirectory(words[1].toStdString(), error);
    if (to.empty())
        return cli::usageError(call.err, "copy", error);

    // The --duplicate switch matters for equal directories alone; between different ones it
    // changes nothing.
    if (sameDirectory(from, to) && !parser.isSet(duplicate)) {
        call.err << "nr4: " << ui::messageLine(fromEqualsToQuestion(Language::English))
                 << " (give --duplicate to copy all the same)\n";
        return cli::stopped;
    }
    PayerCopyRequest request;
    request.files = copyFilesOf(from, to);
    request.programDir = call.startupDir;
    std::vector<std::int64_t> onFile;
    if (records::Result r = payersOf(from, call.startupDir, onFile); !r) {
        // No payer file is no data; a payer file without its recipient file is named.
        call.err << (hasPayerData(from) ? failureLine(r) : noDataLine(from)) << "\n";
        return cli::stopped;
    }
    // Checked before the copy begins: with payers 3 and 7 on file, "3,99" stops here and payer 3
    // is not copied either.
    for (auto id : ids) {
        if (std::find(onFile.begin(), onFile.end(), id) == onFile.end()) {
            call.err << "nr4: no payer with id " << id << " in " << from << "\n";
            return cli::stopped;
        }
    }
    request.payerIds = all ? onFile : ids;
    const auto outcome = copyPayerData(request, nullptr);
    call.out << outcome.payers << " payers and " << outcome.recipients << " recipients copied into " << to;
    // Gives for example "2 payers and 9 recipients copied into b/ (new ids 14 15)"; without new
    // ids the bracket is left out.
    if (!outcome.newPayerIds.empty()) {
        call.out << " (new ids";
        for (auto id : outcome.newPayerIds)
            call.out << ' ' << id;
        call.out << ")";
    }
    call.out << "\n";
    // A result tests true on success, so this branch is the copy that stopped early; the line
    // above has already told how much was copied.
    if (!outcome.failure) {
        call.err << failureLine(outcome.failure) << "\n";
        return cli::stopped;
    }
    return cli::success;
}

}  // namespace

cli::Command importPriorCommand()
{
    return {"import-prior", "import-prior DIR [--from YEAR] [--keep-year] [--keep-amounts] [--keep-empty]",
            "carry last year's payers and recipients from DIR into\nthe data directory", importHelp, runImportPrior};
}

cli::Command copyCommand()
{
    return {"copy", "copy FROM TO --payers all|IDS [--duplicate]",
            "copy payers with their recipients from one data\ndirectory into another", copyHelp, runCopy};
}

}  // namespace nr4::transfer
