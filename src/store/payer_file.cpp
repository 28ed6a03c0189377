#include "store/payer_file.h"

#include "store/field_checks.h"
#include "store/tax_year.h"

namespace nr4::store {
namespace {

using namespace records;

FileSpec payerSpec(std::string_view label, std::string_view prefix, bool withRules,
                   std::span<const FieldDef> fields = payerFields)
{
    FileSpec declaration;
    declaration.label = label;
    declaration.prefix = prefix;
    declaration.fields = fields;
    if (fields.data() != payerFields)
        declaration.extends = payerFields;
    declaration.recordSize = 600;
    for (std::size_t i = std::size(payerFields); i < fields.size(); ++i)
        declaration.recordSize += fields[i].size;
    declaration.groups = {
        {"SLIP_NAME", "SLIPNAME_01", "SLIPCOUNTRY_CODE"},    {"SLIP_MISC", "YEAR", "MEMO"},
        {"FED_SUMMARY", "ISESTATEORTRUST", "REMITTERTYPE"},  {"SUMMARY_CERTIFICATION", "T1013_CONSENT", "CERTIFYTITLE"},
        {"PDLOOKUPVALUES", "PDL_SLIPPROV", "PDL_INCCODE02"},
    };
    declaration.keys = {
        {"KeyAutoInc", {"AUTOINC"}, true, true, true},
        {"KeySumName", {"SLIPNAME_01", "AUTOINC"}, false},
        {"KeyUser", {"USER_ID", "AUTOINC"}, false},
    };
    if (withRules) {
        // The defaults keep views of their texts.
        static const std::string currentYear = TaxYear::current().text();
        declaration.defaults = {
            {"DATAORGAMCXL", "1"},
            {"SLIPPROV", "BC"},
            {"SLIPCOUNTRY_CODE", "CAN"},
            {"YEAR", currentYear},
            {"INCCODE01", "00"},
            {"INCCODE02", "00"},
            {"CURRENCYCODE01", "CAD"},
            {"CURRENCYCODE02", "CAD"},
            {"FILINGMETHOD", "1"},
            {"SUMMARYTYPE", "0"},
            {"REMITTERTYPE", "1"},
            {"T1013_CONSENT", "2"},
            {"CONTACTDEFAULT", {}, 1},
            {"CERTIFYDATE", {}, 1},
            {"CERTIFYDEFAULT", {}, 1},
            {"PDL_SLIPPROV", {}, lookupRow::provinceBC},
            {"PDL_SLIPCOUNTRY", {}, lookupRow::countryCAN},
            {"PDL_CURRENCY01", {}, lookupRow::currencyCAD},
            {"PDL_CURRENCY02", {}, lookupRow::currencyCAD},
            {"PDL_INCCODE01", {}, lookupRow::incomeCode00},
            {"PDL_INCCODE02", {}, lookupRow::incomeCode00},
        };
        declaration.checks
            = {required(pyr("SLIPNAME_01")),
               oneOf(pyr("REMITTERTYPE"), "]1[]2[", "1=Payer, 2=Disbursing agent", "'Payer','Disbursing agent'")};
    }
    return declaration;
}

}  // namespace

const FileDef& payerDef()
{
    static const FileDef def(payerSpec("Payer", "PYR", true));
    return def;
}

const FileDef& payer2Def()
{
    static const FileDef def(payerSpec("Payer2", "PYR2", false));
    return def;
}

const FileDef& payerAmendmentNoteDef()
{
    static const FileDef def(payerSpec("Payer", "PYR", true, payerAmendmentNoteFields));
    return def;
}

const FileDef& payer2015Def()
{
    static const FileDef def(payerSpec("Payer2015", "P150", true));
    return def;
}

}  // namespace nr4::store
