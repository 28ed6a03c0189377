#include "forms/printer_copies.h"

#include "selection/jobs.h"
#include "shell/texts.h"

namespace nr4::forms {
namespace {

using shell::Text;

constexpr const char* keys[] = {"Govt", "Rcpt", "Payer", "Office", "Extra"};

struct Tray {
    int number;
    Text name;
};
constexpr Tray trays[] = {
    {1, {"Upper tray", "Tiroir du haut"}},    {2, {"Lower tray", "Tiroir du bas"}},
    {3, {"Middle tray", "Tiroir du centre"}}, {4, {"Manual feed", "Alimentation manuelle"}},
    {7, {"Automatic", "Automatique"}},        {8, {"Tractor feed", "Alimentation continue"}},
    {11, {"Large bin", "Grand bac"}},         {265, {"Auto select", "Choix automatique"}},
};
constexpr Text unknownTray{"UNKNOWN", "INCONNU"};
constexpr Text laserPlain{"Laser-Plain Paper", "Papier ordinaire-Laser"};
constexpr Text letterWhite{"Letter - White", "Blanc-Format lettre"};
constexpr Text slipsTitle{"Printing NR4 Slips", "Impression feuillets NR4"};
constexpr Text summaryTitle{"Printing NR4 Summary Forms", "Impression formulaires NR4 Sommaire"};
constexpr Text noCopyTitle{"Required Information Missing", "Renseignements requis manquants"};
constexpr Text noCopyText{"In order to print forms, you must|choose at least one copy to print.",
                          "Vous devez choisir au moins une|copie afin d'imprimer des formulaires."};
constexpr Text noPrinter{"No printer is installed: the forms will be written to a PDF file.",
                         "Aucune imprimante n'est installée : les formulaires seront écrits dans un fichier PDF."};
constexpr Text writeFailed{"The choices could not be saved in %1.", "Les choix n'ont pu être enregistrés dans %1."};

}  // namespace

std::string printerSection(int job)
{
    if (job == selection::job::slips)
        return "NR4 slips";
    if (job == selection::job::summary)
        return "NR4 summary";
    return {};
}

const char* copyKey(Copy copy) { return keys[static_cast<std::size_t>(copy)]; }

std::string trayName(int tray, Language language)
{
    for (const auto& t : trays)
        if (t.number == tray)
            return t.name.in(language);
    return unknownTray.in(language);
}

PrinterSettings readPrinterSettings(const settings::IniFile& ini, int job, const std::string& currentPrinter)
{
    const auto section = printerSection(job);
    PrinterSettings s;
    for (auto c : allCopies)
        s.setCopy(c, ini.readInt(section, copyKey(c), 0) != 0);
    s.formType = static_cast<int>(ini.readInt(section, "FormType", 1));
    s.printer = ini.read(section, "Printer", currentPrinter);
    s.paperTray = static_cast<int>(ini.readInt(section, "PaperTray", 265));
    return s;
}

ui::Message noCopyMessage(Language language)
{
    return ui::notice(noCopyTitle.in(language), noCopyText.in(language), ui::Beep::Asterisk);
}

PrinterCopiesChoice::PrinterCopiesChoice(settings::IniFile ini, int job, Language language, std::string currentPrinter,
                                         bool printersInstalled)
    : m_ini(std::move(ini))
    , m_job(job)
    , m_language(language)
    , m_printersInstalled(printersInstalled)
{
    m_settings = readPrinterSettings(m_ini, job, currentPrinter);
    // One entry only: any stored position selects it.
    m_formType = 1;
    refresh();
}

std::string PrinterCopiesChoice::title() const
{
    return (m_job == selection::job::summary ? summaryTitle : slipsTitle).in(m_language);
}

std::vector<std::string> PrinterCopiesChoice::formTypes() const { return {laserPlain.in(m_language)}; }

void PrinterCopiesChoice::selectFormType(int formType)
{
    m_formType = formType;
    refresh();
}

void PrinterCopiesChoice::setCopy(Copy c, bool on)
{
    if (copyEnabled(c))
        m_settings.setCopy(c, on);
}

bool PrinterCopiesChoice::copyEnabled(Copy c) const { return !(m_job == selection::job::summary && c == Copy::Rcpt); }

std::string PrinterCopiesChoice::noPrinterText() const
{
    return m_printersInstalled ? std::string() : noPrinter.in(m_language);
}

void PrinterCopiesChoice::refresh()
{
    if (m_job == selection::job::summary) {
        m_paper = letterWhite.in(m_language);
        m_settings.setCopy(Copy::Rcpt, false);
    } else if (m_formType == 1 || m_formType == 2) {
        m_paper = letterWhite.in(m_language);
    }
    if (m_formType != m_previousFormType)
        m_settings.paperTray = 265;
    m_previousFormType = m_formType;
}

void PrinterCopiesChoice::printerChosen(const std::optional<ui::PrinterChoice>& choice)
{
    if (!choice)
        return;
    m_settings.printer = choice->deviceName;
    m_settings.paperTray = choice->paperBin;
}

std::optional<ui::Message> PrinterCopiesChoice::continueChoice()
{
    bool any = false;
    for (auto c : allCopies)
        any = any || m_settings.copy(c);
    if (!any)
        return noCopyMessage(m_language);
    const auto section = printerSection(m_job);
    bool ok = true;
    for (auto c : allCopies)
        ok = m_ini.write(section, copyKey(c), m_settings.copy(c) ? "1" : "0") == settings::IniStatus::Ok && ok;
    ok = m_ini.write(section, "FormType", std::to_string(m_formType)) == settings::IniStatus::Ok && ok;
    ok = m_ini.write(section, "Printer", m_settings.printer) == settings::IniStatus::Ok && ok;
    ok = m_ini.write(section, "PaperTray", std::to_string(m_settings.paperTray)) == settings::IniStatus::Ok && ok;
    if (!ok) {
        m_writeError = choicesNotSavedText(m_ini.path(), m_language);
        return ui::notice(title(), m_writeError);
    }
    m_result = ui::RunEnd::Completed;
    return std::nullopt;
}

std::string choicesNotSavedText(const std::filesystem::path& file, Language language)
{
    auto text = writeFailed.in(language);
    text.replace(text.find("%1"), 2, file.string());
    return text;
}

PrinterCopiesCaptions printerCopiesCaptions(Language l)
{
    auto t = [l](const char* en, const char* fr) { return Text{en, fr}.in(l); };
    PrinterCopiesCaptions c;
    c.formData = t("Form data", "Données de formulaire");
    c.copiesGroup = t("Copies to print", "Copies à imprimer");
    c.printerGroup = t("Printer", "Imprimante");
    c.selectPrinter = t("&Select a Different One", "&Sélectionner une autre");
    c.selectionGroup = t("Current selection", "Sélection courante");
    c.printerPrompt = t("Printer", "Imprimante");
    c.trayPrompt = t("Paper tray", "Bac à papier");
    c.paperPrompt = t("Paper used is", "Papier est");
    c.continueButton = t("&Continue", "&Continuer");
    c.cancelButton = t("Cancel", "&Annuler");
    c.pdfPerRecipient = shell::ourFrench("&PDF for Each Recipient...", "&PDF par bénéficiaire...").in(l);
    c.copies = {t("Government", "Gouvernement"), t("Recipient", "Bénéficiaire"), t("Payer", "Payeur"),
                t("Office", "Bureau"), t("Extra", "Autre")};
    return c;
}

}  // namespace nr4::forms
