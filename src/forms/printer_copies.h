#pragma once

#include "platform/settings/ini_file.h"
#include "platform/ui/language.h"
#include "platform/ui/message.h"
#include "platform/ui/ui.h"

#include <array>
#include <filesystem>
#include <optional>
#include <string>

// The printer and copies window FnSelectPrinter apart from its widgets, and
// the job sections of "Kestrin.ini" it keeps.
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

// FnSelectPrinter's logic for one opening.
class PrinterCopiesChoice {
public:
    PrinterCopiesChoice(settings::IniFile ini, int job, Language language, std::string currentPrinter,
                        bool printersInstalled = true);

    int job() const { return m_job; }
    Language language() const { return m_language; }
    std::string title() const;
    std::vector<std::string> formTypes() const;
    bool formTypeEnabled() const { return false; }
    int formType() const { return m_formType; }
    void selectFormType(int formType);

    bool copy(Copy c) const { return m_settings.copy(c); }
    void setCopy(Copy c, bool on);
    bool copyEnabled(Copy c) const;

    const std::string& printer() const { return m_settings.printer; }
    int paperTray() const { return m_settings.paperTray; }
    std::string trayText() const { return trayName(m_settings.paperTray, m_language); }
    std::string paperDescription() const { return m_paper; }
    // With no printer installed the forms go to a PDF file; the window says so.
    bool printersInstalled() const { return m_printersInstalled; }
    std::string noPrinterText() const;

    // The current choice for the system's printer dialog, and its answer.
    ui::PrinterChoice printerChoice() const { return {m_settings.printer, m_settings.paperTray}; }
    void printerChosen(const std::optional<ui::PrinterChoice>& choice);

    // Continue: the message to show when no copy is chosen (the window stays),
    // else the settings are written and the result is Completed.
    std::optional<ui::Message> continueChoice();
    // A write that failed, in the language; empty when it went well.
    const std::string& writeError() const { return m_writeError; }
    // Completed once Continue went through; Cancelled otherwise.
    ui::RunEnd result() const { return m_result; }

    void refresh();

private:
    settings::IniFile m_ini;
    int m_job;
    Language m_language;
    PrinterSettings m_settings;
    int m_formType = 1;
    int m_previousFormType = 0;  // none before the first refresh
    std::string m_paper;
    bool m_printersInstalled;
    ui::RunEnd m_result = ui::RunEnd::Cancelled;
    std::string m_writeError;
};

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
