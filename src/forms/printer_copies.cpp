/*
 * Gives the printer window of the slips and the summary its stored choices and its words in both
 * languages. printerSection turns a job number into an INI section, and readPrinterSettings reads
 * that section key by key through copyKey, with a default for what is missing. The rest are texts
 * picked by language: tray names, captions and two messages. Nothing here keeps state or writes
 * the INI file.
 */
#include "forms/printer_copies.h"

#include "selection/jobs.h"
#include "shell/texts.h"

namespace nr4::forms {
namespace {

using shell::Text;

// In the order of Copy, which copyKey uses as the index: a new copy needs its key at the same
// place here.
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
constexpr Text noCopyTitle{"Required Information Missing", "Renseignements requis manquants"};
constexpr Text noCopyText{"In order to print forms, you must|choose at least one copy to print.",
                          "Vous devez choisir au moins une|copie afin d'imprimer des formulaires."};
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
    // Searched by number, as the numbers have gaps: 7 gives "Automatic", while 5 matches no entry
    // and falls through to unknownTray.
    for (const auto& t : trays)
        if (t.number == tray)
            return t.name.in(language);
    return unknownTray.in(language);
}

PrinterSettings readPrinterSettings(const settings::IniFile& ini, int job, const std::string& currentPrinter)
{
    const auto section = printerSection(job);
    PrinterSettings s;
    // Any nonzero value turns a copy on; a missing key reads as 0, so a section without these keys
    // starts with no copy ticked.
    for (auto c : allCopies)
        s.setCopy(c, ini.readInt(section, copyKey(c), 0) != 0);
    s.formType = static_cast<int>(ini.readInt(section, "FormType", 1));
    s.printer = ini.read(section, "Printer", currentPrinter);
    // 265 is "Auto select" in trays, so without a stored tray the window still has a name to show.
    s.paperTray = static_cast<int>(ini.readInt(section, "PaperTray", 265));
    return s;
}

ui::Message noCopyMessage(Language language)
{
    return ui::notice(noCopyTitle.in(language), noCopyText.in(language), ui::Beep::Asterisk);
}

std::string choicesNotSavedText(const std::filesystem::path& file, Language language)
{
    auto text = writeFailed.in(language);
    // Both languages of writeFailed must keep their %1: without it find gives npos and replace
    // throws std::out_of_range.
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
    // In the order of Copy: the window takes each caption by the copy's index.
    c.copies = {t("Government", "Gouvernement"), t("Recipient", "Bénéficiaire"), t("Payer", "Payeur"),
                t("Office", "Bureau"), t("Extra", "Autre")};
    return c;
}

}  // namespace nr4::forms
