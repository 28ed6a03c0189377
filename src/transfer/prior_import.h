#pragma once

#include "platform/text/language.h"
#include "platform/ui/message.h"
#include "transfer/payer_transfer.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace nr4::shell {
class Globals;
}
namespace nr4::ui {
class Ui;
}

// Carrying last year's payers and recipients into the current data directory
// (TransferOldWinData), with the options window's logic (GetOldTfrDirs).
namespace nr4::transfer {

struct PriorImportOptions {
    bool year = true;  // payers of a year before the current one get the current year
    bool money = true;  // amounts become zero
    bool deleteEmpty = true;  // recipients without amounts last year are left out
};

// G:RunMode carries the options: delete × 4 + money × 2 + year.
int packRunMode(const PriorImportOptions& options);
PriorImportOptions unpackRunMode(int runMode);

// The period end moved to another year, month and day kept; an end on 28 or
// 29 February becomes the last day of February of that year. 0 stays 0.
long movePeriodEnd(long yyyymmdd, int year);

// The payer's PYR:YEAR as a number; a year that is no number counts as before
// any other, as its text sorts before every year.
int payerYear(std::string_view yearText);

// What the import does to a payer and its recipients, for the current tax
// year currentYear; payers kept out of it take fromYear, the year before
// currentYear unless told.
CopyRules priorImportRules(const PriorImportOptions& options, int currentYear, std::optional<int> fromYear = {});

// The year an import reads and its two file names: a described year's, or
// those of 2015, the year before 2016, which no description holds.
struct PriorYearFiles {
    int year = 2015;
    std::string payerFile = std::string(store::previousPayerFileName);
    std::string recipientFile = std::string(store::previousRecipientFileName);
};
// The files of fromYear, else of the year before workingYear; nothing when
// that year is not before workingYear or its names are not known.
std::optional<PriorYearFiles> priorYearFiles(int workingYear, std::optional<int> fromYear = {});
// "2015, 2016, 2017, ...": the years an import into workingYear can read.
std::string priorYearsText(int workingYear);

struct PriorImportRequest {
    std::string fromDir;  // holds the files of source; ends with its separator
    std::string toParent;  // the current data directory's payer file
    std::string toChild;  // and recipient file
    std::filesystem::path programDir;
    PriorImportOptions options;
    int currentYear = 2016;
    std::chrono::milliseconds commitEvery = groupedCommits;
    std::string lookupName = std::string(store::englishLookupFileName);  // the copied codes are held against it
    PriorYearFiles source;
};

// The whole import, every payer of last year in id order.
TransferOutcome importPriorYear(const PriorImportRequest& request, ui::Progress* progress);

// True when dir holds the payer file of source with something in it.
bool hasPriorData(const std::string& dir, const PriorYearFiles& source);

// Texts of the options window and the import.
struct PriorImportTexts {
    std::string title;
    std::string yearOption;
    std::string moneyOption;
    std::string deleteOption;
    std::string fromPrompt;
    std::string toPrompt;
    std::string continueButton;
    std::string cancelButton;
    std::string progressTitle;
    std::string progressCancel;
};
// fromYear is the year read, the year before currentYear unless told.
PriorImportTexts priorImportTexts(Language language, int currentYear, std::optional<int> fromYear = {});
inline constexpr const char* priorImportHelpTopic = "Import_Old_Data.htm";

// "No Data Available", shared with the copy of payer data, which shows it
// with the question icon.
ui::Message noDataAvailableMessage(Language language, ui::Icon icon = ui::Icon::Information);
ui::Message priorPathNotSavedMessage(Language language, const std::filesystem::path& iniFile);
// The end of an import (not a message of the import itself: the command line's line).
std::string importSummary(const TransferOutcome& outcome);

// GetOldTfrDirs: the from directory and the three options.
class PriorImportSession {
public:
    PriorImportSession(shell::Globals& globals, ui::Ui& ui, std::filesystem::path settingsDir);

    Language language() const { return m_language; }
    const PriorImportTexts& texts() const { return m_texts; }
    const std::string& fromDir() const { return m_from; }
    const std::string& toDir() const { return m_to; }
    void setFromDir(std::string dir) { m_from = std::move(dir); }
    PriorImportOptions& options() { return m_options; }
    // The files read: the year before the working year's; nothing when that year's names are not known.
    const std::optional<PriorYearFiles>& source() const { return m_source; }

    // The "..." button: the folder chooser on the from directory.
    void select();
    // Continue: true when the window closes with result 1, having set
    // G:PriorDataPath, "DataPathQuorel" and G:RunMode; false keeps it open
    // with the focus on "...".
    bool continueStep();

private:
    shell::Globals& m_globals;
    ui::Ui& m_ui;
    std::filesystem::path m_settingsDir;
    Language m_language;
    PriorImportTexts m_texts;
    std::string m_from;
    std::string m_to;
    PriorImportOptions m_options;
    std::optional<PriorYearFiles> m_source;
};

// TransferOldWinData: the options window (runWindow returns true for
// Continue), then the import under a progress window. Whatever the end, the
// current payer and the shared file names are left as they were.
using RunPriorImportWindow = std::function<bool(PriorImportSession&)>;
void transferOldWinData(shell::Globals& globals, ui::Ui& ui, const std::filesystem::path& settingsDir,
                        const RunPriorImportWindow& runWindow);

}  // namespace nr4::transfer
