/*
 * Supplies the wording of the label printer window in English or French: labelPrinterCaptions
 * fills one struct with the captions in the language asked for, and labelTrayName gives the name
 * of a paper tray.
 */
#include "forms/label_printer.h"

#include "forms/printer_copies.h"
#include "shell/texts.h"

namespace nr4::forms {
namespace {

using shell::Text;

constexpr Text autoSelect{"Auto select", "Choix automatique"};
}  // namespace

std::string labelTrayName(int tray, Language language)
{
    // 15 is caught before trayName sees it, so here it reads "Auto select" or "Choix automatique";
    // every other number gets the name that trayName returns.
    return tray == 15 ? autoSelect.in(language) : trayName(tray, language);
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
