/*
 * Checks the help from its pages up to its window: the shipped English and French sets, small
 * hand-made pages that pin down the parsing, the index, the search and the Qt viewer. A HelpSet
 * reads its pages into titles, keywords, words and links; placeFor() turns a request into a place,
 * html() gives the page for that place, and the viewer shows it and remembers where it has been.
 * The built-in sets are shared by the tests and only read. Viewers obtained from openHelp() are
 * not deleted by the test but put away with closeHelpWindows().
 */
#include "shell/help_viewer.h"
#include "shell/help_viewer_window.h"

#include "platform/ui/scripted_ui.h"
#include "shell/globals.h"
#include "shell/qt_desktop.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTextBrowser>
#include <QUrl>

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

namespace nr4::shell {
namespace {

// The tests keep pointers to this set and references to its pages across calls, so
// builtInHelpSet() has to return the same object each time for a language.
const HelpSet& en() { return builtInHelpSet(Language::English); }
const HelpSet& fr() { return builtInHelpSet(Language::French); }

// Keeps the order of the set, so comparing two of these lists also compares the order of the
// pages.
std::vector<std::string> names(const HelpSet& set)
{
    std::vector<std::string> out;
    for (const auto& page : set.pages())
        out.push_back(page.name);
    return out;
}

// Keeps the order in which search() ranks the hits, so front() is the best one.
std::vector<std::string> hitPages(const HelpSet& set, const std::string& query)
{
    std::vector<std::string> out;
    for (const auto& hit : set.search(query))
        out.push_back(hit.page);
    return out;
}

// Compares bytes: letter case, accents and the kind of space must all match.
bool contains(const std::string& haystack, const std::string& needle)
{
    return haystack.find(needle) != std::string::npos;
}

// The shipped pages.

TEST(HelpPages, BothLanguagesShipTheSamePagesWithTitlesAndKeywords)
{
    const auto english = names(en());
    EXPECT_EQ(english, names(fr()));
    for (const char* required : {"Contents.htm", "Overview.htm", "Datapath.htm", "Operators.htm", "MagneticFiling.htm",
                                 "TagPayers.htm", "TagRecipients.htm", "Mailing_Labels.htm", "Alignment.htm"})
        EXPECT_NE(std::find(english.begin(), english.end(), required), english.end()) << required;
    for (const auto* set : {&en(), &fr()}) {
        for (const auto& page : set->pages()) {
            // A title equal to the file name is taken as the sign that the page has no title of
            // its own.
            EXPECT_NE(page.title, page.name) << page.name << " has no <title>";
            EXPECT_FALSE(page.keywords.empty()) << page.name << " declares no keywords";
            EXPECT_GT(page.words.size(), 50u) << page.name << " is hardly a page";
        }
    }
}

// No dead link: every address in a page is a page of the same set (and the
// part of it that it names), the index or the search page, or the web; and
// the table of contents reaches every page.
TEST(HelpPages, EveryLinkLeadsSomewhereAndTheContentsListEveryPage)
{
    for (const auto* set : {&en(), &fr()}) {
        for (const auto& page : set->pages()) {
            for (const auto& href : page.links) {
                const auto link = classifyHelpLink(href);
                const std::string where = page.name + " -> " + href;
                switch (link.kind) {
                case HelpLink::Kind::External: break;
                case HelpLink::Kind::Other: ADD_FAILURE() << where << " goes nowhere the viewer can follow"; break;
                case HelpLink::Kind::Anchor:
                    // The fragment is looked for in the page that holds the link. Only the form
                    // name="..." with double quotes counts, so an anchor written as an id or
                    // without quotes would be reported as missing.
                    EXPECT_TRUE(contains(page.html, "name=\"" + link.fragment + "\"")) << where;
                    break;
                case HelpLink::Kind::Page: {
                    // The index and the search page are generated by html() and have no shipped
                    // page to look up, so a link to them is accepted as it is.
                    if (link.page == indexPlace || link.page == searchPlace)
                        break;
                    const auto* target = set->find(link.page);
                    // The target is dereferenced just below, so a dead link ends the whole test
                    // here, while the other faults are collected.
                    ASSERT_NE(target, nullptr) << where;
                    // find() ignores letter case and would accept "datapath.htm" for
                    // "Datapath.htm"; comparing the names is what catches the difference.
                    EXPECT_EQ(target->name, link.page) << where << ": the letter case differs";
                    if (!link.fragment.empty()) {
                        EXPECT_TRUE(contains(target->html, "name=\"" + link.fragment + "\"")) << where;
                    }
                    break;
                }
                }
            }
        }
        const auto* contents = set->find(contentsPage);
        ASSERT_NE(contents, nullptr);
        std::set<std::string> listed;
        // Links of every kind go into the set. Extra entries do no harm, because only page names
        // are looked up in it, and a page linked twice counts once.
        for (const auto& href : contents->links)
            listed.insert(classifyHelpLink(href).page);
        for (const auto& page : set->pages()) {
            // The contents need not link to themselves.
            if (page.name != contentsPage) {
                EXPECT_TRUE(listed.count(page.name)) << page.name << " is missing from the contents";
            }
        }
    }
}

// Reading pages: titles, keywords, entities, and what is not text.

TEST(HelpSet, ReadsTitlesKeywordsAndTextOfAPage)
{
    // The page has a named and a numeric entity, a meta tag with content before name and a capital
    // in "Keywords", and an empty keyword between two semicolons.
    const HelpSet set(Language::French,
                      {{"Cafe.htm",
                        "<html><head><title>Caf&eacute; &amp; th&#233;</title>"
                        "<meta content=\"boissons; café ; ;thé\" name=\"Keywords\">"
                        "<style>p { color: red }</style></head>"
                        "<body><p>Un <b>r&eacute;</b>pertoire, l'<a href=\"Autre.htm#x\">autre</a>.</p>"
                        "<script>hidden()</script><!-- commentaire --></body></html>"}});
    const auto& page = set.pages().front();
    EXPECT_EQ(page.title, "Café & thé");
    // Blanks around a keyword are trimmed and the empty one is dropped, so four pieces between
    // semicolons give three keywords.
    EXPECT_EQ(page.keywords, (std::vector<std::string>{"boissons", "café", "thé"}));
    EXPECT_EQ(page.links, (std::vector<std::string>{"Autre.htm#x"}));
    // Tags split words: "ré" and "pertoire" stay two words.
    EXPECT_EQ(page.words, (std::vector<std::string>{"cafe", "the", "un", "re", "pertoire", "l", "autre"}));
}

// Finding a topic.

TEST(HelpSet, OpensTheNamedTopicOrTheContentsWithANote)
{
    const auto& operators = *en().find("Operators.htm");
    EXPECT_EQ(en().html(en().placeFor(HelpEntry::Topic, "Operators.htm")), operators.html);
    // Compares addresses: a name in other letter case must lead to the very same page object.
    EXPECT_EQ(en().find("OPERATORS.HTM"), &operators);

    struct Case {
        HelpEntry entry;
        std::string topic;
        std::string place;
    };
    // A topic is used only for HelpEntry::Topic: the first row passes one and still gets the
    // contents. An empty topic also falls back to the contents, and blanks around a name are
    // trimmed.
    for (const auto& c : std::vector<Case>{{HelpEntry::Contents, "Operators.htm", "Contents.htm"},
                                           {HelpEntry::Index, "", "Index"},
                                           {HelpEntry::Search, "", "Search"},
                                           {HelpEntry::Topic, "", "Contents.htm"},
                                           {HelpEntry::Topic, " Datapath.htm ", "Datapath.htm"}})
        EXPECT_EQ(en().placeFor(c.entry, c.topic), c.place) << c.topic;

    // An unknown place is not an error: html() returns a note naming it, followed by the contents,
    // and titleOf() returns the title of the contents.
    const auto missing = en().html("NoSuchWindow.htm");
    EXPECT_TRUE(contains(missing, "The help topic \u201cNoSuchWindow.htm\u201d is not in this help file."));
    EXPECT_TRUE(contains(missing, "href=\"Operators.htm\"")) << "the contents follow the note";
    EXPECT_EQ(en().titleOf("NoSuchWindow.htm"), en().find("Contents.htm")->title);
    // The unknown name is escaped before it goes into the page, so "<Rien>" arrives as
    // "&lt;Rien&gt;". The French quotation marks are set off with no-break spaces, U+00A0, which
    // an ordinary space would not match.
    EXPECT_TRUE(contains(
        fr().html("<Rien>.htm"),
        "La rubrique d'aide \u00ab\u00a0&lt;Rien&gt;.htm\u00a0\u00bb ne se trouve pas dans ce fichier d'aide."));
}

TEST(HelpSet, KnowsItsHelpFilesAndTheFrameCommands)
{
    // Letter case is ignored but the rest of the name must match: with 07 in place of 08 there is
    // no language, only nullopt.
    EXPECT_EQ(helpFileLanguage("NR4Help08.chm"), Language::English);
    EXPECT_EQ(helpFileLanguage("nr4aide08.CHM"), Language::French);
    EXPECT_EQ(helpFileLanguage("NR4Help07.chm"), std::nullopt);
    // The command names are no guide here: HelpContents opens the index, and HelpOnHelp opens the
    // contents.
    EXPECT_EQ(helpEntryFor(CommandKind::HelpContents), HelpEntry::Index);
    EXPECT_EQ(helpEntryFor(CommandKind::HelpSearch), HelpEntry::Search);
    EXPECT_EQ(helpEntryFor(CommandKind::HelpOnHelp), HelpEntry::Contents);
    EXPECT_EQ(helpEntryFor(CommandKind::Window), HelpEntry::Topic);
}

// The index.

TEST(HelpSet, IndexListsEachKeywordOnceAlphabeticallyWithItsPages)
{
    // Returns a copy of the pages of a keyword spelled exactly so, or an empty list, which makes a
    // missing keyword fail the comparison.
    auto pagesOf = [](const HelpSet& set, const std::string& keyword) {
        for (const auto& entry : set.index())
            if (entry.keyword == keyword)
                return entry.pages;
        return std::vector<std::string>{};
    };
    EXPECT_EQ(pagesOf(en(), "Empty Datapath"), std::vector<std::string>{"Datapath.htm"});
    EXPECT_EQ(pagesOf(fr(), "Chemin de données vide"), std::vector<std::string>{"Datapath.htm"});

    // Accents and capitals neither split an entry nor move it out of its letter.
    const HelpSet set(Language::English,
                      {{"A.htm", "<title>Alpha</title><meta name=keywords content=\"Écran; zèbre\">"},
                       {"B.htm", "<title>Beta</title><meta name=keywords content=\"écran; abc\">"}});
    const auto index = set.index();
    // Four keywords give three entries, since "Écran" and "écran" merge under the spelling of
    // A.htm. The assertion stops the test before the entries are read by position.
    ASSERT_EQ(index.size(), 3u);
    EXPECT_EQ(index[0].keyword, "abc");
    EXPECT_EQ(index[1].keyword, "Écran");
    EXPECT_EQ(index[1].pages, (std::vector<std::string>{"A.htm", "B.htm"}));
    EXPECT_EQ(index[2].keyword, "zèbre");
    const auto html = set.html(indexPlace);
    // A keyword found on a single page links straight to it, without a nested list.
    EXPECT_TRUE(contains(html, "<li><a href=\"B.htm\">abc</a></li>"));
    EXPECT_TRUE(contains(html, "<li>Écran<ul>")) << "a keyword of two pages lists both";
    // É is filed under the plain letter E. Were the heading absent, find() would return npos, the
    // largest value, and the comparison would fail.
    EXPECT_LT(html.find("<h2><a name=\"letter-E\"></a>E</h2>"), html.find("Écran"));
}

// Search.

TEST(HelpSet, SearchFindsPagesHoldingEveryWordWhateverTheCaseAndAccents)
{
    struct Case {
        // A pointer, because a reference member would keep the cases from being assigned, and the
        // same table serves both languages.
        const HelpSet* set;
        std::string query;
        std::string expectedPage;  // empty: nothing is found
    };
    for (const auto& c : std::vector<Case>{
             {&en(), "Empty Datapath", "Datapath.htm"},
             {&en(), "certification title", "Operators.htm"},
             {&en(), "operat", "Operators.htm"},  // the beginning of a word
             {&fr(), "répertoire", "Datapath.htm"},
             {&fr(), "REPERTOIRE", "Datapath.htm"},
             {&fr(), "Titre d'attestation", "Operators.htm"},
             {&en(), "operator xylophone", ""},  // every word must be there
             {&en(), "   ", ""},
         }) {
        const auto hits = hitPages(*c.set, c.query);
        if (c.expectedPage.empty()) {
            EXPECT_TRUE(hits.empty()) << c.query;
            continue;
        }
        // Asks only that the page is among the hits; the ranking is checked after the loop.
        EXPECT_NE(std::find(hits.begin(), hits.end(), c.expectedPage), hits.end()) << c.query;
    }
    // The page named for the words comes first.
    EXPECT_EQ(hitPages(fr(), "répertoire de données").front(), "Datapath.htm");
    EXPECT_EQ(hitPages(en(), "operators").front(), "Operators.htm");
}

TEST(HelpSet, SearchPageListsTheHitsOrSaysThereAreNone)
{
    const auto found = fr().html(searchPlace, "répertoire");
    // The link shows the title of the page, not its file name.
    EXPECT_TRUE(contains(found, "<a href=\"Datapath.htm\">Le répertoire de données</a>"));
    EXPECT_TRUE(contains(found, "«\u00a0répertoire\u00a0»\u00a0:"));
    const auto none = en().html(searchPlace, "xylophone <b>");
    // The query is escaped as well, so the typed "<b>" is shown as text and does not turn the rest
    // bold.
    EXPECT_TRUE(contains(none, "No page holds \u201cxylophone &lt;b&gt;\u201d."));
    EXPECT_FALSE(contains(en().html(searchPlace), "No page holds")) << "an empty query only explains";
}

// The viewer window.

class HelpViewer : public ::testing::Test {
protected:
    // Addresses the viewer handed to the opener, in order. The opener captures this fixture, so a
    // window that holds it must not outlive the test.
    std::vector<std::string> opened;
    UrlOpener recorder()
    {
        return [this](const std::string& url) { opened.push_back(url); };
    }
    // Plain text has no tags and its entities are decoded, so tests can look for the words as a
    // reader sees them.
    static std::string text(HelpViewerWindow& w) { return w.browser()->toPlainText().toStdString(); }
};

TEST_F(HelpViewer, ShowsATopicFollowsLinksAndGoesBack)
{
    HelpViewerWindow w(en(), recorder());
    w.showEntry(HelpEntry::Topic, "Operators.htm");
    EXPECT_EQ(w.place(), "Operators.htm");
    EXPECT_EQ(w.windowTitle().toStdString(), "NR4 Help - Operators");
    EXPECT_TRUE(contains(text(w), "Browse the Operators"));

    w.followLink(QUrl("Datapath.htm#create"));
    // place() names the page alone; the fragment is kept in the source address of the browser.
    EXPECT_EQ(w.place(), "Datapath.htm");
    EXPECT_EQ(w.browser()->source().fragment().toStdString(), "create");
    auto* back = w.findChild<QPushButton*>("Back");
    // click() does nothing on a disabled button, so the state is checked first.
    ASSERT_TRUE(back->isEnabled());
    back->click();
    EXPECT_EQ(w.place(), "Operators.htm");
    EXPECT_TRUE(w.findChild<QPushButton*>("Forward")->isEnabled());

    w.followLink(QUrl("https://www.canada.ca/en.html"));
    w.followLink(QUrl("mailto:someone@kestrin.example"));
    // A file address is neither passed to the opener nor shown: the list below holds two addresses
    // after three links.
    w.followLink(QUrl("file:///etc/passwd"));
    EXPECT_EQ(opened, (std::vector<std::string>{"https://www.canada.ca/en.html", "mailto:someone@kestrin.example"}));
    EXPECT_EQ(w.place(), "Operators.htm") << "addresses outside the help leave the page as it is";

    w.showEntry(HelpEntry::Topic, "NoSuchWindow.htm");
    EXPECT_TRUE(contains(text(w), "The help topic \u201cNoSuchWindow.htm\u201d is not in this help file."));
    // The second half is the title of the contents, which stands in for an unknown topic, hence
    // "NR4 Help" twice.
    EXPECT_EQ(w.windowTitle().toStdString(), "NR4 Help - NR4 Help: contents");
}

TEST_F(HelpViewer, SearchesInItsOwnLanguage)
{
    HelpViewerWindow w(fr(), recorder());
    // Buttons are found by object name, which is the same in both languages; only their text is
    // translated.
    EXPECT_EQ(w.findChild<QPushButton*>("Search")->text().toStdString(), "&Rechercher");
    EXPECT_EQ(w.findChild<QPushButton*>("Contents")->text().toStdString(), "&Contenu");
    w.showEntry(HelpEntry::Search);
    EXPECT_EQ(w.place(), "Search");
    w.searchField()->setText("répertoire");
    w.findChild<QPushButton*>("Search")->click();
    EXPECT_TRUE(contains(text(w), "Le répertoire de données"));
    EXPECT_EQ(w.windowTitle().toStdString(), "Aide NR4 - Recherche");
    // Leaves the results for a page, so that Back has a search to return to.
    w.followLink(QUrl("Datapath.htm"));
    EXPECT_EQ(w.place(), "Datapath.htm");
    w.findChild<QPushButton*>("Back")->click();
    EXPECT_EQ(w.searchField()->text().toStdString(), "répertoire") << "going back to a search shows its words";

    w.findChild<QPushButton*>("Index")->click();
    EXPECT_EQ(w.place(), "Index");
    EXPECT_TRUE(contains(text(w), "Chemin de données vide"));
}

TEST_F(HelpViewer, OneViewerPerHelpFileComesForwardAgain)
{
    Globals globals;
    ui::ScriptedUi ui;
    DesktopContext ctx{globals, ui, {}, {}, {}, {}, {}};

    auto* french = openHelp(ctx, "NR4Aide08.chm", HelpEntry::Index);
    EXPECT_EQ(french->helpSet().language(), Language::French);
    EXPECT_EQ(french->place(), "Index");
    // The same pointer coming back shows that the open viewer is reused and moved to the new
    // topic.
    EXPECT_EQ(openHelp(ctx, "NR4Aide08.chm", HelpEntry::Topic, "Operators.htm"), french);
    EXPECT_EQ(french->place(), "Operators.htm");

    // A window's help follows the interface language of the moment.
    globals.update([](GlobalValues& v) { v.helpFile = "NR4Help08.chm"; });
    showHelpTopic(ctx, "Datapath.htm");
    // The call above hands back no viewer here, so the new one is looked for among the top-level
    // widgets of Qt. This works only while no third viewer is alive, since the loop keeps the last
    // match.
    HelpViewerWindow* english = nullptr;
    for (auto* w : QApplication::topLevelWidgets())
        if (auto* viewer = dynamic_cast<HelpViewerWindow*>(w); viewer && viewer != french)
            english = viewer;
    ASSERT_NE(english, nullptr);
    EXPECT_EQ(english->place(), "Datapath.htm");
    EXPECT_EQ(openHelp(ctx, "NR4Help08.chm", HelpEntry::Search), english);
    EXPECT_EQ(english->helpSet().language(), Language::English);
    // HelpOnHelp stands for the contents, so the topic passed with it is ignored.
    openHelpCommand(ctx, "NR4Help08.chm", CommandKind::HelpOnHelp, "Overview.htm");
    EXPECT_EQ(english->place(), "Contents.htm");
    EXPECT_TRUE(english->isVisible());

    closeHelpWindows();
    // Neither old pointer is used after the closing. Only non-null is asked for, as a new viewer
    // could get the address of an old one.
    EXPECT_NE(openHelp(ctx, "NR4Help08.chm", HelpEntry::Contents), nullptr);
    // Puts away the viewer just opened, so that it is not left among the top-level widgets for a
    // later test.
    closeHelpWindows();
}

}  // namespace
}  // namespace nr4::shell
