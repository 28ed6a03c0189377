#include "filing/file_command.h"
#include "demo/demo_data.h"
#include "platform/settings/ini_file.h"
#include "shell/startup.h"
#include "shell/messages.h"
#include "store/file_names.h"
#include "store/file_set.h"

#include <cstring>
#include <filesystem>
#include <iostream>
#include <algorithm>
#include <map>
#include <vector>
#include <cstdlib>
#include <string>
#include <system_error>

namespace {

using namespace nr4;

constexpr const char* usage =
    "Usage: nr4 [--dir DIR] [COMMAND ...]\n"
    "\n"
    "NR4 prepares the Canadian NR4 information return for the 2016 tax year: payers and\n"
    "their non-resident recipients, slips, summaries, reports and the electronic return.\n"
    "Without a command it starts the desktop program in the start-up directory.\n"
    "\n"
    "Commands:\n"
    "  demo DIR [--payers N] [--recipients M]\n"
    "                        write a demonstration data set (an operator, the\n"
    "                        transmitter, payers and recipients) into DIR\n"
    "  file --submission N --payers all|IDS [...]\n"
    "                        write the electronic return without a window\n"
    "                        (nr4 file --help tells every option)\n"
    "  files                 open the shared record files of the start-up directory\n"
    "                        (operators, transmitter, tags, print queue, lookup) and the\n"
    "                        payer and recipient files of the data directory named in\n"
    "                        \"Kestrin.ini\", creating those that may be created, and\n"
    "                        report what was found and created\n"
    "  screenshot FILE.png [--command ?ITEM]... [--wait MS]\n"
    "                        start the desktop, run the menu commands given, and save a\n"
    "                        picture of the main window (use under xvfb-run)\n"
    "\n"
    "Options:\n"
    "  --dir DIR   change to DIR first; it becomes the start-up directory\n"
    "  --help      show this text\n"
    "\n"
    "Settings are read from $NR4_SETTINGS_DIR, or from the user's configuration folder.\n"
    "Exit status: 0 success, 1 usage error, 2 when the data or a file stops the command.\n";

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

int report()
{
    std::error_code ec;
    const auto programDir = std::filesystem::current_path(ec);
    const auto settingsDir = settings::settingsDirectory();
    // Start-up counts the operators, and so creates their file: look first.
    store::FileNames startupNames;
    startupNames.programDir = programDir;
    const bool usersExisted = std::filesystem::exists(records::pathOnDisk(store::pathOf(store::FileId::Users, startupNames)), ec);
    // The start-up of the desktop: settings read and written back, language applied.
    const auto started = shell::startUp({programDir, settingsDir});
    const std::string& dataPath = started.values.dataPath;
    const store::FileNames names = started.values.fileNames();

    std::cout << "NR4 - 2016\n"
              << "Start-up directory: " << programDir.string() << "\n"
              << "Settings: " << (settingsDir / "Kestrin.ini").string() << "\n"
              << "Data directory: " << dataPath << "\n";

    int failures = 0;
    store::FileSet files([names] { return names; });
    const std::initializer_list<store::FileId> order{store::FileId::Users, store::FileId::Transmitter, store::FileId::TagSet, store::FileId::TagFile,
                    store::FileId::TagFilePos, store::FileId::PrintOne, store::FileId::Lookup, store::FileId::Payer,
                    store::FileId::Recipient};
    // Opening one file may create its related files: look before opening any.
    std::map<store::FileId, bool> existed;
    for (auto id : order) {
        files.file(id).setPath(store::pathOf(id, names));
        existed[id] = std::filesystem::exists(files.file(id).displayName(), ec);
    }
    existed[store::FileId::Users] = usersExisted;
    for (auto id : order) {
        auto& handle = files.file(id);
        auto opened = files.open(id);
        std::cout << "  " << handle.displayName() << " (" << fileWord(id) << "): ";
        if (!opened) {
            // The lookup files are reference data shipped with the program, never created.
            if (opened.status() != records::Status::FileMissing)
                ++failures;
            const auto m = shell::recordMessage(opened.message(), opened.failure().values);
            std::cout << (opened.status() == records::Status::FileMissing ? "missing, not created" : "cannot be opened")
                      << "\n    " << m.title << ": " << m.text << "\n";
            continue;
        }
        const auto n = handle.count();
        std::cout << (existed[id] ? "found" : "created") << ", " << (n ? *n : 0) << " records\n";
        if (opened.hasNotice()) {
            const auto m = shell::recordMessage(opened.message(), opened.failure().values);
            std::cout << "    " << m.title << ": " << m.text << "\n";
        }
    }
    return failures ? 2 : 0;
}

}  // namespace

