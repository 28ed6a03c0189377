/*
 * Holds the state behind the printer window for slips, summaries and the two label jobs: it loads
 * the stored choices, applies changes under the rules of the job and writes them back. The
 * constructor fixes once whether the job prints labels, and nearly every method branches on that.
 * Changes of the form type go through refresh, which keeps paper, tray and copies in step with it.
 * Nothing is stored until continueChoice, which checks that something is to be printed, saves, and
 * only then marks the choice as completed.
 */
#include "forms/printer_choice.h"

#include "forms/alignment.h"
#include "forms/label_printer.h"
#include "selection/jobs.h"
#include "shell/texts.h"

#include <algorithm>

namespace nr4::forms {
namespace {

using shell::Text;

constexpr Text laserPlain{"Laser-Plain Paper", "Papier ordinaire-Laser"};
constexpr Text letterWhite{"Letter - White", "Blanc-Format lettre"};
constexpr Text slipsTitle{"Printing NR4 Slips", "Impression feuillets NR4"};
constexpr Text summaryTitle{"Printing NR4 Summary Forms", "Impression formulaires NR4 Sommaire"};
constexpr Text noPrinterForms{"No printer is installed: the forms will be written to a PDF file.",
                              "Aucune imprimante n'est installée : les formulaires seront écrits dans un fichier PDF."};
constexpr Text payerTitle{"Mailing Labels - Payer", "Étiquettes d'Adresse - Payeur"};
constexpr Text recipientTitle{"Mailing Labels - Recipient", "Étiquettes d'Adresse - Bénéficiaire"};
constexpr Text paperLabels{"Labels", "Étiquettes d'adresse"};
constexpr Text noPrinterLabels{"No printer is installed: the labels will be written to a PDF file.",
                               "Aucune imprimante n'est installée : les étiquettes seront écrites dans un fichier PDF.",
                               true};
// Upper limit for the extras and the positions to skip, both when they are read and when they are
// set.
constexpr int maxNumber = 9999;

bool labelJob(int job) { return job == selection::job::payerLabels || job == selection::job::recipientLabels; }

}  // namespace

JobPrinterChoice::JobPrinterChoice(settings::IniFile ini, int job, Language language, std::string currentPrinter,
                                   bool printersInstalled)
    : m_ini(std::move(ini))
    , m_job(job)
    , m_language(language)
    , m_labels(labelJob(job))
    , m_printersInstalled(printersInstalled)
{
    if (!m_labels) {
        m_settings = readPrinterSettings(m_ini, job, currentPrinter);
        // One entry only: any stored position selects it.
        m_settings.formType = 1;
    } else {
        const auto read = [this](const char* key) { return m_ini.readInt(labelsSection, key, 0); };
        // Clamped while still a long and narrowed afterwards, so a huge stored number cannot wrap:
        // 12000 becomes 9999 and -3 becomes 0.
        const auto number
            = [&](const char* key) { return static_cast<int>(std::clamp<long>(read(key), 0, maxNumber)); };
        if (job == selection::job::payerLabels) {
            m_nr4 = read("PayerNR4") != 0;
            m_onFile = read("PayerAll") != 0;
            m_extras = number("PayerQty");
        } else {
            m_nr4 = read("RcptNR4") != 0;
            m_onFile = read("RcptAll") != 0;
        }
        m_skip = number("SkipQty");
        // Two entries: a stored value other than 2 is the first.
        m_settings.formType = m_ini.readInt(labelsSection, "FormType", 1) == 2 ? 2 : 1;
        m_settings.printer = m_ini.read(labelsSection, "Printer", currentPrinter);
    }
    // Needed after loading too: it sets the paper text and clears a recipient copy stored for the
    // summary.
    refresh();
}

std::string JobPrinterChoice::title() const
{
    if (m_labels)
        return (m_job == selection::job::payerLabels ? payerTitle : recipientTitle).in(m_language);
    return (m_job == selection::job::summary ? summaryTitle : slipsTitle).in(m_language);
}

// The order matters: the first entry is form type 1 and the second is 2, the numbers that
// selectFormType takes and the settings store.
std::vector<std::string> JobPrinterChoice::formTypes() const
{
    if (m_labels)
        return {"Avery 05261 - 4\" x 1\"", "Avery 05260 - 2 5/8\" x 1\""};
    return {laserPlain.in(m_language)};
}

// For labels any value other than 2 falls back to 1, as it does when the settings are read.
void JobPrinterChoice::selectFormType(int formType)
{
    m_settings.formType = m_labels ? (formType == 2 ? 2 : 1) : formType;
    refresh();
}

// A copy the job does not offer is ignored without a message.
void JobPrinterChoice::setCopy(Copy c, bool on)
{
    if (copyEnabled(c))
        m_settings.setCopy(c, on);
}

bool JobPrinterChoice::copyEnabled(Copy c) const
{
    return !m_labels && !(m_job == selection::job::summary && c == Copy::Rcpt);
}

bool JobPrinterChoice::extrasEnabled() const { return m_job == selection::job::payerLabels; }

void JobPrinterChoice::setExtras(int extras)
{
    if (extrasEnabled())
        m_extras = std::clamp(extras, 0, maxNumber);
}

// Both label jobs use it, unlike the extras, since either may start on a partly used sheet.
void JobPrinterChoice::setSkip(int skip) { m_skip = std::clamp(skip, 0, maxNumber); }

std::string JobPrinterChoice::trayText() const
{
    return m_labels ? labelTrayName(m_settings.paperTray, m_language) : trayName(m_settings.paperTray, m_language);
}

std::string JobPrinterChoice::paperDescription() const { return m_labels ? paperLabels.in(m_language) : m_paper; }

std::string JobPrinterChoice::noPrinterText() const
{
    if (m_printersInstalled)
        return {};
    return (m_labels ? noPrinterLabels : noPrinterForms).in(m_language);
}

void JobPrinterChoice::refresh()
{
    if (m_labels) {
        if (!extrasEnabled())
            m_extras = 0;
    } else if (m_job == selection::job::summary) {
        m_paper = letterWhite.in(m_language);
        // Set on m_settings directly, because this class's own setCopy ignores a copy that is not
        // enabled. Left on, it would satisfy continueChoice for a summary with no other copy.
        m_settings.setCopy(Copy::Rcpt, false);
    } else if (m_settings.formType == 1 || m_settings.formType == 2) {
        m_paper = letterWhite.in(m_language);
    }
    // Only a real change of form type resets the tray. Choosing the same type again keeps the tray
    // picked with the printer, while going from 1 to 2 discards it.
    if (m_settings.formType != m_previousFormType)
        m_settings.paperTray = 265;
    m_previousFormType = m_settings.formType;
}

// No choice means the printer and tray stay as they were. Otherwise both change together, since a
// bin belongs to its printer.
void JobPrinterChoice::printerChosen(const std::optional<ui::PrinterChoice>& choice)
{
    if (!choice)
        return;
    m_settings.printer = choice->deviceName;
    m_settings.paperTray = choice->paperBin;
}

// Returns the message to show, or nullopt when the window may close. m_result becomes Completed
// only after every write has succeeded; after a failed save some keys may already hold the new
// values.
std::optional<ui::Message> JobPrinterChoice::continueChoice()
{
    bool any = m_labels && (m_nr4 || m_onFile || m_extras != 0);
    for (auto c : allCopies)
        any = any || m_settings.copy(c);
    if (!any)
        return noCopyMessage(m_language);
    if (!(m_labels ? labelsWrite() : copiesWrite())) {
        m_writeError = choicesNotSavedText(m_ini.path(), m_language);
        return ui::notice(title(), m_writeError);
    }
    m_result = ui::RunEnd::Completed;
    return std::nullopt;
}

// Tries every key even after one has failed and reports whether all were stored.
bool JobPrinterChoice::labelsWrite()
{
    const bool payer = m_job == selection::job::payerLabels;
    bool ok = true;
    auto write = [&](const char* key, const std::string& value) {
        ok = m_ini.write(labelsSection, key, value) == settings::IniStatus::Ok && ok;
    };
    write(payer ? "PayerNR4" : "RcptNR4", m_nr4 ? "1" : "0");
    write(payer ? "PayerAll" : "RcptAll", m_onFile ? "1" : "0");
    // Recipient labels leave the payers' stored extras alone. The keys below are shared by both
    // label jobs, so one job goes on at the sheet position the other has left.
    if (payer)
        write("PayerQty", std::to_string(m_extras));
    write("SkipQty", std::to_string(m_skip));
    write("FormType", std::to_string(m_settings.formType));
    write("Printer", m_settings.printer);
    write("PaperTray", std::to_string(m_settings.paperTray));
    return ok;
}

bool JobPrinterChoice::copiesWrite()
{
    // The section depends on the job, so slips and summaries keep separate copies and printers,
    // unlike the label jobs with their common section.
    const auto section = printerSection(m_job);
    bool ok = true;
    auto write = [&](const char* key, const std::string& value) {
        ok = m_ini.write(section, key, value) == settings::IniStatus::Ok && ok;
    };
    for (auto c : allCopies)
        write(copyKey(c), m_settings.copy(c) ? "1" : "0");
    write("FormType", std::to_string(m_settings.formType));
    write("Printer", m_settings.printer);
    write("PaperTray", std::to_string(m_settings.paperTray));
    return ok;
}

}  // namespace nr4::forms
