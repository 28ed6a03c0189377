#pragma once

#include "selection/tag_store.h"
#include "platform/records/record.h"
#include "platform/records/result.h"
#include "platform/records/value_or.h"
#include "platform/text/language.h"
#include "platform/ui/message.h"
#include "platform/ui/run_end.h"
#include "shell/globals.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace nr4::records {
class FileDef;
class RecordFile;
}  // namespace nr4::records
namespace nr4::store {
class FileSet;
}
namespace nr4::ui {
class Progress;
class Ui;
}  // namespace nr4::ui

// What the selection windows TagPayers and TagRecipients do, apart from the
// widgets: which rows they offer, the tag commands, the walks over the list,
// and Continue with the print queue it builds.
namespace nr4::selection {

enum class SelectionKind { Payers, Recipients };

struct SelectionRequest {
    SelectionKind kind = SelectionKind::Payers;
    int job = 0;
    bool preselect = true;  // TagPayers: tag the current payer on opening
    std::optional<store::TaxYear>
        filingTaxYear;  // job 107: the return's year (G:FilingTaxYear); none: the current year
    std::string returnDataType;  // job 107: the return's kind; empty: the transmitter's TRA:FEDDATATYPE
    // TagPayers on another data directory's files (the copy of payer data);
    // empty: the current data directory's.
    std::string payerFile;
    std::string recipientFile;
};

// "Original", "Amended" / "Modifié", "Cancelled" / "Annulé"; blank for other codes.
std::string dataTypeText(std::string_view code, Language language);

// The window's title when it opens, and after the show-tagged mode changes.
std::string openingTitle(SelectionKind kind, int job, Language language);
std::string modeTitle(SelectionKind kind, int job, bool taggedOnly, Language language);

ui::Message operatorRequiredMessage(Language language);
ui::Message payerRequiredMessage(Language language);
ui::Message noMoreTaggedMessage(SelectionKind kind, Language language);
ui::Message noRecordsSelectedQuestion(Language language);

// The message that refuses to open the window (no operator; no payer for
// TagRecipients), or nothing.
std::optional<ui::Message> openingRefusal(SelectionKind kind, const shell::GlobalValues& values, Language language);

// The payers the electronic return can take (job 107): of the return's year,
// with at least one slip, filed over the Internet, of the return's data type.

// The outcome of a walk over the list (Tag All, Flip All).
struct WalkOutcome {
    long long rows = 0;  // rows acted on
    long long total = 0;  // rows the walk had to go through, when counted
    // Cancelled, or Failed on a record file (told already): nothing of the walk was kept.
    ui::RunEnd end = ui::RunEnd::Completed;
};

// After Cancel in Tag All or Flip All: how far the walk came; it was rolled back.
ui::Message walkCancelledMessage(SelectionKind kind, const WalkOutcome& outcome, const std::string& title,
                                 Language language);

// The outcome of Continue.
struct ConfirmOutcome {
    long count = 0;  // payers selected, or queued items above 500
    // Failed: stopped or refused, told already; nothing was changed.
    ui::RunEnd end = ui::RunEnd::Completed;
};

// One selection window's logic, on files of its own.
//
// The list pages through the payer (or recipient) file itself, on a handle of
// the window's own set of files, and passes over the rows the window does not
// offer (shows): so a change made in another window shows at the next read,
// and opening reads no more than a page. Tags always go to the tag store at
// once.
class TagSelection {
public:
    // user: the operator whose tags these are; nothing for the current one.
    TagSelection(shell::Globals& globals, SelectionRequest request, Language language, FailureReporter report,
                 std::optional<std::int64_t> user = std::nullopt);
    ~TagSelection();
    TagSelection(const TagSelection&) = delete;
    TagSelection& operator=(const TagSelection&) = delete;

    // Opens the files (the caller shows a failure).
    records::Result open();

    // What the same selection needs on another thread, taken where this one lives.
    struct Twin {
        SelectionRequest request;
        Language language = Language::English;
        FailureReporter report;
        std::int64_t user = 0;
        std::int64_t payer = 0;
        store::TaxYear filingYear = store::TaxYear::current();
        std::string returnDataType;
        bool taggedOnly = false;
        std::string title;
    };
    Twin twin() const;
    // The selection of a twin on files of its own, opened where it is called
    // (a job's worker thread); nothing when they could not be opened (opened tells).
    static std::unique_ptr<TagSelection> reopen(shell::Globals& globals, const Twin& twin, records::Result& opened);
    // Tags changed through other files (a twin's walk): the show-tagged mode
    // reads them again.
    void tagsChanged() { m_tagged.reset(); }
    // Once the window is up: clears the job's tags, tags the current payer
    // (TagPayers with preselect). A current payer no
    // longer on file is reset and the status zones get "Payer =" and blank.
    void start(const std::function<void(const std::string&)>& payerZone = {},
               const std::function<void(const std::string&)>& typeZone = {});

