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
    for (int k = 4; k >= 0; --k)
        if (blank(block[static_cast<std::size_t>(k)])) {
            for (std::size_t i = static_cast<std::size_t>(k); i + 1 < block.size(); ++i)
                block[i] = block[i + 1];
            block[5].clear();
        }
}

AddressBlock recipientBlock(const records::Record& r, const LookupDescription& describe)
{
    AddressBlock b;
    b[0] = trimmed(r.text(store::emp("ADDR_01")));
    b[1] = trimmed(r.text(store::emp("ADDR_02")));
    const auto city = trimmed(r.text(store::emp("CITY")));
    const auto pcode = trimmed(r.text(store::emp("PCODE")));
    if (r.text(store::emp("PROV")) != "ZZ") {
        b[2] = city + ",  " + std::string(r.text(store::emp("PROV")));
        b[3] = pcode;
    } else {
        b[2] = pcode.empty() ? city : pcode + "  " + city;
        b[3] = describe ? describe(r.number(store::emp("PDL_COUNTRY"))) : std::string();
    }
    removeBlankLines(b);
    return b;
}

AddressBlock payerBlock(const records::Record& p, const LookupDescription& describe)
{
    AddressBlock b;
    b[0] = trimmed(p.text(store::pyr("SLIPNAME_01")));
    b[1] = trimmed(p.text(store::pyr("SLIPNAME_02")));
    b[2] = trimmed(p.text(store::pyr("SLIPADDR_01")));
    b[3] = trimmed(p.text(store::pyr("SLIPADDR_02")));
    const auto city = trimmed(p.text(store::pyr("SLIPCITY")));
    if (p.text(store::pyr("SLIPPROV")) != "ZZ") {
        b[4] = city + ",  " + std::string(p.text(store::pyr("SLIPPROV")));
        b[5] = trimmed(p.text(store::pyr("SLIPPCODE")));
    } else {
        b[4] = city + ",  " + trimmed(p.text(store::pyr("SLIPPCODE")));
        b[5] = describe ? describe(p.number(store::pyr("PDL_SLIPCOUNTRY"))) : std::string();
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

namespace {

constexpr std::size_t labelLineChars = 50;

AddressBlock labelBlock(AddressBlock b)
{
    removeBlankLines(b);
    for (auto& line : b)
        line = firstChars(line, labelLineChars);
    return b;
}

}  // namespace

AddressBlock payerLabelBlock(const records::Record& p, const LookupDescription& describe)
{
    AddressBlock b;
    b[0] = trimmed(p.text(store::pyr("SLIPNAME_01")));
    b[1] = trimmed(p.text(store::pyr("SLIPNAME_02")));
    b[2] = trimmed(p.text(store::pyr("SLIPADDR_01")));
    b[3] = trimmed(p.text(store::pyr("SLIPADDR_02")));
    const auto city = trimmed(p.text(store::pyr("SLIPCITY")));
    const auto pcode = trimmed(p.text(store::pyr("SLIPPCODE")));
    if (p.text(store::pyr("SLIPPROV")) != "ZZ") {
        b[4] = city + ",  " + std::string(p.text(store::pyr("SLIPPROV")));
        b[5] = pcode;
    } else {
        b[4] = trimmed(city + "   " + pcode);
        b[5] = describe ? trimmed(describe(p.number(store::pyr("PDL_SLIPCOUNTRY")))) : std::string();
    }
    return labelBlock(b);
}

AddressBlock recipientLabelBlock(const records::Record& r, const LookupDescription& describe)
{
    AddressBlock b;
    b[0] = trimmed(r.text(store::emp("NAME_01")));
    b[1] = trimmed(r.text(store::emp("NAME_02")));
    b[2] = trimmed(r.text(store::emp("ADDR_01")));
    b[3] = trimmed(r.text(store::emp("ADDR_02")));
    const auto city = trimmed(r.text(store::emp("CITY")));
    const auto pcode = trimmed(r.text(store::emp("PCODE")));
    if (r.text(store::emp("PROV")) != "ZZ") {
        b[4] = city + ",  " + std::string(r.text(store::emp("PROV")));
        b[5] = pcode;
    } else {
        b[4] = city;
        const auto country = describe ? trimmed(describe(r.number(store::emp("PDL_COUNTRY")))) : std::string();
        b[5] = country.empty() ? pcode : trimmed(country + " " + pcode);
    }
    return labelBlock(b);
}

int filledLines(const AddressBlock& block)
{
    int n = 0;
    for (const auto& line : block)
        n += blank(line) ? 0 : 1;
    return n;
}

std::string firstChars(std::string_view utf8, std::size_t n)
{
    std::size_t chars = 0;
    for (std::size_t i = 0; i < utf8.size(); ++i)
        if ((static_cast<unsigned char>(utf8[i]) & 0xC0) != 0x80 && chars++ == n)
            return std::string(utf8.substr(0, i));
    return std::string(utf8);
}

}  // namespace nr4::store
