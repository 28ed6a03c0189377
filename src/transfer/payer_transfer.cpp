/*
 * Copies chosen payers with their recipients from one pair of record files to another, so that a
 * payer is stored whole or not at all. transferPayers drives it: OpenFiles holds the four files
 * open, readCodeCheck loads the code lists once, and then, id by id, Batch starts a transaction,
 * copyOne writes into it, and the payer is added to the batch or taken back. TransferOutcome
 * counts a payer only once its batch has been committed. The id lists come from collectIds, which
 * opens and closes the payer file itself, ahead of the transfer.
 */
#include "transfer/payer_transfer.h"

#include "platform/records/owner.h"
#include "platform/records/record_file.h"
#include "platform/ui/run_end.h"
#include "platform/ui/ui.h"
#include "platform/text/windows1252.h"
#include "store/file_set.h"
#include "store/lookup_file.h"
#include "store/payer_counts.h"
#include "store/payer_file.h"
#include "store/payer_rules.h"
#include "store/recipient_file.h"
#include "store/recipient_rules.h"

#include <filesystem>
#include <system_error>

namespace nr4::transfer {
namespace {

using records::Position;
using records::Record;
using records::RecordFile;
using records::Result;
using records::Status;
using store::FileId;
using Clock = std::chrono::steady_clock;

// The files of a plan, open for the time of one copy.
class OpenFiles {
public:
    // Stops at the first file that does not open. That file is not put in m_opened, so the
    // destructor closes just those that did open. The caller must look at result() before it uses
    // the files.
    OpenFiles(store::FileSet& files, const TransferPlan& plan)
        : m_files(files)
    {
        // The targets first: the first file opened is the connection's main
        // file, beside which a transaction over several files keeps its
        // journal, and the files copied from may be on a read-only disk.
        for (FileId id : {plan.targetPayers, plan.targetRecipients, plan.sourcePayers, plan.sourceRecipients}) {
            m_result = files.open(id);
            if (!m_result)
                return;
            m_opened.push_back(id);
        }
    }
    ~OpenFiles()
    {
        // In reverse order, so that the connection's main file, opened first, is closed last.
        for (auto it = m_opened.rbegin(); it != m_opened.rend(); ++it)
            m_files.close(*it);
    }
    // A copy would close the same files a second time.
    OpenFiles(const OpenFiles&) = delete;
    OpenFiles& operator=(const OpenFiles&) = delete;
    const Result& result() const { return m_result; }

private:
    store::FileSet& m_files;
    std::vector<FileId> m_opened;
    Result m_result;
};

// The lists a copied code is held against: those of the run's Lookup file.
struct CodeCheck {
    store::CodeLists codes;
    // Empty until readCodeCheck has succeeded, because the rules are built from codes.
    // checkCopiedCodes dereferences it without a test.
    std::optional<store::RecipientRules> recipients;
    std::string lookupFile;
};

std::string trimmed(std::string_view s) { return std::string(text::trimBlanks(s)); }

// A code of the payer, or of one of its recipients, that the Lookup file does not list.
Result unlistedCode(const Record& payer, const Record* recipient, const store::Finding& found,
                    const std::string& lookupFile)
{
    // A null recipient means that the code is the payer's own. This decides which record the field
    // name is taken from and, below, which message is used; the payer's name goes into the values
    // in both cases.
    const Record& record = recipient ? *recipient : payer;
    text::Placeholders values{{"Payer", trimmed(payer.text(store::pyr("SLIPNAME_01")))},
                              {"Field", record.def().qualifiedName(found.field)},
                              {"Value", found.value},
                              {"File", lookupFile}};
    if (recipient) {
        // A recipient with a blank NAME_01 is named by its SURNAME_1. If both are blank, the
        // placeholder is filled with an empty string.
        std::string name = trimmed(recipient->text(store::emp("NAME_01")));
        if (name.empty())
            name = trimmed(recipient->text(store::emp("SURNAME_1")));
        values["Recipient"] = std::move(name);
    }
    return Result::failure(Status::Invalid, recipient ? unlistedRecipientCodeMessage : unlistedPayerCodeMessage,
                           std::move(values));
}

// The codes of the recipients just copied to the payer newId.
Result checkCopiedCodes(RecordFile& targetRecipients, const Record& payer, std::int64_t newId, const CodeCheck& check)
{
    const store::RecipientRules& rules = *check.recipients;
    // Limits the walk to the fields the rules look at. The limit stays with the file, not with
    // this call, so it has to be lifted again before the function returns.
    targetRecipients.setReadFields(rules.fieldsRead());
    Record& r = targetRecipients.record();
    r.clear();
    r.setNumber(store::emp("PAYERAUTOINC"), newId);
    // Starts at the recipients of newId, matching on one key field. The loop below does not
    // compare payer ids itself: it relies on this call to keep next() among this payer's
    // recipients.
    Result read = targetRecipients.set(targetRecipients.def().keyIndex("KeyPayer"), Position::AtBuffer, 1);
    Result refused = Result::success();
    while (read && (read = targetRecipients.next())) {
        std::vector<store::Finding> found;
        // r is the file's own buffer, filled anew by each next(). One finding is enough to refuse
        // the payer, so the walk ends at the first.
        rules.checkCodes(r, found);
        if (!found.empty()) {
            refused = unlistedCode(payer, &r, found.front(), check.lookupFile);
            break;
        }
    }
    // Reached after a refusal as well as at the end of the walk, so the field limit is lifted in
    // both cases.
    targetRecipients.pause();
    targetRecipients.setReadFields({});
    if (!refused)
        return refused;
    // Running out of recipients, or having none, is the normal end of the walk. Another status is
    // a real read failure and is passed on, which makes the caller take the payer back.
    return read || read.status() == Status::EndOfFile || read.status() == Status::NotFound ? Result::success() : read;
}

// One payer with its recipients, inside the transaction the caller opened.
Result copyOne(RecordFile& sourcePayers, RecordFile& sourceRecipients, RecordFile& targetPayers,
               RecordFile& targetRecipients, std::int64_t sourceId, const CopyRules& rules, const CodeCheck& check,
               std::int64_t& newId, long long& recipients)
{
    Record& source = sourcePayers.record();
    // The record buffers belong to the files and serve payer after payer, so they are cleared
    // before being filled: nothing of the previous payer may stay in a field that is not written
    // this time.
    source.clear();
    if (Result r = store::fetchPayer(sourcePayers, sourceId); !r)
        return r;

    Record& payer = targetPayers.record();
    payer.clear();
    payer.copyFieldsFrom(source);
    // Zero for now: the true counts are known only after the recipients have been copied, and are
    // stored at the end of this function.
    if (rules.recount)
        store::setPayerCounts(payer, 0, 0);
    if (rules.adjustPayer)
        rules.adjustPayer(payer);
    std::vector<store::Finding> found;
    // After adjustPayer, so that the codes checked are those about to be stored, and before the
    // insert, so that a refused payer is not even written.
    store::checkPayerCodes(check.codes, payer, found);
    if (!found.empty())
        return unlistedCode(payer, nullptr, found.front(), check.lookupFile);
    // Not primed: the insert numbers it as the highest id plus one.
    if (Result r = targetPayers.insert(); !r)
        return r;
    newId = payer.number(store::pyr("AUTOINC"));

    // The recipients in one statement, in EMP:KeyPayer order.
    RecordFile::CopyWith with;
    // Links the copies to the new payer: without this number they would carry the id the payer had
    // in the source file.
    with.numbers.push_back({targetRecipients.def().fieldIndex(store::emp("PAYERAUTOINC")), newId});
    if (rules.recipients) {
        // The rule gets the source record, not the adjusted one. With a current year of 2015, a
        // payer of 2014 may already read 2015 in the target buffer, and a rule for earlier years
        // would then miss it.
        const CopyRules::Recipients how = rules.recipients(source);
        for (const auto& [name, value] : how.numbers)
            with.numbers.push_back({targetRecipients.def().requiredFieldIndex(name), value});
        // Looked up in the source layout, while the numbers above use the target layout: the two
        // files may have different definitions, so an index of one must not be used on the other.
        if (how.skipWhenZero)
            with.skipWhenZero = sourceRecipients.def().requiredFieldIndex(*how.skipWhenZero);
    }
    if (rules.recount)
        with.countNonZero = targetRecipients.def().fieldIndex(store::emp("PRINT_NR"));
    Record& from = sourceRecipients.record();
    from.clear();
    from.setNumber(store::emp("PAYERAUTOINC"), sourceId);
    RecordFile::Copied copied;
    if (Result r
        = targetRecipients.appendCopies(sourceRecipients, sourceRecipients.def().keyIndex("KeyPayer"), 1, with, copied);
        !r)
        return r;
    // The copies are already written at this point, within the payer's transaction. A refusal
    // therefore counts on the caller to roll back, which removes the payer and its recipients
    // together.
    if (Result r = checkCopiedCodes(targetRecipients, payer, newId, check); !r)
        return r;
    recipients += copied.records;
    // With 5 recipients copied, 3 of them with a PRINT_NR other than 0, the payer gets the counts
    // 5 and 3 in place of the zeros it was inserted with.
    if (rules.recount)
        return store::storePayerCounts(targetPayers, newId, {copied.records, copied.nonZero});
    return Result::success();
}

// The code lists of the run's Lookup file, opened for the time of the read.
Result readCodeCheck(store::FileSet& files, const records::FileDef& recipientDef, CodeCheck& check)
{
    if (Result r = files.open(FileId::Lookup); !r)
        return r;
    auto codes = store::readCodeLists(files.file(FileId::Lookup));
    check.lookupFile = files.file(FileId::Lookup).displayName();
    // Closed before the result is looked at, so that a failed read does not leave the file open.
    // The display name is taken while it still is.
    files.close(FileId::Lookup);
    if (!codes)
        return codes.result();
    check.codes = std::move(*codes);
    // Built from check.codes and not from the local result, whose lists have just been moved out.
    check.recipients.emplace(recipientDef, check.codes);
    return Result::success();
}

Result collectIds(store::FileSet& files, FileId payers, const char* key, std::vector<std::int64_t>& ids)
{
    ids.clear();
    if (Result r = files.open(payers); !r)
        return r;
    RecordFile& file = files.file(payers);
    const int id = file.record().field(store::pyr("AUTOINC"));
    // Only the id is read, since nothing else of the payer is needed. The limit is lifted again
    // before the file is closed.
    file.setReadFields({id});
    Result r = file.set(file.def().keyIndex(key), Position::First);
    // The ids come out in the order of the key. After a read failure the list holds those found so
    // far, so the caller has to look at the result before using it.
    while (r && (r = file.next()))
        ids.push_back(file.record().number(id));
    file.setReadFields({});
    files.close(payers);
    return r.status() == Status::EndOfFile || r.status() == Status::NotFound ? Result::success() : r;
}

// Payers written since the last commit: they become durable together. Each
// payer is a transaction of its own inside the batch's: a failure takes back
// that payer alone and keeps the whole ones before it.
class Batch {
public:
    Batch(records::Owner& owner, TransferOutcome& outcome)
        : m_owner(owner)
        , m_outcome(outcome)
    {
    }

