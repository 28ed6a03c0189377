/*
 * Declares the operators' record layout with its groups, keys and checks, built on the first call
 * of usersDef and shared afterwards.
 */
#include "store/users_file.h"

#include "store/field_checks.h"

namespace nr4::store {
namespace {

using namespace records;

}  // namespace

const FileDef& usersDef()
{
    static const FileDef def([] {
        FileDeclaration declaration;
        declaration.label = "Users";
        declaration.prefix = "USR";
        declaration.fields = usersFields;
        // The sum of the field widths, 4 + 35 + 1 + 14 + 14 + 8 + 6 + 22 + 80 + 5 x 35 + 6; a
        // changed width changes it.
        declaration.recordSize = 365;
        declaration.groups = {
            {"DEFAULTS", "TAXOFFICE", "PATHLASTUSED"},
            {"CONSENTFORM", "FIRMNAME1", "FIRMPHONE"},
        };
        declaration.keys = {
            {"KeyAutoInc", {"AUTOINC"}, true, true, true},
            {"KeyUserName", {"USERNAME"}, true},
        };
        // TAXOFFICE is a byte and could hold up to 255, hence the range check.
        declaration.checks = {required(usr("USERNAME")), inRange(usr("TAXOFFICE"), 0, 99, "USR:TaxOffice", "0 .. 99")};
        return declaration;
    }());
    return def;
}

}  // namespace nr4::store
