#pragma once

#include "platform/cli/command.h"
#include "platform/text/language.h"
#include "platform/ui/message.h"
#include "store/tax_year.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

// The working year: kept in "Kestrin.ini" beside the data directory, read at
// start-up, chosen in the data directory window and by --year on the commands
// that work on a year's payer and recipient files.
namespace nr4::shell {

inline constexpr std::string_view workingYearSection = "Initialization";
inline constexpr std::string_view workingYearKey = "TaxYearVANTRO";

// The working year of the settings; nothing when none is saved or the saved
// text names no working year (then refused holds the text).
struct SavedYear {
    std::optional<store::TaxYear> year;
    std::string refused;
};
SavedYear savedWorkingYear(const std::filesystem::path& settingsDir);
bool saveWorkingYear(const std::filesystem::path& settingsDir, store::TaxYear year);

// A run whose year the command line fixed: start-up then keeps it rather
// than the saved one, until the run ends.
void fixWorkingYear(store::TaxYear year);
bool workingYearFixed();

// What a year given by the user means: the working year, and the year its
// return is of (the working year's next when the year given is that next).
struct YearChoice {
    store::TaxYear working;
    store::TaxYear filed;
};
std::optional<YearChoice> resolveYear(std::string_view text);

// "2016 (with 2017), 2025, 2026": the years offered, each working year with its next.
std::string offeredYearsText(Language language);
// "Tax year 2030 is not offered; the years offered are ...".
std::string unknownYearText(std::string_view given, Language language);
// The caption of the working year's choice.
std::string workingYearCaption(Language language);
// The notice of start-up when the saved year is no longer offered.
ui::Message savedYearRefusedNotice(std::string_view saved, store::TaxYear taken, Language language);

// Whether the command also reads --year itself (the return's year of nr4 file).
enum class YearWord { Taken, AlsoRead };
// Whether the command only reads the year's payer and recipient files: on a
// year whose files do not exist yet it then says the year is empty and
// creates nothing.
enum class YearFiles { Written, OnlyRead };
// The command with --year Y: the working year of the run, else the saved
// one. A year that is not offered stops it with the list, status 2.
cli::Command withWorkingYear(cli::Command command, YearWord word = YearWord::Taken,
                             YearFiles files = YearFiles::Written);

// "Tax year 2026 has no payer or recipient files in /data/ yet: ...".
std::string emptyYearText(store::TaxYear year, const std::string& dataPath, Language language);

}  // namespace nr4::shell
