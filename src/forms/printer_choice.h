#pragma once

#include "forms/printer_copies.h"
#include "platform/settings/ini_file.h"
#include "platform/text/language.h"
#include "platform/ui/message.h"
#include "platform/ui/ui.h"

#include <optional>
#include <string>
#include <vector>

// The printer window of a print job apart from its widgets: FnSelectPrinter
// for the slips (601) and the summary (106), with the copies to print, kept in
// the job's section of "Kestrin.ini"; FnSelectPrinterLabels for the payer
// (110) and recipient (605) labels, with the stock, the kinds of labels, the
// extras and the positions to skip, kept in section "Labels" for both.
namespace nr4::forms {

class JobPrinterChoice {
public:
    JobPrinterChoice(settings::IniFile ini, int job, Language language, std::string currentPrinter,
                     bool printersInstalled = true);

    int job() const { return m_job; }
    Language language() const { return m_language; }
    std::string title() const;
    std::vector<std::string> formTypes() const;  // the labels: the two stocks, the 4-inch first
    bool formTypeEnabled() const { return m_labels; }
    int formType() const { return m_settings.formType; }
    void selectFormType(int formType);

    // The copies of the slips and the summary.
    bool copy(Copy c) const { return m_settings.copy(c); }
    void setCopy(Copy c, bool on);
    bool copyEnabled(Copy c) const;

    // The labels' kinds, extras and skip.
    bool onFile() const { return m_onFile; }  // "PayerAll" or "RcptAll"
    bool nr4Slips() const { return m_nr4; }  // "PayerNR4" or "RcptNR4"
    int extras() const { return m_extras; }
    bool extrasEnabled() const;
    int skip() const { return m_skip; }
    void setOnFile(bool on) { m_onFile = on; }
    void setNr4Slips(bool on) { m_nr4 = on; }
    void setExtras(int extras);  // 0 to 9999
    void setSkip(int skip);

    const std::string& printer() const { return m_settings.printer; }
    int paperTray() const { return m_settings.paperTray; }
    std::string trayText() const;
    std::string paperDescription() const;
    // With no printer installed the pages go to a PDF file; the window says so.
    bool printersInstalled() const { return m_printersInstalled; }
    std::string noPrinterText() const;

    // The current choice for the system's printer dialog, and its answer.
    ui::PrinterChoice printerChoice() const { return {m_settings.printer, m_settings.paperTray}; }
    void printerChosen(const std::optional<ui::PrinterChoice>& choice);

    // Continue: the message to show when nothing is chosen to print (the
    // window stays), else the settings are written and the result is Completed.
    std::optional<ui::Message> continueChoice();
    // A write that failed, in the language; empty when it went well.
    const std::string& writeError() const { return m_writeError; }
    // Completed once Continue went through; Cancelled otherwise.
    ui::RunEnd result() const { return m_result; }

    void refresh();

private:
    bool labelsWrite();
    bool copiesWrite();

    settings::IniFile m_ini;
    int m_job;
    Language m_language;
    bool m_labels;  // the label window, else the copies window
    PrinterSettings m_settings;
    int m_previousFormType = 0;  // none before the first refresh
    std::string m_paper;
    bool m_onFile = false;
    bool m_nr4 = false;
    int m_extras = 0;
    int m_skip = 0;
    bool m_printersInstalled;
    ui::RunEnd m_result = ui::RunEnd::Cancelled;
    std::string m_writeError;
};

}  // namespace nr4::forms
