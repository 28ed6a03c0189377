/*
 * Checks the text and results of the command line helpers: parsing with error messages, the
 * program's help, one command's help, the help switch and the usage error. The expected strings
 * are compared exactly, so a change in wording or column width shows up here.
 */
#include "platform/cli/command.h"

#include <QCommandLineParser>

#include <gtest/gtest.h>

#include <sstream>

namespace nr4::cli {
namespace {

TEST(CommandLine, ParseErrorsReadInTheProgramsOwnWords)
{
    struct Case {
        std::vector<std::string> args;
        bool ok;
        const char* error;
    };
    const Case cases[] = {
        {{"--year", "2017", "--quiet"}, true, ""},
        {{"--year=2017"}, true, ""},
        {{"--colour"}, false, "unknown argument --colour"},
        {{"--quiet", "--year"}, false, "--year needs a value"},
    };
    for (const auto& c : cases) {
        QCommandLineParser parser;
        // An option with a value name, here YEAR, takes a value; quiet has none and is a plain
        // switch.
        parser.addOptions({QCommandLineOption("year", {}, "YEAR"), QCommandLineOption("quiet")});
        std::string error;
        EXPECT_EQ(parse(parser, c.args, error), c.ok) << c.error;
        EXPECT_EQ(error, c.error);
    }
}

TEST(CommandLine, TheProgramsHelpListsEveryCommandOfTheTable)
{
    const std::vector<Command> table{
        {"short", "short", "one line", {}, {}},
        {"long", "long FILE [--with-a-long-option VALUE]", "first line\nsecond line", {}, {}},
    };
    const auto help = programHelp(table);
    // Descriptions start at column 24. The short usage fits before it, but the long one takes 40
    // characters with its indent, so its description begins on the next line.
    EXPECT_NE(help.find("\n  short                 one line\n"), std::string::npos) << help;
    EXPECT_NE(help.find("\n  long FILE [--with-a-long-option VALUE]\n                        first line\n"
                        "                        second line\n"),
              std::string::npos)
        << help;
    EXPECT_EQ(commandHelp(table[0]), "Usage: nr4 short\n\none line\n");
    EXPECT_TRUE(asksForHelp({"x", "--help"}));
    EXPECT_TRUE(asksForHelp({"-h"}));
    // Only the whole word counts, not an argument that merely begins with it.
    EXPECT_FALSE(asksForHelp({"--helpful"}));

    std::ostringstream err;
    EXPECT_EQ(usageError(err, "demo", "a directory is needed"), usageFailure);
    EXPECT_EQ(err.str(), "nr4: demo: a directory is needed (see nr4 demo --help)\n");
}

}  // namespace
}  // namespace nr4::cli
