/*
 * Counts a payer's recipients and slips and keeps the two totals stored in the payer's record in
 * step with them. The work runs on the second handles, Payer2 and Recipient2, so the position and
 * buffer of the first ones are left alone. Files are opened for the length of a call, and
 * refreshPayerCounts counts and stores within one transaction over both files.
 */
#include "store/payer_counts.h"

#include "platform/records/owner.h"
#include "store/file_set.h"
#include "store/payer_file.h"
#include "store/payer_rules.h"
#include "store/recipient_file.h"

namespace nr4::store {
namespace {

using records::Result;
using records::Status;

// Opens a file of the set for the length of one call; opening is counted, so
// a file the caller has open stays open.
class OpenFor {
public:
    OpenFor(FileSet& files, FileId id)
        : m_files(files)
        , m_id(id)
        , m_result(files.open(id))
    {
    }
    // Only a successful open is given back; closing after a failed one would take away an open
    // that belongs to someone else.
    ~OpenFor()
    {
        if (m_result)
            m_files.close(m_id);
    }
    // A copy would close the file a second time for a single open.
    OpenFor(const OpenFor&) = delete;
    OpenFor& operator=(const OpenFor&) = delete;
    const Result& result() const { return m_result; }

private:
    FileSet& m_files;
    FileId m_id;
    Result m_result;
};

Result count(records::RecordFile& recipients, std::int64_t payerId, PayerCounts& counts)
{
    auto& r = recipients.record();
    const int payer = r.field(emp("PAYERAUTOINC"));
    const int print = r.field(emp("PRINT_NR"));
    r.clear();
    r.setNumber(payer, payerId);
    PayerCounts found;
    // Starts at the payer's id in the buffer and is limited to the key's first field, so reading
    // ends after this payer's last recipient.
    Result result = recipients.set(recipients.def().keyIndex("KeyPayer"), records::Position::AtBuffer, 1);
    while (result) {
        result = recipients.next();
        if (!result)
            break;
        ++found.onFile;
        // Of five recipients, three with PRINT_NR other than 0 give onFile 5 and slips 3.
        if (r.number(print) != 0)
            ++found.slips;
    }
    recipients.pause();
    // EndOfFile is the normal end, also for a payer without recipients, who gets 0 and 0. On any
    // other status the caller's counts stay untouched.
    if (result.status() != Status::EndOfFile)
        return result;
    counts = found;
    return Result::success();
}

}  // namespace

Result storePayerCounts(records::RecordFile& payers, std::int64_t payerId, const PayerCounts& counts)
{
    records::Transaction tx(payers.owner(), {&payers});
    if (!tx.begun())
        return tx.begun();
    auto& p = payers.record();
    p.clear();
    Result read = fetchPayer(payers, payerId);
    // A payer that is no longer on file has nothing to update, so this counts as success.
    if (read.status() == Status::NotFound)
        return Result::success();
    if (!read)
        return read;
    // Equal totals are not written again, which spares a needless change of the record.
    if (p.number(pyr("NUMBERONFILE")) == counts.onFile && p.number(pyr("NUMBERSLIPSNR")) == counts.slips)
        return tx.commit();
    if (Result set = setPayerCounts(p, counts.onFile, counts.slips); !set)
        return set;
    if (Result changed = payers.change(); !changed)
        return changed;
    return tx.commit();
}

Result countPayerRecipients(FileSet& files, std::int64_t payerId, PayerCounts& counts)
{
    OpenFor recipients(files, FileId::Recipient2);
    if (!recipients.result())
        return recipients.result();
    return count(files.file(FileId::Recipient2), payerId, counts);
}

Result storePayerCounts(FileSet& files, std::int64_t payerId, const PayerCounts& counts)
{
    OpenFor payers(files, FileId::Payer2);
    if (!payers.result())
        return payers.result();
    return storePayerCounts(files.file(FileId::Payer2), payerId, counts);
}

Result refreshPayerCounts(FileSet& files, std::int64_t payerId)
{
    OpenFor payers(files, FileId::Payer2);
    if (!payers.result())
        return payers.result();
    OpenFor recipients(files, FileId::Recipient2);
    if (!recipients.result())
        return recipients.result();
    auto& payerFile = files.file(FileId::Payer2);
    auto& recipientFile = files.file(FileId::Recipient2);
    // Declared after both OpenFor objects, so it is destroyed before they close the files it
    // covers. Every early return leaves without commit.
    records::Transaction tx(files.owner(), {&payerFile, &recipientFile});
    if (!tx.begun())
        return tx.begun();
    PayerCounts counts;
    if (Result counted = count(recipientFile, payerId, counts); !counted)
        return counted;
    if (Result stored = storePayerCounts(payerFile, payerId, counts); !stored)
        return stored;
    return tx.commit();
}

}  // namespace nr4::store
