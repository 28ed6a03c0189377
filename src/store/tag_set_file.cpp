/*
 * Builds the "TagSet" definition once, on first use, and returns the same static object after
 * that.
 */
#include "store/tag_set_file.h"

namespace nr4::store {
namespace {

using namespace records;

}  // namespace

const FileDef& tagSetDef()
{
    static const FileDef def([] {
        FileDeclaration declaration;
        declaration.label = "TagSet";
        declaration.prefix = "TS_";
        declaration.fields = tagSetFields;
        // The sum of the field sizes: 2 + 4 + 50 + 4 + 4 + 250 = 314.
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
