/*
 * Turns the text of a year's description, sections of key = value lines, into a TaxYearDescription
 * or a list of faults, each with its line. The work has two stages: Reader's constructor splits
 * the text into entries keyed by section and key, then result() has fill() check the values and
 * copy them into the description. Faults are collected rather than thrown, so one run can report
 * several, but a fault in the first stage keeps the second from starting. The name tables at the
 * top are the link between the words of a description and the enumerators of the code. A
 * description is handed out only when no fault at all was found.
 */
#include "store/tax_year_description.h"
#include "platform/text/date.h"
#include "platform/text/windows1252.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <map>
#include <optional>
#include <tuple>
#include <utility>

namespace nr4::store {
namespace {

// One key's value as written, trimmed and possibly empty, with the line that faults about it are
// reported on.
struct Entry {
    std::string value;
    int line = 0;
    // Set when a step of the second stage has asked for the entry; result() refuses a description
    // with an entry still unset.
    bool used = false;
};

// The sections and keys a description may hold; the sections of numbered keys
// take any key of their kind.
struct KeyRule {
    // Empty for the keys that stand before the first section header.
    std::string_view section;
    std::string_view key;
    // For a section in optionalSections this counts only when the section is present.
    bool required;
};

// A new key needs a line here and a step of fill() that reads it: without the line read() refuses
// it, without the step result() does. The amendment note length is marked optional because
// readSlips() decides from the edition's rules whether it is needed.
constexpr KeyRule keyRules[] = {
    {"", "year", true},
    {"offered", "working year", true},
    {"offered", "next year", false},
    {"files", "payers", true},
    {"files", "recipients", true},
    {"files", "fields added", false},
    {"return", "transmittal", true},
    {"return", "upload takes", true},
    {"return", "due", true},
    {"return", "accepted from", false},
    {"slips", "edition", true},
    {"slips", "adds", false},
    {"slips", "amendment note length", false},
    {"canadian number", "element", true},
    {"canadian number", "after", true},
    {"canadian number", "before", true},
    {"canadian number", "sin element", true},
    {"canadian number", "business number element", true},
    {"canadian number", "trust element", true},
    {"canadian number", "no number", true},
    {"canadian number", "sin shape", true},
    {"canadian number", "business number shape", true},
    {"canadian number", "trust shape", true},
    {"schema", "folder", true},
    {"schema", "entries", true},
    {"faces", "slip", true},
    {"faces", "summary", true},
    {"electronic filing", "required above", true},
};
// The keys of this section and of the income codes are data (slip counts, codes), so keyRules
// can't list them; their own read methods check them and mark them used.
constexpr std::string_view penaltySection = "paper filing penalty";
constexpr std::string_view codesSection = "income codes";
// Sections a description may leave out; their keys are required only when the section is there.
constexpr std::string_view optionalSections[] = {"canadian number", "schema", "income codes"};

// Read in both directions: Reader::shape() goes from name to shape, shapeName() from shape to
// name.
constexpr std::pair<std::string_view, TransmittalShape> shapeNames[] = {
    {"transmitter-number", TransmittalShape::TransmitterNumber},
    {"transmitter-account", TransmittalShape::TransmitterAccount},
};
// A name missing from this table is refused as UnknownRule, so a new enumerator can't be used by a
// description until it is added here. The same holds for ruleNames.
constexpr std::pair<std::string_view, RecordAddition> additionNames[] = {
    {"amendment-note", RecordAddition::AmendmentNote},
    {"slip-income-codes", RecordAddition::SlipIncomeCodes},
    {"canadian-number", RecordAddition::CanadianNumber},
};

constexpr std::pair<std::string_view, EditionRule> ruleNames[] = {
    {"amendment-note", EditionRule::AmendmentNote},
    {"one-letter-initials", EditionRule::OneLetterInitials},
    {"letters-only-currency", EditionRule::LettersOnlyCurrency},
    {"no-empty-elements", EditionRule::NoEmptyElements},
    {"slip-account-as-summary", EditionRule::SlipAccountAsSummary},
    {"postal-code-characters", EditionRule::PostalCodeCharacters},
    {"canadian-number", EditionRule::CanadianNumber},
};

// Returns a view into s, so the text behind it must outlive the result.
std::string_view trim(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    // The carriage return is dropped at the end only, which lets files with Windows line ends read
    // like the others.
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

// The empty name counts as known, through the rule for "year".
bool knownSection(std::string_view name)
{
    if (name == penaltySection || name == codesSection)
        return true;
    return std::any_of(std::begin(keyRules), std::end(keyRules), [&](const KeyRule& r) { return r.section == name; });
}

bool knownKey(std::string_view section, std::string_view key)
{
    return std::any_of(std::begin(keyRules), std::end(keyRules),
                       [&](const KeyRule& r) { return r.section == section && r.key == key; });
}

// Reads digits only, from 0 to most; a sign other than minus, a blank or a trailing letter gives
// nothing. Leading zeros are accepted, so "03" is 3, which the months and days of date() rely on.
std::optional<int> wholeNumber(std::string_view text, int most)
{
    // Nine digits always fit an int, so the conversion below can't overflow.
    if (text.empty() || text.size() > 9)
        return std::nullopt;
    int n = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
    // from_chars stops at the first character it can't use and still succeeds, so "12x" is caught
    // by comparing end with the end of the text.
    if (ec != std::errc() || end != text.data() + text.size() || n < 0 || n > most)
        return std::nullopt;
    return n;
}

// Takes exactly YYYY-MM-DD, and only days that exist in the calendar.
std::optional<Date> date(std::string_view text)
{
    if (text.size() != 10 || text[4] != '-' || text[7] != '-')
        return std::nullopt;
    const auto y = wholeNumber(text.substr(0, 4), 9999), m = wholeNumber(text.substr(5, 2), 12),
               d = wholeNumber(text.substr(8, 2), 31);
    if (!y || !m || !d || *m < 1 || *d < 1)
        return std::nullopt;
    // February is given 29 days here and the leap year is tested apart: "2017-02-29" passes the
    // table and fails the second test, while "2017-04-31" fails the table.
    static constexpr int days[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (*d > days[*m - 1] || (*m == 2 && *d == 29 && !text::isLeapYear(*y)))
        return std::nullopt;
    return Date{*y, *m, *d};
}

bool dateBefore(const Date& a, const Date& b)
{
    return std::tie(a.year, a.month, a.day) < std::tie(b.year, b.month, b.day);
}

// Splits at commas and trims each item. There is always at least one item, and "a," gives "a" and
// an empty one; callers look each item up or check it as a name, so a stray comma becomes a fault.
// The items are views into text.
std::vector<std::string_view> listOf(std::string_view text)
{
    std::vector<std::string_view> items;
    while (true) {
        const auto comma = text.find(',');
        // Without a comma, find gives npos and substr takes all that is left, which is the last
        // item.
        items.push_back(trim(text.substr(0, comma)));
        if (comma == std::string_view::npos)
            break;
        text.remove_prefix(comma + 1);
    }
    return items;
}

// A file name of the data directory: letters, digits and one dot, no path.
bool plainFileName(std::string_view name)
{
    // A name without a dot passes too, but one that starts with a dot does not.
    if (name.empty() || name.size() > 12 || name.front() == '.')
        return false;
    int dots = 0;
    for (char c : name) {
        if (c == '.')
            ++dots;
        else if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')))
            return false;
    }
    return dots <= 1;
}

// An XML element or schema file name: no blank, no path.
bool plainName(std::string_view name)
{
    // Editions go through this check as well, which is why digits and dots are allowed: "1.16"
    // passes.
    if (name.empty() || name.size() > 64)
        return false;
    return std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-'
            || c == '.';
    });
}

bool twoDigits(std::string_view code)
{
    return code.size() == 2 && code[0] >= '0' && code[0] <= '9' && code[1] >= '0' && code[1] <= '9';
}

// Reads one description, once. Entries hold copies, so the text is needed only while the
// constructor runs.
class Reader {
public:
    Reader(std::string_view text, std::string fileName)
        : m_file(std::move(fileName))
    {
        read(text);
    }

