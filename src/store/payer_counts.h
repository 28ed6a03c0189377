#pragma once

#include "platform/records/result.h"

#include <cstdint>

namespace nr4::records {
class RecordFile;
}

namespace nr4::store {
class FileSet;
}

// The payer's two counts, PYR:NUMBERONFILE and PYR:NUMBERSLIPSNR. They are
// read and written through the set's second handles (Payer2, Recipient2), so
// the caller's payer and recipient buffers and positions stay as they were.
namespace nr4::store {

struct PayerCounts {
    std::int64_t onFile = 0;  // recipients of the payer
    std::int64_t slips = 0;  // of those, the ones with EMP:PRINT_NR set
};

// Counts the payer's recipients in EMP:KeyPayer order.
records::Result countPayerRecipients(FileSet& files, std::int64_t payerId, PayerCounts& counts);

// Reads the payer again and stores the counts in one transaction. A payer
// with more recipients than its count holds is refused (setPayerCounts).
// A payer that no longer exists is not an error: there is nothing to keep in step.
records::Result storePayerCounts(FileSet& files, std::int64_t payerId, const PayerCounts& counts);
// The same through a handle on a payer file the caller has open, such as the
// target of a copy, inside the caller's transaction if it has one; the
// handle's buffer is left holding the payer.
records::Result storePayerCounts(records::RecordFile& payers, std::int64_t payerId, const PayerCounts& counts);

// Counts the payer's recipients afresh and stores the counts, in one
// transaction that also holds the recipient file, so no recipient changes
// between the count and the write. Call it after saving or deleting a
// recipient (inside the caller's own transaction, if it has one).
records::Result refreshPayerCounts(FileSet& files, std::int64_t payerId);

}  // namespace nr4::store
