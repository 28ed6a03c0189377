/*
 * Feeds a caller's callback one record at a time from an operator's stored selection, either
 * queued recipients with their payer or tagged payers alone. Both walks open the files they read,
 * check for a cancel before each item, look up the current records by id and close the files again
 * before returning. A record that is not found is skipped, while any other read failure ends the
 * walk and becomes the result. A cancel or a false from the callback leaves the result as it was
 * constructed, so only the cancelled flag tells a cancel apart.
 */
#include "selection/walks.h"

#include "platform/records/record.h"
#include "platform/ui/ui.h"
#include "selection/tag_store.h"
#include "store/file_set.h"
#include "store/payer_file.h"
#include "store/print_one_file.h"
#include "store/recipient_file.h"

namespace nr4::selection {
namespace {

using records::Record;
using records::Result;
using records::Status;
using store::FileId;

}  // namespace

Result walkPrintQueue(store::FileSet& files, std::int64_t user, int job, ui::Progress* progress, long long total,
                      const std::function<bool(const Record&, const Record&)>& each, bool* cancelled)
{
    // Opens are undone by hand: if Payer fails, PrintOne and Recipient are closed, and the inner
    // loop stops at Payer because it never opened.
    for (auto id : {FileId::PrintOne, FileId::Recipient, FileId::Payer}) {
        if (auto opened = files.open(id); !opened) {
            for (auto back : {FileId::PrintOne, FileId::Recipient, FileId::Payer}) {
                if (back == id)
                    break;
                files.close(back);
            }
            return opened;
        }
    }
    auto& queue = files.file(FileId::PrintOne);
    auto& recipients = files.file(FileId::Recipient);
    auto& payers = files.file(FileId::Payer);
    Result outcome;
    queue.record().clear();
    queue.record().setNumber(store::one("USER"), user);
    queue.record().setNumber(store::one("TAGNUMBER"), job);
    // The loop never compares user or job itself; it relies on the two values just put in the
    // buffer, and the 2 here, to stay within this selection.
    auto set = queue.set(queue.def().keyIndex("KeyPrintSeq"), records::Position::AtBuffer, 2);
    long long done = 0;
    std::int64_t payerInBuffer = 0;
    bool payerFound = false;
    if (!set)
        outcome = set;
    while (set) {
        const auto step = queue.next();
        if (!step) {
            if (step.status() != Status::EndOfFile && step.status() != Status::NotFound)
                outcome = step;
            break;
        }
        if (progress) {
            if (progress->cancelled()) {
                if (cancelled)
                    *cancelled = true;
                break;
            }
            // Counted before the lookups, so rows passed over below still advance the progress.
            progress->setProgress(++done, total);
        }
        const auto& q = queue.record();
        const auto payerId = q.number(store::one("PAYERAUTOINC"));
        // Consecutive rows of one payer share a single fetch: payer ids 7, 7, 9 cost two. A
        // missing payer is remembered too, through payerFound.
        if (payerId != payerInBuffer) {
            payerInBuffer = payerId;
            payers.record().clear();
            const auto found = store::fetchPayer(payers, payerId);
            if (!found && found.status() != Status::NotFound) {
                outcome = found;
                break;
            }
            payerFound = static_cast<bool>(found);
        }
        if (!payerFound)
            continue;
        recipients.record().clear();
        recipients.record().setNumber(store::emp("AUTOINC"), q.number(store::one("RCPTAUTOINC")));
        const auto found = recipients.fetch("KeyAutoInc");
        if (!found) {
            if (found.status() == Status::NotFound)
                continue;
            outcome = found;
            break;
        }
        // A recipient moved to another payer since the selection is no longer this payer's slip.
        if (recipients.record().number(store::emp("PAYERAUTOINC")) != payerId)
            continue;
        if (!each(recipients.record(), payers.record()))
            break;
    }
    // Every exit from the loop is a break, so the files are closed on failure and cancel as well.
    queue.pause();
    files.close(FileId::Payer);
    files.close(FileId::Recipient);
    files.close(FileId::PrintOne);
    return outcome;
}

Result walkTaggedPayers(store::FileSet& files, std::int64_t user, int job, ui::Progress* progress, long long total,
                        const std::function<bool(const Record&)>& each, bool* cancelled)
{
    // The whole id list is read before the first callback, so tags changed during the walk do not
    // alter it.
    auto tagged = selection::taggedPayers(files, user, job);
    if (!tagged)
        return tagged.result();
    const auto& payerIds = *tagged;
    if (auto r = files.open(FileId::Payer); !r)
        return r;
    auto& payers = files.file(FileId::Payer);
    // With three tags and a total of 0, progress runs 1 of 3 to 3 of 3.
    if (total <= 0)
        total = static_cast<long long>(payerIds.size());
    Result outcome;
    long long done = 0;
    for (auto payerId : payerIds) {
        if (progress) {
            if (progress->cancelled()) {
                if (cancelled)
                    *cancelled = true;
                break;
            }
            progress->setProgress(++done, total);
        }
        payers.record().clear();
        const auto found = store::fetchPayer(payers, payerId);
        if (!found) {
            if (found.status() == Status::NotFound)
                continue;
            outcome = found;
            break;
        }
        if (!each(payers.record()))
            break;
    }
    files.close(FileId::Payer);
    return outcome;
}

}  // namespace nr4::selection