    // To be called once, since the faults are moved out to the caller.
    ParsedDescription result()
    {
        // Stopping here avoids follow-on faults: a misspelt "yaer = 2016" is reported as an
        // unknown key, not also as a missing "year".
        if (!m_faults.empty())
            return std::move(m_faults);
        TaxYearDescription d;
        d.source = m_file;
        fill(d);
        // Catches a key that keyRules allows but no step of fill() asked for. Only the first is
        // reported, and only when the values themselves were in order.
        for (const auto& [where, entry] : m_entries)
            if (!entry.used && m_faults.empty())
                fault(entry.line, DescriptionFaultKind::UnknownKey, where.second);
        if (!m_faults.empty())
            return std::move(m_faults);
        return d;
    }

private:
    void fault(int line, DescriptionFaultKind kind, std::string subject = {}, std::string value = {})
    {
        m_faults.push_back({m_file, line, kind, std::move(subject), std::move(value)});
    }

    // First stage: fills m_entries and m_sections and checks form and names, leaving the values to
    // the second stage. It goes on after a fault so that later lines are reported too.
    void read(std::string_view text)
    {
        std::string section;
        int line = 0;
        // Left in place, the mark would become part of the first line, and its key would not be
        // recognized.
        if (text.substr(0, 3) == "\xEF\xBB\xBF")  // a byte order mark, as some editors save
            text.remove_prefix(3);
        while (!text.empty()) {
            const auto end = text.find('\n');
            const auto raw = text.substr(0, end);
            // The last line may lack a line end; then everything left is consumed, which ends the
            // loop.
            text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
            ++line;
            const auto s = trim(raw);
            // A # opens a comment only at the start of a line; further on it belongs to the key or
            // value.
            if (s.empty() || s.front() == '#')
                continue;
            if (s.front() == '[') {
                // A lone "[" fails here as well, so the header below has at least two characters
                // and size() - 2 can't wrap round.
                if (s.back() != ']') {
                    fault(line, DescriptionFaultKind::NotKeyValue, std::string(s));
                    continue;
                }
                // The section changes even when its name is refused, so keys under an unknown
                // header are reported too instead of landing in the section before it.
                section = std::string(trim(s.substr(1, s.size() - 2)));
                if (!knownSection(section))
                    fault(line, DescriptionFaultKind::UnknownSection, section);
                else if (m_sections.count(section))
                    fault(line, DescriptionFaultKind::DuplicateKey, "[" + section + "]");
                else
                    m_sections[section] = line;
                continue;
            }
            // The first = divides the line; any later one stays in the value.
            const auto eq = s.find('=');
            if (eq == std::string_view::npos) {
                fault(line, DescriptionFaultKind::NotKeyValue, std::string(s));
                continue;
            }
            const std::string key(trim(s.substr(0, eq)));
            const std::string value(trim(s.substr(eq + 1)));
            if (key.empty()) {
                fault(line, DescriptionFaultKind::NotKeyValue, std::string(s));
                continue;
            }
            // In the two sections of free keys every key is let through here.
            if (section != penaltySection && section != codesSection && !knownKey(section, key)) {
                fault(line, DescriptionFaultKind::UnknownKey, key);
                continue;
            }
            // try_emplace keeps the first entry when a key comes twice in a section; the same key
            // in two sections is no duplicate.
            auto [at, added] = m_entries.try_emplace({section, key}, Entry{value, line});
            if (!added)
                fault(line, DescriptionFaultKind::DuplicateKey, key);
        }
        // At least 1, so that faults about an empty text still name a line.
        m_lastLine = std::max(line, 1);
    }

