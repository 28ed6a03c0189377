/*
 * Checks an XML return against a schema edition from the command line and turns the outcome into
 * an exit status. validateCommand() hands the program a command whose handler first parses the
 * arguments into ValidateOptions and then runs the check with them. Faults in the arguments come
 * back as text and end in usage(), which gives status 2. The check itself can end in three ways:
 * valid, invalid with its problems listed, or nothing to hold the file against, which shares
 * status 2 with bad usage.
 */
#include "filing/validate_command.h"

#include "filing/schema_check.h"
#include "platform/settings/ini_file.h"
#include "shell/startup.h"
#include "shell/texts.h"
#include "store/schema_editions.h"

#include <QCommandLineParser>

#include <charconv>
#include <ostream>

namespace nr4::filing {
namespace {

namespace fs = std::filesystem;

// Built from the edition table, so the message for a wrong --year follows that table; the years in
// validateCommandUsage() are written out by hand and must be kept in step with it.
std::string editionYears()
{
    std::string years;
    for (const auto& e : store::schemaEditions())
        years += (years.empty() ? "" : ", ") + std::to_string(e.taxYear);
    return years;
}

int usage(std::ostream& err, const std::string& text)
{
    cli::usageError(err, "validate", text);
    return validateUsage;
}

}  // namespace

std::optional<ValidateOptions> parseValidateCommand(const std::vector<std::string>& args, std::string& error)
{
    QCommandLineParser parser;
    // The value names Y and DIR make Qt expect a value after each option; without them these would
    // be plain switches.
    const QCommandLineOption year("year", {}, "Y"), schemas("schemas", {}, "DIR");
    parser.addOptions({year, schemas});
    if (!cli::parse(parser, args, error))
        return std::nullopt;
    const auto words = parser.positionalArguments();
    if (words.isEmpty()) {
        error = "the XML file is needed";
        return std::nullopt;
    }
    if (words.size() > 1) {
        error = "unknown argument " + words[1].toStdString();
        return std::nullopt;
    }
    ValidateOptions options;
    options.file = words.front().toStdString();
    if (parser.isSet(year)) {
        const std::string text = parser.value(year).toStdString();
        int y = 0;
        const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), y);
        // The whole text must be one number: "2017x" stops before the x and is refused, as are an
        // empty text and a year without an edition.
        if (ec != std::errc() || end != text.data() + text.size() || !store::schemaEditionOf(y)) {
            error = "--year takes a tax year with a schema edition (" + editionYears() + "): " + text;
            return std::nullopt;
        }
        options.year = y;
    }
    if (parser.isSet(schemas)) {
        options.schemas = parser.value(schemas).toStdString();
        // An empty folder in the options stands for the folder of the preferences, so an empty
        // --schemas is refused here and not taken for that.
        if (options.schemas.empty()) {
            error = "--schemas needs a folder";
            return std::nullopt;
        }
    }
    return options;
}

const char* validateCommandUsage()
{
    return "Usage: nr4 validate FILE.xml [--year Y] [--schemas DIR]\n"
           "\n"
           "Holds an XML return against the tax authority's schema edition of its tax year and\n"
           "lists every problem by line and element.\n"
           "  --year Y        the return's tax year (2016, 2017, 2025); without it, the year of\n"
           "                  the file's first tx_yr\n"
           "  --schemas DIR   the folder of the authority's schema packages, each under its\n"
           "                  edition (2016-11, 2017-10, 1.26), or one package itself; without\n"
           "                  it, the schema folder of the preferences\n"
           "Exit status: 0 valid, 1 invalid (the problems are listed), 2 bad usage or nothing to\n"
           "hold the file against (no year, no edition, no schema found).\n";
}

int runValidateCommand(const ValidateOptions& o, const fs::path& startupDir, const fs::path& settingsDir,
                       std::ostream& out, std::ostream& err)
{
    const settings::IniFile kestrin(settingsDir / "Kestrin.ini");
    // Any value but 0 means French; a missing setting reads as the default 0 and gives English.
    const Language language = kestrin.readInt("Global", "Language", 0) != 0 ? Language::French : Language::English;
    fs::path schemas = o.schemas;
    if (schemas.empty())
        schemas = kestrin.read("Global", shell::schemaFolderKey);
    if (schemas.empty())
        return usage(err, "no schema folder: give --schemas DIR or set it in the preferences");
    const fs::path file = o.file.is_absolute() ? o.file : startupDir / o.file;
    // A relative folder from the preferences is taken from startupDir too, just like one given by
    // --schemas.
    if (schemas.is_relative())
        schemas = startupDir / schemas;

    const SchemaCheck check = checkAgainstSchema(file, o.year, schemas);
    const std::string summary = schemaCheckSummary(check, file, schemas, language);
    if (check.valid()) {
        out << summary << "\n";
        return validateValid;
    }
    // Neither valid nor failing means that no verdict was reached, so the summary goes to the
    // error stream and the status is that of bad usage.
    if (!check.fails()) {
        err << "nr4: validate: " << summary << "\n";
        return validateUsage;
    }
    out << summary << "\n";
    for (const auto& p : check.verdict.problems)
        out << file.filename().string() << ": " << schemaProblemLine(p, language) << "\n";
    return validateInvalid;
}

cli::Command validateCommand()
{
    return {"validate", "validate FILE.xml [--year Y] [--schemas DIR]",
            "hold an XML return against the tax authority's schema\n(exit status 0 valid, 1 invalid, 2 bad usage)",
            validateCommandUsage(), [](cli::Invocation& call) {
                std::string error;
                const auto options = parseValidateCommand(call.args, error);
                if (!options)
                    return usage(call.err, error);
                return runValidateCommand(*options, call.startupDir, call.settingsDir, call.out, call.err);
            }};
}

}  // namespace nr4::filing
