#pragma once

#include "platform/records/file_def.h"

#include <vector>

namespace nr4::store {

// The declared relations between the record files. Only the payer-to-recipient
// cascade acts in practice: no operation writes tag sets.
const records::RelationDef& payerRecipients();
const std::vector<const records::RelationDef*>& allRelations();

}  // namespace nr4::store
