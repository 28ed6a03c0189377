#pragma once

#include "platform/records/record_file.h"
#include "store/address_block.h"
#include "store/lookup_file.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

// Reading the Lookup file: rows by id, code or description, the item lists
// of the drop-downs, and the country a province code stands for. Every call
// takes a handle on the Lookup file that the caller has opened; reading
// leaves the row read (or the values looked for) in its record buffer.
namespace nr4::store {

class FileSet;

struct LookupRow {
    std::int64_t id = 0;
    std::int64_t topic = 0;
    std::string code;
    std::string description;
};

std::optional<LookupRow> findById(records::RecordFile& lookup, std::int64_t id);
// Codes and descriptions match as the keys compare them: letter case and
// accents aside.
std::optional<LookupRow> findByCode(records::RecordFile& lookup, std::int64_t topic, std::string_view code);
std::optional<LookupRow> findByDescription(records::RecordFile& lookup, std::int64_t topic,
                                           std::string_view description);

// The items of a drop-down built from a topic: its descriptions in code order
// joined by "|", "" for a topic without rows. The whole list is returned,
// however long: a list cut short would offer a wrong last item.
std::string loadTopicList(records::RecordFile& lookup, std::int64_t topic);

// The country code a province code implies: "CAN" for a Canadian province or
// territory (topic 2), nothing for "ZZ" (the user picks the country), "USA"
// for any other code. A blank province implies nothing either.
std::optional<std::string> provinceImpliesCountry(records::RecordFile& lookup, std::string_view province);
// The same as the country's row of topic 1, to show its description and keep
// its id; nothing also when that row is missing.
std::optional<LookupRow> impliedCountryRow(records::RecordFile& lookup, std::string_view province);

// The default country of the preferences: "USA" (row 1) for a default
// province of topic 3, "CAN" (row 4) for any other.
struct DefaultCountry {
    std::string code;
    std::int64_t rowId = 0;
};
DefaultCountry defaultCountryForProvince(records::RecordFile& lookup, std::string_view province);

// Lookup descriptions read once each, from the lookup file of the set, which
// is opened at the first row asked for and closed with this.
class LookupDescriptions {
public:
    explicit LookupDescriptions(FileSet& files);
    ~LookupDescriptions();
    LookupDescriptions(const LookupDescriptions&) = delete;
    LookupDescriptions& operator=(const LookupDescriptions&) = delete;
    std::string operator()(std::int64_t row);
    LookupDescription function()
    {
        return [this](std::int64_t row) { return (*this)(row); };
    }

private:
    FileSet& m_files;
    bool m_open = false;
    bool m_tried = false;
    std::map<std::int64_t, std::string> m_known;
};

}  // namespace nr4::store
