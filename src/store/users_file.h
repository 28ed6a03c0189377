#pragma once

#include "platform/records/file_def.h"

#include <string_view>

namespace nr4::store {

// the operators, "USR:".
const records::FileDef& usersDef();

// The fields of the layout in storage order.
inline constexpr records::FieldDef usersFields[] = {
    records::longField("AUTOINC"),
    records::textField("USERNAME", 35),
    records::byteField("TAXOFFICE"),
    records::textField("TAXOFFICENAME", 14),
    records::textField("CONTACTSURNAME", 14),
    records::textField("CONTACTGIVENNAME", 8),
    records::decimalField("CONTACTPHONE", 11, 0),
    records::textField("CERTIFYTITLE", 22),
    records::textField("PATHLASTUSED", 80),
    records::textField("FIRMNAME1", 35),
    records::textField("FIRMNAME2", 35),
    records::textField("FIRMNAME3", 35),
    records::textField("FIRMNAME4", 35),
    records::textField("FIRMNAME5", 35),
    records::decimalField("FIRMPHONE", 11, 0),
};

// A field of the layout by its declared name (USR:NAME), checked while compiling.
consteval records::FieldRef usr(std::string_view name) { return records::fieldOf(usersFields, name); }

}  // namespace nr4::store
