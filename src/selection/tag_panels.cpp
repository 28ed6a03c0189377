#include "selection/tag_panels.h"

#include "shell/texts.h"

#include <string_view>

namespace nr4::selection {
namespace {

using shell::Text;

constexpr Text onFileLabel{"Recipients on file", "Bénéficiaires - Tous"};
constexpr Text slipsLabel{"Recipients with NR4 data", "Bénéficiaires - données NR4"};
constexpr Text notesLabel{"Notes to yourself", "Notes à vous-même"};
constexpr Text boxTitles[6] = {
    {"16 Gross income", "16 Revenu brut"},      {"17 Tax withheld", "17 Impôt retenu"},
    {"18 Exemption code", "18 Code d'exemption"}, {"26 Gross income", "26 Revenu brut"},
    {"27 Tax withheld", "27 Impôt retenu"},     {"28 Exemption code", "28 Code d'exemption"},
};

constexpr std::string_view outsideCanadaAndUs = "ZZ";

bool blank(std::string_view s) { return s.find_first_not_of(' ') == std::string_view::npos; }

std::string trimRight(std::string_view s)
{
    const auto end = s.find_last_not_of(' ');
    return end == std::string_view::npos ? std::string() : std::string(s.substr(0, end + 1));
}

std::string amount(const records::Record& r, std::string_view field, Language l)
{
    const auto m = r.money(r.field(field));
    return m.cents() == 0 ? std::string() : m.format(true, l == Language::French);
}

}  // namespace

void removeBlankLines(AddressBlock& block)
{
    for (int k = 4; k >= 0; --k) {
        if (!blank(block[static_cast<std::size_t>(k)]))
            continue;
        for (int i = k; i < 5; ++i)
            block[static_cast<std::size_t>(i)] = std::move(block[static_cast<std::size_t>(i + 1)]);
        block[5].clear();
    }
}

AddressBlock payerBlock(const records::Record& p, const LookupDescription& describe)
{
    AddressBlock b{std::string(p.text("SLIPNAME_01")), std::string(p.text("SLIPNAME_02")), std::string(p.text("SLIPADDR_01")),
                   std::string(p.text("SLIPADDR_02")), {}, {}};
    const std::string city = trimRight(p.text("SLIPCITY"));
    if (p.text("SLIPPROV") != outsideCanadaAndUs) {
        b[4] = city + ",  " + std::string(p.text("SLIPPROV"));
        b[5] = std::string(p.text("SLIPPCODE"));
    } else {
        b[4] = city + ",  " + std::string(p.text("SLIPPCODE"));
        b[5] = describe ? describe(p.number("PDL_SLIPCOUNTRY")) : std::string();
    }
    removeBlankLines(b);
    if (blank(b[4]) && blank(b[5])) {
        for (int i = 5; i > 0; --i)
            b[static_cast<std::size_t>(i)] = std::move(b[static_cast<std::size_t>(i - 1)]);
        b[0].clear();
    }
    return b;
}

PayerPanelLabels payerPanelLabels(Language l) { return {onFileLabel.in(l), slipsLabel.in(l), notesLabel.in(l)}; }

PayerPanel payerPanel(const records::Record& payer, const LookupDescription& describe)
{
    return {payerBlock(payer, describe), std::to_string(payer.number("NUMBERONFILE")),
            std::to_string(payer.number("NUMBERSLIPSNR")), std::string(payer.text("MEMO"))};
}

std::array<std::string, 6> boxLabels(Language l)
{
    std::array<std::string, 6> labels;
    for (std::size_t i = 0; i < labels.size(); ++i)
        labels[i] = boxTitles[i].in(l);
    return labels;
}

RecipientPanel recipientPanel(const records::Record& r, Language l, const LookupDescription& describe)
{
    AddressBlock b{std::string(r.text("ADDR_01")), std::string(r.text("ADDR_02")), {}, {}, {}, {}};
    const std::string city = trimRight(r.text("CITY"));
    if (r.text("PROV") != outsideCanadaAndUs) {
        b[2] = city + ",  " + std::string(r.text("PROV"));
        b[3] = std::string(r.text("PCODE"));
    } else {
        b[2] = blank(r.text("PCODE")) ? city : trimRight(r.text("PCODE")) + "  " + city;
        b[3] = describe ? describe(r.number("PDL_COUNTRY")) : std::string();
    }
    removeBlankLines(b);

    RecipientPanel panel;
    panel.address.emplace_back(r.text("NAME_01"));
    panel.address.emplace_back(r.text("NAME_02"));
    for (auto& line : b)
        panel.address.push_back(std::move(line));
    std::erase_if(panel.address, [](const std::string& s) { return blank(s); });

    const char* fields[6] = {"BOX16_GROSS", "BOX17_WITHHELD", "BOX18_EXEMPTCODE", "BOX26_GROSS", "BOX27_WITHHELD", "BOX28_EXEMPTCODE"};
    for (std::size_t i = 0; i < 6; ++i) {
        const std::string_view f = fields[i];
        panel.boxes[i] = f.ends_with("EXEMPTCODE") ? std::string(r.text(f)) : amount(r, f, l);
    }
    return panel;
}

}  // namespace nr4::selection
