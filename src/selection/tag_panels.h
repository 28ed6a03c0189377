#pragma once

#include "platform/records/record.h"
#include "platform/text/language.h"
#include "store/address_block.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// What the selection windows show beside the list for the highlighted row.
namespace nr4::selection {

using store::AddressBlock;
using store::LookupDescription;
using store::removeBlankLines;

// The payer's name and address as the slips print them.
inline AddressBlock payerBlock(const records::Record& payer, const LookupDescription& describe)
{
    return store::slipPayerBlock(payer, describe);
}

struct PayerPanelLabels {
    std::string onFile;  // "Recipients on file"
    std::string slips;  // "Recipients with NR4 data"
    std::string notes;  // "Notes to yourself"
};
PayerPanelLabels payerPanelLabels(Language language);

struct PayerPanel {
    AddressBlock address;
    std::string onFile;
    std::string slips;
    std::string notes;
};
PayerPanel payerPanel(const records::Record& payer, const LookupDescription& describe);

// "16 Gross income" ... "28 Exemption code".
std::array<std::string, 6> boxLabels(Language language);

struct RecipientPanel {
    std::vector<std::string> address;  // name and address lines, no blank lines
    std::array<std::string, 6> boxes;  // 16, 17, 18, 26, 27, 28; amounts blank when zero
};
RecipientPanel recipientPanel(const records::Record& recipient, Language language, const LookupDescription& describe);

}  // namespace nr4::selection
