/*
 * Decides which tax year the program or a command works on, and words the messages about years
 * that are not offered. Years come from the command line, the settings file or the default of the
 * described years, and end in TaxYear::choose, which sets the current year for the process.
 * withWorkingYear wraps a command so that each run takes --year out of its arguments, fixes the
 * year, may stop early when the year has no files, and then runs the command itself. A flag shared
 * with startUp keeps the saved year from replacing the fixed one during that run.
 */
#include "shell/working_year.h"

#include "platform/settings/ini_file.h"
#include "platform/records/record_file.h"
#include "shell/texts.h"
#include "store/file_names.h"
#include "store/tax_years.h"

#include <atomic>
#include <ostream>
#include <system_error>

namespace nr4::shell {
namespace {

// Set by fixWorkingYear and cleared when a wrapped command ends. While it is set, startUp skips
// the saved year.
std::atomic<bool> fixedByCommandLine{false};

constexpr Text withNext = ourFrench("%Year (with %Next)", "%Year (avec %Next)");
constexpr Text notOffered = ourFrench("tax year %Given is not offered; the years offered are %List",
                                      "l'année d'imposition %Given n'est pas offerte; les années offertes sont %List");
constexpr Text emptyYear = ourFrench(
    "tax year %Year has no payer or recipient files in %Dir yet: it is an empty year, and nothing was read or written",
    "l'année d'imposition %Year n'a pas encore de fichiers de payeurs ni de bénéficiaires dans %Dir : c'est une année "
    "vide, et rien n'a été lu ni écrit");
constexpr Text caption = ourFrench("&Tax year", "Année d'&imposition");
constexpr Text savedRefusedTitle = ourFrench("Tax Year Not Offered", "Année d'imposition non offerte");
constexpr Text savedRefused
    = ourFrench("The saved tax year %Given is not offered; the program works on %Year.|The years offered are %List.",
                "L'année d'imposition enregistrée %Given n'est pas offerte; le logiciel travaille sur %Year.|"
                "Les années offertes sont %List.");

// The search goes on behind the inserted value, so a value that contains the mark itself cannot
// loop for ever. Marks are matched as plain text, so no placeholder name may be the beginning of
// another in the same text: "%Year" would also match inside "%YearEnd".
std::string replaced(std::string text, std::string_view name, std::string_view value)
{
    const std::string mark = "%" + std::string(name);
    for (auto at = text.find(mark); at != std::string::npos; at = text.find(mark, at + value.size()))
        text.replace(at, mark.size(), value);
    return text;
}

// Reads the language straight from the settings, for messages that a wrapped command gives before
// it has run. Only 1 means French, as in startUp.
Language settingsLanguage(const std::filesystem::path& settingsDir)
{
    return settings::IniFile(settingsDir / "Kestrin.ini").readInt("Global", "Language", 0) == 1 ? Language::French
                                                                                                : Language::English;
}

}  // namespace

// The result has three forms: year set, refused set, or neither when nothing is saved. If 2008 is
// offered, "2008" sets year; "20x8", or a year that is not offered, comes back as refused with its
// text for the message.
SavedYear savedWorkingYear(const std::filesystem::path& settingsDir)
{
    std::string text = settings::IniFile(settingsDir / "Kestrin.ini").read(workingYearSection, workingYearKey);
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
    SavedYear saved;
    if (text.empty())
        return saved;
    long long year = 0;
    // Four characters, all digits, are required before the conversion, so std::stoll can neither
    // throw nor overflow.
    const bool digits = text.size() == 4 && text.find_first_not_of("0123456789") == std::string::npos;
    if (digits)
        year = std::stoll(text);
    saved.year = digits ? store::TaxYear::working(year) : std::nullopt;
    if (!saved.year)
        saved.refused = text;
    return saved;
}

bool saveWorkingYear(const std::filesystem::path& settingsDir, store::TaxYear year)
{
    return settings::IniFile(settingsDir / "Kestrin.ini").write(workingYearSection, workingYearKey, year.text())
        == settings::IniStatus::Ok;
}

// Chooses the year first and then raises the flag, so whoever sees the flag set finds the year
// already chosen.
void fixWorkingYear(store::TaxYear year)
{
    store::TaxYear::choose(year.number());
    fixedByCommandLine = true;
}

bool workingYearFixed() { return fixedByCommandLine; }

// A year can be named directly or as the next year of a working year. If 2008 is a working year
// whose next is 2009, "2008" gives 2008 twice, while "2009" gives 2008 as the year to work on and
// 2009 as the year asked for. Text other than four digits, or a year belonging to no working year,
// gives nothing.
std::optional<YearChoice> resolveYear(std::string_view text)
{
    if (text.size() != 4 || text.find_first_not_of("0123456789") != std::string_view::npos)
        return std::nullopt;
    const long long year = std::stoll(std::string(text));
    const auto working = store::TaxYear::workingFor(year);
    if (!working)
        return std::nullopt;
    if (working->number() == year)
        return YearChoice{*working, *working};
    // A working year's next is always described.
    return YearChoice{*working, *store::TaxYear::described(year)};
}

std::string offeredYearsText(Language language)
{
    std::string list;
    for (const auto& year : store::TaxYear::workingYears()) {
        std::string one = year.text();
        // A next year of 0 means there is none. With one, the entry becomes "2008 (with 2009)";
        // the year is filled in first, then the next year.
        if (const int next = year.description().nextYear; next && next != year.number())
            one = replaced(replaced(withNext.in(language), "Year", one), "Next", std::to_string(next));
        list += (list.empty() ? "" : ", ") + one;
    }
    return list;
}

std::string unknownYearText(std::string_view given, Language language)
{
    return replaced(replaced(notOffered.in(language), "Given", given), "List", offeredYearsText(language));
}

std::string workingYearCaption(Language language) { return caption.in(language); }

ui::Message savedYearRefusedNotice(std::string_view saved, store::TaxYear taken, Language language)
{
    return ui::notice(savedRefusedTitle.in(language),
                      replaced(replaced(replaced(savedRefused.in(language), "Given", saved), "Year", taken.text()),
                               "List", offeredYearsText(language)));
}

std::string emptyYearText(store::TaxYear year, const std::string& dataPath, Language language)
{
    return replaced(replaced(emptyYear.in(language), "Year", year.text()), "Dir", dataPath);
}

namespace {

// The help of --year: each working year's files, and the year taken without it.
std::string yearOptionHelp()
{
    std::string names;
    // Each year after the first starts on a new line, indented by ten spaces to stay under the
    // option's description.
    for (const auto& year : store::TaxYear::workingYears())
        names += (names.empty() ? "" : ",\n          ") + year.description().payerFileName + " and "
            + year.description().recipientFileName + " for " + year.text();
    std::string nextHelp;
    // Same test as in offeredYearsText: years without a next year, or naming themselves as next,
    // add no line.
    for (const auto& year : store::TaxYear::workingYears())
        if (const int next = year.description().nextYear; next && next != year.number())
            nextHelp += "          " + std::to_string(next) + ", the next year of " + year.text()
                + ", means working year " + year.text()
                + ", whose files\n          hold the payers of both years (nr4 file then files " + "the return of "
                + std::to_string(next) + ").\n";
    return "--year Y  the tax year worked on: its payer and recipient files in the data\n"
           "          directory ("
        + names + ").\n" + nextHelp
        + "          Without --year, the year kept in \"Kestrin.ini\"\n"
          "          (Initialization/TaxYearVANTRO), else "
        + (store::taxYears().defaultWorkingYear() ? std::to_string(store::taxYears().defaultWorkingYear()->year) : "")
        + ". A year not offered stops\n"
          "          the command with status 2. Offered: "
        + offeredYearsText(Language::English) + ".\n";
}

// Takes --year and its value out of args (keeping them where the command reads
// them too); false when --year has no value.
bool takeYearOption(std::vector<std::string>& args, YearWord word, std::optional<std::string>& given)
{
    // The arguments to keep are gathered apart and replace args only at the end, so args is
    // unchanged when a missing value makes this return false, and the reference a stays valid
    // through the loop.
    std::vector<std::string> rest;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        std::optional<std::string> value;
        bool isYear = false;
        if (a == "--year" || a == "-year") {
            isYear = true;
            if (i + 1 < args.size())
                value = args[i + 1];
        } else if (a.rfind("--year=", 0) == 0) {
            isYear = true;
            // "--year=" with nothing behind it counts as a value, an empty one, which resolveYear
            // then refuses for its length.
            value = a.substr(7);
        }
        if (!isYear) {
            rest.push_back(a);
            continue;
        }
        if (!value)
            return false;
        // When the option is repeated, the last value wins.
        given = *value;
        // A command that reads the option as well gets it back in the two-word form: "--year=2008"
        // is passed on as "--year" and "2008".
        if (word == YearWord::AlsoRead) {
            rest.push_back("--year");
            rest.push_back(*value);
        }
        // Skips the value that followed as a separate argument; otherwise "2008" would be kept as
        // an argument of the command.
        if (a == "--year" || a == "-year")
            ++i;
    }
    args = std::move(rest);
    return true;
}

// Fixes the working year: the one given, else the one kept in the settings,
// else the default; false when the year is not offered (said on the error stream).
bool fixYear(cli::Invocation& call, const std::string& name, const std::optional<std::string>& given)
{
    // The sources are tried in order, and a year that is refused ends the search. A saved year
    // that is not offered therefore stops the command, where startUp goes on with another year and
    // shows a notice. With no default year either, nothing is fixed and the command still runs.
    if (given) {
        const auto choice = resolveYear(*given);
        if (!choice) {
            call.err << "nr4: " << name << ": " << unknownYearText(*given, settingsLanguage(call.settingsDir)) << "\n";
            return false;
        }
        fixWorkingYear(choice->working);
    } else if (const auto saved = savedWorkingYear(call.settingsDir); saved.year) {
        fixWorkingYear(*saved.year);
    } else if (!saved.refused.empty()) {
        call.err << "nr4: " << name << ": " << unknownYearText(saved.refused, settingsLanguage(call.settingsDir))
                 << " (Kestrin.ini, " << workingYearKey << ")\n";
        return false;
    } else if (const auto* first = store::taxYears().defaultWorkingYear()) {
        fixWorkingYear(*store::TaxYear::working(first->year));
    }
    return true;
}

// True when the year's files are not in the data directory, which is said:
// the command then has nothing to read.
bool yearFilesMissing(cli::Invocation& call, const std::string& name)
{
    // The data directory of the settings, or the one the command names.
    std::string dataPath = settings::IniFile(call.settingsDir / "Kestrin.ini")
                               .read("Initialization", "DataPathVANTRO", call.startupDir.string());
    // The command's own arguments are only looked at here, not removed. The last --data-dir wins
    // over earlier ones and over the settings; 11 is the length of "--data-dir=".
    for (std::size_t i = 0; i < call.args.size(); ++i) {
        if (call.args[i] == "--data-dir" && i + 1 < call.args.size())
            dataPath = call.args[i + 1];
        else if (call.args[i].rfind("--data-dir=", 0) == 0)
            dataPath = call.args[i].substr(11);
    }
    const store::TaxYear year = store::TaxYear::current();
    std::error_code ec;
    // With the error code passed in, a path that cannot be examined counts as not existing and
    // does not throw.
    const auto exists
        = [&ec](const std::string& path) { return std::filesystem::exists(records::pathOnDisk(path), ec); };
    // One of the two files is enough for the command to run; only when both are absent is the year
    // called empty.
    if (!exists(store::payerFilePath(dataPath, year)) && !exists(store::recipientFilePath(dataPath, year))) {
        call.out << "nr4: " << name << ": "
                 << emptyYearText(year, store::withTrailingSeparator(dataPath), settingsLanguage(call.settingsDir))
                 << "\n";
        return true;
    }
    return false;
}

}  // namespace

