/*
 * Turns a set of HTML help pages into something that can be browsed, indexed and searched. The
 * HelpSet constructor parses each page once into title, keywords, links and folded words; the
 * later calls read that data. A menu command becomes a HelpEntry, placeFor turns that into a place
 * name, and html and titleOf give the page and title for it. Index, search results and the
 * missing-topic page are generated on request. Search works because page text and query both go
 * through helpWords, which removes case and accents the same way.
 */
#include "shell/help_viewer.h"

#include "platform/text/utf8.h"

#include "shell/texts.h"

#include <algorithm>
#include <cstdint>
#include <map>

namespace nr4::shell {

namespace {

const Text kIndexTitle{"Index", "Index"};
const Text kSearchTitle{"Search", "Recherche"};
const Text kContentsTitle{"Contents", "Contenu"};
const Text kSearchHow{"Type one or more words in the box at the top of the window and press Enter. The pages that "
                      "hold every word are listed here; click one to open it. A word also finds the longer words it "
                      "begins, and accents and capitals do not matter.",
                      "Tapez un ou plusieurs mots dans la case en haut de la fenêtre et appuyez sur Entrée. Les pages "
                      "qui contiennent tous ces mots sont énumérées ici; cliquez sur l'une d'elles pour l'ouvrir. Un "
                      "mot trouve aussi les mots plus longs qui commencent par lui; les accents et les majuscules ne "
                      "comptent pas."};
const Text kOneHit{"1 page holds ", "1 page contient "};
const Text kManyHits{" pages hold ", " pages contiennent "};
const Text kNoHit{"No page holds ", "Aucune page ne contient "};
// Goes into the page as markup, unescaped, because it holds a link; the user's words are added
// separately through quoted().
const Text kNoHitAdvice{
    ". Check the spelling, use fewer words or the beginning of a word, or look in the <a href=\"Index\">index</a>.",
    ". Vérifiez l'orthographe, utilisez moins de mots ou le début d'un mot, ou consultez l'<a href=\"Index\">index</a>."};
// French puts a no-break space before the colon and inside the guillemets, so that a line cannot
// break between the mark and its word.
const Text kColon{":", "\u00a0:"};
const Text kOpenQuote{"\u201c", "\u00ab\u00a0"};
const Text kCloseQuote{"\u201d", "\u00a0\u00bb"};
const Text kMissingBefore{"The help topic ", "La rubrique d'aide "};
const Text kMissingAfter{" is not in this help file. Here are its contents.",
                         " ne se trouve pas dans ce fichier d'aide. En voici le contenu."};
const Text kIndexEmpty{"The index is empty.", "L'index est vide."};

// Changes ASCII letters and leaves the bytes of longer UTF-8 sequences alone. The result has the
// same length as the input, which contentsHtml needs: it finds a position in the lowered copy and
// uses it in the original.
std::string lower(std::string_view s)
{
    std::string out(s);
    for (auto& c : out)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return out;
}

std::string trim(std::string_view s)
{
    const auto first = s.find_first_not_of(" \t\r\n");
    // Text made up of blanks alone gives an empty string; past this point a non-blank exists, so
    // the search from the end cannot fail.
    if (first == std::string_view::npos)
        return {};
    const auto last = s.find_last_not_of(" \t\r\n");
    return std::string(s.substr(first, last - first + 1));
}

// UTF-8 decoding that never fails: a stray byte stands for itself.
char32_t nextCodePoint(std::string_view s, std::size_t& i)
{
    // The caller must make sure that i is inside the text.
    const auto b = static_cast<unsigned char>(s[i]);
    // The lead byte tells how many bytes follow: 0xC3 gives 1, 0xE2 gives 2, 0xF0 gives 3.
    int extra = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : b >= 0xC0 ? 1 : 0;
    // ASCII, a continuation byte without a lead, and a sequence cut off by the end of the text all
    // use up one byte.
    if (extra == 0 || i + extra >= s.size()) {
        ++i;
        return b;
    }
    // The mask keeps the payload bits of the lead byte. For "é", bytes C3 A9: 0xC3 & 0x1F is 3,
    // then 3 << 6 | 0x29 gives 0xE9.
    char32_t cp = b & (0x3F >> extra);
    for (int k = 1; k <= extra; ++k) {
        const auto c = static_cast<unsigned char>(s[i + k]);
        if ((c & 0xC0) != 0x80) {
            // Just the lead byte is used up, so the next call starts on the byte that broke the
            // sequence and loses nothing.
            ++i;
            return b;
        }
        cp = (cp << 6) | (c & 0x3F);
    }
    i += extra + 1;
    return cp;
}

using text::appendUtf8;

// The letters of Latin-1 and the French ligatures, without case or accent.
std::string_view foldLetter(char32_t cp)
{
    // "é" 0xE9 becomes 0xC9 and so "e". 0xF7, the division sign, is left out because it is no
    // letter; 0xFF stays outside the range because it would land on 0xDF, the "ss" case.
    if (cp >= 0xE0 && cp <= 0xFE && cp != 0xF7)
        cp -= 0x20;  // the lower-case half mirrors the upper-case one
    switch (cp) {
    case 0xC0:
    case 0xC1:
    case 0xC2:
    case 0xC3:
    case 0xC4:
    case 0xC5: return "a";
    case 0xC6: return "ae";
    case 0xC7: return "c";
    case 0xC8:
    case 0xC9:
    case 0xCA:
    case 0xCB: return "e";
    case 0xCC:
    case 0xCD:
    case 0xCE:
    case 0xCF: return "i";
    case 0xD0: return "d";
    case 0xD1: return "n";
    case 0xD2:
    case 0xD3:
    case 0xD4:
    case 0xD5:
    case 0xD6:
    case 0xD8: return "o";
    case 0xD9:
    case 0xDA:
    case 0xDB:
    case 0xDC: return "u";
    case 0xDD:
    case 0xFF: return "y";
    case 0xDE: return "th";
    case 0xDF: return "ss";
    case 0x152:
    case 0x153: return "oe";
    // Empty means "no folding known", also for ASCII; the callers lower A to Z themselves and copy
    // the rest unchanged.
    default: return {};
    }
}

// Decides where helpWords cuts. Beyond ASCII, what is not ruled out here counts as part of a word,
// so letters of other scripts stay searchable.
bool isWordCodePoint(char32_t cp)
{
    if (cp < 0x80)
        return (cp >= '0' && cp <= '9') || (cp >= 'a' && cp <= 'z') || (cp >= 'A' && cp <= 'Z');
    if (cp <= 0xBF || cp == 0xD7 || cp == 0xF7)
        return false;  // no-break space, guillemets, signs
    if (cp >= 0x2000 && cp <= 0x206F)
        return false;  // dashes, curly quotes, ellipsis
    return true;
}

// Case and accents removed; everything else kept, for sorting.
std::string foldForSort(std::string_view s)
{
    // Unlike helpWords, this keeps blanks and punctuation: "Élève (A)" becomes "eleve (a)". The
    // index also uses the result as its key, so keywords that fold alike are one entry.
    std::string out;
    for (std::size_t i = 0; i < s.size();) {
        const char32_t cp = nextCodePoint(s, i);
        if (cp >= 'A' && cp <= 'Z')
            out += static_cast<char>(cp - 'A' + 'a');
        else if (auto f = foldLetter(cp); !f.empty())
            out += f;
        else
            appendUtf8(out, cp);
    }
    return out;
}

// The apostrophe is not escaped, so an attribute filled with this text must stand in double
// quotes, as in the pages generated below.
std::string escapeHtml(std::string_view s)
{
    std::string out;
    for (char c : s) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out += c;
        }
    }
    return out;
}

