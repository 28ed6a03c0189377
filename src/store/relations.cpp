/*
 * Declares how the record files hang together, as static definitions made on first use. Each names
 * two files, a key of the second, fields of the first paired with fields of the second where there
 * are any, and two actions. They hold the addresses of the file definitions, which are local
 * statics too and so stay in place.
 */
#include "store/relations.h"

#include "store/payer_file.h"
#include "store/print_one_file.h"
#include "store/recipient_file.h"
#include "store/tag_file_file.h"
#include "store/tag_file_pos_file.h"
#include "store/tag_set_file.h"

namespace nr4::store {

using records::RelationAction;
using records::RelationDef;

const RelationDef& payerRecipients()
{
    // The payer's AUTOINC is matched with PAYERAUTOINC, the leading part of KeyPayer.
    static const RelationDef r{&payerDef(),          &recipientDef(),        "KeyPayer", {{"AUTOINC", "PAYERAUTOINC"}},
                               RelationAction::None, RelationAction::Cascade};
    return r;
}

const std::vector<const RelationDef*>& allRelations()
{
    // USR and TBL are only the first two of PtrKey's three parts, so one tag set can match many
    // tags.
    static const RelationDef tagSetTags{
        &tagSetDef(),           &tagFileDef(), "PtrKey", {{"USR", "USR"}, {"TBL", "TBL"}}, RelationAction::Cascade,
        RelationAction::Cascade};
    static const RelationDef tagSetPositions{
        &tagSetDef(),           &tagFilePosDef(), "ValKey", {{"USR", "USR"}, {"TBL", "TBL"}}, RelationAction::Cascade,
        RelationAction::Cascade};
    static const RelationDef tagPayer{&tagFileDef(),        &payerDef(),
                                      "KeyAutoInc",         {{"PAYERAUTOINC", "AUTOINC"}},
                                      RelationAction::None, RelationAction::None};
    static const RelationDef tagRecipient{&tagFileDef(),        &recipientDef(),     "KeyAutoInc", {},
                                          RelationAction::None, RelationAction::None};
    // The pairs follow the order of KeyName's three parts.
    static const RelationDef queuedRecipient{
        &printOneDef(),
        &recipientDef(),
        "KeyName",
        {{"PAYERAUTOINC", "PAYERAUTOINC"}, {"NAME", "NAME_01"}, {"RCPTAUTOINC", "AUTOINC"}},
        RelationAction::None,
        RelationAction::None};
    static const std::vector<const RelationDef*> all{&payerRecipients(), &tagSetTags,   &tagSetPositions,
                                                     &tagPayer,          &tagRecipient, &queuedRecipient};
    return all;
}

}  // namespace nr4::store
