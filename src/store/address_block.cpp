/*
 * Turns a payer or recipient record into six lines of name and address for slips, summaries and
 * labels. Each block builder has addressOf pull the fields through a table of field references,
 * lays out the place lines by whether the province is "ZZ", and then closes the gaps. The label
 * builders finish in labelBlock, which also cuts the lines, while slipPayerBlock reworks the
 * result of payerBlock. No state is kept between calls.
 */
#include "store/address_block.h"

#include "platform/records/record.h"
#include "platform/text/windows1252.h"
#include "store/payer_file.h"
#include "store/recipient_file.h"

namespace nr4::store {
namespace {

bool blank(const std::string& line) { return line.find_first_not_of(' ') == std::string::npos; }

std::string trimmed(std::string_view text) { return std::string(text::trimRight(text)); }

}  // namespace

void removeBlankLines(AddressBlock& block)
{
    // Works from the bottom up, so whatever lies below line k is already compact and one shift per
    // blank is enough; from the top down, the second of two adjacent blanks would slide into k and
    // be skipped. With A, blank, blank, B, blank, C the shifts at k = 4, 2 and 1 leave A, B, C and
    // three blanks.
    for (int k = 4; k >= 0; --k)
        if (blank(block[static_cast<std::size_t>(k)])) {
            for (std::size_t i = static_cast<std::size_t>(k); i + 1 < block.size(); ++i)
                block[i] = block[i + 1];
            block[5].clear();
        }
}

namespace {

// The address fields of a payer (its slip name and address) or a recipient.
struct AddressFields {
    records::FieldRef name1, name2, addr1, addr2, city, postalCode, province, countryRow;
};
// The members are filled by position and share one type, so a swapped pair would still compile.
constexpr AddressFields payerAddress{pyr("SLIPNAME_01"), pyr("SLIPNAME_02"),    pyr("SLIPADDR_01"),
                                     pyr("SLIPADDR_02"), pyr("SLIPCITY"),       pyr("SLIPPCODE"),
                                     pyr("SLIPPROV"),    pyr("PDL_SLIPCOUNTRY")};
constexpr AddressFields recipientAddress{emp("NAME_01"), emp("NAME_02"), emp("ADDR_01"), emp("ADDR_02"),
                                         emp("CITY"),    emp("PCODE"),   emp("PROV"),    emp("PDL_COUNTRY")};

// The pieces of an address, trimmed; outside is the province "ZZ" (the
// country is then named from its lookup row).
struct Address {
    std::string name1, name2, addr1, addr2, city, postalCode, province;
    bool outside = false;
    std::string country;
};

Address addressOf(const records::Record& r, const AddressFields& f, const LookupDescription& describe)
{
    Address a{trimmed(r.text(f.name1)),       trimmed(r.text(f.name2)), trimmed(r.text(f.addr1)),
              trimmed(r.text(f.addr2)),       trimmed(r.text(f.city)),  trimmed(r.text(f.postalCode)),
              std::string(r.text(f.province))};
    a.outside = a.province == "ZZ";
    // An empty describe leaves the country blank, since calling an empty std::function would
    // throw.
    if (a.outside && describe)
        a.country = describe(r.number(f.countryRow));
    return a;
}

constexpr std::size_t labelLineChars = 50;

AddressBlock labelBlock(AddressBlock b)
{
    removeBlankLines(b);
    for (auto& line : b)
        line = std::string(text::firstCharacters(line, labelLineChars));
    return b;
}

}  // namespace

AddressBlock recipientBlock(const records::Record& r, const LookupDescription& describe)
{
    const auto a = addressOf(r, recipientAddress, describe);
    AddressBlock b;
    b[0] = a.addr1;
    b[1] = a.addr2;
    if (!a.outside) {
        b[2] = a.city + ",  " + a.province;
        b[3] = a.postalCode;
    } else {
        // Without a postal code the city stands alone, so the line does not begin with the two
        // separating blanks.
        b[2] = a.postalCode.empty() ? a.city : a.postalCode + "  " + a.city;
        b[3] = a.country;
    }
    removeBlankLines(b);
    return b;
}

AddressBlock payerBlock(const records::Record& p, const LookupDescription& describe)
{
    const auto a = addressOf(p, payerAddress, describe);
    AddressBlock b;
    b[0] = a.name1;
    b[1] = a.name2;
    b[2] = a.addr1;
    b[3] = a.addr2;
    if (!a.outside) {
        b[4] = a.city + ",  " + a.province;
        b[5] = a.postalCode;
    } else {
        b[4] = a.city + ",  " + a.postalCode;
        b[5] = a.country;
    }
    removeBlankLines(b);
    return b;
}

AddressBlock slipPayerBlock(const records::Record& p, const LookupDescription& describe)
{
    auto b = payerBlock(p, describe);
    if (blank(b[4]) && blank(b[5])) {
        for (std::size_t i = 5; i > 0; --i)
            b[i] = b[i - 1];
        b[0].clear();
    }
    return b;
}

AddressBlock payerLabelBlock(const records::Record& p, const LookupDescription& describe)
{
    const auto a = addressOf(p, payerAddress, describe);
    AddressBlock b{a.name1, a.name2, a.addr1, a.addr2};
    if (!a.outside) {
        b[4] = a.city + ",  " + a.province;
        b[5] = a.postalCode;
    } else {
        b[4] = trimmed(a.city + "   " + a.postalCode);
        b[5] = trimmed(a.country);
    }
    return labelBlock(b);
}

AddressBlock recipientLabelBlock(const records::Record& r, const LookupDescription& describe)
{
    const auto a = addressOf(r, recipientAddress, describe);
    AddressBlock b{a.name1, a.name2, a.addr1, a.addr2};
    if (!a.outside) {
        b[4] = a.city + ",  " + a.province;
        b[5] = a.postalCode;
    } else {
        b[4] = a.city;
        const auto country = trimmed(a.country);
        b[5] = country.empty() ? a.postalCode : trimmed(country + " " + a.postalCode);
    }
    return labelBlock(b);
}

int filledLines(const AddressBlock& block)
{
    // In a compacted block the count is also the index of the first free line.
    int n = 0;
    for (const auto& line : block)
        n += blank(line) ? 0 : 1;
    return n;
}

}  // namespace nr4::store
