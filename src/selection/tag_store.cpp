/*
 * Keeps an operator's picked records as rows of the TagFile, reached through two keys that both
 * begin with operator and job. Single-tag methods share one path: open the file, let find load the
 * row into the file's record buffer, then change, remove or insert from that buffer, and close.
 * Listing and clearing instead set operator and job in the buffer and walk the key range those two
 * values select. Payer tags take two steps: tagRecord stores the row, setPayer later adds the sort
 * name and payer id, and taggedPayers returns just the rows that have that id.
 */
#include "selection/tag_store.h"

#include "platform/text/windows1252.h"
#include "platform/ui/ui.h"
#include "store/file_set.h"
#include "store/tag_file_file.h"

#include <algorithm>
#include <chrono>

namespace nr4::selection {
namespace {

using records::Position;
using records::Record;
using records::RecordFile;
using records::Result;
using records::Status;

constexpr std::size_t valueLength = 10;
// Of the record and file message table.
constexpr int recordNotDeleted = 13;
// ClearTags empties the file in one step only when it gets the file to itself soon.
constexpr std::chrono::milliseconds clearLockWait{1000};
// Cancel is looked at only on these steps too, so a walk over fewer than 50 tags runs to its end.
constexpr long long clearProgressEvery = 50;

struct Fields {
    int usr, tbl, ptr, val;
    int ptrKey;
};

const Fields& fieldsOf(const records::FileDef& def)
{
    // Filled from the def of the first call and kept for the whole run; later calls ignore their
    // argument, so each def passed in must have the same field and key layout.
    static const Fields f{def.fieldIndex(store::tf("USR")), def.fieldIndex(store::tf("TBL")),
                          def.fieldIndex(store::tf("PTR")), def.fieldIndex(store::tf("VAL")), def.keyIndex("PtrKey")};
    return f;
}

// Plain digits only: a sign, a decimal point or an inner blank makes the text non-numeric, and so
// does empty text.
bool isNumeric(std::string_view s)
{
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

records::ValueOr<std::vector<std::int64_t>> taggedPayers(store::FileSet& files, std::int64_t user, int job)
{
    if (Result r = files.open(store::FileId::TagFile); !r)
        return r;
    auto& tags = files.file(store::FileId::TagFile);
    tags.record().clear();
    tags.record().setNumber(store::tf("USR"), user);
    tags.record().setNumber(store::tf("TBL"), job);
    std::vector<std::int64_t> ids;
    // The 2 limits the walk to rows equal in the first two key components, operator and job, which
    // is why both are set in the buffer beforehand.
    Result r = tags.set(tags.def().keyIndex("PayerKey"), Position::AtBuffer, 2);
    // A failed set skips the loop and stays in r. After a good set, r ends as the status that
    // stopped the reading, so EndOfFile below is the one proof that the list is complete.
    while (r && (r = tags.next()))
        // A payer tag not yet confirmed has no payer id.
        if (const auto payer = tags.record().number(store::tf("PAYERAUTOINC")); payer != 0)
            ids.push_back(payer);
    tags.pause();
    tags.record().clear();
    files.close(store::FileId::TagFile);
    if (r.status() != Status::EndOfFile)
        return r;
    return ids;
}

// "42" and " 42 " both become eight blanks and "42", so equal numbers are stored alike. Twelve
// digits fail the length test and are cut to the first 10 characters of the untrimmed value.
std::string tagValueText(std::string_view value)
{
    const auto digits = text::trimBlanks(value);
    if (isNumeric(digits) && digits.size() <= valueLength)
        return std::string(valueLength - digits.size(), ' ') + std::string(digits);
    return std::string(text::firstCharacters(value, valueLength));
}

TagStore::TagStore(store::FileSet& files, std::int64_t user, FailureReporter report)
    : m_files(files)
    , m_user(user)
    , m_report(std::move(report))
{
}

// A true result must be matched by one closeFile; after false there is nothing to close.
bool TagStore::openFile()
{
    const Result r = m_files.open(store::FileId::TagFile);
    if (!r) {
        report(r);
        return false;
    }
    return true;
}

void TagStore::closeFile() { m_files.close(store::FileId::TagFile); }

void TagStore::report(const Result& result)
{
    if (m_report && !result.ok())
        m_report(result.failure());
}

void TagStore::reportDeleteFailure(const Result& result)
{
    if (!m_report)
        return;
    m_report({recordNotDeleted,
              {{"File", std::string(tagFileName)},
               {"ErrorText", result.value("ErrorText")},
               {"ErrorCode", result.value("ErrorCode")}}});
}

// Needs the file open. On success the row stays in the buffer, and the callers' change or remove
// acts on it, so nothing may read or clear in between.
bool TagStore::find(int job, std::int64_t id)
{
    auto& file = m_files.file(store::FileId::TagFile);
    const auto& f = fieldsOf(file.def());
    auto& rec = file.record();
    rec.clear();
    rec.setNumber(f.usr, m_user);
    rec.setNumber(f.tbl, job);
    rec.setNumber(f.ptr, id);
    const Result r = file.fetch(f.ptrKey);
    if (r)
        return true;
    // A missing tag is an ordinary answer and stays silent; other failures are reported here
    // because the caller sees just false.
    if (r.status() != Status::NotFound)
        report(r);
    file.record().clear();
    return false;
}

// Sets no payer id or sort name; those wait for setPayer.
bool TagStore::insertTag(int job, std::int64_t id, std::string_view value)
{
    auto& file = m_files.file(store::FileId::TagFile);
    const auto& f = fieldsOf(file.def());
    if (Result r = file.prime(); !r) {
        report(r);
        return false;
    }
    auto& rec = file.record();
    rec.setNumber(f.usr, m_user);
    rec.setNumber(f.tbl, job);
    rec.setNumber(f.ptr, id);
    rec.setText(f.val, tagValueText(value));
    if (Result r = file.insert(); !r) {
        report(r);
        return false;
    }
    return true;
}

bool TagStore::tagRecord(int job, std::int64_t id, std::string_view value)
{
    // openFile comes last in the test, so a zero job or id returns before anything is opened that
    // would need closing.
    if (job == 0 || id == 0 || !openFile())
        return false;
    bool inserted = false;
    if (find(job, id)) {
        auto& file = m_files.file(store::FileId::TagFile);
        file.record().setText(fieldsOf(file.def()).val, tagValueText(value));
        if (Result r = file.change(); !r)
            report(r);
    } else {
        inserted = insertTag(job, id, value);
    }
    closeFile();
    return inserted;
}

void TagStore::untagRecord(int job, std::int64_t id)
{
    if (job == 0 || id == 0 || !openFile())
        return;
    auto& file = m_files.file(store::FileId::TagFile);
    if (find(job, id))
        if (Result r = file.remove(); !r)
            reportDeleteFailure(r);
    file.record().clear();
    closeFile();
}

// The value matters only when the flip adds a tag; a removal ignores it.
void TagStore::flipTag(int job, std::int64_t id, std::string_view value)
{
    if (job == 0 || id == 0 || !openFile())
        return;
    auto& file = m_files.file(store::FileId::TagFile);
    if (find(job, id)) {
        if (Result r = file.remove(); !r)
            reportDeleteFailure(r);
        file.record().clear();
    } else {
        insertTag(job, id, value);
    }
    closeFile();
}

bool TagStore::isTagged(int job, std::int64_t id)
{
    if (job == 0 || id == 0 || !openFile())
        return false;
    const bool tagged = find(job, id);
    closeFile();
    return tagged;
}

bool TagStore::clearTags(int job, ui::Progress* progress)
{
    // False is kept for a cancelled walk, so a file that cannot be opened, already reported by
    // openFile, still gives true.
    if (job == 0 || !openFile())
        return true;
    auto& file = m_files.file(store::FileId::TagFile);
    const auto& f = fieldsOf(file.def());
    auto mine = [&](const Record& r) { return r.number(f.usr) == m_user && r.number(f.tbl) == job; };

    // Failing to get the lock is not reported: the record by record walk below works without it.
    const bool locked = static_cast<bool>(file.lock(clearLockWait));
    bool done = false;
    if (locked) {
        file.record().clear();
        file.set(f.ptrKey, Position::First);
        Result r = file.next();
        if (!r) {
            // An empty file has nothing to clear; a read failure takes the walk below.
            done = r.status() == Status::EndOfFile;
        } else {
            // Must be worked out before the next read, which replaces this row in the buffer.
            const bool firstMine = mine(file.record());
            file.set(f.ptrKey, Position::Last);
            r = file.previous();
            // With operator 7 and job 107, first row (7, 107, 3) and last row (7, 107, 90) leave
            // no room for another's tags. A last row of (7, 108, 5) sends the job to the walk
            // instead.
            if (r && firstMine && mine(file.record())) {
                // The key begins with operator and job: every record between is ours too.
                if (Result emptied = file.empty(); emptied)
                    done = true;
                else
                    report(emptied);
            }
        }
        file.pause();
    }

    bool whole = true;
    // Reached without the lock, with other tags in the file, or after a failed read or failed
    // emptying.
    if (!done) {
        auto& rec = file.record();
        rec.clear();
        rec.setNumber(f.usr, m_user);
        rec.setNumber(f.tbl, job);
        // Stays 0 when the count fails; the walk goes on regardless.
        long long total = 0;
        if (progress)
            if (const auto counted = file.countRange(f.ptrKey, 2))
                total = *counted;
        file.set(f.ptrKey, Position::AtBuffer, 2);
        long long seen = 0;
        while (true) {
            Result r = file.next();
            if (!r) {
                if (r.status() != Status::EndOfFile)
                    report(r);
                break;
            }
            // The next read starts afresh after the key just read, so the
            // delete cannot disturb the walk.
            file.pause();
            // A row that cannot be deleted is reported and passed over; it still counts as seen.
            if (Result removed = file.remove(); !removed)
                reportDeleteFailure(removed);
            if (progress && ++seen % clearProgressEvery == 0) {
                progress->setProgress(seen, total);
                if (progress->cancelled()) {
                    whole = false;
                    break;
                }
            }
        }
        file.pause();
    }

    file.record().clear();
    if (locked)
        if (Result r = file.unlock(); !r)
            report(r);
    closeFile();
    return whole;
}

// True only when the completed row was written. It never creates a tag: an id that is not tagged
// gives false.
bool TagStore::setPayer(int job, std::int64_t id, std::string_view sumName, std::int64_t payerId)
{
    if (job == 0 || id == 0 || !openFile())
        return false;
    bool done = false;
    if (find(job, id)) {
        auto& file = m_files.file(store::FileId::TagFile);
        auto& rec = file.record();
        rec.setText(store::tf("SUMNAME"), sumName);
        rec.setNumber(store::tf("PAYERAUTOINC"), payerId);
        if (Result r = file.change(); r)
            done = true;
        else
            report(r);
    }
    closeFile();
    return done;
}

// A read failure is reported and ends the list with the ids read so far, whereas taggedPayers
// returns the failure in place of a list.
std::vector<std::int64_t> TagStore::taggedIds(int job)
{
    std::vector<std::int64_t> ids;
    if (job == 0 || !openFile())
        return ids;
    auto& file = m_files.file(store::FileId::TagFile);
    const auto& f = fieldsOf(file.def());
    auto& rec = file.record();
    rec.clear();
    rec.setNumber(f.usr, m_user);
    rec.setNumber(f.tbl, job);
    file.set(f.ptrKey, Position::AtBuffer, 2);
    while (true) {
        Result r = file.next();
        if (!r) {
            if (r.status() != Status::EndOfFile)
                report(r);
            break;
        }
        ids.push_back(file.record().number(f.ptr));
    }
    file.pause();
    file.record().clear();
    closeFile();
    return ids;
}

}  // namespace nr4::selection