// Decodes in a single pass: "&amp;lt;" becomes "&lt;" and is not decoded a second time. What
// cannot be decoded stays in the text as written.
std::string decodeEntities(std::string_view s)
{
    // The transparent comparison lets find() take a string_view without building a string. Names
    // are case-sensitive: "eacute" and "Eacute" are different letters.
    static const std::map<std::string, char32_t, std::less<>> named = {
        {"amp", '&'},      {"lt", '<'},       {"gt", '>'},       {"quot", '"'},     {"apos", '\''},
        {"nbsp", 0xA0},    {"laquo", 0xAB},   {"raquo", 0xBB},   {"copy", 0xA9},    {"eacute", 0xE9},
        {"egrave", 0xE8},  {"ecirc", 0xEA},   {"euml", 0xEB},    {"agrave", 0xE0},  {"acirc", 0xE2},
        {"ccedil", 0xE7},  {"icirc", 0xEE},   {"iuml", 0xEF},    {"ocirc", 0xF4},   {"ugrave", 0xF9},
        {"ucirc", 0xFB},   {"Eacute", 0xC9},  {"Agrave", 0xC0},  {"ndash", 0x2013}, {"mdash", 0x2014},
        {"rsquo", 0x2019}, {"lsquo", 0x2018}, {"ldquo", 0x201C}, {"rdquo", 0x201D}, {"hellip", 0x2026},
    };
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '&') {
            out += s[i];
            continue;
        }
        const auto end = s.find(';', i);
        // Without a semicolon within ten characters the ampersand is plain text. The limit also
        // leaves at most 8 decimal or 7 hexadecimal digits, so the conversion below cannot
        // overflow.
        if (end == std::string_view::npos || end - i > 10) {
            out += s[i];
            continue;
        }
        const auto name = s.substr(i + 1, end - i - 1);
        char32_t cp = 0;
        if (!name.empty() && name[0] == '#') {
            const bool hex = name.size() > 1 && (name[1] == 'x' || name[1] == 'X');
            const std::string digits(name.substr(hex ? 2 : 1));
            // std::stoul throws on text without digits, so it is reached with checked digits only.
            if (!digits.empty()
                && digits.find_first_not_of(hex ? "0123456789abcdefABCDEF" : "0123456789") == std::string::npos)
                cp = static_cast<char32_t>(std::stoul(digits, nullptr, hex ? 16 : 10));
        } else if (auto it = named.find(name); it != named.end()) {
            cp = it->second;
        }
        // cp is still 0 for an unknown name or bad digits. Only the ampersand is copied here; the
        // loop then copies the rest, so "&foo;" comes out unchanged.
        if (cp == 0 || cp > 0x10FFFF) {
            out += s[i];
            continue;
        }
        appendUtf8(out, cp);
        // Stops on the semicolon; the loop's own step moves past it.
        i = end;
    }
    return out;
}

