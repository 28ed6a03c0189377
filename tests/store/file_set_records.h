#pragma once

#include "store/file_set.h"
#include "store/payer_file.h"
#include "store/recipient_file.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

// Records put into and read out of a file set the way the store's tests need them.
namespace nr4::testing {

using store::FileId;
using store::FileSet;

inline std::int64_t addPayer(FileSet& set, const char* name)
{
    auto& payers = set.file(FileId::Payer);
    EXPECT_TRUE(payers.prime());
    EXPECT_TRUE(payers.record().setText(store::pyr("SLIPNAME_01"), name));
    EXPECT_TRUE(payers.insert());
    return payers.record().number(store::pyr("AUTOINC"));
}

inline std::int64_t addRecipient(FileSet& set, std::int64_t payer, const char* name, const char* id = "")
{
    auto& recipients = set.file(FileId::Recipient);
    EXPECT_TRUE(recipients.prime());
    EXPECT_TRUE(recipients.record().setNumber(store::emp("PAYERAUTOINC"), payer));
    EXPECT_TRUE(recipients.record().setText(store::emp("NAME_01"), name));
    EXPECT_TRUE(recipients.record().setText(store::emp("USER_ID"), id));
    EXPECT_TRUE(recipients.insert());
    return recipients.record().number(store::emp("AUTOINC"));
}

// The row ids of the file's records in the key's order (within a range of the buffer's values).
inline std::vector<std::int64_t> readAll(FileSet& set, FileId id, const char* key, int range = 0)
{
    auto& file = set.file(id);
    std::vector<std::int64_t> ids;
    EXPECT_TRUE(file.set(file.def().keyIndex(key), range ? records::Position::AtBuffer : records::Position::First,
                         range));
    while (file.next())
        ids.push_back(file.record().number(file.record().def().rowIdField()));
    return ids;
}

}  // namespace nr4::testing