    // The line a missing key is reported on: its section's, else the end of the file.
    int sectionLine(std::string_view section) const
    {
        const auto at = m_sections.find(std::string(section));
        return at == m_sections.end() ? (section.empty() ? 1 : m_lastLine) : at->second;
    }

    bool sectionPresent(std::string_view section) const { return m_sections.count(std::string(section)) > 0; }

    bool required(std::string_view section) const
    {
        const bool optional = std::find(std::begin(optionalSections), std::end(optionalSections), section)
            != std::end(optionalSections);
        return !optional || sectionPresent(section);
    }

    // Finds an entry and marks it used; all reading of keys listed in keyRules goes through here.
    // A null result means the key is absent, and if it was required the fault is already recorded,
    // so callers just leave their default. The pointer stays valid because map nodes don't move.
    Entry* entry(std::string_view section, std::string_view key)
    {
        const auto at = m_entries.find({std::string(section), std::string(key)});
        if (at == m_entries.end()) {
            for (const auto& r : keyRules)
                if (r.section == section && r.key == key && r.required && required(section))
                    fault(sectionLine(section), DescriptionFaultKind::MissingKey, std::string(key));
            return nullptr;
        }
        at->second.used = true;
        return &at->second;
    }

    void bad(const Entry& e, std::string_view key)
    {
        fault(e.line, DescriptionFaultKind::BadValue, std::string(key), e.value);
    }

