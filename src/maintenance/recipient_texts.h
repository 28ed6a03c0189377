#pragma once

#include "shell/texts.h"

namespace nr4::maintenance {

// The six NR4 boxes of a recipient as the form, the list and messages name them.
inline constexpr shell::Text recipientBoxCaptions[6] = {
    {"16 Gross income", "16 Revenu brut"},        {"17 Tax withheld", "17 Impôt retenu"},
    {"18 Exemption code", "18 Code d'exemption"}, {"26 Gross income", "26 Revenu brut"},
    {"27 Tax withheld", "27 Impôt retenu"},       {"28 Exemption code", "28 Code d'exemption"},
};

}  // namespace nr4::maintenance
