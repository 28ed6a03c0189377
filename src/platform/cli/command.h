#pragma once

#include <filesystem>
#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

class QCommandLineParser;

// The subcommands of the nr4 program: one table of them, from which
// `nr4 --help` is made, each parsed with QCommandLineParser.
namespace nr4::cli {

// Exit status of every subcommand.
inline constexpr int success = 0;
inline constexpr int usageFailure = 1;
inline constexpr int stopped = 2;  // the data or a file stopped the command

// What a subcommand runs with.
struct Invocation {
    std::vector<std::string> args;  // the words after the subcommand's name
    std::filesystem::path startupDir;  // the current directory, after --dir
    std::filesystem::path settingsDir;
    std::ostream& out;
    std::ostream& err;
    // The program's own arguments, for a subcommand that starts the desktop.
    int argc = 0;
    char** argv = nullptr;
};

struct Command {
    std::string name;
    std::string synopsis;  // "demo DIR [--payers N] [--recipients M]"
    std::string summary;  // for `nr4 --help`, lines separated by '\n'
    // `nr4 NAME --help`; empty: the synopsis and summary.
    std::string help;
    std::function<int(Invocation&)> run;
};

// `nr4 --help`: the program's usage with every command of the table.
std::string programHelp(const std::vector<Command>& commands);
// `nr4 NAME --help`.
std::string commandHelp(const Command& command);

// Parses a subcommand's words. False on a usage error, with its text in the
// program's own words ("unknown argument --colour", "--year needs a value").
bool parse(QCommandLineParser& parser, const std::vector<std::string>& args, std::string& error);
// Whether the words ask for the subcommand's help; the program then shows it
// without running the command.
bool asksForHelp(const std::vector<std::string>& args);

// The one line of a usage error on err: "nr4: file: --submission is needed
// (see nr4 file --help)". Returns the usage error's exit status.
int usageError(std::ostream& err, const std::string& command, const std::string& text);

}  // namespace nr4::cli