    // An empty result means the key was absent or refused, since an empty value is itself a fault;
    // name() and picture() work the same way. The limit counts bytes.
    std::string text(std::string_view section, std::string_view key, std::size_t most = 80)
    {
        const auto* e = entry(section, key);
        if (!e)
            return {};
        if (e->value.empty() || e->value.size() > most) {
            bad(*e, key);
            return {};
        }
        return e->value;
    }

    std::string name(std::string_view section, std::string_view key)
    {
        const auto* e = entry(section, key);
        if (!e)
            return {};
        if (!plainName(e->value)) {
            bad(*e, key);
            return {};
        }
        return e->value;
    }

    // A shape of 9 (a digit) and A (a letter), 1 to 20 long.
    std::string picture(std::string_view section, std::string_view key)
    {
        const auto* e = entry(section, key);
        if (!e)
            return {};
        const bool ok = !e->value.empty() && e->value.size() <= 20
            && std::all_of(e->value.begin(), e->value.end(), [](char c) { return c == '9' || c == 'A'; });
        if (!ok) {
            bad(*e, key);
            return {};
        }
        return e->value;
    }

    // Both bounds are inclusive. Nothing is returned for an absent key and for a bad value alike;
    // only the second is always a fault.
    std::optional<int> number(std::string_view section, std::string_view key, int least, int most)
    {
        const auto* e = entry(section, key);
        if (!e)
            return std::nullopt;
        const auto n = wholeNumber(e->value, most);
        if (!n || *n < least) {
            bad(*e, key);
            return std::nullopt;
        }
        return n;
    }

    std::optional<Date> dateOf(std::string_view section, std::string_view key)
    {
        const auto* e = entry(section, key);
        if (!e)
            return std::nullopt;
        const auto d = date(e->value);
        if (!d)
            bad(*e, key);
        return d;
    }

    // Reports the item rather than the whole value, so in a list the fault shows which name was
    // not known.
    std::optional<TransmittalShape> shape(const Entry& e, std::string_view item)
    {
        for (const auto& [name, shape] : shapeNames)
            if (name == item)
                return shape;
        fault(e.line, DescriptionFaultKind::UnknownShape, std::string(item));
        return std::nullopt;
    }

