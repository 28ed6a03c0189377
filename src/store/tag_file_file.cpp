#include "store/tag_file_file.h"

namespace nr4::store {
namespace {

using namespace records;

constexpr FieldDef tagFileFields[] = {
    longField("USR"),
    shortField("TBL"),
    longField("PTR"),
    textField("VAL", 10),
    longField("PAYERAUTOINC"),
    textField("SUMNAME", 47),
};

}  // namespace

const FileDef& tagFileDef()
{
    static const FileDef def([] {
        FileSpec spec;
        spec.label = "TagFile";
        spec.prefix = "TF_";
        spec.fields = tagFileFields;
        spec.recordSize = 71;
        spec.groups = {{"KESTRINADDITIONS", "PAYERAUTOINC", "SUMNAME"}};
        spec.keys = {
            {"PtrKey", {"USR", "TBL", "PTR"}, true, true},
            {"ValKey", {"USR", "TBL", "VAL"}, false},
            {"PayerKey", {"USR", "TBL", "SUMNAME", "PAYERAUTOINC"}, false, false, false, "Payer summary name key"},
        };
        return spec;
    }());
    return def;
}

}  // namespace nr4::store
