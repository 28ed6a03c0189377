/*
 * Runs the desktop's own start-up, then opens nine record files one at a time and prints whether
 * each was found, created or could not be opened. The command built at the end rejects arguments
 * and hands the call's directories and output stream to the report, whose result becomes its own.
 * Whether a file exists is looked up ahead of anything that may create it: before start-up for the
 * operators, before the opening loop for the others. The words "found" and "created" rest on that
 * order.
 */
#include "shell/files_command.h"

#include "platform/ui/console_ui.h"
#include "shell/messages.h"
#include "shell/startup.h"
#include "store/file_names.h"
#include "store/file_set.h"

#include <filesystem>
#include <initializer_list>
#include <map>
#include <ostream>
#include <system_error>

namespace nr4::shell {
namespace {

// An id without a word gives an empty string, so its line would read "()" rather than fail.
const char* fileWord(store::FileId id)
{
    switch (id) {
    case store::FileId::Payer: return "payers";
    case store::FileId::Recipient: return "recipients";
    case store::FileId::Users: return "operators";
    case store::FileId::Lookup: return "lookup";
    case store::FileId::Transmitter: return "transmitter";
    case store::FileId::TagSet: return "tag sets";
    case store::FileId::TagFile: return "tags";
    case store::FileId::TagFilePos: return "tag positions";
    case store::FileId::PrintOne: return "print queue";
    default: return "";
    }
}

int report(const std::filesystem::path& programDir, const std::filesystem::path& settingsDir, std::ostream& out)
{
    std::error_code ec;
    // Start-up counts the operators, and so creates their file: look first.
    store::FileNames startupNames;
    // Only the start-up directory is known at this point; the data directory comes from the
    // settings that start-up reads below.
    startupNames.programDir = programDir;
    // With an error code passed, a path that cannot be examined counts as absent instead of
    // throwing.
    const bool usersExisted
        = std::filesystem::exists(records::pathOnDisk(store::pathOf(store::FileId::Users, startupNames)), ec);
    // The start-up of the desktop: settings read and written back, language applied.
    const auto started = shell::startUp({programDir, settingsDir});
    const std::string& dataPath = started.values.dataPath;
    const store::FileNames names = started.values.fileNames();

    out << "NR4 - " << started.values.currentTaxYear.text() << "\n"
        << "Start-up directory: " << programDir.string() << "\n"
        << "Settings: " << (settingsDir / "Kestrin.ini").string() << "\n"
        << "Data directory: " << dataPath << "\n";

    int failures = 0;
    // The set asks a function for its names; this one returns a fixed copy, so the names stay the
    // same for the whole run.
    store::FileSet files([names] { return names; });
    const std::initializer_list<store::FileId> order{
        store::FileId::Users,   store::FileId::Transmitter, store::FileId::TagSet,
        store::FileId::TagFile, store::FileId::TagFilePos,  store::FileId::PrintOne,
        store::FileId::Lookup,  store::FileId::Payer,       store::FileId::Recipient};
    // Opening one file may create its related files: look before opening any.
    std::map<store::FileId, bool> existed;
    for (auto id : order) {
        // The path is set before the name is read back, so the file looked for is the one opened
        // later.
        files.file(id).setPath(store::pathOf(id, names));
        existed[id] = std::filesystem::exists(files.file(id).displayName(), ec);
    }
    // Start-up has made the operators' file by now, so the loop found it even on a first run.
    // Putting the earlier answer back makes that run print "created".
    existed[store::FileId::Users] = usersExisted;
    for (auto id : order) {
        auto& handle = files.file(id);
        // Each file on its own, so that a failure is reported with its own file.
        auto opened = files.openAlone(id);
        out << "  " << handle.displayName() << " (" << fileWord(id) << "): ";
        if (!opened) {
            // The lookup files are reference data shipped with the program, never created.
            if (opened.status() != records::Status::FileMissing)
                ++failures;
            const auto m = shell::recordMessage(opened.message(), opened.failure().values);
            out << (opened.status() == records::Status::FileMissing ? "missing, not created" : "cannot be opened")
                << "\n    " << ui::messageLine(m) << "\n";
            continue;
        }
        const auto n = handle.count();
        out << (existed[id] ? "found" : "created");
        // This tests whether counting worked, not whether there are records: an empty file prints
        // ", 0 records" and is no failure.
        if (n) {
            out << ", " << *n << " records\n";
        } else {
            ++failures;
            const auto m = shell::recordMessage(n.result().message(), n.result().failure().values);
            out << ", records not counted\n    " << m.title << ": " << m.text << "\n";
        }
        // A file can open and still carry a notice; it is printed but leaves the exit code alone.
        if (opened.hasNotice()) {
            const auto m = shell::recordMessage(opened.message(), opened.failure().values);
            out << "    " << m.title << ": " << m.text << "\n";
        }
    }
    // One failure or nine give the same 2; a file that is merely missing leaves the code at 0.
    return failures ? 2 : 0;
}

}  // namespace

cli::Command filesCommand()
{
    return {"files",
            "files",
            "open the shared record files of the start-up directory\n"
            "(operators, transmitter, tags, print queue, lookup) and the\n"
            "payer and recipient files of the data directory named in\n"
            "\"Kestrin.ini\", creating those that may be created, and\n"
            "report what was found and created",
            {},
            [](cli::Invocation& call) {
                if (!call.args.empty())
                    return cli::usageError(call.err, "files", "unknown argument " + call.args.front());
                return report(call.startupDir, call.settingsDir, call.out);
            }};
}

}  // namespace nr4::shell