    // The order matters: the year comes before the offered years and return dates compared with
    // it, the slips' rules before the Canadian number that depends on them, and the filing
    // threshold before the penalty bands that start from it.
    void fill(TaxYearDescription& d)
    {
        if (const auto year = number("", "year", 2000, 2099))
            d.year = *year;
        readOffered(d);
        readFiles(d);
        readReturn(d);
        readSlips(d);
        readCanadianNumber(d);
        readSchema(d);
        d.slipLabel = text("faces", "slip", 30);
        d.summaryLabel = text("faces", "summary", 30);

        if (const auto above = number("electronic filing", "required above", 0, 100000))
            d.electronicFilingAbove = *above;
        readPenalties(d);
        readIncomeCodes(d);
    }

    // Whether the year is worked on, and the next year it files.
    void readOffered(TaxYearDescription& d)
    {
        if (const auto* e = entry("offered", "working year")) {
            // Exactly "yes" or "no", in small letters.
            if (e->value == "yes" || e->value == "no")
                d.workingYear = e->value == "yes";
            else
                bad(*e, "working year");
        }
        if (const auto* e = entry("offered", "next year")) {
            // The return options file the working year or the one after it.
            const auto next = wholeNumber(e->value, 2099);
            // Only a working year may name a next one, and it must be the year after: 2017 for
            // 2016. When the year itself was refused it is still 0 and the comparison is left out,
            // so one mistake isn't reported twice.
            if (!d.workingYear || !next || (d.year && *next != d.year + 1))
                bad(*e, "next year");
            else
                d.nextYear = *next;
        }
    }

    void readFiles(TaxYearDescription& d)
    {
        for (auto [key, target] :
             {std::pair{"payers", &d.payerFileName}, std::pair{"recipients", &d.recipientFileName}}) {
            if (const auto* e = entry("files", key)) {
                if (plainFileName(e->value))
                    *target = e->value;
                else
                    bad(*e, key);
            }
        }
        // Two names that were both refused are both empty, hence the first test. It also means the
        // entry exists, so the pointer can be used directly.
        if (!d.payerFileName.empty() && d.payerFileName == d.recipientFileName)
            bad(*entry("files", "recipients"), "recipients");
        if (const auto* e = entry("files", "fields added")) {
            for (auto item : listOf(e->value)) {
                const auto known = std::find_if(std::begin(additionNames), std::end(additionNames),
                                                [&](const auto& a) { return a.first == item; });
                if (known == std::end(additionNames))
                    fault(e->line, DescriptionFaultKind::UnknownRule, std::string(item));
                else if (d.holds(known->second))
                    bad(*e, "fields added");
                else
                    d.fieldsAdded.push_back(known->second);
            }
            // The recipient layout with the Canadian number is the one with the slip's own codes too.
            if (d.holds(RecordAddition::CanadianNumber) && !d.holds(RecordAddition::SlipIncomeCodes))
                bad(*e, "fields added");
        }
    }

    // The transmittals, the upload and the dates of the return.
    void readReturn(TaxYearDescription& d)
    {
        // The order of the list is kept, because the first shape is the default one.
        if (const auto* e = entry("return", "transmittal")) {
            for (auto item : listOf(e->value)) {
                const auto s = shape(*e, item);
                // A shape that shape() refused is already reported, so only known ones are tested
                // for repetition.
                if (s && std::find(d.transmittals.begin(), d.transmittals.end(), *s) != d.transmittals.end())
                    bad(*e, "transmittal");
                else if (s)
                    d.transmittals.push_back(*s);
            }
        }
        if (const auto* e = entry("return", "upload takes")) {
            if (const auto s = shape(*e, e->value))
                d.uploadTakes = *s;
        }
        if (const auto due = dateOf("return", "due")) {
            d.due = *due;
            // A return is due after its year has ended: for 2016, a date in 2016 is refused and
            // one in 2017 is accepted.
            if (d.year && due->year <= d.year)
                bad(*entry("return", "due"), "due");
        }
        if (const auto from = dateOf("return", "accepted from")) {
            d.acceptedFrom = *from;
            // The first day must also fall in a later year and strictly before the due date; the
            // same day is refused. Each comparison is skipped when the value it needs was not
            // read.
            if ((d.year && from->year <= d.year) || (d.due.year && !dateBefore(*from, d.due)))
                bad(*entry("return", "accepted from"), "accepted from");
        }
    }