struct Tag {
    std::string name;  // lower case
    bool closing = false;
    // An attribute without a value is stored with an empty one, and when a name is repeated the
    // last value wins.
    std::map<std::string, std::string> attributes;  // names in lower case, values decoded
};

// One tag from just after "<" up to its ">"; pos ends after the ">".
Tag parseTag(std::string_view html, std::size_t& pos)
{
    Tag tag;
    auto skipBlanks = [&] {
        while (pos < html.size() && std::string_view(" \t\r\n").find(html[pos]) != std::string_view::npos)
            ++pos;
    };
    auto isNameChar = [](char c) {
        return c != '>' && c != '/' && c != '=' && std::string_view(" \t\r\n").find(c) == std::string_view::npos;
    };
    if (pos < html.size() && html[pos] == '/') {
        tag.closing = true;
        ++pos;
    }
    const auto start = pos;
    while (pos < html.size() && isNameChar(html[pos]))
        ++pos;
    tag.name = lower(html.substr(start, pos - start));
    // Each turn returns or moves pos forward, so the loop ends on malformed input too; a tag
    // without ">" runs to the end of the page.
    for (;;) {
        skipBlanks();
        if (pos >= html.size())
            return tag;
        if (html[pos] == '>') {
            ++pos;
            return tag;
        }
        // Steps over the slash of a tag such as "<br/>".
        if (html[pos] == '/') {
            ++pos;
            continue;
        }
        const auto nameStart = pos;
        while (pos < html.size() && isNameChar(html[pos]))
            ++pos;
        if (pos == nameStart) {
            ++pos;  // a stray "=": skip it rather than loop
            continue;
        }
        const auto name = lower(html.substr(nameStart, pos - nameStart));
        skipBlanks();
        std::string value;
        if (pos < html.size() && html[pos] == '=') {
            ++pos;
            skipBlanks();
            if (pos < html.size() && (html[pos] == '"' || html[pos] == '\'')) {
                const char quote = html[pos++];
                const auto end = html.find(quote, pos);
                // Inside quotes a ">" belongs to the value. Without a closing quote, the value
                // takes the rest of the page.
                const auto stop = end == std::string_view::npos ? html.size() : end;
                value = decodeEntities(html.substr(pos, stop - pos));
                pos = stop == html.size() ? stop : stop + 1;
            } else {
                // An unquoted value ends at a blank or ">", so it may hold "/" and "=", as in
                // href=a/b.
                const auto valueStart = pos;
                while (pos < html.size() && html[pos] != '>'
                       && std::string_view(" \t\r\n").find(html[pos]) == std::string_view::npos)
                    ++pos;
                value = decodeEntities(html.substr(valueStart, pos - valueStart));
            }
        }
        tag.attributes[name] = value;
    }
}

