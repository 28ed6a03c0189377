#pragma once

#include "platform/records/file_def.h"

#include <string_view>

namespace nr4::store {

// tag entries by position text, "TP_:"; declared with the tagging family, no operation writes them.
const records::FileDef& tagFilePosDef();

// The fields of the layout in storage order.
inline constexpr records::FieldDef tagFilePosFields[] = {
    records::longField("USR"),
    records::shortField("TBL"),
    records::textField("POS", 256),
    records::textField("VAL", 10),
};

// A field of the layout by its declared name (TP_:NAME), checked while compiling.
consteval records::FieldRef tp(std::string_view name) { return records::fieldOf(tagFilePosFields, name); }

}  // namespace nr4::store
