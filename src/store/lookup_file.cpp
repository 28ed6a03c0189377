/*
 * Declares the layout of the Lookup file and turns its rows into code lists held in memory.
 * readCodeLists walks the whole file once and hands each row to add, which keeps every topic
 * sorted by capitalised code; find and listed then search by halving without touching the file.
 * Lists lacking provinces or states are not handed out.
 */
#include "store/lookup_file.h"

#include "platform/records/record_file.h"
#include "platform/text/windows1252.h"

#include <algorithm>

namespace nr4::store {
namespace {

using namespace records;

// Only a to z are raised; accented letters stay as they are, so they match only in the same case.
std::string capitals(std::string_view s)
{
    std::string out(text::trimBlanks(s));
    for (auto& c : out)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return out;
}

}  // namespace

const FileDef& lookupDef()
{
    static const FileDef def([] {
        FileDeclaration declaration;
        declaration.label = "Lookup";
        declaration.prefix = "LOO";
        declaration.fields = lookupFields;
        // Two numbers of 4 bytes, then texts of 4 and 35: 4 + 4 + 4 + 35 = 47. A changed field
        // changes this sum.
        declaration.recordSize = 47;
        declaration.keys = {
            {"KeyAutoInc", {"AUTOINC"}, true, true, false},
            {"Key_Code", {"TOPIC", "ABBREVIATION"}, true},
            {"Key_Desc", {"TOPIC", "DESC"}, true},
        };
        return declaration;
    }());
    return def;
}

void CodeLists::add(std::int64_t topicNumber, std::string_view code, std::int64_t rowId)
{
    const std::string_view trimmed = text::trimBlanks(code);
    if (trimmed.empty())
        return;
    auto& list = m_topics[topicNumber];
    std::string key = capitals(trimmed);
    // The insertion point keeps the list sorted, which the search in entry relies on. The first
    // spelling wins: after "ON", a later "on" has the same key and is dropped.
    const auto at = std::lower_bound(list.begin(), list.end(), key,
                                     [](const Entry& e, const std::string& k) { return e.key < k; });
    if (at == list.end() || at->key != key)
        list.insert(at, Entry{std::move(key), CodeRow{rowId, std::string(trimmed)}});
}

const std::vector<CodeLists::Entry>& CodeLists::rows(std::int64_t topicNumber) const
{
    static const std::vector<Entry> none;
    const auto it = m_topics.find(topicNumber);
    return it == m_topics.end() ? none : it->second;
}

// The result points into the topic's list, so a later add to that topic can invalidate it. A blank
// value gives an empty key and matches nothing.
const CodeLists::Entry* CodeLists::entry(std::int64_t topicNumber, std::string_view value) const
{
    const auto& list = rows(topicNumber);
    const std::string key = capitals(value);
    const auto at = std::lower_bound(list.begin(), list.end(), key,
                                     [](const Entry& e, const std::string& k) { return e.key < k; });
    if (key.empty() || at == list.end() || at->key != key)
        return nullptr;
    return &*at;
}

std::optional<CodeRow> CodeLists::find(std::int64_t topicNumber, std::string_view value) const
{
    if (const auto* e = entry(topicNumber, value))
        return e->row;
    return std::nullopt;
}

bool CodeLists::listed(std::int64_t topicNumber, std::string_view code) const
{
    // Held for every slip: the row is looked at where it stands, not copied.
    const auto* e = entry(topicNumber, code);
    // The search ignores case, so the stored spelling is compared again: "on" finds the entry "ON"
    // but is not equal to it.
    return e && e->row.code == text::trimBlanks(code);
}

Result incompleteProvinceCodes(const std::string& fileName)
{
    return Result::failure(Status::Invalid, 112, {{"File", fileName}});
}

ValueOr<CodeLists> readCodeLists(RecordFile& lookup)
{
    CodeLists codes;
    const auto& def = lookup.def();
    const int idField = def.requiredFieldIndex(store::loo("AUTOINC")),
              topicField = def.requiredFieldIndex(store::loo("TOPIC")),
              codeField = def.requiredFieldIndex(store::loo("ABBREVIATION"));
    Result r = lookup.set(def.keyIndex("KeyAutoInc"));
    // A good read also ends with a failing result, EndOfFile; any other status, including a failed
    // set, is returned as the error, so a partly read list is never used.
    while (r && (r = lookup.next()))
        codes.add(lookup.record().number(topicField), lookup.record().text(codeField), lookup.record().number(idField));
    lookup.pause();
    if (r.status() != Status::EndOfFile)
        return r;
    if (!codes.complete())
        return incompleteProvinceCodes(lookup.displayName());
    return codes;
}

std::string_view leadingCode(std::string_view code)
{
    // The result is a view into the argument and must not outlive it. "USAX" gives "USA".
    return text::trimBlanks(code.substr(0, std::min<std::size_t>(3, code.size())));
}

}  // namespace nr4::store
