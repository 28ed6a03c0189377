#pragma once

#include "platform/records/file_def.h"
#include "platform/records/value_or.h"

#include <cstdint>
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

// The province code of an address outside Canada and the United States.
inline constexpr std::string_view outsideCode = "ZZ";

// The provinces and territories of Canada (topic 2) and the states of the
// United States (topic 3) as the Lookup file lists them, for the rules that
// hold an address against them. Codes match as they are stored, blanks
// aside: the XML carries the code as typed, so "on" is not Ontario's.
class ProvinceCodes {
public:
    // A row of the Lookup file; rows of other topics are left out.
    void add(std::int64_t topicNumber, std::string_view code);
    // Both lists have rows: a Lookup file without them cannot check an address.
    bool complete() const { return !m_canadian.empty() && !m_states.empty(); }
    bool canadian(std::string_view code) const;
    bool unitedStates(std::string_view code) const;

private:
    std::vector<std::string> m_canadian, m_states;  // sorted
};

// Both lists read from an opened Lookup file; a file whose lists are empty
// is refused with message 112 naming it.
records::ValueOr<ProvinceCodes> readProvinceCodes(records::RecordFile& lookup);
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
