#pragma once

#include "platform/records/file_def.h"

#include <string_view>

namespace nr4::store {

// the tagged records of an operator's selection for a job, "TF_:".
const records::FileDef& tagFileDef();

// The fields of the layout in storage order.
inline constexpr records::FieldDef tagFileFields[] = {
    records::longField("USR"),     records::shortField("TBL"),         records::longField("PTR"),
    records::textField("VAL", 10), records::longField("PAYERAUTOINC"), records::textField("SUMNAME", 47),
};

// A field of the layout by its declared name (TF_:NAME), checked while compiling.
consteval records::FieldRef tf(std::string_view name) { return records::fieldOf(tagFileFields, name); }

}  // namespace nr4::store