    // The edition of the slips, its rules and the amendment note.
    void readSlips(TaxYearDescription& d)
    {
        d.edition = name("slips", "edition");
        if (const auto* e = entry("slips", "adds")) {
            for (auto item : listOf(e->value)) {
                const auto known = std::find_if(std::begin(ruleNames), std::end(ruleNames),
                                                [&](const auto& r) { return r.first == item; });
                if (known == std::end(ruleNames))
                    fault(e->line, DescriptionFaultKind::UnknownRule, std::string(item));
                else if (d.has(known->second))
                    bad(*e, "adds");
                else
                    d.rules.push_back(known->second);
            }
        }
        // The note's length and the rule for the note go together: each is refused without the
        // other.
        const bool note = d.has(EditionRule::AmendmentNote);
        if (note) {
            if (const auto length = number("slips", "amendment note length", 1, 100000))
                d.amendmentNoteLength = *length;
            else if (!m_entries.count({"slips", "amendment note length"}))
                fault(sectionLine("slips"), DescriptionFaultKind::MissingKey, "amendment note length");
        } else if (const auto* e = entry("slips", "amendment note length")) {
            bad(*e, "amendment note length");
        }
    }

    // The section and the edition rule must both be there or both be absent. A section without its
    // rule is still read, so faults inside it are reported as well.
    void readCanadianNumber(TaxYearDescription& d)
    {
        const bool cin = d.has(EditionRule::CanadianNumber);
        if (cin && !sectionPresent("canadian number"))
            fault(m_lastLine, DescriptionFaultKind::MissingKey, "[canadian number]");
        if (!cin && sectionPresent("canadian number"))
            fault(sectionLine("canadian number"), DescriptionFaultKind::UnknownSection, "canadian number");
        if (sectionPresent("canadian number")) {
            auto& c = d.canadianNumber;
            c.element = name("canadian number", "element");
            c.after = name("canadian number", "after");
            c.before = name("canadian number", "before");
            c.sinElement = name("canadian number", "sin element");
            c.businessNumberElement = name("canadian number", "business number element");
            c.trustElement = name("canadian number", "trust element");
            c.noNumber = name("canadian number", "no number");
            c.sinShape = picture("canadian number", "sin shape");
            c.businessNumberShape = picture("canadian number", "business number shape");
            c.trustShape = picture("canadian number", "trust shape");
            // The no-number value is written where a SIN goes: it must have a SIN's shape.
            if (const auto* e = entry("canadian number", "no number");
                e && !c.sinShape.empty() && !text::fitsShape(c.noNumber, c.sinShape))
                bad(*e, "no number");
        }
    }

    void readSchema(TaxYearDescription& d)
    {
        // Without the section the folder and entries stay empty, which means that no schema is at
        // hand.
        if (sectionPresent("schema")) {
            d.schemaFolder = name("schema", "folder");
            if (const auto* e = entry("schema", "entries")) {
                for (auto item : listOf(e->value)) {
                    if (!plainName(item)) {
                        bad(*e, "entries");
                        // The fault shows the whole list, so going on would only repeat it for the
                        // next bad item.
                        break;
                    }
                    d.schemaEntries.emplace_back(item);
                }
            }
        }
    }

