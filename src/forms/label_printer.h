#pragma once

#include "platform/settings/ini_file.h"
#include "platform/ui/language.h"
#include "platform/ui/message.h"
#include "platform/ui/ui.h"

#include <optional>
#include <string>
#include <vector>

// The label window FnSelectPrinterLabels apart from its widgets: the stock,
// the kinds of labels, the extras and the positions to skip, the printer and
// its tray, kept in section "Labels" of "Kestrin.ini" for both label jobs.
namespace nr4::forms {

// The tray names of the printer window, and 15 as "Auto select" too.
std::string labelTrayName(int tray, Language language);

class LabelPrinterChoice {
public:
    // job: 110 payer labels, 605 recipient labels.
    LabelPrinterChoice(settings::IniFile ini, int job, Language language, std::string currentPrinter,
                       bool printersInstalled = true);

    int job() const { return m_job; }
    Language language() const { return m_language; }
    std::string title() const;
    std::vector<std::string> formTypes() const;  // the two stocks, the 4-inch first
    int formType() const { return m_formType; }
    void selectFormType(int formType);

    bool onFile() const { return m_onFile; }  // "PayerAll" or "RcptAll"
    bool nr4Slips() const { return m_nr4; }  // "PayerNR4" or "RcptNR4"
    int extras() const { return m_extras; }
    bool extrasEnabled() const;
    int skip() const { return m_skip; }
    void setOnFile(bool on) { m_onFile = on; }
    void setNr4Slips(bool on) { m_nr4 = on; }
    void setExtras(int extras);  // 0 to 9999
    void setSkip(int skip);

    const std::string& printer() const { return m_printer; }
    int paperTray() const { return m_tray; }
    std::string trayText() const { return labelTrayName(m_tray, m_language); }
    std::string paperDescription() const;
    bool printersInstalled() const { return m_printersInstalled; }
    std::string noPrinterText() const;

    ui::PrinterChoice printerChoice() const { return {m_printer, m_tray}; }
    void printerChosen(const std::optional<ui::PrinterChoice>& choice);

    // Continue: the message to show when no kind of label is chosen (the
    // window stays), else the settings are written and the result is Completed.
    std::optional<ui::Message> continueChoice();
    // Completed once Continue went through; Cancelled otherwise.
    ui::RunEnd result() const { return m_result; }

    void refresh();

private:
    settings::IniFile m_ini;
    int m_job;
    Language m_language;
    int m_formType = 1;
    int m_previousFormType = 0;  // none before the first refresh
    bool m_onFile = false;
    bool m_nr4 = false;
    int m_extras = 0;
    int m_skip = 0;
    std::string m_printer;
    int m_tray = 265;
    bool m_printersInstalled;
    ui::RunEnd m_result = ui::RunEnd::Cancelled;
};

struct LabelPrinterCaptions {
    std::string formData, beside, labelsGroup, onFile, nr4Slips, extras, skip, printerGroup, selectPrinter,
        selectionGroup, printerPrompt, trayPrompt, paperPrompt, continueButton, cancelButton;
};
LabelPrinterCaptions labelPrinterCaptions(Language language);

}  // namespace nr4::forms
