#include "store/tag_set_file.h"

namespace nr4::store {
namespace {

using namespace records;

constexpr FieldDef tagSetFields[] = {
    shortField("TBL"), longField("USR"),   textField("SOURCE", 50),
    longField("DATE"), longField("COUNT"), textField("DESCRIPTION", 250),
};

}  // namespace

const FileDef& tagSetDef()
{
    static const FileDef def([] {
        FileSpec declaration;
        declaration.label = "TagSet";
        declaration.prefix = "TS_";
        declaration.fields = tagSetFields;
        declaration.recordSize = 314;
        declaration.keys = {
            {"TblKey", {"TBL"}, true, true},
            {"UsrTblKey", {"USR", "TBL"}, false},
            {"UsrSourceDateKey", {"USR", "SOURCE", "DATE"}, false},
        };
        return declaration;
    }());
    return def;
}

}  // namespace nr4::store
