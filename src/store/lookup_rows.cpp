/*
 * Finds single rows of the Lookup file by filling the key fields of the record buffer and fetching
 * through the matching key. On top of that it builds drop-down lists and derives a country from a
 * province. Each search overwrites the handle's buffer, so rows are handed back as copies.
 * LookupDescriptions adds a cache that opens the file only when a description is first needed.
 */
#include "store/lookup_rows.h"

#include "platform/text/windows1252.h"
#include "store/file_set.h"
#include "store/lookup_file.h"

#include <utility>

namespace nr4::store {
namespace {

using records::RecordFile;

LookupRow rowOf(const records::Record& rec)
{
    return {rec.number(loo("AUTOINC")), rec.number(loo("TOPIC")), std::string(rec.text(loo("ABBREVIATION"))),
            std::string(rec.text(loo("DESC")))};
}

std::optional<LookupRow> fetched(RecordFile& lookup, std::string_view key)
{
    if (!lookup.fetch(key))
        return std::nullopt;
    return rowOf(lookup.record());
}

// The buffer is cleared first so that nothing of an earlier row remains in it. A code of five
// characters ends at setText, as the field holds four, and is not cut to match another row.
std::optional<LookupRow> findText(RecordFile& lookup, std::int64_t topicNumber, records::FieldRef field,
                                  std::string_view value, std::string_view key)
{
    auto& rec = lookup.record();
    rec.clear();
    // A value the field cannot hold is in no row.
    if (!rec.setNumber(loo("TOPIC"), topicNumber) || !rec.setText(field, value))
        return std::nullopt;
    return fetched(lookup, key);
}

bool isBlank(std::string_view s) { return s.find_first_not_of(' ') == std::string_view::npos; }

}  // namespace

std::optional<LookupRow> findById(RecordFile& lookup, std::int64_t id)
{
    auto& rec = lookup.record();
    rec.clear();
    // Ids start at 1, so 0 means no row chosen; the buffer has been cleared by then all the same.
    if (id <= 0 || !rec.setNumber(loo("AUTOINC"), id))
        return std::nullopt;
    return fetched(lookup, "KeyAutoInc");
}

std::optional<LookupRow> findByCode(RecordFile& lookup, std::int64_t topicNumber, std::string_view code)
{
    return findText(lookup, topicNumber, loo("ABBREVIATION"), code, "Key_Code");
}

std::optional<LookupRow> findByDescription(RecordFile& lookup, std::int64_t topicNumber, std::string_view description)
{
    return findText(lookup, topicNumber, loo("DESC"), description, "Key_Desc");
}

std::string loadTopicList(RecordFile& lookup, std::int64_t topicNumber)
{
    auto& rec = lookup.record();
    rec.clear();
    std::string list;
    if (!rec.setNumber(loo("TOPIC"), topicNumber))
        return list;
    const int key = lookup.def().keyIndex("Key_Code");
    // From the topic with an empty code, limited to the topic's rows.
    if (!lookup.set(key, records::Position::AtBuffer, 1))
        return list;
    // The bar goes before each row but the first, so descriptions A, B and C give "A|B|C" with no
    // bar at the end, even if the first description is empty.
    for (bool first = true; lookup.next(); first = false) {
        if (!first)
            list += '|';
        list += rec.text(loo("DESC"));
    }
    lookup.pause();
    return list;
}

std::optional<std::string> provinceImpliesCountry(RecordFile& lookup, std::string_view province)
{
    if (isBlank(province) || text::compareFolded(text::trimRight(province), outsideCode) == 0)
        return std::nullopt;
    // Only the Canadian list is asked: a code in neither list also gives "USA".
    if (findByCode(lookup, topic::canadianProvince, province))
        return std::string("CAN");
    return std::string("USA");
}

std::optional<LookupRow> impliedCountryRow(RecordFile& lookup, std::string_view province)
{
    const auto country = provinceImpliesCountry(lookup, province);
    if (!country)
        return std::nullopt;
    return findByCode(lookup, topic::country, *country);
}

DefaultCountry defaultCountryForProvince(RecordFile& lookup, std::string_view province)
{
    // The opposite fallback to provinceImpliesCountry: here the states are asked, and an unlisted
    // code gives "CAN". The row ids are constants; no country row is read.
    if (findByCode(lookup, topic::usState, province))
        return {"USA", lookupRow::countryUSA};
    return {"CAN", lookupRow::countryCAN};
}

LookupDescriptions::LookupDescriptions(FileSet& files)
    : m_files(files)
{
}

LookupDescriptions::~LookupDescriptions()
{
    // Gives back only the open made here; opens are counted, so a Lookup file that others in the
    // set hold stays open.
    if (m_open)
        m_files.close(FileId::Lookup);
}

std::string LookupDescriptions::operator()(std::int64_t row)
{
    if (row <= 0)
        return {};
    if (auto it = m_known.find(row); it != m_known.end())
        return it->second;
    // Opening is tried once. After a failure every row not yet known gets an empty description,
    // without another attempt for each. MustExist keeps a mere display from creating the file.
    if (!m_tried) {
        m_tried = true;
        m_open = static_cast<bool>(
            m_files.open(FileId::Lookup, records::OpenMode::MustExist, records::KeyRepair::Rebuild));
    }
    std::string desc;
    if (m_open) {
        if (auto found = findById(m_files.file(FileId::Lookup), row))
            desc = std::move(found->description);
    }
    // Rows that were not found are remembered too, as empty text, so they are not searched again.
    m_known.emplace(row, desc);
    return desc;
}

}  // namespace nr4::store
