/*
 * Builds the help texts of the command line and turns its mistakes into one-line messages. The
 * program help is made by walking the command table, so a command added there shows up without
 * further work. A subcommand's words go through parse, which puts Qt's complaints into the
 * program's wording, and usageError prints such a text and supplies the exit status. Nothing here
 * runs a command.
 */
#include "platform/cli/command.h"

#include <QCommandLineParser>
#include <QStringList>

#include <algorithm>
#include <ostream>
#include <sstream>

namespace nr4::cli {
namespace {

constexpr std::size_t summaryColumn = 24;

void indented(std::ostringstream& out, const std::string& synopsis, const std::string& summary)
{
    // An empty summary gives the synopsis alone on its line.
    out << "  " << synopsis;
    std::istringstream lines(summary);
    std::string line;
    bool first = true;
    while (std::getline(lines, line)) {
        // A synopsis of 8 characters takes 10 with its indent and gets 14 spaces, so the summary
        // starts at column 24. From 22 characters on there is no room for a gap, and the summary
        // starts on the next line.
        if (first && synopsis.size() + 2 < summaryColumn)
            out << std::string(summaryColumn - synopsis.size() - 2, ' ');
        else
            out << "\n" << std::string(summaryColumn, ' ');
        out << line;
        first = false;
    }
    out << "\n";
}

}  // namespace

std::string programHelp(const std::vector<Command>& commands)
{
    std::ostringstream out;
    out << "Usage: nr4 [--dir DIR] [COMMAND ...]\n"
           "\n"
           "NR4 prepares the Canadian NR4 information return of a tax year (--year on each\n"
           "command that works on a year's files): payers and\n"
           "their non-resident recipients, slips, summaries, reports and the electronic return.\n"
           "Without a command it starts the desktop program in the start-up directory.\n"
           "\n"
           "Commands:\n";
    for (const auto& c : commands)
        indented(out, c.synopsis, c.summary);
    out << "\n"
           "Options:\n"
           "  --dir DIR   change to DIR first; it becomes the start-up directory\n"
           "  --help      show this text\n"
           "\n"
           "Each command tells its own options with --help.\n"
           "Settings are read from $NR4_SETTINGS_DIR, or from the user's configuration folder.\n"
           "Exit status: 0 success, 1 usage error, 2 when the data or a file stops the command.\n";
    return out.str();
}

std::string commandHelp(const Command& command)
{
    if (!command.help.empty())
        return command.help;
    return "Usage: nr4 " + command.synopsis + "\n\n" + command.summary + "\n";
}

bool parse(QCommandLineParser& parser, const std::vector<std::string>& args, std::string& error)
{
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    // QCommandLineParser takes the first word as the program's name, so one is put before the
    // arguments.
    QStringList words{QStringLiteral("nr4")};
    for (const auto& a : args)
        words << QString::fromStdString(a);
    if (!parser.parse(words)) {
        const auto unknown = parser.unknownOptionNames();
        if (!unknown.isEmpty()) {
            error = "unknown argument --" + unknown.front().toStdString();
            return false;
        }
        // "Missing value after '--year'."
        const auto text = parser.errorText().toStdString();
        // For the text above the quotes stand at 20 and 27, which cuts out the six characters of
        // "--year". Without a pair of quotes Qt's text is passed on whole.
        const auto open = text.find('\'');
        const auto close = text.rfind('\'');
        if (open != std::string::npos && close > open)
            error = text.substr(open + 1, close - open - 1) + " needs a value";
        else
            error = text;
        return false;
    }
    return true;
}

bool asksForHelp(const std::vector<std::string>& args)
{
    // Looks at every word without the parser, so help is found even beside arguments that would
    // not parse.
    return std::any_of(args.begin(), args.end(), [](const std::string& a) { return a == "--help" || a == "-h"; });
}

int usageError(std::ostream& err, const std::string& command, const std::string& text)
{
    err << "nr4: " << (command.empty() ? "" : command + ": ") << text << " (see nr4 "
        << (command.empty() ? "" : command + " ") << "--help)\n";
    return usageFailure;
}

}  // namespace nr4::cli
