#pragma once

#include "platform/records/file_def.h"
#include "platform/records/value_or.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nr4::records {
class RecordFile;
}

namespace nr4::store {

// coded values of the lookup topics, "LOO:"; read-only reference data.
const records::FileDef& lookupDef();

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

// Rows of the shipped lookup files that the system names by id.
namespace lookupRow {
inline constexpr std::int64_t countryUSA = 1;
inline constexpr std::int64_t countryCAN = 4;
inline constexpr std::int64_t currencyCAD = 155;
inline constexpr std::int64_t provinceBC = 183;
inline constexpr std::int64_t provinceQC = 330;
inline constexpr std::int64_t incomeCode00 = 429;
}  // namespace lookupRow

// The province code of an address outside Canada and the United States.
inline constexpr std::string_view outsideCode = "ZZ";

// A row of a topic: its code as the Lookup file writes it and its row id.
struct CodeRow {
    std::int64_t id = 0;
    std::string code;
};

// The codes of every topic as the Lookup file lists them: the one rule on a
// coded field (country, province or state, income code, exemption code,
// currency) whoever writes or files it.
class CodeLists {
public:
    // A row of the Lookup file; a blank code or one already listed is left out.
    void add(std::int64_t topicNumber, std::string_view code, std::int64_t rowId = 0);
    // The province and state lists have rows: a Lookup file without them cannot check an address.
    bool complete() const { return !rows(topic::canadianProvince).empty() && !rows(topic::usState).empty(); }
    // The row of a topic whose code is value, letter case and blanks around it
    // aside: how a typed or imported code is taken.
    std::optional<CodeRow> find(std::int64_t topicNumber, std::string_view value) const;
    // A stored code is listed only as the list writes it (blanks around it
    // aside): the XML carries the code as stored, so "on" is not Ontario's.
    bool listed(std::int64_t topicNumber, std::string_view code) const;
    bool canadian(std::string_view code) const { return listed(topic::canadianProvince, code); }
    bool unitedStates(std::string_view code) const { return listed(topic::usState, code); }

private:
    struct Entry {
        std::string key;  // the code in capitals
        CodeRow row;
    };
    const std::vector<Entry>& rows(std::int64_t topicNumber) const;
    const Entry* entry(std::int64_t topicNumber, std::string_view value) const;
    std::map<std::int64_t, std::vector<Entry>> m_topics;  // each sorted by key
};

// Every topic read from an opened Lookup file; a file whose province or
// state list is empty is refused with message 112 naming it.
// A code as a record keeps it in a field of three characters: the first three
// characters without their blanks ("US " is "US").
std::string_view leadingCode(std::string_view code);

records::ValueOr<CodeLists> readCodeLists(records::RecordFile& lookup);
// Message 112 for a Lookup file without the lists.
records::Result incompleteProvinceCodes(const std::string& fileName);

// The fields of the layout in storage order.
inline constexpr records::FieldDef lookupFields[] = {
    records::longField("AUTOINC"),
    records::longField("TOPIC"),
    records::textField("ABBREVIATION", 4),
    records::textField("DESC", 35),
};

// A field of the layout by its declared name (LOO:NAME), checked while compiling.
consteval records::FieldRef loo(std::string_view name) { return records::fieldOf(lookupFields, name); }

}  // namespace nr4::store
