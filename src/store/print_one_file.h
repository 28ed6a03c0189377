#pragma once

#include "platform/records/file_def.h"

#include <string_view>

namespace nr4::store {

// the print queue of the recipients selected for a slip or label job, "ONE:".
const records::FileDef& printOneDef();

// The fields of the layout in storage order.
inline constexpr records::FieldDef printOneFields[] = {
    records::longField("AUTOINC"),      records::longField("USER"),     records::shortField("TAGNUMBER"),
    records::longField("PAYERAUTOINC"), records::textField("NAME", 30), records::longField("RCPTAUTOINC"),
};

// A field of the layout by its declared name (ONE:NAME), checked while compiling.
consteval records::FieldRef one(std::string_view name) { return records::fieldOf(printOneFields, name); }

}  // namespace nr4::store