    const SelectionRequest& request() const { return m_request; }
    SelectionKind kind() const { return m_request.kind; }
    int job() const { return m_request.job; }
    Language language() const { return m_language; }
    TagStore& store() { return m_store; }
    std::shared_ptr<store::FileSet> files() const { return m_files; }

    // The file the list pages through (the payer or recipient file), and its
    // two orders. The recipients' orders begin with the payer: rows are limited
    // to rangeComponents() first components equal to the values setRange sets.
    std::shared_ptr<records::RecordFile> listFile() const;
    const records::FileDef& listDef() const;
    int nameKey() const;
    int identifierKey() const;
    int rangeComponents() const;
    void setRange(records::Record& values) const;
    // A row's id and name, whatever the kind.
    static std::int64_t idOf(const records::Record& row);
    std::string nameOf(const records::Record& row) const;
    // Whether the list offers a payer or recipient record: the current payer's
    // (recipients), the job's filter, and in the show-tagged mode tagged. Tags
    // changed through store() directly show after the next command or mode
    // change.
    bool shows(const records::Record& row);
    // The rows a walk may go through at most (for its progress).
    records::ValueOr<std::int64_t> candidates();

    // The job's filter on a payer or recipient record.
    bool offeredByJob(const records::Record& row) const;
    // The record a list row stands for, or nothing when it is gone.
    std::optional<records::Record> source(std::int64_t id);
    // A lookup description for the side panel; blank without the lookup file.
    std::string lookupDescription(std::int64_t lookupId);

    bool isTagged(std::int64_t id);
    // The job's tagged ids as the show-tagged mode reads them, and the same
    // handed in from a twin that read them on its own files.
    std::vector<std::int64_t> taggedIds() { return m_store.taggedIds(job()); }
    void setTagged(const std::vector<std::int64_t>& ids) { m_tagged.emplace(ids.begin(), ids.end()); }
    bool taggedOnly() const { return m_taggedOnly; }
    std::string title() const { return m_title; }
    // Switches the mode and its title; the list shows it at its next read.
    void toggleTaggedOnly();

    // The commands on one row by its id. In the show-tagged mode a row that
    // loses its tag leaves the list at its next read.
    void tagOne(std::int64_t id);
    void untagOne(std::int64_t id);
    void flipOne(std::int64_t id);
    // False when a Cancel stopped it; the tags removed so far stay removed.
    bool untagAll(ui::Progress* progress = nullptr);
    // Every row of the list in the order of key, in one transaction; progress
    // may be null. Cancel keeps nothing of the walk.
    WalkOutcome tagAll(int key, ui::Progress* progress);
    WalkOutcome flipAll(int key, ui::Progress* progress);

    // The id of the nearest tagged row after (or before) the row with this id
    // in the order of key, or nothing; a cancelled progress stops the search
    // with nothing found.
    std::optional<std::int64_t> nearestTagged(int key, std::int64_t fromId, bool forward,
                                              ui::Progress* progress = nullptr);

    // Continue: completes the payer tags and, above 500, rebuilds the print
    // queue; all of it in one transaction.
    ConfirmOutcome confirm(ui::Progress* progress = nullptr);

    // The payers of the confirmed selection in TF_:PayerKey order; a tag file
    // that cannot be read is reported and given instead.
    records::ValueOr<std::vector<std::int64_t>> selectedPayers();

private:
    enum class Act { Tag, Flip };

    WalkOutcome walk(int key, Act act, ui::Progress* progress);
    std::string valueOf(std::int64_t id) const;
    // Walks and single reads: the list's handle keeps its own buffer.
    records::RecordFile& walker();
    records::Result rebuildQueue(const std::vector<std::int64_t>& tags, long& count, ui::Progress* progress);
    // Queues the recipient for the job, counted; a slip job passes over one without a slip.
    records::Result enqueue(const records::Record& recipient, long& count);
    // Queues the recipients of the payer the tag names; goOn false stops the walk.
    records::Result enqueuePayer(std::int64_t tagId, long& count, const std::function<bool()>& goOn);
    void report(const records::Result& result);

    shell::Globals& m_globals;
    SelectionRequest m_request;
    Language m_language;
    FailureReporter m_report;
    std::shared_ptr<store::FileSet> m_files;
    TagStore m_store;
    std::int64_t m_payer = 0;
    store::TaxYear m_filingYear = store::TaxYear::current();
    std::string m_returnDataType;
    bool m_taggedOnly = false;
    // In the show-tagged mode, the job's tagged ids, read again after the
    // selection's own commands change tags.
    std::optional<std::unordered_set<std::int64_t>> m_tagged;
    bool m_haveLookup = false;
    bool m_triedLookup = false;
    std::string m_title;
};

}  // namespace nr4::selection