// What parsePage takes from one page, held in strings of its own, so it does not depend on the
// HTML staying in place. The text leaves out the title, and the links are the href values as
// found, not yet classified.
struct ParsedPage {
    std::string title;
    std::string text;
    std::vector<std::string> keywords;
    std::vector<std::string> links;
};

// Walks the page once, sending text to the title, the body or nowhere according to the last title,
// style or script tag seen. It builds no tree and does not check nesting.
ParsedPage parsePage(std::string_view html)
{
    ParsedPage page;
    std::string title;
    bool inTitle = false;
    bool skipping = false;  // inside <style> or <script>
    std::size_t pos = 0;
    while (pos < html.size()) {
        if (html[pos] != '<') {
            const auto end = std::min(html.find('<', pos), html.size());
            const auto chunk = html.substr(pos, end - pos);
            if (inTitle)
                title += chunk;
            else if (!skipping)
                page.text += chunk;
            pos = end;
            continue;
        }
        // A comment is dropped whole before tag parsing, since it may contain ">" itself. One that
        // is not closed swallows the rest of the page.
        if (html.substr(pos, 4) == "<!--") {
            const auto end = html.find("-->", pos + 4);
            pos = end == std::string_view::npos ? html.size() : end + 3;
            continue;
        }
        ++pos;
        const Tag tag = parseTag(html, pos);
        // Without the blank, "one</p><p>two" would be read as "onetwo". It also means that a tag
        // in the middle of a word splits that word.
        page.text += ' ';  // tags separate words
        if (tag.name == "title")
            inTitle = !tag.closing;
        else if (tag.name == "style" || tag.name == "script")
            skipping = !tag.closing;
        else if (tag.name == "a" && !tag.closing) {
            if (auto it = tag.attributes.find("href"); it != tag.attributes.end())
                page.links.push_back(it->second);
        } else if (tag.name == "meta" && !tag.closing) {
            auto name = tag.attributes.find("name");
            auto content = tag.attributes.find("content");
            // Keywords are separated by semicolons and empty ones are dropped: "Payer; Tags;;"
            // gives "Payer" and "Tags".
            if (name != tag.attributes.end() && lower(name->second) == "keywords" && content != tag.attributes.end()) {
                std::string_view rest = content->second;
                while (!rest.empty()) {
                    const auto cut = std::min(rest.find(';'), rest.size());
                    if (auto k = trim(rest.substr(0, cut)); !k.empty())
                        page.keywords.push_back(std::move(k));
                    // Removes the separator too; the limit matters for the last keyword, where no
                    // separator is left and cut + 1 would pass the end.
                    rest.remove_prefix(std::min(cut + 1, rest.size()));
                }
            }
        }
    }
    // Entities are decoded after the tags are gone, so that a written "&lt;" cannot be mistaken
    // for the start of a tag.
    page.title = trim(decodeEntities(title));
    page.text = decodeEntities(page.text);
    return page;
}

