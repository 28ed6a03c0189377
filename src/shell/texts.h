#pragma once

#include "shell/messages.h"

#include <string>
#include <string_view>

namespace nr4::shell {

// One text of the interface in both languages. A window keeps its texts in one
// table of these and picks them when it opens; an empty French text means the
// English one is used in French too.
struct Text {
    std::string_view en;
    std::string_view fr = {};

    std::string in(Language language) const
    {
        return std::string(language == Language::French && !fr.empty() ? fr : en);
    }
};

}  // namespace nr4::shell
