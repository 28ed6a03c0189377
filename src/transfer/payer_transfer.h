#pragma once

#include "platform/records/record.h"
#include "platform/records/result.h"
#include "platform/text/language.h"
#include "platform/ui/message.h"
#include "platform/ui/run_end.h"
#include "store/file_names.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace nr4::store {
class FileSet;
}
namespace nr4::ui {
class Progress;
}

// Copying payers, each with its recipients, from one pair of payer and
// recipient files into another: the engine of the prior-year import and of
// the copy of payer data. Every copied payer and recipient gets the next free
// id of the target file, and the recipients follow their payer's new id.
namespace nr4::transfer {

// How a copy treats what it copies.
struct CopyRules {
    // Called on the target payer once every field of the source payer is in it.
    std::function<void(records::Record& payer)> adjustPayer;
    // What happens to the recipients of a source payer: fields set to a number
    // in every copy, and recipients left out. Every recipient of the payer is
    // copied, linked to the new payer, when there is no rule.
    struct Recipients {
        std::vector<std::pair<records::FieldRef, std::int64_t>> numbers;
        std::optional<records::FieldRef> skipWhenZero;  // recipients where it is 0 are left out
    };
    std::function<Recipients(const records::Record& sourcePayer)> recipients;
    // The payer's two counts come from the recipients copied, not from the source.
    bool recount = false;
};

struct TransferPlan {
    store::FileId sourcePayers;
    store::FileId sourceRecipients;
    store::FileId targetPayers;
    store::FileId targetRecipients;
    // A payer and its recipients are written in one transaction, so that an
    // interruption leaves whole payers only. Transactions are committed after
    // a payer once this much time has passed since the last commit (zero:
    // after every payer): each commit waits for the disk, and a long import
    // of small payers would spend most of its time there.
    std::chrono::milliseconds commitEvery{0};
};

// Of the record and file message table: a copied payer, or a recipient of
// it, holds a code that the Lookup file of the run does not list.
inline constexpr int unlistedPayerCodeMessage = 114;
inline constexpr int unlistedRecipientCodeMessage = 115;

// A kill or a full disk costs at most this much work, in whole payers.
inline constexpr std::chrono::milliseconds groupedCommits{250};

struct TransferOutcome {
    long payers = 0;  // payers copied (committed)
    long payersAsked = 0;  // payers the transfer was to copy
    long long recipients = 0;  // recipients copied with them
    // Cancelled: stopped between payers by Cancel; Failed: failure stopped it.
    ui::RunEnd end = ui::RunEnd::Completed;
    records::Result failure;  // what stopped the copy, if anything
    // Ids of the copied payers in the target, in the order copied.
    std::vector<std::int64_t> newPayerIds;

    // A failure after Cancel leaves the run a cancelled one.
    void fail(records::Result why)
    {
        failure = std::move(why);
        if (end == ui::RunEnd::Completed)
            end = ui::RunEnd::Failed;
    }
};

// The message that closes a transfer that did not fail: payers and recipients
// copied (or imported), and after Cancel how many payers were left.
ui::Message transferEndMessage(const std::string& title, const TransferOutcome& outcome, bool imported,
                               Language language);

// "37% Completed".
std::string percentCompleted(long long done, long long total);

// Copies the payers with these ids, in this order, with their recipients.
// The codes of each copied payer and recipient are held against the lists
// of the Lookup file of files: a code it does not list stops the copy before
// that payer, of which nothing is stored.
// Opens the four files of plan in files (the target files created when
// missing, the source files as their rules say) and closes them at the end.
// Progress may be null; its Cancel is seen between payers.
TransferOutcome transferPayers(store::FileSet& files, const TransferPlan& plan,
                               const std::vector<std::int64_t>& payerIds, const CopyRules& rules,
                               ui::Progress* progress);

// Success when both files a transfer reads from are there with something in
// them; else the file-not-found failure of the first that is not. Opening
// either would create it, or make an empty file a record file: the directory
// copied from is never written.
// A damaged payer file is told before a missing recipient file.
records::Result sourceFilesPresent(const records::FileDef& payerDef, const std::string& payerFile,
                                   const std::string& recipientFile);

// The ids of every payer of a payer file of files, in id order.
records::Result allPayerIds(store::FileSet& files, store::FileId payers, std::vector<std::int64_t>& ids);
// The same in name order (the order of a tagged selection): name, then id.
records::Result payerIdsByName(store::FileSet& files, store::FileId payers, std::vector<std::int64_t>& ids);

}  // namespace nr4::transfer