    // Each key is the number of slips a band starts at and its value the penalty in dollars. The
    // section is required, and one without keys is reported like a missing one.
    void readPenalties(TaxYearDescription& d)
    {
        bool any = false;
        for (auto& [where, e] : m_entries) {
            if (where.first != penaltySection)
                continue;
            // These entries are reached without entry(), so they must be marked here or result()
            // would refuse them as unknown.
            e.used = true;
            any = true;
            const auto from = wholeNumber(where.second, 10000000);
            const auto dollars = wholeNumber(e.value, 10000000);
            if (!from || !dollars || *from < 1) {
                bad(e, where.second);
                continue;
            }
            d.paperPenalties.push_back({*from, *dollars});
        }
        if (!any) {
            fault(sectionLine(penaltySection), DescriptionFaultKind::MissingKey, std::string(penaltySection));
            return;
        }
        // The map orders keys as text, which puts "101" before "51"; paperPenalty() needs the
        // bands in order of number.
        std::sort(d.paperPenalties.begin(), d.paperPenalties.end(),
                  [](const PaperPenalty& a, const PaperPenalty& b) { return a.fromSlips < b.fromSlips; });
        // The first band begins with the first slip over the threshold.
        if (!d.paperPenalties.empty() && d.paperPenalties.front().fromSlips != d.electronicFilingAbove + 1) {
            const auto key = std::to_string(d.paperPenalties.front().fromSlips);
            bad(m_entries.at({std::string(penaltySection), key}), key);
        }
    }

    // Reads lines such as 86 = English text | French text. The section may be absent, and the
    // codes come out in ascending order without repeats, as the map holds them.
    void readIncomeCodes(TaxYearDescription& d)
    {
        for (auto& [where, e] : m_entries) {
            if (where.first != codesSection)
                continue;
            e.used = true;
            const auto bar = e.value.find('|');
            // The cut is made on a view, since substr on the string itself would give a temporary
            // that the trimmed view would outlive.
            const auto english = trim(std::string_view(e.value).substr(0, bar));
            const auto french
                = bar == std::string::npos ? std::string_view{} : trim(std::string_view(e.value).substr(bar + 1));
            // Both texts are required and exactly one bar is allowed: without a bar the French
            // text is empty, and a second bar is found inside it.
            if (!twoDigits(where.second) || english.empty() || french.empty()
                || french.find('|') != std::string_view::npos || english.size() > 60 || french.size() > 60) {
                bad(e, where.second);
                continue;
            }
            d.incomeCodes.push_back({where.second, std::string(english), std::string(french)});
        }
    }

    std::string m_file;
    // Ordered by section, then key, both compared as text.
    std::map<std::pair<std::string, std::string>, Entry> m_entries;
    // The line of each section's first header; being in this map is what makes a section present.
    std::map<std::string, int> m_sections;
    std::vector<DescriptionFault> m_faults;
    int m_lastLine = 1;
};

}  // namespace

// Also used while the lists are being read, to detect a name given twice; has() serves the rules
// in the same way.
bool TaxYearDescription::holds(RecordAddition addition) const
{
    return std::find(fieldsAdded.begin(), fieldsAdded.end(), addition) != fieldsAdded.end();
}

bool TaxYearDescription::has(EditionRule rule) const
{
    return std::find(rules.begin(), rules.end(), rule) != rules.end();
}

// The last band reached wins, which relies on the ascending order. With bands of 100 dollars from
// 51 and 500 from 101, 50 slips cost 0, 75 cost 100 and 120 cost 500.
int TaxYearDescription::paperPenalty(int slips) const
{
    int dollars = 0;
    for (const auto& band : paperPenalties)
        if (slips >= band.fromSlips)
            dollars = band.dollars;
    return dollars;
}

// fileName is not opened or compared with the year; it only becomes the source of the description
// and the file named in faults.
ParsedDescription parseTaxYearDescription(std::string_view text, const std::string& fileName)
{
    return Reader(text, fileName).result();
}

// The view points to a literal of the table, so it stays valid for the whole run. It is empty for
// a shape the table does not hold.
std::string_view shapeName(TransmittalShape shape)
{
    for (const auto& [name, s] : shapeNames)
        if (s == shape)
            return name;
    return {};
}

}  // namespace nr4::store
