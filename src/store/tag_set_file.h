#pragma once

#include "platform/records/file_def.h"

#include <string_view>

namespace nr4::store {

// tag sets, "TS_:"; declared with the tagging family, no operation writes them.
const records::FileDef& tagSetDef();

// The fields of the layout in storage order.
inline constexpr records::FieldDef tagSetFields[] = {
    records::shortField("TBL"), records::longField("USR"),   records::textField("SOURCE", 50),
    records::longField("DATE"), records::longField("COUNT"), records::textField("DESCRIPTION", 250),
};

// A field of the layout by its declared name (TS_:NAME), checked while compiling.
consteval records::FieldRef ts(std::string_view name) { return records::fieldOf(tagSetFields, name); }

}  // namespace nr4::store
