#pragma once

#include "platform/records/record_file.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// Reading the Lookup file: rows by id, code or description, the item lists
// of the drop-downs, and the country a province code stands for. Every call
// takes a handle on the Lookup file that the caller has opened; reading
// leaves the row read (or the values looked for) in its record buffer.
namespace nr4::maintenance {

// The topics (code lists) of the Lookup file.
namespace topic {
inline constexpr std::int64_t country = 1;  // G:PDL_Country
inline constexpr std::int64_t canadianProvince = 2;
inline constexpr std::int64_t usState = 3;
inline constexpr std::int64_t provState = 4;  // G:PDL_ProvState, with "ZZ"
inline constexpr std::int64_t currency = 6;  // G:PDL_Currency
inline constexpr std::int64_t language = 7;
inline constexpr std::int64_t reportCode = 8;
inline constexpr std::int64_t summaryType = 9;
inline constexpr std::int64_t filingMethod = 10;
inline constexpr std::int64_t dataType = 14;
inline constexpr std::int64_t fedTransmitterType = 15;
inline constexpr std::int64_t queTransmitterType = 16;
inline constexpr std::int64_t queSlipSource = 17;
inline constexpr std::int64_t incomeNR4 = 25;  // G:PDL_IncomeNR4
inline constexpr std::int64_t exemptionCode = 26;
}  // namespace topic

// The province code of an address outside Canada and the United States.
inline constexpr std::string_view outsideCode = "ZZ";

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

}  // namespace nr4::maintenance
