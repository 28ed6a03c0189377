#include "store/transmitter_file.h"

#include "store/field_checks.h"
#include "store/tax_year.h"

namespace nr4::store {
namespace {

using namespace records;

constexpr FieldDef transmitterFields[] = {
    longField("AUTOINC"),
    textField("NAME01", 30),
    textField("NAME02", 30),
    textField("ADDR01", 30),
    textField("ADDR02", 30),
    textField("CITY", 28),
    textField("PROV", 2),
    textField("POSTCODE", 10),
    textField("TECHSEX", 1),
    textField("TECHNAME", 22),
    decimalField("TECHPHONE", 11, 0),
    decimalField("TECHEXTENSION", 5, 0),
    textField("TECHEMAIL", 60),
    decimalField("TECHFAX", 11, 0),
    textField("ACCTGNAME", 22),
    decimalField("ACCTGPHONE", 11, 0),
    ushortField("ACCTGEXTENSION"),
    textField("LANGUAGEISFRENCH", 1),
    longField("FEDMMNUMBER"),
    textField("FEDDATATYPE", 1),
    textField("FEDTRANSMITTERTYPE", 1),
    longField("QUENPNUMBER"),
    textField("QUEENTERPRISENUM", 10),
    decimalField("QUEIDENTIFIER", 15, 0),
    textField("QUEDATATYPE", 1),
    textField("QUETRANSMITTERTYPE", 1),
    textField("QUERELEVESOURCE", 1),
    longField("SERIAL_R1_LASER"),
    longField("SERIAL_R3_LASER"),
    longField("SERIAL_R4_LASER"),
    longField("SERIAL_R24_LASER"),
    longField("SERIAL_R30_LASER"),
    longField("SERIAL_R31_LASER"),
    longField("SERIAL_R1_MFILE"),
    longField("SERIAL_R3_MFILE"),
    longField("SERIAL_R4_MFILE"),
    longField("SERIAL_R24_MFILE"),
    longField("SERIAL_R30_MFILE"),
    longField("SERIAL_R31_MFILE"),
    longField("PDL_PROV"),
    longField("PDL_COUNTRY"),
};

}  // namespace

const FileDef& transmitterDef()
{
    static const FileDef def([] {
        FileSpec declaration;
        declaration.label = "Transmitter";
        declaration.prefix = "TRA";
        declaration.fields = transmitterFields;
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
        declaration.checks = {required("NAME01"), oneOf("TECHSEX", "]M[]F[", "TRA:TechSex", "'Male','Female'")};
        return declaration;
    }());
    return def;
}

}  // namespace nr4::store