// Ignores case in ASCII letters only; accented letters must match exactly.
bool sameName(std::string_view a, std::string_view b) { return a.size() == b.size() && lower(a) == lower(b); }

std::string quoted(std::string_view s, Language language)
{
    return kOpenQuote.in(language) + escapeHtml(s) + kCloseQuote.in(language);
}

// The title is escaped here, but the body goes in as it is: whoever builds it must escape the
// names and words put into it.
std::string generatedPage(std::string_view title, const std::string& body)
{
    return "<html><head><meta charset=\"utf-8\"><title>" + escapeHtml(title) + "</title></head><body>\n<h1>"
        + escapeHtml(title) + "</h1>\n" + body + "</body></html>\n";
}

// An empty prefix would match every word; search cannot pass one, because helpWords produces no
// empty words.
int countPrefixed(const std::vector<std::string>& words, const std::string& prefix)
{
    return static_cast<int>(
        std::count_if(words.begin(), words.end(), [&](const std::string& w) { return w.starts_with(prefix); }));
}

}  // namespace

// Compares the whole name, so a name with a directory in front is not recognised and gives no
// language.
std::optional<Language> helpFileLanguage(std::string_view helpFile)
{
    if (sameName(helpFile, englishHelpFile))
        return Language::English;
    if (sameName(helpFile, frenchHelpFile))
        return Language::French;
    return std::nullopt;
}

// The pairing does not follow the names: HelpContents opens the index, and HelpOnHelp opens the
// contents page. Other commands are treated as a request for a topic.
HelpEntry helpEntryFor(CommandKind kind)
{
    switch (kind) {
    case CommandKind::HelpContents: return HelpEntry::Index;
    case CommandKind::HelpSearch: return HelpEntry::Search;
    case CommandKind::HelpOnHelp: return HelpEntry::Contents;
    default: return HelpEntry::Topic;
    }
}

// Sorts a link into anchor, external or page. A link that fits none of these is returned with the
// kind HelpLink starts with, so callers must handle that one as well.
HelpLink classifyHelpLink(std::string_view href)
{
    HelpLink link;
    const std::string h = trim(href);
    if (h.empty())
        return link;
    if (h[0] == '#') {
        link.kind = HelpLink::Kind::Anchor;
        link.fragment = h.substr(1);
        return link;
    }
    const auto colon = h.find(':');
    // A colon marks a scheme only when it comes before any "/", "?" or "#". "a.htm#x:y" is
    // therefore a page with the fragment "x:y", while "mailto:x" has a scheme.
    if (colon != std::string::npos && colon < h.find_first_of("/?#")) {
        const auto scheme = lower(std::string_view(h).substr(0, colon));
        if (scheme == "http" || scheme == "https" || scheme == "mailto")
            link.kind = HelpLink::Kind::External;
        return link;
    }
    // Without "#" the position is npos, and substr then takes the whole link as the name. The
    // fragment is kept without its "#".
    const auto hash = h.find('#');
    std::string name = h.substr(0, hash);
    if (hash != std::string::npos)
        link.fragment = h.substr(hash + 1);
    // Every page of a set lives in one folder: a path elsewhere is not ours.
    if (name.empty() || name.find_first_of("/\\?") != std::string::npos)
        return link;
    link.kind = HelpLink::Kind::Page;
    link.page = std::move(name);
    return link;
}

