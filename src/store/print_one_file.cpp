#include "store/print_one_file.h"

namespace nr4::store {
namespace {

using namespace records;

constexpr FieldDef printOneFields[] = {
    longField("AUTOINC"),
    longField("USER"),
    shortField("TAGNUMBER"),
    longField("PAYERAUTOINC"),
    textField("NAME", 30),
    longField("RCPTAUTOINC"),
};

}  // namespace

const FileDef& printOneDef()
{
    static const FileDef def([] {
        FileSpec spec;
        spec.label = "PrintOne";
        spec.prefix = "ONE";
        spec.fields = printOneFields;
        spec.recordSize = 48;
        spec.keys = {
            {"KeyAutoInc", {"AUTOINC"}, true, true, true},
            {"KeyPrintSeq", {"USER", "TAGNUMBER", "PAYERAUTOINC", "NAME", "RCPTAUTOINC"}, false},
        };
        return spec;
    }());
    return def;
}

}  // namespace nr4::store
