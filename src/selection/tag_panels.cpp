/*
 * Turns payer and recipient records into the strings the selection windows show beside their
 * lists, with captions in the language asked for. Nothing is kept between calls: the caller passes
 * the record and a callback that resolves lookup ids, and the address lines come from the store.
 * Box captions and box values are separate arrays in one shared order, so a window pairs them by
 * index.
 */
#include "selection/tag_panels.h"

#include "platform/text/windows1252.h"
#include "shell/texts.h"
#include "store/payer_file.h"
#include "store/recipient_file.h"

#include <string_view>

namespace nr4::selection {
namespace {

using shell::Text;

constexpr Text onFileLabel{"Recipients on file", "Bénéficiaires - Tous"};
constexpr Text slipsLabel{"Recipients with NR4 data", "Bénéficiaires - données NR4"};
constexpr Text notesLabel{"Notes to yourself", "Notes à vous-même"};
constexpr Text boxTitles[6] = {
    {"16 Gross income", "16 Revenu brut"},        {"17 Tax withheld", "17 Impôt retenu"},
    {"18 Exemption code", "18 Code d'exemption"}, {"26 Gross income", "26 Revenu brut"},
    {"27 Tax withheld", "27 Impôt retenu"},       {"28 Exemption code", "28 Code d'exemption"},
};

// An empty string is blank too, since find_first_not_of then returns npos as well; a tab is not.
bool blank(std::string_view s) { return s.find_first_not_of(' ') == std::string_view::npos; }

std::string amount(const records::Record& r, records::FieldRef field, Language l)
{
    const auto m = r.money(r.field(field));
    return m.cents() == 0 ? std::string() : m.format(true, l);
}

}  // namespace

PayerPanelLabels payerPanelLabels(Language l) { return {onFileLabel.in(l), slipsLabel.in(l), notesLabel.in(l)}; }

PayerPanel payerPanel(const records::Record& payer, const LookupDescription& describe)
{
    // The counts are plain numbers, so a zero shows as "0", unlike the recipient's amounts.
    return {store::slipPayerBlock(payer, describe), std::to_string(payer.number(store::pyr("NUMBERONFILE"))),
            std::to_string(payer.number(store::pyr("NUMBERSLIPSNR"))), std::string(payer.text(store::pyr("MEMO")))};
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
    auto b = store::recipientBlock(r, describe);

    RecipientPanel panel;
    panel.address.emplace_back(r.text(store::emp("NAME_01")));
    panel.address.emplace_back(r.text(store::emp("NAME_02")));
    for (auto& line : b)
        panel.address.push_back(std::move(line));
    // Blanks go after names and block are joined, so an empty second name leaves no gap.
    std::erase_if(panel.address, [](const std::string& s) { return blank(s); });

    // Same order as boxTitles; changing one alone would put values under wrong captions.
    const records::FieldRef fields[6]
        = {store::emp("BOX16_GROSS"), store::emp("BOX17_WITHHELD"), store::emp("BOX18_EXEMPTCODE"),
           store::emp("BOX26_GROSS"), store::emp("BOX27_WITHHELD"), store::emp("BOX28_EXEMPTCODE")};
    for (std::size_t i = 0; i < 6; ++i) {
        const auto f = fields[i];
        panel.boxes[i] = f.name.ends_with("EXEMPTCODE") ? std::string(r.text(f)) : amount(r, f, l);
    }
    return panel;
}

}  // namespace nr4::selection