// Cuts text into folded words, in order and with repeats kept, since search counts them. "L'été"
// gives "l" and "ete"; "Œuvre" gives "oeuvre". Page text and query must both pass through here, or
// their words would not compare equal.
std::vector<std::string> helpWords(std::string_view text)
{
    std::vector<std::string> words;
    std::string word;
    for (std::size_t i = 0; i < text.size();) {
        const char32_t cp = nextCodePoint(text, i);
        if (!isWordCodePoint(cp)) {
            if (!word.empty())
                words.push_back(std::move(word));
            // A moved-from string has an unspecified value, so it is cleared before the next word
            // is built.
            word.clear();
            continue;
        }
        if (cp >= 'A' && cp <= 'Z')
            word += static_cast<char>(cp - 'A' + 'a');
        else if (auto f = foldLetter(cp); !f.empty())
            word += f;
        else
            appendUtf8(word, cp);
    }
    // Text that ends in a word has no separator after it to store that word.
    if (!word.empty())
        words.push_back(std::move(word));
    return words;
}

HelpSet::HelpSet(Language language, std::vector<std::pair<std::string, std::string>> pages)
    : m_language(language)
{
    for (auto& [name, html] : pages) {
        auto parsed = parsePage(html);
        HelpPage page;
        page.name = name;
        // A page without a title is shown, and searched, under its name.
        page.title = parsed.title.empty() ? name : parsed.title;
        page.keywords = std::move(parsed.keywords);
        page.links = std::move(parsed.links);
        // The title is put back in front of the text, since parsePage keeps them apart. Its words
        // are thus counted here and once more in titleWords.
        page.words = helpWords(page.title + " " + parsed.text);
        page.titleWords = helpWords(page.title);
        // Moved last: parsing needs the HTML, while the parsed strings are copies and stay valid.
        page.html = std::move(html);
        m_pages.push_back(std::move(page));
    }
    // Gives a fixed order by name, whatever order the pages came in. It decides which spelling of
    // a keyword the index keeps and how the fallback contents list is ordered.
    std::sort(m_pages.begin(), m_pages.end(), [](const HelpPage& a, const HelpPage& b) { return a.name < b.name; });
}

// Returns the first page whose name matches without regard to ASCII case, or null. The pointer
// refers into this set and must not outlive it.
const HelpPage* HelpSet::find(std::string_view name) const
{
    for (const auto& page : m_pages)
        if (sameName(page.name, name))
            return &page;
    return nullptr;
}

std::vector<HelpIndexEntry> HelpSet::index() const
{
    std::map<std::string, HelpIndexEntry> byKey;
    for (const auto& page : m_pages) {
        for (const auto& keyword : page.keywords) {
            // The folded key joins "Payeur" and "payeur" into one entry, shown in the spelling met
            // first. Going through the map then yields the entries already sorted.
            auto& entry = byKey[foldForSort(keyword)];
            if (entry.keyword.empty())
                entry.keyword = keyword;
            // A page that repeats a keyword, even in another spelling, is listed once.
            if (std::find(entry.pages.begin(), entry.pages.end(), page.name) == entry.pages.end())
                entry.pages.push_back(page.name);
        }
    }
    std::vector<HelpIndexEntry> entries;
    for (auto& [key, entry] : byKey) {
        // The names were taken from m_pages, so find() returns a page for each and needs no null
        // check.
        std::sort(entry.pages.begin(), entry.pages.end(), [this](const std::string& a, const std::string& b) {
            return foldForSort(find(a)->title) < foldForSort(find(b)->title);
        });
        entries.push_back(std::move(entry));
    }
    return entries;
}

// A page is a hit when each term begins at least one of its words; the scores of the terms are
// added up. A query without any word gives no hits.
std::vector<HelpSearchHit> HelpSet::search(std::string_view query) const
{
    const auto terms = helpWords(query);
    std::vector<HelpSearchHit> hits;
    if (terms.empty())
        return hits;
    for (const auto& page : m_pages) {
        int score = 0;
        bool all = true;
        for (const auto& term : terms) {
            // With "payer" once in the title and twice in the body, this is 3, as the words
            // include the title; the title adds 10 more, for a score of 13.
            const int inText = countPrefixed(page.words, term);
            if (inText == 0) {
                all = false;
                break;
            }
            // The title counts once more, heavily: a page named for the word comes first.
            score += inText + 10 * countPrefixed(page.titleWords, term);
        }
        if (all)
            hits.push_back({page.name, page.title, score});
    }
    std::sort(hits.begin(), hits.end(), [](const HelpSearchHit& a, const HelpSearchHit& b) {
        if (a.score != b.score)
            return a.score > b.score;
        // Equal scores are ordered by title, without case or accents.
        return foldForSort(a.title) < foldForSort(b.title);
    });
    return hits;
}

