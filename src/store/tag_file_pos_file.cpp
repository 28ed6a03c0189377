/*
 * Builds the "TagFilePos" definition once, on first use, and shares that static object with later
 * callers.
 */
#include "store/tag_file_pos_file.h"

namespace nr4::store {
namespace {

using namespace records;

}  // namespace

const FileDef& tagFilePosDef()
{
    static const FileDef def([] {
        FileDeclaration declaration;
        declaration.label = "TagFilePos";
        declaration.prefix = "TP_";
        declaration.fields = tagFilePosFields;
        // The sum of the field sizes: 4 + 2 + 256 + 10 = 272.
        declaration.recordSize = 272;
        declaration.keys = {
            {"PosKey", {"USR", "TBL", "POS"}, true, true},
            {"ValKey", {"USR", "TBL", "VAL"}, false},
        };
        return declaration;
    }());
    return def;
}

}  // namespace nr4::store
