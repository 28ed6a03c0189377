/*
 * Turns a printer's paper source name into a Windows bin number, and a number back into a name,
 * through one table read from the top in both directions.
 */
#include "platform/pages/paper_bins.h"

#include <cctype>

namespace nr4::pages {
namespace {

// One row of the table. A key with a capital, space or hyphen would not match, since keyOf strips
// these from the name asked for.
struct Named {
    std::string_view key;  // lower case, letters and digits only
    int bin;
};

// The first name of each bin is the one given back for it.
constexpr Named names[] = {
    {"upper", bin::upper},
    {"tray1", bin::upper},
    {"top", bin::upper},
    {"onlyone", bin::upper},
    {"lower", bin::lower},
    {"tray2", bin::lower},
    {"bottom", bin::lower},
    {"middle", bin::middle},
    {"tray3", bin::middle},
    {"manual", bin::manual},
    {"manualfeed", bin::manual},
    {"bypass", bin::manual},
    {"multipurpose", bin::manual},
    {"envelope", bin::envelope},
    {"envelopemanual", bin::envelopeManual},
    {"automatic", bin::automatic},
    {"tractor", bin::tractor},
    {"tractorfeed", bin::tractor},
    {"smallformat", bin::smallFormat},
    {"largeformat", bin::largeFormat},
    {"largecapacity", bin::largeCapacity},
    {"largebin", bin::largeCapacity},
    {"cassette", bin::cassette},
    {"formsource", bin::formSource},
    {"auto", bin::autoSelect},
    {"autoselect", bin::autoSelect},
    {"default", bin::autoSelect},
};

std::string keyOf(std::string_view name)
{
    // "Manual Feed" becomes "manualfeed". The casts matter: a negative char handed to isalnum or
    // tolower is undefined behaviour.
    std::string key;
    for (char c : name)
        if (std::isalnum(static_cast<unsigned char>(c)))
            key += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return key;
}

}  // namespace

std::optional<int> binForSourceName(std::string_view name)
{
    const auto key = keyOf(name);
    for (const auto& n : names)
        if (n.key == key)
            return n.bin;
    return std::nullopt;
}

std::string sourceNameForBin(int b)
{
    // The way back need not return the spelling that came in: "Tray 2" gives 2, and 2 gives
    // "lower", whose row comes first.
    for (const auto& n : names)
        if (n.bin == b)
            return std::string(n.key);
    return {};
}

}  // namespace nr4::pages
