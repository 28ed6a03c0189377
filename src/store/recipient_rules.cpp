#include "store/recipient_rules.h"

#include <string_view>
#include <utility>

namespace nr4::store {

bool hasSlipData(const records::Record& recipient)
{
    for (std::string_view box : {"BOX16_GROSS", "BOX17_WITHHELD", "BOX26_GROSS", "BOX27_WITHHELD"})
        if (recipient.number(box) > 0)
            return true;
    return false;
}

void setSlipFlag(records::Record& recipient) { recipient.setNumber("PRINT_NR", hasSlipData(recipient) ? 1 : 0); }

std::optional<std::string_view> exemptionDescription(std::string_view code)
{
    while (!code.empty() && code.back() == ' ')
        code.remove_suffix(1);
    if (code.empty())
        return std::string_view();
    static constexpr std::pair<std::string_view, std::string_view> table[] = {
        {"G", "Artistic royalty"},
        {"H", "Approved agent"},
        {"I", "USA tax treaty"},
        {"J", "Reduced rate"},
        {"M", "Capital gains dividends"},
        {"N", "Transportation leasing"},
        {"O", "R&D cost-sharing"},
        {"P", "Tax treaty - administration fees"},
        {"Q", "Tax treaty - investment income"},
        {"R", "Tax treaty - 212(1)(b) ...."},
        {"S", "Income Tax Act - other"},
        {"T", "Tax treaty - other"},
        {"U", "Non-resident actor"},
    };
    for (const auto& [c, description] : table)
        if (c == code)
            return description;
    return std::nullopt;
}

}  // namespace nr4::store