std::string HelpSet::placeFor(HelpEntry entry, std::string_view topic) const
{
    switch (entry) {
    case HelpEntry::Index: return std::string(indexPlace);
    case HelpEntry::Search: return std::string(searchPlace);
    case HelpEntry::Topic:
        // A blank topic leads to the contents page. A topic is not looked up here; html() deals
        // with one that does not exist.
        if (!trim(topic).empty())
            return trim(topic);
        [[fallthrough]];
    case HelpEntry::Contents: break;
    }
    return std::string(contentsPage);
}

// The two generated places are compared exactly and come before the pages. A place that is neither
// of them nor a page gives the contents with a note naming it.
std::string HelpSet::html(std::string_view place, std::string_view query) const
{
    if (place == indexPlace)
        return indexHtml();
    if (place == searchPlace)
        return searchHtml(query);
    if (const auto* page = find(place))
        return page->html;
    return contentsHtml(place);
}

std::string HelpSet::titleOf(std::string_view place) const
{
    if (place == indexPlace)
        return kIndexTitle.in(m_language);
    if (place == searchPlace)
        return kSearchTitle.in(m_language);
    const auto* page = find(place);
    // Follows html(): an unknown place shows the contents page, so it takes that page's title, or
    // the built-in word when the set has no such page.
    if (!page)
        page = find(contentsPage);
    return page ? page->title : kContentsTitle.in(m_language);
}

std::string HelpSet::indexHtml() const
{
    const auto entries = index();
    if (entries.empty())
        return generatedPage(kIndexTitle.in(m_language), "<p>" + kIndexEmpty.in(m_language) + "</p>\n");
    // One heading per first letter, with a row of letters to jump to them.
    std::vector<std::pair<std::string, std::vector<const HelpIndexEntry*>>> groups;
    for (const auto& entry : entries) {
        const auto folded = helpWords(entry.keyword);
        // The heading comes from the first folded word, so "Écran" stands under "E". A keyword
        // without any letter or digit goes under "#".
        std::string letter = folded.empty() ? "#" : folded.front().substr(0, 1);
        for (auto& c : letter)
            if (c >= 'a' && c <= 'z')
                c = static_cast<char>(c - 'a' + 'A');
        // Compares with the last group only, so it relies on the sorted order that index()
        // returns.
        if (groups.empty() || groups.back().first != letter)
            groups.push_back({letter, {}});
        // Points into entries, which must stay alive and unchanged until the body is built.
        groups.back().second.push_back(&entry);
    }
    std::string body = "<p class=\"letters\">";
    for (const auto& [letter, list] : groups)
        body += "<a href=\"#letter-" + escapeHtml(letter) + "\">" + escapeHtml(letter) + "</a> ";
    body += "</p>\n";
    for (const auto& [letter, list] : groups) {
        // This anchor name must match the "#letter-" links written above, or the row of letters
        // leads nowhere.
        body += "<h2><a name=\"letter-" + escapeHtml(letter) + "\"></a>" + escapeHtml(letter) + "</h2>\n<ul>\n";
        for (const auto* entry : list) {
            // A keyword with one page is itself the link; with several, it heads a nested list of
            // page titles.
            if (entry->pages.size() == 1) {
                body += "<li><a href=\"" + escapeHtml(entry->pages.front()) + "\">" + escapeHtml(entry->keyword)
                    + "</a></li>\n";
                continue;
            }
            body += "<li>" + escapeHtml(entry->keyword) + "<ul>\n";
            for (const auto& name : entry->pages)
                body += "<li><a href=\"" + escapeHtml(name) + "\">" + escapeHtml(find(name)->title) + "</a></li>\n";
            body += "</ul></li>\n";
        }
        body += "</ul>\n";
    }
    return generatedPage(kIndexTitle.in(m_language), body);
}

