#pragma once

#include "platform/records/record_file.h"
#include "platform/records/result.h"
#include "platform/text/language.h"
#include "shell/globals.h"
#include "store/lookup_rows.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// UpdateTransmitter without its window: which record it opens, the defaults
// of a new transmitter, province implies country, and the drop-down lists.
// Saving is the record file's own checks and nothing more.
namespace nr4::maintenance {

// The record the form opens: the first of the file, or none (a new one) when
// the file is empty. transmitter must be open.
struct TransmitterToOpen {
    records::Result result;  // a failure to read the file
    std::int64_t id = 0;  // 0: insert a new record
};
TransmitterToOpen transmitterToOpen(records::RecordFile& transmitter);

// The drop-down lists of the form, in window order.
enum class TransmitterList {
    Language,
    FedDataType,
    FedTransmitterType,
    QueDataType,
    QueTransmitterType,
    QueSlipSource
};

struct ChoiceList {
    records::FieldRef field;  // "LANGUAGEISFRENCH"
    std::vector<std::string> items;  // as shown
    std::vector<std::string> codes;  // item i stores codes[i]
};

// The items of the list's lookup topic, or its built-in items when the topic
// gives none (no lookup file). The language list stores position minus 1,
// the others their position.
ChoiceList transmitterList(TransmitterList list, records::RecordFile& lookup);

// The kinds of filing account, in the user's language: a first blank item
// (none chosen yet), then the kinds of store::accountKinds.
ChoiceList loginKindList(Language language);
// What the window shows beside the account number: the shape its kind takes
// ("AAA999999: 3 letters, 6 digits"), nothing for no kind.
std::string loginAccountPattern(std::string_view kindCode, Language language);

// What the country entry shows after the province changed.
struct CountryState {
    bool locked = false;  // set by the province: not for the user to change
    std::int64_t rowId = 0;  // TRA:PDL_COUNTRY
};

// The transmitter record in the file's buffer, with the rules of the form.
class TransmitterForm {
public:
    // lookup may be closed (a missing lookup file): the rules that need it
    // then leave the values as they are.
    TransmitterForm(records::RecordFile& transmitter, records::RecordFile& lookup);

    records::Record& record() { return m_transmitter.record(); }

    // After the file's own defaults of a primed record: the default province
    // of the preferences, and the country it implies.
    CountryState setNewRecordDefaults(const shell::GlobalValues& globals);
    // The province took a new value (its code and row id): the country follows
    // unless the province is "ZZ", and is locked unless it is.
    CountryState setProvince(const std::string& code, std::int64_t rowId);
    // The country the user picked (only while it is not locked).
    void setCountry(std::int64_t rowId);
    // Whether the stored province leaves the country to the user.
    bool countryLocked();

private:
    CountryState applyProvinceRule(std::int64_t fallbackCountry);

    records::RecordFile& m_transmitter;
    records::RecordFile& m_lookup;
};

}  // namespace nr4::maintenance
