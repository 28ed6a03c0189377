#include "store/lookup_file.h"

namespace nr4::store {
namespace {

using namespace records;

constexpr FieldDef lookupFields[] = {
    longField("AUTOINC"),
    longField("TOPIC"),
    textField("ABBREVIATION", 4),
    textField("DESC", 35),
};

}  // namespace

const FileDef& lookupDef()
{
    static const FileDef def([] {
        FileSpec declaration;
        declaration.label = "Lookup";
        declaration.prefix = "LOO";
        declaration.fields = lookupFields;
        declaration.recordSize = 47;
        declaration.keys = {
            {"KeyAutoInc", {"AUTOINC"}, true, true, false},
            {"Key_Code", {"TOPIC", "ABBREVIATION"}, true},
            {"Key_Desc", {"TOPIC", "DESC"}, true},
        };
        return declaration;
    }());
    return def;
}

}  // namespace nr4::store
