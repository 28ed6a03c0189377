#pragma once

#include "shell/messages.h"

#include <string>
#include <string_view>

namespace nr4::shell {

// One text of the interface in both languages. A window keeps its texts in one
// table of these and picks them when it opens; an empty French text means the
// English one is used in French too (a name such as "OK" or "Province").
struct Text {
    std::string_view en;
    std::string_view fr = {};
    // The French was written for this program where the window's design gave
    // the English alone; marked so that a reviewer can find every such text.
    bool ownFrench = false;

    std::string in(Language language) const
    {
        return std::string(language == Language::French && !fr.empty() ? fr : en);
    }
};

// A text whose French is our own (see Text::ownFrench), beside the designed pairs.
constexpr Text ourFrench(std::string_view en, std::string_view fr) { return {en, fr, true}; }

}  // namespace nr4::shell
