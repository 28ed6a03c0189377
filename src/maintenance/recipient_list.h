#pragma once

#include "platform/records/record.h"
#include "platform/records/result.h"
#include "platform/text/language.h"

#include <array>
#include <cstdint>
#include <string>

namespace nr4::store {
class FileSet;
}

// BrowseRecipients without its window: what "The facts" shows for the
// highlighted recipient, and deleting a recipient with the payer's counts.
namespace nr4::maintenance {

// Five lines of at most 35 characters: the name lines and address lines that
// are not blank, then the city with the province and postal code. An address
// outside Canada and the United States ("ZZ") gets no province and no
// country line.
using AddressBlock = std::array<std::string, 5>;
AddressBlock recipientAddressBlock(const records::Record& recipient);

// The six box values of "The facts", in the order of their captions.
struct RecipientFacts {
    AddressBlock address;
    std::array<std::string, 6> boxes;
};
// Amounts as the user's language writes them ("1,234.56", "1 234,56"); all
// blank when there is no recipient (an empty list).
RecipientFacts recipientFacts(const records::Record* recipient, Language language);
// "16 Gross income" ... "28 Exemption code".
std::array<std::string, 6> factCaptions(Language language);

// Deletes the recipient as the list read it (a change made elsewhere since
// is refused) and counts the payer's recipients afresh. The recipient file of
// files must be open. counted tells whether the counts were stored.
[[nodiscard]] records::Result removeRecipient(store::FileSet& files, const records::Record& listed,
                                              std::int64_t payerId, records::Result& counted);

}  // namespace nr4::maintenance
