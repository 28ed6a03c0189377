/*
 * Defines the record layout of the print queue once, on first use, and returns that same
 * definition afterwards.
 */
#include "store/print_one_file.h"

namespace nr4::store {
namespace {

using namespace records;

}  // namespace

const FileDef& printOneDef()
{
    static const FileDef def([] {
        FileDeclaration declaration;
        declaration.label = "PrintOne";
        declaration.prefix = "ONE";
        declaration.fields = printOneFields;
        // Four longs of 4 bytes, a short of 2 and a name of 30; a new field must raise it.
        declaration.recordSize = 48;
        declaration.keys = {
            {"KeyAutoInc", {"AUTOINC"}, true, true, true},
            {"KeyPrintSeq", {"USER", "TAGNUMBER", "PAYERAUTOINC", "NAME", "RCPTAUTOINC"}, false},
        };
        return declaration;
    }());
    return def;
}

}  // namespace nr4::store
