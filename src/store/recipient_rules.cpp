#include "store/recipient_rules.h"

#include <string_view>

namespace nr4::store {

bool hasSlipData(const records::Record& recipient)
{
    for (std::string_view box : {"BOX16_GROSS", "BOX17_WITHHELD", "BOX26_GROSS", "BOX27_WITHHELD"})
        if (recipient.number(box) > 0)
            return true;
    return false;
}

void setSlipFlag(records::Record& recipient) { recipient.setNumber("PRINT_NR", hasSlipData(recipient) ? 1 : 0); }

}  // namespace nr4::store
