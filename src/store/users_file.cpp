#include "store/users_file.h"

#include "store/field_checks.h"

namespace nr4::store {
namespace {

using namespace records;

constexpr FieldDef usersFields[] = {
    longField("AUTOINC"),
    textField("USERNAME", 35),
    byteField("TAXOFFICE"),
    textField("TAXOFFICENAME", 14),
    textField("CONTACTSURNAME", 14),
    textField("CONTACTGIVENNAME", 8),
    decimalField("CONTACTPHONE", 11, 0),
    textField("CERTIFYTITLE", 22),
    textField("PATHLASTUSED", 80),
    textField("FIRMNAME1", 35),
    textField("FIRMNAME2", 35),
    textField("FIRMNAME3", 35),
    textField("FIRMNAME4", 35),
    textField("FIRMNAME5", 35),
    decimalField("FIRMPHONE", 11, 0),
};

}  // namespace

const FileDef& usersDef()
{
    static const FileDef def([] {
        FileSpec declaration;
        declaration.label = "Users";
        declaration.prefix = "USR";
        declaration.fields = usersFields;
        declaration.recordSize = 365;
        declaration.groups = {
            {"DEFAULTS", "TAXOFFICE", "PATHLASTUSED"},
            {"CONSENTFORM", "FIRMNAME1", "FIRMPHONE"},
        };
        declaration.keys = {
            {"KeyAutoInc", {"AUTOINC"}, true, true, true},
            {"KeyUserName", {"USERNAME"}, true},
        };
        declaration.checks = {required("USERNAME"), inRange("TAXOFFICE", 0, 99, "USR:TaxOffice", "0 .. 99")};
        return declaration;
    }());
    return def;
}

}  // namespace nr4::store
