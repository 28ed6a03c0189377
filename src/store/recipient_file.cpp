#include "store/recipient_file.h"

#include "store/field_checks.h"
#include "store/tax_year.h"

namespace nr4::store {
namespace {

using namespace records;

constexpr FieldDef recipientFields[] = {
    longField("PAYERAUTOINC"),
    longField("AUTOINC"),
    textField("USER_ID", 6),
    textField("NAME_01", 30),
    textField("NAME_02", 30),
    textField("ADDR_01", 30),
    textField("ADDR_02", 30),
    textField("CITY", 26),
    textField("PROV", 2),
    textField("PCODE", 10),
    textField("COUNTRY_CODE", 4),
    textField("FOREIGNSIN", 20),
    textField("SURNAME_1", 20),
    textField("GIVEN_1", 12),
    textField("INITIAL_1", 1),
    textField("SURNAME_2", 20),
    textField("GIVEN_2", 12),
    textField("INITIAL_2", 1),
    byteField("PRINT_NR"),
    textField("RCPTTYPE", 1),
    textField("REPORTCODE", 1),
    byteField("LANGUAGEISFRENCH"),
    textField("TAXCOUNTRYCODE", 4),
    decimalField("BOX16_GROSS", 11, 2),
    decimalField("BOX17_WITHHELD", 11, 2),
    textField("BOX18_EXEMPTCODE", 1),
    decimalField("BOX26_GROSS", 11, 2),
    decimalField("BOX27_WITHHELD", 11, 2),
    textField("BOX28_EXEMPTCODE", 1),
    longField("PDL_PROV"),
    longField("PDL_COUNTRY"),
    longField("PDL_TAXCOUNTRY"),
};

FileSpec recipientSpec(std::string_view label, std::string_view prefix, bool withDefaults)
{
    FileSpec declaration;
    declaration.label = label;
    declaration.prefix = prefix;
    declaration.fields = recipientFields;
    declaration.recordSize = 308;
    declaration.groups = {
        {"RCPT_NAME", "NAME_01", "COUNTRY_CODE"},
        {"PERSON_1", "FOREIGNSIN", "INITIAL_1"},
        {"PERSON_2", "SURNAME_2", "INITIAL_2"},
        {"SLIP_MISC", "PRINT_NR", "TAXCOUNTRYCODE"},
        {"SLIP_AMOUNTS", "BOX16_GROSS", "BOX28_EXEMPTCODE"},
        {"PDL_LOOKUP", "PDL_PROV", "PDL_TAXCOUNTRY"},
    };
    declaration.keys = {
        {"KeyName", {"PAYERAUTOINC", "NAME_01", "AUTOINC"}, true},
        {"KeyUser", {"PAYERAUTOINC", "USER_ID", "AUTOINC"}, true},
        {"KeyAutoInc", {"AUTOINC"}, true, true, true},
        {"KeyPayer", {"PAYERAUTOINC", "AUTOINC"}, false},
    };
    if (withDefaults) {
        declaration.defaults = {
            {"PROV", "BC"},
            {"COUNTRY_CODE", "CAN"},
            {"RCPTTYPE", "1"},
            {"TAXCOUNTRYCODE", "USA"},
            {"PDL_PROV", {}, lookupRow::provinceBC},
            {"PDL_COUNTRY", {}, lookupRow::countryCAN},
            {"PDL_TAXCOUNTRY", {}, lookupRow::countryUSA},
        };
        declaration.checks = {required("NAME_01")};
    }
    return declaration;
}

}  // namespace

const FileDef& recipientDef()
{
    static const FileDef def(recipientSpec("Recipient", "EMP", true));
    return def;
}

const FileDef& recipient2Def()
{
    static const FileDef def(recipientSpec("Recipient2", "EMP2", false));
    return def;
}

const FileDef& recipient2015Def()
{
    static const FileDef def(recipientSpec("Recipient2015", "C150", true));
    return def;
}

}  // namespace nr4::store
