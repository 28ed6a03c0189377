/*
 * Builds the record layouts of the recipient files and picks the one for a handle and a year. A
 * single builder, recipientDeclaration, makes them from three field lists: the base one, one with
 * slip codes, and one with slip codes and the Canadian number. recipientLayout chooses the list by
 * the year's additions and the label and prefix by the handle. Each layout is a static made on
 * first use, so references to it stay valid; none depends on a year's text, so no cache by year is
 * needed.
 */
#include "store/recipient_file.h"

#include "store/field_checks.h"
#include "store/lookup_file.h"
#include "store/tax_year.h"

namespace nr4::store {
namespace {

using namespace records;

// As with payers, the list must be recipientFields itself or begin with the same fields: the
// address tells them apart, and only the fields after the base ones are added to the size.
FileDeclaration recipientDeclaration(std::string_view label, std::string_view prefix, bool withDefaults,
                                     std::span<const FieldDef> fields = recipientFields)
{
    FileDeclaration declaration;
    declaration.label = label;
    declaration.prefix = prefix;
    declaration.fields = fields;
    if (fields.data() != recipientFields)
        declaration.extends = recipientFields;
    // 308 bytes are the base fields. The slip codes add 12, which makes 320; the Canadian number's
    // kind and text add 20 more, which makes 340.
    declaration.recordSize = 308;
    for (std::size_t i = std::size(recipientFields); i < fields.size(); ++i)
        declaration.recordSize += fields[i].size;
    declaration.groups = {
        {"RCPT_NAME", "NAME_01", "COUNTRY_CODE"},
        {"PERSON_1", "FOREIGNSIN", "INITIAL_1"},
        {"PERSON_2", "SURNAME_2", "INITIAL_2"},
        {"SLIP_MISC", "PRINT_NR", "TAXCOUNTRYCODE"},
        {"SLIP_AMOUNTS", "BOX16_GROSS", "BOX28_EXEMPTCODE"},
        {"PDL_LOOKUP", "PDL_PROV", "PDL_TAXCOUNTRY"},
    };
    // Three of the keys begin with PAYERAUTOINC, which keeps a payer's recipients together, and
    // end with AUTOINC, which orders those of equal name or user id.
    declaration.keys = {
        {"KeyName", {"PAYERAUTOINC", "NAME_01", "AUTOINC"}, true},
        {"KeyUser", {"PAYERAUTOINC", "USER_ID", "AUTOINC"}, true},
        {"KeyAutoInc", {"AUTOINC"}, true, true, true},
        {"KeyPayer", {"PAYERAUTOINC", "AUTOINC"}, false},
    };
    if (withDefaults) {
        // The PDL_ rows must match the codes above them: PROV "BC" goes with provinceBC,
        // TAXCOUNTRYCODE "USA" with countryUSA.
        declaration.defaults = {
            {"PROV", "BC"},
            {"COUNTRY_CODE", "CAN"},
            {"RCPTTYPE", "1"},
            {"TAXCOUNTRYCODE", "USA"},
            {"PDL_PROV", {}, lookupRow::provinceBC},
            {"PDL_COUNTRY", {}, lookupRow::countryCAN},
            {"PDL_TAXCOUNTRY", {}, lookupRow::countryUSA},
        };
        declaration.checks = {required(emp("NAME_01"))};
    }
    return declaration;
}

}  // namespace

const FileDef& recipientDef()
{
    static const FileDef def(recipientDeclaration("Recipient", "EMP", true));
    return def;
}

const FileDef& recipient2Def()
{
    static const FileDef def(recipientDeclaration("Recipient2", "EMP2", false));
    return def;
}

const FileDef& recipientSlipCodeDef()
{
    static const FileDef def(recipientDeclaration("Recipient", "EMP", true, recipientSlipCodeFields));
    return def;
}

const FileDef& recipientCanadianNumberDef()
{
    static const FileDef def(recipientDeclaration("Recipient", "EMP", true, recipientCanadianNumberFields));
    return def;
}

const FileDef& recipient2015Def()
{
    static const FileDef def(recipientDeclaration("Recipient2015", "C150", true));
    return def;
}

const FileDef& recipientLayout(Handle handle, const TaxYearDescription& year)
{
    // The Canadian number is tested first because its list already contains the slip codes: a year
    // that holds both additions gets 2, not 1.
    const int added = year.holds(RecordAddition::CanadianNumber) ? 2
        : year.holds(RecordAddition::SlipIncomeCodes)            ? 1
                                                                 : 0;
    if (added == 0)
        return handle == Handle::First ? recipientDef()
            : handle == Handle::Second ? recipient2Def()
                                       : recipient2015Def();
    if (handle == Handle::First)
        return added == 2 ? recipientCanadianNumberDef() : recipientSlipCodeDef();
    if (handle == Handle::Second) {
        // Both layouts are made the first time this point is reached, though each call returns
        // only one.
        static const FileDef slipCodes(recipientDeclaration("Recipient2", "EMP2", false, recipientSlipCodeFields));
        static const FileDef canadianNumber(
            recipientDeclaration("Recipient2", "EMP2", false, recipientCanadianNumberFields));
        return added == 2 ? canadianNumber : slipCodes;
    }
    // Only Handle::Previous gets this far; the other two have returned above.
    static const FileDef slipCodes(recipientDeclaration("Recipient2015", "C150", true, recipientSlipCodeFields));
    static const FileDef canadianNumber(
        recipientDeclaration("Recipient2015", "C150", true, recipientCanadianNumberFields));
    return added == 2 ? canadianNumber : slipCodes;
}

}  // namespace nr4::store