cli::Command withWorkingYear(cli::Command command, YearWord word, YearFiles files)
{
    // The name is copied because the closure below outlives this call and needs it for its
    // messages.
    const std::string name = command.name;
    const std::string help = yearOptionHelp();
    command.synopsis += " [--year Y]";
    command.help = cli::commandHelp(command) + "\n" + help;
    // The original run is moved into the new one, which calls it last. The returned command thus
    // keeps its own behaviour and gains the steps before it.
    command.run = [run = std::move(command.run), word, files, name](cli::Invocation& call) {
        std::optional<std::string> given;
        if (!takeYearOption(call.args, word, given))
            return cli::usageError(call.err, name, "--year needs a value");
        if (!fixYear(call, name, given))
            return cli::stopped;
        // The year is fixed for this run only.
        struct Release {
            // Clears the flag on every way out from here, an exception included, so a later run in
            // the same process can fix its own year. The object comes after fixYear because a
            // refused year has raised no flag.
            ~Release() { fixedByCommandLine = false; }
        } release;
        // An empty year is not an error for a command that only reads: it ends with success after
        // the message, and the command itself is not called.
        if (files == YearFiles::OnlyRead && yearFilesMissing(call, name))
            return cli::success;
        return run(call);
    };
    return command;
}

}  // namespace nr4::shell
