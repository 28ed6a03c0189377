#pragma once

#include "platform/text/language.h"
#include "platform/ui/message.h"
#include "transfer/payer_transfer.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace nr4::shell {
class Globals;
}
namespace nr4::ui {
class Ui;
}

// Copying chosen payers with their recipients from one data directory into
// another (TransferWinData), with the directories window's logic
// (GetDataTfrDirs). The copy names its files itself: the shared file names
// keep pointing at the current data directory, for the windows open meanwhile.
namespace nr4::transfer {

// The payer and recipient files of the two directories.
struct CopyFiles {
    std::string fromParent;
    std::string fromChild;
    std::string toParent;
    std::string toChild;
};
CopyFiles copyFilesOf(const std::string& fromDir, const std::string& toDir);

struct PayerCopyRequest {
    CopyFiles files;
    std::filesystem::path programDir;
    std::vector<std::int64_t> payerIds;  // in the order to copy
    std::chrono::milliseconds commitEvery = groupedCommits;
    std::string lookupName = std::string(store::englishLookupFileName);  // the copied codes are held against it
};

// Copies the payers (every field, the counts included) and all their
// recipients, under new ids of the to directory.
TransferOutcome copyPayerData(const PayerCopyRequest& request, ui::Progress* progress);

// True when dir holds a payer file with something in it.
bool hasPayerData(const std::string& dir);

// The payers of a directory's payer file in name order, for a copy of all.
records::Result payersOf(const std::string& dir, const std::filesystem::path& programDir,
                         std::vector<std::int64_t>& ids);

struct CopyDirsTexts {
    std::string title;
    std::string fromPrompt;
    std::string toPrompt;
    std::string continueButton;
    std::string cancelButton;
    std::string browseButton;
    std::string progressTitle;
};
CopyDirsTexts copyDirsTexts(Language language);
inline constexpr const char* copyDirsHelpTopic = "CopyPayerData.htm";
inline constexpr const char* copyDirsHelpFile = "NR4Help08.chm";

ui::Message copyOperatorRequiredMessage(Language language);
ui::Message fromEqualsToQuestion(Language language);

// GetDataTfrDirs: the two directories.
class CopyDirsSession {
public:
    CopyDirsSession(shell::Globals& globals, ui::Ui& ui);

    Language language() const { return m_language; }
    const CopyDirsTexts& texts() const { return m_texts; }
    const std::string& fromDir() const { return m_from; }
    const std::string& toDir() const { return m_to; }
    void setFromDir(std::string dir) { m_from = std::move(dir); }
    void setToDir(std::string dir) { m_to = std::move(dir); }

    void selectFrom();
    void selectTo();
    // Continue: the files of both directories when the window closes with
    // result 1; nothing keeps it open with the focus on the from "...".
    std::optional<CopyFiles> continueStep();

private:
    std::string select(const std::string& start);

    shell::Globals& m_globals;
    ui::Ui& m_ui;
    Language m_language;
    CopyDirsTexts m_texts;
    std::string m_from;
    std::string m_to;
};

// The payer selection of job 101 on the from directory's payer file: the
// payers chosen in TF_:PayerKey order, or nothing when cancelled or empty.
using RunCopyDirsWindow = std::function<std::optional<CopyFiles>(CopyDirsSession&)>;
using PayerSelection
    = std::function<std::optional<std::vector<std::int64_t>>(const CopyFiles& files, bool preselectCurrent)>;

// TransferWinData. Whatever the end, the shared file names and the current
// payer are as they were.
void transferWinData(shell::Globals& globals, ui::Ui& ui, const RunCopyDirsWindow& runWindow,
                     const PayerSelection& selectPayers);

}  // namespace nr4::transfer
