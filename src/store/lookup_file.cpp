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
        FileSpec spec;
        spec.label = "Lookup";
        spec.prefix = "LOO";
        spec.fields = lookupFields;
        spec.recordSize = 47;
        spec.keys = {
            {"KeyAutoInc", {"AUTOINC"}, true, true, false},
            {"Key_Code", {"TOPIC", "ABBREVIATION"}, true},
            {"Key_Desc", {"TOPIC", "DESC"}, true},
        };
        return spec;
    }());
    return def;
}

}  // namespace nr4::store
