#include "store/tag_file_pos_file.h"

namespace nr4::store {
namespace {

using namespace records;

constexpr FieldDef tagFilePosFields[] = {
    longField("USR"),
    shortField("TBL"),
    textField("POS", 256),
    textField("VAL", 10),
};

}  // namespace

const FileDef& tagFilePosDef()
{
    static const FileDef def([] {
        FileSpec spec;
        spec.label = "TagFilePos";
        spec.prefix = "TP_";
        spec.fields = tagFilePosFields;
        spec.recordSize = 272;
        spec.keys = {
            {"PosKey", {"USR", "TBL", "POS"}, true, true},
            {"ValKey", {"USR", "TBL", "VAL"}, false},
        };
        return spec;
    }());
    return def;
}

}  // namespace nr4::store
