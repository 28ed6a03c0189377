/*
 * Turns the arguments of the demo command into options, has the data set written, and then copies
 * the lookup files beside it. Arguments are checked in full before the directory is made, so a
 * usage error leaves the disk untouched. The lookup files come last: if copying them fails, the
 * data already written stays and the command still ends as stopped.
 */
#include "demo/demo_command.h"

#include "demo/demo_data.h"

#include <QCommandLineParser>

#include <charconv>
#include <filesystem>
#include <optional>
#include <ostream>
#include <system_error>
#include <vector>

namespace nr4::demo {
namespace {

// A count above zero, or nothing.
std::optional<int> count(const QString& text)
{
    const auto s = text.toStdString();
    int n = 0;
    // The whole text must be a number: "12x" stops before its end and a value too large for int
    // sets ec, so both give nothing, as do "" and "0".
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), n);
    if (ec != std::errc() || end != s.data() + s.size() || n <= 0)
        return std::nullopt;
    return n;
}

// Where the program's lookup files are: beside the program, or where the build made them.
std::vector<std::filesystem::path> lookupSources(const cli::Invocation& call)
{
    std::error_code ec;
    auto program = std::filesystem::canonical("/proc/self/exe", ec);
    // Falls back on the name the program was started by when the link to the running program
    // cannot be resolved.
    if (ec && call.argv && call.argc > 0)
        program = std::filesystem::absolute(call.argv[0], ec);
    std::vector<std::filesystem::path> sources;
    if (!program.empty())
        sources = {program.parent_path(), program.parent_path() / "lookup"};
#ifdef NR4_LOOKUP_DIR
    // Comes last, so files beside the program win over those of the build.
    sources.emplace_back(NR4_LOOKUP_DIR);
#endif
    return sources;
}

int run(cli::Invocation& call)
{
    QCommandLineParser parser;
    const QCommandLineOption payers("payers", {}, "N"), recipients("recipients", {}, "M"),
        account("account", {}, "KIND");
    parser.addOptions({payers, recipients, account});
    std::string error;
    if (!cli::parse(parser, call.args, error))
        return cli::usageError(call.err, "demo", error);
    const auto words = parser.positionalArguments();
    if (words.isEmpty())
        return cli::usageError(call.err, "demo", "a directory is needed");
    if (words.size() > 1)
        return cli::usageError(call.err, "demo", "unknown argument " + words[1].toStdString());

    DemoDataOptions demo;
    demo.startupDir = words.front().toStdString();
    // An option not given keeps the default in DemoDataOptions; the address of the option tells
    // below which of the two counts to set.
    for (const auto* option : {&payers, &recipients}) {
        if (!parser.isSet(*option))
            continue;
        const auto n = count(parser.value(*option));
        if (!n)
            return cli::usageError(call.err, "demo",
                                   "--" + option->names().front().toStdString() + " takes a number above 0");
        (option == &payers ? demo.payers : demo.recipients) = *n;
    }
    if (parser.isSet(account)) {
        demo.account = parser.value(account).toStdString();
        // An empty value is refused here too, since no account has an empty kind; without the
        // option, account stays as it was and the tax year decides.
        if (!demoAccountOfKind(demo.account))
            return cli::usageError(call.err, "demo", "--account takes nr4, trust, bn15 or bn9");
    }
    std::error_code ec;
    std::filesystem::create_directories(demo.startupDir, ec);
    const auto written = writeDemoData(demo);
    if (!written.ok) {
        call.err << "nr4: " << written.error << "\n";
        return cli::stopped;
    }
    call.out << "Demonstration data in " << demo.startupDir.string() << ": " << written.payers << " payers, "
             << written.recipients << " recipients (" << written.recipientsWithSlips << " with NR4 slips)\n";
    // The lookup files come along, so that "nr4 --dir DIR" shows every description.
    if (std::string copyError; !copyLookupFiles(lookupSources(call), demo.startupDir, copyError)) {
        call.err << "nr4: " << copyError << "\n";
        return cli::stopped;
    }
    return cli::success;
}

}  // namespace

cli::Command demoCommand()
{
    return {"demo",
            "demo DIR [--payers N] [--recipients M] [--account nr4|trust|bn15|bn9]",
            "write a demonstration data set (an operator, the\ntransmitter, payers and recipients) into DIR",
            {},
            run};
}

}  // namespace nr4::demo
