#pragma once

#include "platform/records/file_def.h"

#include <string_view>

namespace nr4::store {

// The recipients of one payer with their slip amounts, "EMP:"; the second
// handle "EMP2:" and last year's recipients "C150:" share the layout.
const records::FileDef& recipientDef();
const records::FileDef& recipient2Def();
const records::FileDef& recipient2015Def();

// The fields of the layout in storage order.
inline constexpr records::FieldDef recipientFields[] = {
    records::longField("PAYERAUTOINC"),
    records::longField("AUTOINC"),
    records::textField("USER_ID", 6),
    records::textField("NAME_01", 30),
    records::textField("NAME_02", 30),
    records::textField("ADDR_01", 30),
    records::textField("ADDR_02", 30),
    records::textField("CITY", 26),
    records::textField("PROV", 2),
    records::textField("PCODE", 10),
    records::textField("COUNTRY_CODE", 4),
    records::textField("FOREIGNSIN", 20),
    records::textField("SURNAME_1", 20),
    records::textField("GIVEN_1", 12),
    records::textField("INITIAL_1", 1),
    records::textField("SURNAME_2", 20),
    records::textField("GIVEN_2", 12),
    records::textField("INITIAL_2", 1),
    records::byteField("PRINT_NR"),
    records::textField("RCPTTYPE", 1),
    records::textField("REPORTCODE", 1),
    records::byteField("LANGUAGEISFRENCH"),
    records::textField("TAXCOUNTRYCODE", 4),
    records::decimalField("BOX16_GROSS", 11, 2),
    records::decimalField("BOX17_WITHHELD", 11, 2),
    records::textField("BOX18_EXEMPTCODE", 1),
    records::decimalField("BOX26_GROSS", 11, 2),
    records::decimalField("BOX27_WITHHELD", 11, 2),
    records::textField("BOX28_EXEMPTCODE", 1),
    records::longField("PDL_PROV"),
    records::longField("PDL_COUNTRY"),
    records::longField("PDL_TAXCOUNTRY"),
};

// A field of the layout by its declared name (EMP:NAME), checked while compiling.
consteval records::FieldRef emp(std::string_view name) { return records::fieldOf(recipientFields, name); }

}  // namespace nr4::store
