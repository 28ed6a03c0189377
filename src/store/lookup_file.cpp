/*
 * Describes the layout of the Lookup file and gathers from it the province and state codes that
 * addresses are held against. readProvinceCodes walks the rows of each topic through Key_Code and
 * feeds them to ProvinceCodes::add, which keeps two sorted lists. The membership tests search
 * those lists by halves and therefore depend on that order.
 */
#include "store/lookup_file.h"

#include "platform/records/record_file.h"
#include "platform/text/windows1252.h"

#include <algorithm>

namespace nr4::store {
namespace {

using namespace records;

bool among(const std::vector<std::string>& sorted, std::string_view code)
{
    return std::binary_search(sorted.begin(), sorted.end(), text::trimBlanks(code));
}

}  // namespace

const FileDef& lookupDef()
{
    static const FileDef def([] {
        FileSpec declaration;
        declaration.label = "Lookup";
        declaration.prefix = "LOO";
        declaration.fields = lookupFields;
        // The texts take 4 + 35 = 39 bytes and the two long fields 4 each, which makes 47; a
        // change to lookupFields must change this too.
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

void ProvinceCodes::add(std::int64_t topicNumber, std::string_view code)
{
    auto* list = topicNumber == topic::canadianProvince ? &m_canadian
        : topicNumber == topic::usState                 ? &m_states
                                                        : nullptr;
    const std::string_view trimmed = text::trimBlanks(code);
    if (!list || trimmed.empty())
        return;
    // Inserting at the lower bound keeps the list sorted and drops duplicates: "BC" added to "AB",
    // "ON" goes before "ON", and a second "BC" changes nothing.
    const auto at = std::lower_bound(list->begin(), list->end(), trimmed);
    if (at == list->end() || *at != trimmed)
        list->insert(at, std::string(trimmed));
}

bool ProvinceCodes::canadian(std::string_view code) const { return among(m_canadian, code); }
bool ProvinceCodes::unitedStates(std::string_view code) const { return among(m_states, code); }

Result incompleteProvinceCodes(const std::string& fileName)
{
    return Result::failure(Status::Invalid, 112, {{"File", fileName}});
}

ValueOr<ProvinceCodes> readProvinceCodes(RecordFile& lookup)
{
    ProvinceCodes codes;
    const auto& def = lookup.def();
    const int topicField = def.requiredFieldIndex(store::loo("TOPIC")),
              codeField = def.requiredFieldIndex(store::loo("ABBREVIATION"));
    const int key = def.keyIndex("Key_Code");
    for (const auto topicNumber : {topic::canadianProvince, topic::usState}) {
        // Clearing first leaves the code blank, so the position lies ahead of the topic's first
        // code and no code is left over from an earlier read.
        lookup.record().clear();
        lookup.record().setNumber(topicField, topicNumber);
        // The topic's rows only, from its first code.
        Result r = lookup.set(key, Position::AtBuffer, 1);
        while (r && (r = lookup.next()))
            codes.add(topicNumber, lookup.record().text(codeField));
        lookup.pause();
        // Running out of rows is the normal end; any other status, including a failed set, goes
        // back to the caller instead of a partial list.
        if (r.status() != Status::EndOfFile)
            return r;
    }
    if (!codes.complete())
        return incompleteProvinceCodes(lookup.displayName());
    return codes;
}

}  // namespace nr4::store
