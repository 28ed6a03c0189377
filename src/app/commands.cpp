/*
 * Holds the table of commands and runs the one named on the command line. runProgram handles its
 * own options first, changes folder if asked, then opens the desktop when no command is given or
 * passes the remaining words to the matching command. The exit code comes from whichever of these
 * ends the run.
 */
#include "app/commands.h"

#include "app/desktop.h"
#include "app/print_command.h"
#include "demo/demo_command.h"
#include "filing/qt_file_command.h"
#include "filing/validate_command.h"
#include "interchange/interchange_command.h"
#include "platform/settings/ini_file.h"
#include "shell/files_command.h"
#include "shell/working_year.h"
#include "transfer/transfer_command.h"

#include <QCommandLineParser>

#include <filesystem>
#include <iostream>
#include <system_error>

namespace nr4::app {

std::vector<cli::Command> commands()
{
    // Each command on a year's payer and recipient files takes --year; nr4 file
    // reads it too, as the year of its return.
    using shell::withWorkingYear;
    using enum shell::YearFiles;
    return {
        withWorkingYear(demo::demoCommand()),
        withWorkingYear(filing::fileCommand(), shell::YearWord::AlsoRead, OnlyRead),
        filing::validateCommand(),
        // The forms' slips and summary, and the reports.
        withWorkingYear(printCommand(), shell::YearWord::Taken, OnlyRead),
        withWorkingYear(interchange::importCommand()),
        withWorkingYear(interchange::exportCommand(), shell::YearWord::Taken, OnlyRead),
        withWorkingYear(shell::filesCommand()),
        withWorkingYear(transfer::importPriorCommand()),
        withWorkingYear(transfer::copyCommand()),
        screenshotCommand(),
    };
}

int runProgram(int argc, char** argv)
{
    std::vector<std::string> args(argv + 1, argv + argc);
    const auto table = commands();

    // The program's own options come before the command; the command parses the rest.
    QCommandLineParser parser;
    // Parsing stops at the command's name, so in "--dir X export --year 2016" the --year is left
    // for export to read.
    parser.setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsPositionalArguments);
    const QCommandLineOption dir("dir", {}, "DIR"), help(QStringList{"h", "help"});
    parser.addOptions({dir, help});
    std::string error;
    if (!cli::parse(parser, args, error))
        return cli::usageError(std::cerr, {}, error);
    // Help is answered before the folder changes, so it prints even when --dir names a folder that
    // does not exist.
    if (parser.isSet(help)) {
        std::cout << cli::programHelp(table);
        return cli::success;
    }
    // This must come before the desktop starts and before the Invocation below takes the current
    // folder.
    if (parser.isSet(dir)) {
        const auto to = parser.value(dir).toStdString();
        std::error_code ec;
        std::filesystem::current_path(to, ec);
        if (ec) {
            std::cerr << "nr4: cannot change to " << to << ": " << ec.message() << "\n";
            return cli::stopped;
        }
    }
    const auto words = parser.positionalArguments();
    if (words.isEmpty())
        return runDesktop(argc, argv);

    const auto name = words.front().toStdString();
    for (const auto& command : table) {
        if (command.name != name)
            continue;
        // With an error code, a current folder that cannot be read gives an empty path instead of
        // an exception.
        std::error_code ec;
        cli::Invocation call{
            {}, std::filesystem::current_path(ec), settings::settingsDirectory(), std::cout, std::cerr, argc, argv};
        // Starts at 1 because word 0 is the command's own name.
        for (qsizetype i = 1; i < words.size(); ++i)
            call.args.push_back(words[i].toStdString());
        if (cli::asksForHelp(call.args)) {
            std::cout << cli::commandHelp(command);
            return cli::success;
        }
        return command.run(call);
    }
    return cli::usageError(std::cerr, {}, "unknown command " + name);
}

}  // namespace nr4::app
