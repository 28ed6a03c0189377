#pragma once

#include "maintenance/payer_form.h"
#include "platform/records/record.h"
#include "platform/records/record_file.h"
#include "platform/text/language.h"
#include "shell/globals.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// What the payer list (BrowsePayers) shows, and the current payer after its
// forms close, apart from any window.
namespace nr4::maintenance {

// "Original", "Amended" ("Modifié"), "Cancelled" ("Annulé"); blank for any other code.
std::string dataTypeText(Language language, std::string_view code);

struct PayerColumn {
    std::string heading;
    int widthDialogUnits = 0;
    bool centred = false;  // the cells; headings are always centred
    std::function<std::string(const records::Record&)> text;
};
// Name, identifier, data type and year; in French name and identifier only.
std::vector<PayerColumn> payerColumns(Language language);

// The five lines of 35 characters beside the list: the name and address lines
// that are not blank, the city with province and postal code (or, outside
// Canada and the United States, the country), and no blank line between them.
// The country's description is read from lookup by its row id.
std::array<std::string, 5> payerAddressBlock(const records::Record& payer, records::RecordFile& lookup);

struct PayerPanel {
    std::array<std::string, 5> address;
    std::string onFile;  // PYR:NUMBERONFILE
    std::string withData;  // PYR:NUMBERSLIPSNR
    std::string memo;
};
PayerPanel payerPanel(const records::Record& payer, records::RecordFile& lookup);

enum class PayerListAction { Insert, Change, Delete };

// The current payer once a form opened from the list has closed: the payer
// inserted, the payer shown by a change (saved or not), none after a delete.
// A cancelled insert or delete changes nothing. payers is read for the payer
// shown by a change; its buffer is used.
void payerFormClosed(shell::Globals& globals, records::RecordFile& payers, PayerListAction action, bool saved,
                     std::int64_t id, Language language, const PayerStatusBar& status);

}  // namespace nr4::maintenance
