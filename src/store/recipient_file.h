#pragma once

#include "platform/records/file_def.h"
#include "store/payer_file.h"

#include <array>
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

// What the recipient files of a year whose edition writes income codes per
// slip add: the recipient's own income code and currency of each line, blank
// for the payer's.
inline constexpr std::array<records::FieldDef, 4> slipCodeFields = {
    records::addedLater(records::textField("SLIPINCCODE01", 2)),
    records::addedLater(records::textField("SLIPINCCODE02", 2)),
    records::addedLater(records::textField("SLIPCURRENCY01", 4)),
    records::addedLater(records::textField("SLIPCURRENCY02", 4)),
};
// And of a year whose slips carry the Canadian number: its kind ("sin", "bn",
// "trust"; blank: none) and the number.
inline constexpr std::array<records::FieldDef, 6> slipCodeAndCanadianNumberFields = {
    slipCodeFields[0],
    slipCodeFields[1],
    slipCodeFields[2],
    slipCodeFields[3],
    records::addedLater(records::textField("CINKIND", 5)),
    records::addedLater(records::textField("CIN", 15)),
};
inline constexpr auto recipientSlipCodeFields = records::followedBy(recipientFields, slipCodeFields);
inline constexpr auto recipientCanadianNumberFields
    = records::followedBy(recipientFields, slipCodeAndCanadianNumberFields);

// The recipient layouts of the years that add those fields ("EMP:" too); a
// field of recipientFields keeps its index in them.
const records::FileDef& recipientSlipCodeDef();
const records::FileDef& recipientCanadianNumberDef();

// The recipient layout of a year's files for a handle (see payerLayout).
const records::FileDef& recipientLayout(Handle handle, const TaxYearDescription& year);

// A field only the later layouts hold (EMP:CIN), checked while compiling.
consteval records::FieldRef empLater(std::string_view name)
{
    return records::fieldOf(recipientCanadianNumberFields, name);
}

}  // namespace nr4::store
