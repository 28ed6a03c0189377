#include "forms/label_printer.h"

#include "forms/alignment.h"
#include "forms/printer_copies.h"
#include "selection/jobs.h"
#include "shell/texts.h"

#include <algorithm>

namespace nr4::forms {
namespace {

using shell::Text;

constexpr Text payerTitle{"Mailing Labels - Payer", "Étiquettes d'Adresse - Payeur"};
constexpr Text recipientTitle{"Mailing Labels - Recipient", "Étiquettes d'Adresse - Bénéficiaire"};
constexpr Text paperLabels{"Labels", "Étiquettes d'adresse"};
constexpr Text autoSelect{"Auto select", "Choix automatique"};
constexpr Text noPrinter{"No printer is installed: the labels will be written to a PDF file.",
                         "Aucune imprimante n'est installée : les étiquettes seront écrites dans un fichier PDF.",
                         true};
constexpr int maxNumber = 9999;

bool payerJob(int job) { return job == selection::job::payerLabels; }

}  // namespace

std::string labelTrayName(int tray, Language language)
{
    return tray == 15 ? autoSelect.in(language) : trayName(tray, language);
}

LabelPrinterChoice::LabelPrinterChoice(settings::IniFile ini, int job, Language language, std::string currentPrinter,
                                       bool printersInstalled)
    : m_ini(std::move(ini))
    , m_job(job)
    , m_language(language)
    , m_printersInstalled(printersInstalled)
{
    const auto read = [this](const char* key) { return m_ini.readInt(labelsSection, key, 0); };
    const auto number = [&](const char* key) { return static_cast<int>(std::clamp<long>(read(key), 0, maxNumber)); };
    if (payerJob(job)) {
        m_nr4 = read("PayerNR4") != 0;
        m_onFile = read("PayerAll") != 0;
        m_extras = number("PayerQty");
    } else {
        m_nr4 = read("RcptNR4") != 0;
        m_onFile = read("RcptAll") != 0;
    }
    m_skip = number("SkipQty");
    // Two entries: a stored value other than 2 is the first.
    m_formType = m_ini.readInt(labelsSection, "FormType", 1) == 2 ? 2 : 1;
    m_printer = m_ini.read(labelsSection, "Printer", currentPrinter);
    refresh();
}

std::string LabelPrinterChoice::title() const { return (payerJob(m_job) ? payerTitle : recipientTitle).in(m_language); }

std::vector<std::string> LabelPrinterChoice::formTypes() const
{
    return {"Avery 05261 - 4\" x 1\"", "Avery 05260 - 2 5/8\" x 1\""};
}

void LabelPrinterChoice::selectFormType(int formType)
{
    m_formType = formType == 2 ? 2 : 1;
    refresh();
}

bool LabelPrinterChoice::extrasEnabled() const { return payerJob(m_job); }

void LabelPrinterChoice::setExtras(int extras)
{
    if (extrasEnabled())
        m_extras = std::clamp(extras, 0, maxNumber);
}

void LabelPrinterChoice::setSkip(int skip) { m_skip = std::clamp(skip, 0, maxNumber); }

std::string LabelPrinterChoice::paperDescription() const { return paperLabels.in(m_language); }

std::string LabelPrinterChoice::noPrinterText() const
{
    return m_printersInstalled ? std::string() : noPrinter.in(m_language);
}

void LabelPrinterChoice::refresh()
{
    if (!extrasEnabled())
        m_extras = 0;
    if (m_formType != m_previousFormType)
        m_tray = 265;
    m_previousFormType = m_formType;
}

void LabelPrinterChoice::printerChosen(const std::optional<ui::PrinterChoice>& choice)
{
    if (!choice)
        return;
    m_printer = choice->deviceName;
    m_tray = choice->paperBin;
}

std::optional<ui::Message> LabelPrinterChoice::continueChoice()
{
    if (!m_nr4 && !m_onFile && m_extras == 0)
        return noCopyMessage(m_language);
    const bool payer = payerJob(m_job);
    bool ok = true;
    auto write = [&](const char* key, const std::string& value) {
        ok = m_ini.write(labelsSection, key, value) == settings::IniStatus::Ok && ok;
    };
    write(payer ? "PayerNR4" : "RcptNR4", m_nr4 ? "1" : "0");
    write(payer ? "PayerAll" : "RcptAll", m_onFile ? "1" : "0");
    if (payer)
        write("PayerQty", std::to_string(m_extras));
    write("SkipQty", std::to_string(m_skip));
    write("FormType", std::to_string(m_formType));
    write("Printer", m_printer);
    write("PaperTray", std::to_string(m_tray));
    if (!ok)
        return ui::notice(title(), choicesNotSavedText(m_ini.path(), m_language));
    m_result = ui::RunEnd::Completed;
    return std::nullopt;
}

LabelPrinterCaptions labelPrinterCaptions(Language l)
{
    auto t = [l](const char* en, const char* fr) { return Text{en, fr}.in(l); };
    LabelPrinterCaptions c;
    c.formData = t("Form data", "Données de formulaire");
    c.beside = t("Labels", "Étiquettes");
    c.labelsGroup = t("Labels to print", "Copies à imprimer");
    c.onFile = t("On file", "Tous?");
    c.nr4Slips = t("NR4 slips", "Feuillets NR4");
    c.extras = t("Extras", "Autre");
    c.skip = t("Skip", "Sauter");
    c.printerGroup = t("Printer", "Imprimante");
    c.selectPrinter = t("&Select a Different One", "&Sélectionner une autre");
    c.selectionGroup = t("Current selection", "Sélection courante");
    c.printerPrompt = t("Printer", "Imprimante");
    c.trayPrompt = t("Paper tray", "Bac à papier");
    c.paperPrompt = t("Paper used is", "Papier est");
    c.continueButton = t("&Continue", "&Continuer");
    c.cancelButton = t("Cancel", "&Annuler");
    return c;
}

}  // namespace nr4::forms
