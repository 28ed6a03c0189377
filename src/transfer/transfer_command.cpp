#include "transfer/transfer_command.h"

#include "platform/ui/console_ui.h"
#include "shell/data_directory.h"
#include "shell/messages.h"
#include "shell/startup.h"
#include "transfer/payer_data_copy.h"

#include <algorithm>
#include <charconv>
#include <ostream>
#include <sstream>

namespace nr4::transfer {
namespace {

std::string failureLine(const records::Result& failure)
{
    return "nr4: " + ui::messageLine(shell::recordMessage(shell::messageTable(Language::English), failure.message(), failure.failure().values));
}

bool parseIds(const std::string& text, std::vector<std::int64_t>& ids)
{
    std::stringstream list(text);
    std::string item;
    while (std::getline(list, item, ',')) {
        std::int64_t id = 0;
        const auto [p, ec] = std::from_chars(item.data(), item.data() + item.size(), id);
        if (ec != std::errc() || p != item.data() + item.size() || id <= 0)
            return false;
        ids.push_back(id);
    }
    return !ids.empty();
}

std::string checkedDirectory(const std::string& dir, std::string& error)
{
    if (shell::dataDirectoryProblem(dir) != shell::DirectoryProblem::None) {
        error = "not a usable directory: " + dir;
        return {};
    }
    return store::withTrailingSeparator(dir);
}

}  // namespace

std::string importPriorUsage()
{
    return "Usage: nr4 import-prior DIR [--keep-year] [--keep-amounts] [--keep-empty]\n"
           "\n"
           "Copies every payer of last year's files in DIR (\"NR4P150.TPS\", \"NR4C150.TPS\")\n"
           "with its recipients into the data directory named in \"Kestrin.ini\", under new ids.\n"
           "By default payers of an earlier year move to the current tax year, last year's\n"
           "amounts become zero and recipients without amounts are left out:\n"
           "  --keep-year      move earlier payers to the previous tax year only\n"
           "  --keep-amounts   keep the amounts of payers and recipients\n"
           "  --keep-empty     copy recipients without amounts too\n";
}

std::string copyUsage()
{
    return "Usage: nr4 copy FROM TO --payers all|ID[,ID...] [--duplicate]\n"
           "\n"
           "Copies the payers named, each with all of its recipients, from the data directory\n"
           "FROM into the data directory TO, under new ids; FROM is not changed.\n"
           "  --payers all     every payer of FROM, in name order\n"
           "  --payers 3,7     the payers with these ids, in this order\n"
           "  --duplicate      FROM and TO are the same directory: copy the payers beside themselves\n";
}

std::optional<ImportPriorCommand> parseImportPrior(const std::vector<std::string>& args, std::string& error)
{
    ImportPriorCommand c;
    for (const auto& a : args) {
        if (a == "--keep-year")
            c.options.year = false;
        else if (a == "--keep-amounts")
            c.options.money = false;
        else if (a == "--keep-empty")
            c.options.deleteEmpty = false;
        else if (a.rfind("--", 0) != 0 && c.fromDir.empty())
            c.fromDir = a;
        else {
            error = "unknown argument " + a;
            return std::nullopt;
        }
    }
    if (c.fromDir.empty()) {
        error = "import-prior needs last year's directory";
        return std::nullopt;
    }
    c.fromDir = checkedDirectory(c.fromDir, error);
    if (c.fromDir.empty())
        return std::nullopt;
    return c;
}

std::optional<CopyCommand> parseCopy(const std::vector<std::string>& args, std::string& error)
{
    CopyCommand c;
    std::vector<std::string> dirs;
    bool havePayers = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--payers") {
            if (i + 1 >= args.size()) {
                error = "--payers needs all or a list of ids";
                return std::nullopt;
            }
            const std::string& list = args[++i];
            havePayers = true;
            if (list == "all")
                c.allPayers = true;
            else if (!parseIds(list, c.payerIds)) {
                error = "--payers takes all or ids such as 3,7: " + list;
                return std::nullopt;
            }
        } else if (a == "--duplicate") {
            c.sameDirectory = true;
        } else if (a.rfind("--", 0) != 0) {
            dirs.push_back(a);
        } else {
            error = "unknown argument " + a;
            return std::nullopt;
        }
    }
    if (dirs.size() != 2) {
        error = "copy needs the from and the to directory";
        return std::nullopt;
    }
    if (!havePayers) {
        error = "copy needs --payers";
        return std::nullopt;
    }
    c.fromDir = checkedDirectory(dirs[0], error);
    if (c.fromDir.empty())
        return std::nullopt;
    c.toDir = checkedDirectory(dirs[1], error);
    if (c.toDir.empty())
        return std::nullopt;
    return c;
}

int runImportPrior(const ImportPriorCommand& command, const std::filesystem::path& programDir,
                   const std::filesystem::path& settingsDir, std::ostream& out, std::ostream& err)
{
    if (!hasPriorData(command.fromDir)) {
        err << "nr4: " << ui::messageLine(noDataAvailableMessage(Language::English)) << " (" << command.fromDir << ")\n";
        return 2;
    }
    const auto started = shell::startUp({programDir, settingsDir});
    PriorImportRequest request;
    request.fromDir = command.fromDir;
    request.toParent = started.values.fileParent;
    request.toChild = started.values.fileChild;
    request.programDir = programDir;
    request.options = command.options;
    request.currentYear = std::stoi(started.values.currentTaxYear);
    const auto outcome = importPriorYear(request, nullptr);
    out << importSummary(outcome) << " into " << started.values.dataPath << "\n";
    if (!outcome.failure) {
        err << failureLine(outcome.failure) << "\n";
        return 2;
    }
    return 0;
}

int runCopy(const CopyCommand& command, const std::filesystem::path& programDir, std::ostream& out, std::ostream& err)
{
    if (command.fromDir == command.toDir && !command.sameDirectory) {
        err << "nr4: " << ui::messageLine(fromEqualsToQuestion(Language::English)) << " (give --duplicate to copy all the same)\n";
        return 2;
    }
    PayerCopyRequest request;
    request.files = copyFilesOf(command.fromDir, command.toDir);
    request.programDir = programDir;
    std::vector<std::int64_t> onFile;
    if (records::Result r = payersOf(command.fromDir, programDir, onFile); !r) {
        if (r.status() == records::Status::FileMissing)
            err << "nr4: " << ui::messageLine(noDataAvailableMessage(Language::English)) << " (" << command.fromDir << ")\n";
        else
            err << failureLine(r) << "\n";
        return 2;
    }
    if (command.allPayers) {
        request.payerIds = onFile;
    } else {
        request.payerIds = command.payerIds;
        for (auto id : request.payerIds) {
            if (std::find(onFile.begin(), onFile.end(), id) == onFile.end()) {
                err << "nr4: no payer with id " << id << " in " << command.fromDir << "\n";
                return 2;
            }
        }
    }
    const auto outcome = copyPayerData(request, nullptr);
    out << outcome.payers << " payers and " << outcome.recipients << " recipients copied into " << command.toDir;
    if (!outcome.newPayerIds.empty()) {
        out << " (new ids";
        for (auto id : outcome.newPayerIds)
            out << ' ' << id;
        out << ")";
    }
    out << "\n";
    if (!outcome.failure) {
        err << failureLine(outcome.failure) << "\n";
        return 2;
    }
    return 0;
}

}  // namespace nr4::transfer