namespace nr4::app {
int runDesktop(int argc, char** argv, const std::vector<std::string>& commands, const std::string& screenshot, int waitMs);
}

namespace {

// Where the program's lookup files are: beside the program, or where the build made them.
std::vector<std::filesystem::path> lookupSources(const char* argv0)
{
    std::error_code ec;
    auto program = std::filesystem::canonical("/proc/self/exe", ec);
    if (ec)
        program = std::filesystem::absolute(argv0, ec);
    const auto dir = program.parent_path();
    std::vector<std::filesystem::path> sources{dir, dir / "lookup"};
#ifdef NR4_LOOKUP_DIR
    sources.emplace_back(NR4_LOOKUP_DIR);
#endif
    return sources;
}

int usageError(const std::string& text)
{
    std::cerr << "nr4: " << text << " (see nr4 --help)\n";
    return 1;
}

}  // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> args(argv + 1, argv + argc);
    std::string command;
    std::string screenshot;
    std::vector<std::string> commands;
    int waitMs = 800;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--help" || a == "-h") {
            std::cout << usage;
            return 0;
        }
        if (a == "--dir") {
            if (i + 1 >= args.size())
                return usageError("--dir needs a directory");
            std::error_code ec;
            std::filesystem::current_path(args[++i], ec);
            if (ec) {
                std::cerr << "nr4: cannot change to " << args[i] << ": " << ec.message() << "\n";
                return 2;
            }
            continue;
        }
        if (command.empty() && a == "file") {
            std::vector<std::string> rest(args.begin() + static_cast<long>(i) + 1, args.end());
            if (std::find(rest.begin(), rest.end(), "--help") != rest.end()) {
                std::cout << nr4::filing::fileCommandUsage();
                return 0;
            }
            std::string error;
            const auto options = nr4::filing::parseFileCommand(rest, error);
            if (!options)
                return usageError("file: " + error);
            std::error_code ec;
            return nr4::filing::runFileCommand(*options, std::filesystem::current_path(ec),
                                               nr4::settings::settingsDirectory(), std::cout, std::cerr);
        }
        if (command.empty() && a == "demo") {
            if (i + 1 >= args.size() || args[i + 1].rfind("--", 0) == 0)
                return usageError("demo needs a directory");
            nr4::demo::DemoDataOptions demo;
            demo.startupDir = args[++i];
            for (++i; i < args.size(); ++i) {
                const int n = i + 1 < args.size() ? std::atoi(args[i + 1].c_str()) : 0;
                if ((args[i] == "--payers" || args[i] == "--recipients") && n > 0) {
                    (args[i] == "--payers" ? demo.payers : demo.recipients) = n;
                    ++i;
                } else {
                    return usageError("demo: unknown or incomplete argument " + args[i]);
                }
            }
            std::error_code ec;
            std::filesystem::create_directories(demo.startupDir, ec);
            const auto written = nr4::demo::writeDemoData(demo);
            if (!written.ok) {
                std::cerr << "nr4: " << written.error << "\n";
                return 2;
            }
            std::cout << "Demonstration data in " << demo.startupDir.string() << ": " << written.payers << " payers, "
                      << written.recipients << " recipients (" << written.recipientsWithSlips << " with NR4 slips)\n";
            // The lookup files come along, so that "nr4 --dir DIR" shows every description.
            if (std::string copyError; !nr4::demo::copyLookupFiles(lookupSources(argv[0]), demo.startupDir, copyError)) {
                std::cerr << "nr4: " << copyError << "\n";
                return 2;
            }
            return 0;
        }
        if (command.empty() && (a == "files" || a == "screenshot")) {
            command = a;
            if (a == "screenshot") {
                if (i + 1 >= args.size())
                    return usageError("screenshot needs a file name");
                screenshot = args[++i];
            }
            continue;
        }
        if (command == "screenshot" && a == "--command" && i + 1 < args.size()) {
            commands.push_back(args[++i]);
            continue;
        }
        if (command == "screenshot" && a == "--wait" && i + 1 < args.size()) {
            waitMs = std::atoi(args[++i].c_str());
            continue;
        }
        return usageError("unknown argument " + a);
    }
    if (command == "files")
        return report();
    return nr4::app::runDesktop(argc, argv, commands, screenshot, waitMs);
}
