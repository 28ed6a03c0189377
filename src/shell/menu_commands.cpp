/*
 * Holds the whole menu as one table and works out the words shown for each row. The frame builds
 * its menus by walking the table in order and finds commands by name, while menuText(), menuHint()
 * and menuPath() turn a row into a caption, a status bar hint or a readable path. Captions depend
 * on the language, the brand, the previous tax year and whether the user has switched back to
 * English. Nothing here changes after the table is built, so the functions can be called in any
 * order.
 */
#include "shell/menu_commands.h"

#include "shell/texts.h"

namespace nr4::shell {

using K = CommandKind;

// The rows are built on the first call and kept until the program ends, so a pointer from
// findMenuItem() stays valid.
const std::vector<MenuItem>& menuItems()
{
    // Each row gives name, parent, English, English after switching back, French, hint and kind,
    // then optionally the run mode and a separator before it. A parent must stand above its
    // children, and siblings appear in row order. An empty French or second English text falls
    // back to the first English one. Rows that open related windows differ by run mode:
    // "?FORMSNR4SOME" has 1 and "?FORMSNR4ALL" has 2.
    static const std::vector<MenuItem> items{
        {"?FILEMENU", "", "&File", "", "&Fichier", "", K::Menu},
        {"?FILEFRENCH", "?FILEMENU", "&Français", "", "&English", "", K::SwitchLanguage},
        {"?DATAPATH", "?FILEMENU", "&Datapath", "", "&Chemin de données", "Select the data directory", K::Window},
        {"?FILEPREFERENCES", "?FILEMENU", "P&references", "", "P&références", "", K::Window},
        {"?FILEDATATRANSFER", "?FILEMENU", "&Copy Payer Data", "&Transfer Win Data", "&Transférer données", "",
         K::Window, 0, true},
        {"?FILEIMPORTOLDDATA", "?FILEMENU", "&Import %Year Data", "", "&Importer données - %Year", "", K::Window},
        {"?FILEIMPORTXML", "?FILEMENU", "Import an &NR4 XML return...", "", "Importer une déclaration NR4 en &XML...",
         "", K::Window},
        {"?PRINTSETUP", "?FILEMENU", "&Print Setup ...", "", "Configurer i&mprimante ...", "Setup printer",
         K::PrintSetup, 0, true},
        {"?EXIT", "?FILEMENU", "E&xit", "", "&Quitter", "Exit this application", K::Exit, 0, true},
        {"?EDITMENU", "", "&Edit", "", "&Modifier", "", K::Menu},
        {"?CUT", "?EDITMENU", "Cu&t", "", "Co&uper", "Remove item to Windows Clipboard", K::Cut},
        {"?COPY", "?EDITMENU", "&Copy", "", "&Copier", "Copy item to Windows Clipboard", K::Copy},
        {"?PASTE", "?EDITMENU", "&Paste", "", "Co&ller", "Paste contents of Windows Clipboard", K::Paste},
        {"?BROWSEMENU", "", "&Browse", "", "&Parcourir", "", K::Menu},
        {"?BROWSEPAYERS", "?BROWSEMENU", "&Payers", "", "&Payeurs", "", K::Window},
        {"?BROWSERECIPIENTS", "?BROWSEMENU", "&Recipients", "", "&Bénéficiaires", "", K::Window},
        {"?IMPORTRECIPIENTS", "?BROWSEMENU", "Import re&cipients...", "", "&Importer des bénéficiaires...", "",
         K::Window},
        {"?EXPORTRECIPIENTS", "?BROWSEMENU", "E&xport recipients...", "", "E&xporter des bénéficiaires...", "",
         K::Window},
        {"?EXPORTPAYERS", "?BROWSEMENU", "Export the payer &list...", "", "Exporter la &liste des payeurs...", "",
         K::Window},
        {"?BROWSEOPERATORS", "?BROWSEMENU", "&Operators", "", "&Opérateurs", "", K::Window},
        {"?FORMS", "", "F&orms", "", "F&ormulaires", "", K::Menu},
        {"?FORMSNR4", "?FORMS", "NR4", "", "", "", K::Menu},
        {"?FORMSNR4SUM", "?FORMSNR4", "Summary", "", "&Sommaire", "", K::Window},
        {"?FORMSNR4ALL", "?FORMSNR4", "Slips - Select &Payers", "", "Feuillet - Choisir &Payeurs", "", K::Window, 2},
        {"?FORMSNR4SOME", "?FORMSNR4", "Slips - Select &Individuals", "", "Feuillet - Choisir &Bénéficiaires", "",
         K::Window, 1},
        {"?FORMSLABELS", "?FORMS", "&Mailing Labels", "", "&Étiquettes d'Adresse", "", K::Menu},
        {"?FORMSLABELSPAYER", "?FORMSLABELS", "Payer &Address", "", "&Adresse des Payeurs", "", K::Window},
        {"?FORMSLABELSALL", "?FORMSLABELS", "Recipients - Select &Payers", "", "Bénéficiaires - Choisir &Payeurs", "",
         K::Window, 2},
        {"?FORMSLABELSSOME", "?FORMSLABELS", "Recipients - Select &Individuals", "",
         "Bénéficiaires - Choisir &Bénéficiaires", "", K::Window, 1},
        {"?REPORTMENU", "", "&Reports", "", "&Rapports", "", K::Menu},
        {"?RPTRECON", "?REPORTMENU", "&Reconciliations", "", "&Réconciliations", "", K::Menu},
        {"?RPTRECONNAME", "?RPTRECON", "Ordered by &Name", "", "En ordre &Nom", "", K::Window, 1},
        {"?RPTRECONIDENTIFIER", "?RPTRECON", "Ordered by &Identifier", "", "En ordre &Code de tri", "", K::Window, 2},
        {"?RPTSTATUS", "?REPORTMENU", "&Payer Status", "", "Condition des &payeurs", "", K::Menu},
        {"?RPTSTATUSFEDNAME", "?RPTSTATUS", "Ordered by &Name", "", "En ordre &Nom", "", K::Window, 1},
        {"?RPTSTATUSFEDIDENTIFIER", "?RPTSTATUS", "Ordered by &Identifier", "", "En ordre &Code de tri", "", K::Window,
         2},
        {"?RPTRCPTLIST", "?REPORTMENU", "Recipient &List", "", "&Liste des bénéficiaires", "", K::Menu},
        {"?RPTRCPTLISTNAME", "?RPTRCPTLIST", "Ordered by &Name", "", "En ordre - &Nom", "", K::Window, 1},
        {"?RPTRCPTLISTIDENTIFIER", "?RPTRCPTLIST", "Ordered by &Identifier", "", "En ordre - &Code de tri", "",
         K::Window, 2},
        {"?DISKFILE", "", "&Internet", "&Internet file", "&Internet", "", K::Menu},
        {"?DISKFILETRANSMITTER", "?DISKFILE", "&Transmitter", "", "&Transmetteur", "", K::Window},
        {"?DISKFILEREVCAN", "?DISKFILE", "Make Rev&Can NR4 file", "", "Faire le fichier &NR4", "", K::Window},
        {"?INTERNETGATEWAY", "?DISKFILE", "&Internet Gateway", "", "", "", K::Window},
        {"?WINDOWMENU", "", "&Window", "", "Fe&nêtre", "Create and Arrange windows", K::Menu},
        {"?TILE", "?WINDOWMENU", "T&ile", "", "&Mosaique", "Make all open windows visible", K::Tile},
        {"?CASCADE", "?WINDOWMENU", "&Cascade", "", "&Cascade", "Stack all open windows", K::Cascade},
        {"?ARRANGE", "?WINDOWMENU", "&Arrange Icons", "", "&Aligner icônes", "Align all window icons", K::ArrangeIcons},
        {"?HELPMENU", "", "&Help", "", "&Aide", "Windows Help", K::Menu},
        {"?HELPINDEX", "?HELPMENU", "&Contents", "", "&Contenu", "View the contents of the help file", K::HelpContents},
        {"?HELPSEARCH", "?HELPMENU", "&Search for Help On...", "&Search for Help On ...", "&Recherche dans l'aide ...",
         "Search for help on a subject", K::HelpSearch},
        {"?HELPONHELP", "?HELPMENU", "&How to Use Help", "", "Comment &utiliser l'aide", "How to use Windows Help",
         K::HelpOnHelp},
        {"?HELPGUIDES", "?HELPMENU", "&Government Guides", "", "", "", K::Window, 0, true},
        {"?HELPABOUT", "?HELPMENU", "&About Kestrin ...", "About &Kestrin ...", "À &propos Kestrin ...", "", K::Window},
    };
    return items;
}

// Compares the whole name, with its leading question mark and in the same case. No row has an
// empty name, so looking up the parent of a top menu gives null.
const MenuItem* findMenuItem(std::string_view name)
{
    for (const auto& item : menuItems())
        if (item.name == name)
            return &item;
    return nullptr;
}

// The first case that fits wins: the branded About text, then French, then the second English
// wording, then plain English. In French "?FORMSNR4" has no text of its own and stays "NR4". After
// a switch back to English, "&Copy Payer Data" becomes "&Transfer Win Data". The ampersands stay
// in, as Qt reads them as access keys.
std::string menuText(const MenuItem& item, const MenuTextContext& c)
{
    std::string text;
    if (item.name == "?HELPABOUT" && c.brand)
        text = c.language == Language::French ? "À &propos de &Ravik ..." : "About &Ravik ...";
    else if (c.language == Language::French && !item.french.empty())
        text = item.french;
    else if (c.language == Language::English && c.switchedBack && !item.englishAgain.empty())
        text = item.englishAgain;
    else
        text = item.english;
    // Done after the language is chosen, so one replacement serves each wording. The 5 is the
    // length of "%Year": with a previous tax year of 2023, "&Import %Year Data" becomes "&Import
    // 2023 Data".
    const auto at = text.find("%Year");
    if (at != std::string::npos)
        text.replace(at, 5, std::to_string(c.previousTaxYear));
    return text;
}

// Climbs from the item to its top menu and puts each caption in front of the path so far.
// "?FORMSNR4SUM" in English goes from "Summary" to "NR4 | Summary" to "Forms | NR4 | Summary". An
// unknown name gives an empty path.
std::string menuPath(std::string_view name, Language language)
{
    std::string path;
    MenuTextContext context;
    // Only the language is set; the other fields keep their defaults, so the path doesn't follow
    // the user's switch back to English.
    context.language = language;
    for (const auto* item = findMenuItem(name); item; item = findMenuItem(item->parent)) {
        std::string shown;
        const auto text = menuText(*item, context);
        for (std::size_t i = 0; i < text.size(); ++i) {
            // Drops the access key mark and takes the next character as it is, so "F&orms" gives
            // "Forms" and a doubled ampersand gives a single one. An ampersand at the very end has
            // nothing to mark and is kept.
            if (text[i] == '&' && i + 1 < text.size())
                ++i;
            shown += text[i];
        }
        // Dots and spaces are stripped together, in whatever order they end the caption: "Print
        // Setup ..." becomes "Print Setup".
        while (!shown.empty() && (shown.back() == '.' || shown.back() == ' '))
            shown.pop_back();
        path = path.empty() ? shown : shown + " | " + path;
        if (item->parent.empty())
            break;
    }
    return path;
}

// The English hint is itself the key to its translation, so the wording here and in the menu table
// must match exactly. If one is edited alone, the hint appears in English in both languages.
std::string menuHint(const MenuItem& item, Language language)
{
    // The status bar's hints, with their French our own.
    static constexpr Text hints[] = {
        ourFrench("Select the data directory", "Choisir le répertoire de données"),
        ourFrench("Setup printer", "Configurer l'imprimante"),
        ourFrench("Exit this application", "Quitter le logiciel"),
        ourFrench("Remove item to Windows Clipboard", "Couper vers le presse-papiers"),
        ourFrench("Copy item to Windows Clipboard", "Copier dans le presse-papiers"),
        ourFrench("Paste contents of Windows Clipboard", "Coller le contenu du presse-papiers"),
        ourFrench("Make all open windows visible", "Rendre visibles toutes les fenêtres ouvertes"),
        ourFrench("Stack all open windows", "Empiler toutes les fenêtres ouvertes"),
        ourFrench("Align all window icons", "Aligner les icônes des fenêtres"),
        ourFrench("Create and Arrange windows", "Créer et disposer les fenêtres"),
        ourFrench("View the contents of the help file", "Afficher le contenu de l'aide"),
        ourFrench("Search for help on a subject", "Chercher de l'aide sur un sujet"),
        ourFrench("How to use Windows Help", "Comment utiliser l'aide"),
        ourFrench("Windows Help", "Aide"),
    };
    for (const auto& h : hints)
        if (h.en == item.hint)
            return h.in(language);
    // Reached by rows without a hint, which give an empty string, and by hints that have no pair
    // above.
    return std::string(item.hint);
}

}  // namespace nr4::shell
