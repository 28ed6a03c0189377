#include "store/tag_set_file.h"

namespace nr4::store {
namespace {

using namespace records;

constexpr FieldDef tagSetFields[] = {
    shortField("TBL"),
    longField("USR"),
    textField("SOURCE", 50),
    longField("DATE"),
    longField("COUNT"),
    textField("DESCRIPTION", 250),
};

}  // namespace

const FileDef& tagSetDef()
{
    static const FileDef def([] {
        FileSpec spec;
        spec.label = "TagSet";
        spec.prefix = "TS_";
        spec.fields = tagSetFields;
        spec.recordSize = 314;
        spec.keys = {
            {"TblKey", {"TBL"}, true, true},
            {"UsrTblKey", {"USR", "TBL"}, false},
            {"UsrSourceDateKey", {"USR", "SOURCE", "DATE"}, false},
        };
        return spec;
    }());
    return def;
}

}  // namespace nr4::store
