/*
 * Builds the main frame's title and its notices, picking the English or French text by the
 * language passed in.
 */
#include "shell/frame_rules.h"

#include "shell/texts.h"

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
    // No beep is passed here, so the default of ui::notice applies.
    return ui::notice(title.in(language), text.in(language));
}

// The year is read at the call: after currentTaxYear changes, the title has to be built again.
std::string frameTitle(const GlobalValues& values) { return "NR4 - " + values.currentTaxYear.text(); }

}  // namespace nr4::shell
