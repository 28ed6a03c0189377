/*
 * Describes the Transmitter record to the record layer: fields, groups, key, starting values and
 * checks, built on the first call and kept until the program ends.
 */
#include "store/transmitter_file.h"

#include "store/field_checks.h"
#include "store/tax_year.h"

namespace nr4::store {
namespace {

using namespace records;

}  // namespace

const FileDef& transmitterDef()
{
    static const FileDef def([] {
        FileSpec declaration;
        declaration.label = "Transmitter";
        declaration.prefix = "TRA";
        declaration.fields = transmitterFields;
        // The packed widths of the fields add up to this: a long takes 4 bytes, an 11-digit
        // decimal 6 and the 15-digit one 8. A field added or resized changes it.
        declaration.recordSize = 380;
        declaration.groups = {
            {"SENDER", "NAME01", "LANGUAGEISFRENCH"},      {"FEDERAL", "FEDMMNUMBER", "FEDTRANSMITTERTYPE"},
            {"QUEBEC", "QUENPNUMBER", "QUERELEVESOURCE"},  {"SERIALNUMBERS", "SERIAL_R1_LASER", "SERIAL_R31_MFILE"},
            {"PDLOOKUPVALUES", "PDL_PROV", "PDL_COUNTRY"},
        };
        declaration.keys = {{"KeyAutoInc", {"AUTOINC"}, true, true, true}};
        declaration.defaults = {
            {"PROV", "QC"},
            {"TECHSEX", "M"},
            {"LANGUAGEISFRENCH", "0"},
            {"FEDDATATYPE", "1"},
            {"FEDTRANSMITTERTYPE", "1"},
            {"QUEDATATYPE", "1"},
            {"QUETRANSMITTERTYPE", "1"},
            {"QUERELEVESOURCE", "1"},
            {"PDL_PROV", {}, lookupRow::provinceBC},
            {"PDL_COUNTRY", {}, lookupRow::countryUSA},
        };
        // NAME01 has no default, so a new record must be given one; TECHSEX starts as M, which the
        // list accepts.
        declaration.checks
            = {required(tra("NAME01")), oneOf(tra("TECHSEX"), "]M[]F[", "TRA:TechSex", "'Male','Female'")};
        return declaration;
    }());
    return def;
}

}  // namespace nr4::store
