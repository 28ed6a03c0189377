#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace nr4::records {
class Record;
}

// The six-line name and address blocks printed on slips and summaries.
namespace nr4::store {

using AddressBlock = std::array<std::string, 6>;

// Moves later lines up over blank ones; non-blank lines keep their order.
void removeBlankLines(AddressBlock& block);

// The description of a lookup row by its id; blank when there is no such row.
using LookupDescription = std::function<std::string(std::int64_t row)>;

// The recipient's address: two address lines, then the place lines ("ZZ":
// outside Canada and the United States, with the country's name), compacted.
AddressBlock recipientBlock(const records::Record& recipient, const LookupDescription& describe);
// The payer's slip name and address, compacted (the summary's block).
AddressBlock payerBlock(const records::Record& payer, const LookupDescription& describe);
// The same as the slips print it: one line lower when its last two lines are blank.
AddressBlock slipPayerBlock(const records::Record& payer, const LookupDescription& describe);

// The mailing labels' blocks, compacted, each line at most 50 characters: the
// payer's slip name and address ("ZZ": city, three blanks and postal code, then
// the country), and the recipient's two name lines and address ("ZZ": the city,
// then the country and postal code, or the postal code alone without a country).
AddressBlock payerLabelBlock(const records::Record& payer, const LookupDescription& describe);
AddressBlock recipientLabelBlock(const records::Record& recipient, const LookupDescription& describe);
// The lines of a block that are not blank.
int filledLines(const AddressBlock& block);

}  // namespace nr4::store
