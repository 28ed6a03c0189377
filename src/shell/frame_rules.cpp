/*
 * Composes the wording the frame shows in messages, start hint, status zones and title, and finds
 * out whether a payer is on file. The text functions work only from their arguments, picking the
 * English or French half of a pair at each call, so a language change takes effect the next time
 * they are called. The payer check opens a file set of its own and shares nothing with the
 * windows.
 */
#include "shell/frame_rules.h"

#include "platform/text/windows1252.h"
#include "shell/menu_commands.h"
#include "shell/texts.h"
#include "store/file_set.h"

#include <algorithm>

namespace nr4::shell {

ui::Message payerRequiredMessage(Language language)
{
    static constexpr Text title{"Payer Required", "Payeur requis"};
    static constexpr Text text{
        "Before you can proceed,|you must select a payer.|See the menu item  Browse -- Payer.",
        "Avant de procéder,|vous devez choisir un payeur.|Voir le point du menu Parcourir -- Payeur."};
    return ui::notice(title.in(language), text.in(language), ui::Beep::Exclamation);
}

ui::Message notAvailableMessage(Language language)
{
    static constexpr Text title{"Not Available Yet", "Pas encore disponible"};
    static constexpr Text text{"This function is not available in this version of the program yet.",
                               "Cette fonction n'est pas encore offerte dans cette version du logiciel."};
    return ui::notice(title.in(language), text.in(language));
}

std::string startHint(const MenuTextContext& context)
{
    static constexpr Text text{
        "To start: add an operator and a payer (%Browse > %Operators, %Payers), import (%File > %Prior, %Import), "
        "or load the demonstration data with nr4 demo.",
        "Pour commencer : ajoutez un opérateur et un payeur (%Browse > %Operators, %Payers), importez "
        "(%File > %Prior, %Import), ou chargez les données de démonstration avec nr4 demo."};
    // The item found is used without a test, so each name passed here must exist in the menu
    // table; renaming an item there means renaming it here. The mark for the access key is
    // dropped: "&Recipients" becomes "Recipients".
    const auto item = [&](std::string_view name) {
        std::string caption = menuText(*findMenuItem(name), context);
        std::erase(caption, '&');
        // "Import an NR4 XML return..." names the item; the dots only say that a window follows.
        while (!caption.empty() && caption.back() == '.')
            caption.pop_back();
        return caption;
    };
    // Placeholders go by name, not position, so each language can order its sentence freely as
    // long as it keeps these six names.
    return text::replacePlaceholders(text.in(context.language),
                                     {{"Prior", item("?FILEIMPORTOLDDATA")},
                                      {"Browse", item("?BROWSEMENU")},
                                      {"Operators", item("?BROWSEOPERATORS")},
                                      {"Payers", item("?BROWSEPAYERS")},
                                      {"File", item("?FILEMENU")},
                                      {"Import", item("?FILEIMPORTXML")}});
}

bool noPayerOnFile(const store::FileNames& names)
{
    store::FileSet files([names] { return names; });
    // MustExist makes an absent file come back as FileMissing, which the next test counts as
    // having no payer.
    const auto opened = files.open(store::FileId::Payer, records::OpenMode::MustExist, records::KeyRepair::Report);
    if (opened.status() == records::Status::FileMissing)
        return true;
    if (!opened)
        return false;
    const auto count = files.file(store::FileId::Payer).count();
    files.close(store::FileId::Payer);
    // A count that failed gives false, as does a count of 1 or more; only a proven zero means that
    // no payer is there.
    return count && *count == 0;
}

std::string payerStatusText(Language language, std::string_view name)
{
    static constexpr Text payerStatus{"Payer = ", "Payeur = "};
    return payerStatus.in(language) + std::string(name);
}

std::string payerTypeStatusText(Language language, std::string_view dataType)
{
    static constexpr Text typeOriginal{"Type = Original"};
    static constexpr Text typeAmended{"Type = AMENDED", "Type = MODIFIÉ"};
    static constexpr Text typeCancelled{"Type = CANCELLED", "Type = ANNULÉ"};
    // Trailing blanks are cut before comparing, so "2 " still means amended. An empty or unknown
    // type ends up as original.
    const auto type = text::trimRight(dataType);
    if (type == "2")
        return typeAmended.in(language);
    if (type == "3")
        return typeCancelled.in(language);
    return typeOriginal.in(language);
}

std::string frameTitle(const GlobalValues& values) { return "NR4 - " + values.currentTaxYear.text(); }

}  // namespace nr4::shell
