/*
 * Builds the definition of the "TagFile" records on the first call and returns that same static
 * object on each later one.
 */
#include "store/tag_file_file.h"

namespace nr4::store {
namespace {

using namespace records;

}  // namespace

const FileDef& tagFileDef()
{
    static const FileDef def([] {
        FileDeclaration declaration;
        declaration.label = "TagFile";
        declaration.prefix = "TF_";
        declaration.fields = tagFileFields;
        // The field sizes in storage order: 4 + 2 + 4 + 10 + 4 + 47 = 71.
        declaration.recordSize = 71;
        declaration.groups = {{"KESTRINADDITIONS", "PAYERAUTOINC", "SUMNAME"}};
        declaration.keys = {
            {"PtrKey", {"USR", "TBL", "PTR"}, true, true},
            {"ValKey", {"USR", "TBL", "VAL"}, false},
            {"PayerKey", {"USR", "TBL", "SUMNAME", "PAYERAUTOINC"}, false, false, false, "Payer summary name key"},
        };
        return declaration;
    }());
    return def;
}

}  // namespace nr4::store
