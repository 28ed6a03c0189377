/*
 * Declares the transmitter's record layout with its groups, key, defaults and checks, and supplies
 * the shape tests for the login account and the RepID. transmitterDef builds the definition on its
 * first call and returns the same one afterwards. The record checks among them return true when
 * the record may stand, and otherwise fill in the failure and return false.
 */
#include "store/transmitter_file.h"
#include "platform/text/windows1252.h"

#include "store/field_checks.h"
#include "store/lookup_file.h"

namespace nr4::store {
namespace {

using namespace records;

Failure shapeFailure(const Record& r, FieldRef field, std::string_view pattern)
{
    // The pattern itself, such as AAA999999, goes out as the Message value.
    return {116,
            {{"Field", r.def().qualifiedName(r.def().requiredFieldIndex(field))}, {"Message", std::string(pattern)}}};
}

// A login account: a kind from the list, and a number of its kind's shape;
// both blank is an account not entered yet.
bool loginAccountFits(const Record& r, Failure& failure)
{
    const auto code = text::trimRight(r.text(tra("LOGINKIND")));
    const auto number = text::trimRight(r.text(tra("LOGINACCOUNT")));
    const AccountKind* kind = accountKindOf(code);
    // An unlisted kind is refused even when no number is entered. The list in the message repeats
    // the codes of accountKinds, so a new kind must be added in both places.
    if (!code.empty() && !kind) {
        failure = {17,
                   {{"Field", r.def().qualifiedName(r.def().requiredFieldIndex(tra("LOGINKIND")))},
                    {"Message", "'nr4','trust','bn15','bn9'"}}};
        return false;
    }
    // A listed kind without a number also passes: "bn9" alone is accepted.
    if (number.empty())
        return true;
    // Only a blank kind gets this far, so this is a number whose kind is missing, and the failure
    // names the kind field.
    if (!kind) {
        failure = {109, {{"Field", r.def().qualifiedName(r.def().requiredFieldIndex(tra("LOGINKIND")))}}};
        return false;
    }
    // For "bn9" the pattern is 999999999: 123456789 fits, 12345678A does not.
    if (text::fitsShape(number, kind->pattern))
        return true;
    failure = shapeFailure(r, tra("LOGINACCOUNT"), kind->pattern);
    return false;
}

bool repIdFits(const Record& r, Failure& failure)
{
    const auto value = text::trimRight(r.text(tra("REPID")));
    // The RepID is optional, so a blank one passes before the pattern of seven characters is
    // applied.
    if (value.empty() || isRepId(value))
        return true;
    failure = shapeFailure(r, tra("REPID"), repIdPattern);
    return false;
}

}  // namespace

const AccountKind* accountKindOf(std::string_view code)
{
    // Only trailing blanks are dropped and letter case counts: "bn9  " is found, "BN9" is not. A
    // blank code gives nullptr, as no kind has an empty code.
    code = text::trimRight(code);
    for (const auto& kind : accountKinds)
        if (kind.code == code)
            return &kind;
    return nullptr;
}

bool isRepId(std::string_view value) { return text::fitsShape(value, repIdPattern); }

const FileDef& transmitterDef()
{
    static const FileDef def([] {
        FileDeclaration declaration;
        declaration.label = "Transmitter";
        declaration.prefix = "TRA";
        declaration.fields = transmitterFields;
        // This counts the three fields added later (5 + 15 + 7 = 27 bytes), so a change to a
        // field's width must be carried over here.
        declaration.recordSize = 407;
        declaration.groups = {
            {"SENDER", "NAME01", "LANGUAGEISFRENCH"},      {"FEDERAL", "FEDMMNUMBER", "FEDTRANSMITTERTYPE"},
            {"QUEBEC", "QUENPNUMBER", "QUERELEVESOURCE"},  {"SERIALNUMBERS", "SERIAL_R1_LASER", "SERIAL_R31_MFILE"},
            {"PDLOOKUPVALUES", "PDL_PROV", "PDL_COUNTRY"},
        };
        declaration.keys = {{"KeyAutoInc", {"AUTOINC"}, true, true, true}};
        // The two PDL_ fields start from a lookup row instead of a text, so their text is left
        // empty.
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
        // The last two checks take the whole record, because an account number can be judged only
        // together with its kind.
        declaration.checks
            = {required(tra("NAME01")), oneOf(tra("TECHSEX"), "]M[]F[", "TRA:TechSex", "'Male','Female'"),
               loginAccountFits, repIdFits};
        return declaration;
    }());
    return def;
}

}  // namespace nr4::store