std::string HelpSet::searchHtml(std::string_view query) const
{
    std::string body = "<p>" + kSearchHow.in(m_language) + "</p>\n";
    const std::string words = trim(query);
    // A blank query shows the instructions alone. A query such as "?" is not blank but holds no
    // word, so it gets the "no page" note.
    if (!words.empty()) {
        const auto hits = search(words);
        if (hits.empty()) {
            body += "<p class=\"note\">" + kNoHit.in(m_language) + quoted(words, m_language)
                + kNoHitAdvice.in(m_language) + "</p>\n";
        } else {
            // The singular text contains its own "1", while the plural one needs the count put
            // before it.
            body += "<p>"
                + (hits.size() == 1 ? kOneHit.in(m_language) : std::to_string(hits.size()) + kManyHits.in(m_language))
                + quoted(words, m_language) + kColon.in(m_language) + "</p>\n<ul>\n";
            for (const auto& hit : hits)
                body += "<li><a href=\"" + escapeHtml(hit.page) + "\">" + escapeHtml(hit.title) + "</a></li>\n";
            body += "</ul>\n";
        }
    }
    return generatedPage(kSearchTitle.in(m_language), body);
}

// Shown for a place that is not in the set: the contents page with a note on top or, when the set
// has no contents page, a generated list of its pages.
std::string HelpSet::contentsHtml(std::string_view missingTopic) const
{
    const std::string note = "<p class=\"note\">" + kMissingBefore.in(m_language) + quoted(missingTopic, m_language)
        + kMissingAfter.in(m_language) + "</p>\n";
    const auto* contents = find(contentsPage);
    if (!contents) {
        std::string body = note + "<ul>\n";
        for (const auto& page : m_pages)
            body += "<li><a href=\"" + escapeHtml(page.name) + "\">" + escapeHtml(page.title) + "</a></li>\n";
        return generatedPage(kContentsTitle.in(m_language), body + "</ul>\n");
    }
    // Works on a copy, so the note does not stay in the stored page.
    std::string html = contents->html;
    // The note goes at the top of the body, where the reader looks first.
    const auto lowered = lower(html);
    // Looks for "<body" without ">" because the tag may carry attributes; the note goes after the
    // ">" that ends it. Without a body tag it goes at the very start of the page.
    auto at = lowered.find("<body");
    at = at == std::string::npos ? 0 : lowered.find('>', at);
    at = at == std::string::npos ? 0 : at + 1;
    html.insert(at, "\n" + note);
    return html;
}

// The "note" and "letters" classes are written by the pages generated above, so a rename must be
// made in both places. Those pages hold no reference to this sheet; it has to be applied from
// outside.
std::string_view helpStyleSheet()
{
    return "body { font-family: sans-serif; font-size: 10pt; color: #202020; }\n"
           "h1 { font-size: 15pt; color: #1d3f6e; margin-bottom: 6px; }\n"
           "h2 { font-size: 12pt; color: #1d3f6e; margin-top: 14px; margin-bottom: 4px; }\n"
           "h3 { font-size: 10pt; margin-top: 10px; margin-bottom: 2px; }\n"
           "a { color: #0645ad; }\n"
           "p.note { background-color: #fff4cc; }\n"
           "p.letters { font-weight: bold; }\n"
           "span.ui { font-weight: bold; }\n"
           "span.msg { font-style: italic; }\n"
           "dt { font-weight: bold; margin-top: 6px; }\n"
           "td { padding: 3px; }\n"
           "th { padding: 3px; background-color: #e6ecf5; text-align: left; }\n";
}

}  // namespace nr4::shell
