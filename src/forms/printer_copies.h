#pragma once

#include "platform/settings/ini_file.h"
#include "platform/text/language.h"
#include "platform/ui/message.h"
#include "platform/ui/ui.h"

#include <array>
#include <filesystem>
#include <optional>
#include <string>

// The copies of the printer window FnSelectPrinter and the job sections of
// "Kestrin.ini" that keep them (its logic is a JobPrinterChoice).
namespace nr4::forms {

enum class Copy { Govt, Rcpt, Payer, Office, Extra };
inline constexpr std::array<Copy, 5> allCopies = {Copy::Govt, Copy::Rcpt, Copy::Payer, Copy::Office, Copy::Extra};

struct PrinterSettings {
    std::array<bool, 5> copies{};  // by Copy
    int formType = 1;
    std::string printer;
    int paperTray = 265;

    bool copy(Copy c) const { return copies[static_cast<std::size_t>(c)]; }
    void setCopy(Copy c, bool on) { copies[static_cast<std::size_t>(c)] = on; }
};

// "NR4 slips" for job 601, "NR4 summary" for 106; empty for any other job.
std::string printerSection(int job);
// The INI key of a copy: "Govt", "Rcpt", "Payer", "Office", "Extra".
const char* copyKey(Copy copy);
// The name of a paper-bin number in the language; "UNKNOWN" / "INCONNU" for others.
std::string trayName(int tray, Language language);

// The job's stored choices; the printer defaults to the current one.
PrinterSettings readPrinterSettings(const settings::IniFile& ini, int job, const std::string& currentPrinter);

ui::Message noCopyMessage(Language language);
// The choices of a printer window could not be written to file.
std::string choicesNotSavedText(const std::filesystem::path& file, Language language);

// The window's captions.
struct PrinterCopiesCaptions {
    std::string formData, copiesGroup, printerGroup, selectPrinter, selectionGroup, printerPrompt, trayPrompt,
        paperPrompt, continueButton, cancelButton, pdfPerRecipient;
    std::array<std::string, 5> copies;
};
PrinterCopiesCaptions printerCopiesCaptions(Language language);

}  // namespace nr4::forms
