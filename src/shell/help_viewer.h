#pragma once

#include "platform/text/language.h"
#include "shell/menu_commands.h"

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace nr4::shell {

// The help file names the program knows ("G:HelpFile"); each names one set of
// HTML pages built into the program.
inline constexpr std::string_view englishHelpFile = "NR4Help08.chm";
inline constexpr std::string_view frenchHelpFile = "NR4Aide08.chm";

// The language of a help file name, compared without regard to letter case;
// nothing for a name the program does not ship.
std::optional<Language> helpFileLanguage(std::string_view helpFile);

// Where the viewer opens.
enum class HelpEntry { Contents, Index, Search, Topic };

// The frame's help commands: "&Contents" opens the index, "&Search for Help
// On..." the search page and "&How to Use Help" the table of contents; any
// other command opens the topic it names.
HelpEntry helpEntryFor(CommandKind kind);

// The pages every set must hold, and the two places the viewer builds itself.
inline constexpr std::string_view contentsPage = "Contents.htm";
inline constexpr std::string_view startPage = "Overview.htm";
inline constexpr std::string_view indexPlace = "Index";
inline constexpr std::string_view searchPlace = "Search";

// What an address in a page points at.
struct HelpLink {
    enum class Kind { Page, Anchor, External, Other };
    Kind kind = Kind::Other;
    std::string page;  // for Page: "Operators.htm"
    std::string fragment;  // after "#"
};
HelpLink classifyHelpLink(std::string_view href);

struct HelpPage {
    std::string name;  // "Operators.htm"
    std::string title;  // from <title>
    std::vector<std::string> keywords;  // <meta name="keywords" content="a; b">
    std::vector<std::string> links;  // every href, as written
    std::string html;  // as shipped
    std::vector<std::string> words;  // folded words of the title and text
    std::vector<std::string> titleWords;
};

struct HelpIndexEntry {
    std::string keyword;
    std::vector<std::string> pages;  // names, in title order
};

struct HelpSearchHit {
    std::string page;
    std::string title;
    int score = 0;
};

// One language's help pages, read once, with the contents, index and search
// the viewer offers over them.
class HelpSet {
public:
    // pages: file name and HTML text (UTF-8) of each page.
    HelpSet(Language language, std::vector<std::pair<std::string, std::string>> pages);

    Language language() const { return m_language; }
    const std::vector<HelpPage>& pages() const { return m_pages; }

    // The page of that file name, without regard to letter case; nullptr when
    // the set has none.
    const HelpPage* find(std::string_view name) const;

    // Every keyword of every page, alphabetical without regard to case or accents.
    std::vector<HelpIndexEntry> index() const;

    // The pages that hold every word of the query (a word matches the words it
    // begins, without regard to case or accents), best first.
    std::vector<HelpSearchHit> search(std::string_view query) const;

    // The place the viewer opens for an entry.
    std::string placeFor(HelpEntry entry, std::string_view topic) const;

    // The HTML the viewer shows at a place: a page as shipped, the index or
    // the search page (with the query's hits) built here; for a page the set
    // lacks, the contents with a note naming it, never a blank page.
    std::string html(std::string_view place, std::string_view query = {}) const;

    // The window title part for a place.
    std::string titleOf(std::string_view place) const;

private:
    std::string indexHtml() const;
    std::string searchHtml(std::string_view query) const;
    std::string contentsHtml(std::string_view missingTopic) const;

    Language m_language;
    std::vector<HelpPage> m_pages;
};

// Words folded for search: lower case, accents removed ("Répertoire" → "repertoire").
std::vector<std::string> helpWords(std::string_view text);

// The style every help page is shown with.
std::string_view helpStyleSheet();

}  // namespace nr4::shell