    // Starts the batch where none is open, then the payer's own transaction.
    Result begin(std::initializer_list<RecordFile*> targets)
    {
        if (!m_open) {
            if (Result r = m_owner.begin(targets); !r)
                return r;
            // Set before the payer's own transaction is tried: if that one fails to start,
            // commit() still knows that the outer one has to be ended.
            m_open = true;
        }
        return m_owner.begin();
    }

    // Commits the payer's own transaction into the batch.
    Result add(std::int64_t newId, long long recipients)
    {
        if (Result r = m_owner.commit(); !r)
            return r;
        // Kept aside until the batch is committed. The payer's own commit does not make it
        // durable, so it must not be counted in the outcome yet.
        m_pending.push_back(newId);
        m_pendingRecipients += recipients;
        return Result::success();
    }
    // Rolls the payer's own transaction back.
    void takeBack() { m_owner.rollback(); }

    // With a limit of 250 ms, a payer finished 100 ms after the last commit stays pending, and one
    // finished after 300 ms triggers a commit. A limit of zero is due every time.
    bool due(Clock::duration every) const { return Clock::now() - m_lastCommit >= every; }

    Result commit()
    {
        if (!m_open)
            return Result::success();
        // Cleared before the attempt, so that after a failed commit the closing call in
        // transferPayers finds no open batch and does not try again.
        m_open = false;
        Result r = m_owner.commit();
        if (!r)
            return r;  // the commit failed: the pending payers were rolled back
        // Only here do payers enter the outcome, so its counts and ids describe what is really in
        // the target files.
        m_outcome.payers += static_cast<long>(m_pending.size());
        m_outcome.recipients += m_pendingRecipients;
        m_outcome.newPayerIds.insert(m_outcome.newPayerIds.end(), m_pending.begin(), m_pending.end());
        m_pending.clear();
        m_pendingRecipients = 0;
        m_lastCommit = Clock::now();
        return Result::success();
    }

private:
    records::Owner& m_owner;
    TransferOutcome& m_outcome;
    bool m_open = false;
    std::vector<std::int64_t> m_pending;
    long long m_pendingRecipients = 0;
    Clock::time_point m_lastCommit = Clock::now();
};

}  // namespace

ui::Message transferEndMessage(const std::string& title, const TransferOutcome& outcome, bool imported,
                               Language language)
{
    const bool fr = language == Language::French;
    ui::EndNote end;
    end.end = outcome.end == ui::RunEnd::Cancelled ? ui::RunEnd::Cancelled : ui::RunEnd::Completed;
    end.done = outcome.payers;
    end.total = outcome.payersAsked;
    end.unit = fr ? "payeur" : "payer";
    end.units = fr ? "payeurs" : "payers";
    const std::string counts = ui::countOf(outcome.payers, end.unit, end.units, language) + (fr ? " et " : " and ")
        + ui::countOf(outcome.recipients, fr ? "bénéficiaire" : "recipient", fr ? "bénéficiaires" : "recipients",
                      language)
        + ".";
    if (imported)
        end.did = (fr ? "Importés : " : "Imported: ") + counts;
    else
        end.did = (fr ? "Copiés : " : "Copied: ") + counts;
    // With 10 payers asked for and 7 copied, 3 are reported as left. Payers that were no longer in
    // the source when their turn came are among them.
    const long left = outcome.payersAsked - outcome.payers;
    if (left > 0)
        end.left = (fr ? "Laissés tels quels : " : "Left as they were: ")
            + ui::countOf(left, end.unit, end.units, language) + ".";
    return ui::runEndMessage(title, end, language);
}

std::string percentCompleted(long long done, long long total)
{
    // Whole percent, rounded down: 2 of 3 gives 200 / 3 = 66. An empty transfer shows 0 instead of
    // dividing by zero.
    const long long percent = total > 0 ? done * 100 / total : 0;
    return std::to_string(percent) + "% Completed";
}

records::Result sourceFilesPresent(const records::FileDef& payerDef, const std::string& payerFile,
                                   const std::string& recipientFile)
{
    auto present = [](const std::string& name) {
        std::error_code ec;
        const std::filesystem::path file(name);
        // ec is tested last because file_size reports an error through it and then returns the
        // largest value, which would pass the test for more than 0.
        return std::filesystem::is_regular_file(file, ec) && std::filesystem::file_size(file, ec) > 0 && !ec;
    };
    auto missing = [](const std::string& name) {
        return Result::failure(Status::FileMissing, 26,
                               {{"File", name}, {"ErrorText", "File Not Found"}, {"ErrorCode", "2"}});
    };
    if (!present(payerFile))
        return missing(payerFile);
    if (present(recipientFile))
        return Result::success();
    // Opened alone, without the recipient file it would bring along.
    records::Owner owner;
    RecordFile payers(owner, payerDef);
    payers.setPath(payerFile);
    // A payer file that cannot be opened is reported here, ahead of the missing recipient file.
    // Nothing is read from it: opening it is the whole test.
    if (Result r = payers.open(records::OpenMode::MustExist, records::KeyRepair::Report); !r)
        return r;
    payers.close();
    return missing(recipientFile);
}

records::Result allPayerIds(store::FileSet& files, FileId payers, std::vector<std::int64_t>& ids)
{
    return collectIds(files, payers, "KeyAutoInc", ids);
}

records::Result payerIdsByName(store::FileSet& files, FileId payers, std::vector<std::int64_t>& ids)
{
    return collectIds(files, payers, "KeySumName", ids);
}

TransferOutcome transferPayers(store::FileSet& files, const TransferPlan& plan,
                               const std::vector<std::int64_t>& payerIds, const CopyRules& rules,
                               ui::Progress* progress)
{
    TransferOutcome outcome;
    const long long total = static_cast<long long>(payerIds.size());
    outcome.payersAsked = static_cast<long>(total);
    if (progress) {
        progress->setText(percentCompleted(0, total));
        progress->setProgress(0, total);
    }
    // Lives until the function returns, so the files are closed after the last commit below, and
    // on the early returns too.
    OpenFiles open(files, plan);
    if (!open.result()) {
        outcome.fail(open.result());
        return outcome;
    }
    RecordFile& sourcePayers = files.file(plan.sourcePayers);
    RecordFile& sourceRecipients = files.file(plan.sourceRecipients);
    RecordFile& targetPayers = files.file(plan.targetPayers);
    RecordFile& targetRecipients = files.file(plan.targetRecipients);
    CodeCheck check;
    // Read once for the whole run, before a batch is begun: without the lists no payer is written.
    if (Result r = readCodeCheck(files, targetRecipients.def(), check); !r) {
        outcome.fail(r);
        return outcome;
    }

    Batch batch(files.owner(), outcome);
    long long done = 0;
    for (std::int64_t sourceId : payerIds) {
        if (progress && progress->cancelled()) {
            outcome.end = ui::RunEnd::Cancelled;
            break;
        }
        if (Result r = batch.begin({&targetPayers, &targetRecipients}); !r) {
            outcome.fail(r);
            break;
        }
        std::int64_t newId = 0;
        long long recipients = 0;
        Result copied = copyOne(sourcePayers, sourceRecipients, targetPayers, targetRecipients, sourceId, rules, check,
                                newId, recipients);
        if (!copied) {
            batch.takeBack();
            // Only this payer's transaction has been rolled back; those pending in the batch stay.
            // The visit goes on with the next id, without a progress update or a commit for this
            // one.
            if (copied.status() == Status::NotFound) {
                // Deleted elsewhere since it was chosen: nothing to copy.
                ++done;
                continue;
            }
            outcome.fail(copied);
            break;
        }
        if (Result r = batch.add(newId, recipients); !r) {
            outcome.fail(r);
            break;
        }
        ++done;
        if (progress) {
            progress->setText(percentCompleted(done, total));
            progress->setProgress(done, total);
        }
        // Tested only after a whole payer has been added, so a commit never falls between a payer
        // and its recipients.
        if (batch.due(plan.commitEvery)) {
            if (Result r = batch.commit(); !r) {
                outcome.fail(r);
                break;
            }
        }
    }
    // Whatever stopped the visit, the whole payers written so far stay.
    if (Result r = batch.commit(); !r && outcome.failure.ok())
        outcome.fail(r);
    return outcome;
}

}  // namespace nr4::transfer
