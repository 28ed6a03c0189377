/*
 * Keeps the tags of one job and does the file work behind the selection windows. open() comes
 * first, since it opens the files and fixes the payer, filing year and data type the filters use;
 * start() then clears the job's tags. The list asks shows() about its rows, while walks and
 * searches run on the second payer or recipient file and not on the one handed to the list. The
 * tagged ids are loaded on demand and dropped when tags change. confirm() finally writes payers
 * into the tags and, for jobs that queue recipients, rebuilds the print queue in the same
 * transaction.
 */
#include "selection/tag_selection.h"

#include "selection/jobs.h"
#include "platform/records/owner.h"
#include "platform/records/record_file.h"
#include "platform/ui/run_end.h"
#include "platform/ui/ui.h"
#include "shell/texts.h"
#include "store/file_names.h"
#include "store/file_set.h"
#include "store/payer_rules.h"
#include "store/transmitter_file.h"
#include "store/tag_file_file.h"
#include "store/payer_file.h"
#include "store/print_one_file.h"
#include "store/lookup_file.h"
#include "store/recipient_file.h"

#include <charconv>

namespace nr4::selection {
namespace {

using records::Position;
using records::Record;
using records::RecordFile;
using records::Result;
using records::Status;
using shell::Text;
using store::FileId;

constexpr Text selectFor{"Select for ", "Sélectionner pour "};
constexpr Text allPayersOnOpening{" - All Payers", " - Tous Payeurs"};
constexpr Text allRecipientsOnOpening{" - All Recipients", " - Tous Bénéficiaries"};
constexpr Text taggedPayersOnly{" Tagged Payers Only", " Payeurs Choisis Seulement"};
constexpr Text taggedRecipientsOnly{" Tagged Recipients Only", " Bénéficiaires Choisis"};
constexpr Text allPayers{" All Payers", " Tous Payeurs"};
constexpr Text allRecipients{" All Recipients", " Tous Bénéficiaires"};

constexpr Text operatorRequiredTitle{"Operator Required", "Opérateur requis"};
constexpr Text operatorRequiredText{
    "Before you can proceed, you|must select an operator name.|See menu item  Browse -- Operators.",
    "Avant de continuer,|vous devez choisir un nom d'opérateur.|Voir le point du menu Parcourir -- Opérateurs."};
constexpr Text payerRequiredTitle{"Payer Required", "Payeur requis"};
constexpr Text payerRequiredText{
    "Before you can proceed,|you must select the payer.|See menu item  Browse -- Payers.",
    "Avant de continuer,|vous devez choisir un payeur.|Voir le point du menu Parcourir -- Payeurs."};
constexpr Text payerText{"payer", "payeur"};
constexpr Text payersText{"payers", "payeurs"};
constexpr Text recipientText{"recipient", "bénéficiaire"};
constexpr Text recipientsText{"recipients", "bénéficiaires"};
constexpr Text walkLeftText{"No tag was changed.", "Aucun choix n'a été modifié."};
constexpr Text noMorePayers{"There are no more tagged records!", "Plus d'enregistrements choisis!"};
constexpr Text noMoreRecipients{"There are no more tagged records!", "Plus d'enregistrements choisis"};
constexpr Text noRecordsTitle{"No Records Selected", "Aucun enregistrement choisi"};
constexpr Text noRecordsText{"There are no records selected.|Do you want to cancel this operation?",
                             "Aucun enregistrement n'a été choisi.|Voulez-vous annuler cette opération?"};
constexpr Text payerStatus{"Payer =", "Payeur ="};

constexpr Text original{"Original"};
constexpr Text amended{"Amended", "Modifié"};
constexpr Text cancelled{"Cancelled", "Annulé"};

// Progress is posted every so many records: often enough to look alive.
constexpr long long progressEvery = 200;
constexpr std::int64_t transmitterId = 1;

// Reads the record whose id is id into the file's buffer.
Result readById(RecordFile& file, std::int64_t id)
{
    // The buffer carries the key in and the record out. The next read on the same file overwrites
    // it, so callers copy what they need to keep.
    file.record().clear();
    file.record().setNumber(file.def().rowIdField(), id);
    return file.fetch("KeyAutoInc");
}

}  // namespace

std::string dataTypeText(std::string_view code, Language l)
{
    if (code == "1")
        return original.in(l);
    if (code == "2")
        return amended.in(l);
    if (code == "3")
        return cancelled.in(l);
    // Other codes, the empty one included, give an empty text and so a blank cell.
    return {};
}

std::string openingTitle(SelectionKind kind, int job, Language l)
{
    // For payers in English this gives "Select for ", the job's name, then " - All Payers"; the
    // spaces belong to the text constants.
    return selectFor.in(l) + jobName(job, l)
        + (kind == SelectionKind::Payers ? allPayersOnOpening : allRecipientsOnOpening).in(l);
}

// Used from the first toggle on: the "Select for" opening is then gone for good, also when all
// rows are shown again.
std::string modeTitle(SelectionKind kind, int job, bool taggedOnly, Language l)
{
    const bool payers = kind == SelectionKind::Payers;
    const Text& ending
        = taggedOnly ? (payers ? taggedPayersOnly : taggedRecipientsOnly) : (payers ? allPayers : allRecipients);
    return jobName(job, l) + ending.in(l);
}

ui::Message operatorRequiredMessage(Language l)
{
    return ui::notice(operatorRequiredTitle.in(l), operatorRequiredText.in(l));
}
ui::Message payerRequiredMessage(Language l) { return ui::notice(payerRequiredTitle.in(l), payerRequiredText.in(l)); }

ui::Message noMoreTaggedMessage(SelectionKind kind, Language l)
{
    return ui::notice({}, (kind == SelectionKind::Payers ? noMorePayers : noMoreRecipients).in(l));
}

ui::Message walkCancelledMessage(SelectionKind kind, const WalkOutcome& outcome, const std::string& title, Language l)
{
    const bool payers = kind == SelectionKind::Payers;
    ui::EndNote end;
    end.end = ui::RunEnd::Cancelled;
    // Rows handled against rows in range, for example 400 of 1000. The closing text can say that
    // no tag was changed because a cancelled walk is rolled back.
    end.done = outcome.rows;
    end.total = outcome.total;
    end.unit = (payers ? payerText : recipientText).in(l);
    end.units = (payers ? payersText : recipientsText).in(l);
    end.left = walkLeftText.in(l);
    return ui::runEndMessage(title, end, l);
}

ui::Message noRecordsSelectedQuestion(Language l)
{
    return ui::question(noRecordsTitle.in(l), noRecordsText.in(l), ui::Button::No, ui::Beep::Exclamation);
}

std::optional<ui::Message> openingRefusal(SelectionKind kind, const shell::GlobalValues& values, Language l)
{
    // The operator is checked first, so when both are missing that message is the one shown. Zero
    // means none chosen, for the user and for the payer.
    if (values.user == 0)
        return operatorRequiredMessage(l);
    if (kind == SelectionKind::Recipients && values.currentPayer == 0)
        return payerRequiredMessage(l);
    return std::nullopt;
}

// The file name callback keeps a reference to globals, so they must outlive the selection. m_store
// works on *m_files, so m_files has to be declared ahead of it in the class, whatever the order
// written here.
TagSelection::TagSelection(shell::Globals& globals, SelectionRequest request, Language language, FailureReporter report,
                           std::optional<std::int64_t> user)
    : m_globals(globals)
    , m_request(std::move(request))
    , m_language(language)
    , m_report(std::move(report))
    , m_files(std::make_shared<store::FileSet>(
          [&globals, payers = m_request.payerFile, recipients = m_request.recipientFile] {
              auto names = globals.get().fileNames();
              // A recipient file counts only together with a payer file: when the payer name is
              // empty, both names stay as the globals give them.
              if (!payers.empty()) {
                  names.fileParent = payers;
                  names.fileChild = recipients;
              }
              return names;
          }))
    , m_store(*m_files, user ? *user : globals.get().user, m_report)
    , m_title(openingTitle(m_request.kind, m_request.job, language))
{
}

TagSelection::~TagSelection() = default;

void TagSelection::report(const Result& result)
{
    // Message 0 marks a stop by the operator, which is passed over in silence.
    if (m_report && !result.ok() && result.message() != 0)
        m_report(result.failure());
}

Result TagSelection::open()
{
    const auto values = m_globals.get();
    // Taken once: a later change of the current payer in the globals does not move an open
    // selection to other recipients.
    m_payer = values.currentPayer;
    m_filingYear = m_request.filingTaxYear.value_or(values.currentTaxYear);
    const bool payers = kind() == SelectionKind::Payers;
    const bool forReturn = payers && job() == job::electronicReturn;
    std::vector<FileId> needed = payers
        ? std::vector<FileId>{FileId::Payer, FileId::Payer2, FileId::Recipient2, FileId::TagFile}
        : std::vector<FileId>{FileId::Recipient, FileId::Recipient2, FileId::TagFile};
    if (queuesRecipients(job()))
        needed.push_back(FileId::PrintOne);
    // The transmitter record is needed only as a fallback, when an electronic return was asked for
    // without a data type.
    if (forReturn && m_request.returnDataType.empty())
        needed.push_back(FileId::Transmitter);
    // Stops at the first file that fails and hands its result to the caller; nothing is reported
    // here.
    for (FileId id : needed)
        if (Result r = m_files->open(id); !r)
            return r;
    m_returnDataType = m_request.returnDataType;
    if (forReturn && m_returnDataType.empty()) {
        auto& transmitter = m_files->file(FileId::Transmitter);
        const Result read = readById(transmitter, transmitterId);
        if (read)
            m_returnDataType = std::string(transmitter.record().text(store::tra("FEDDATATYPE")));
        else if (read.status() != Status::NotFound)
            return read;
    }
    return Result::success();
}

// Holds settings and state but no open file, so that reopen() can build a selection with files of
// its own. The cached tagged ids are left out; the twin loads them when it needs them.
TagSelection::Twin TagSelection::twin() const
{
    return {m_request,    m_language,       m_report,     m_store.user(), m_payer,
            m_filingYear, m_returnDataType, m_taggedOnly, m_title};
}

std::unique_ptr<TagSelection> TagSelection::reopen(shell::Globals& globals, const Twin& twin, Result& opened)
{
    // The user has to go in through the constructor, where m_store takes it. Payer, year and data
    // type are set after open(), which would otherwise overwrite them with values from the
    // globals.
    auto selection = std::make_unique<TagSelection>(globals, twin.request, twin.language, twin.report, twin.user);
    opened = selection->open();
    if (!opened)
        return nullptr;
    // As the original stands now, whatever the globals say meanwhile.
    selection->m_payer = twin.payer;
    selection->m_filingYear = twin.filingYear;
    selection->m_returnDataType = twin.returnDataType;
    selection->m_taggedOnly = twin.taggedOnly;
    selection->m_title = twin.title;
    return selection;
}

void TagSelection::start(const std::function<void(const std::string&)>& payerZone,
                         const std::function<void(const std::string&)>& typeZone)
{
    // A selection starts empty: this clearing is never stopped half-way.
    m_store.clearTags(job());
    m_tagged.reset();
    if (kind() == SelectionKind::Payers && m_request.preselect) {
        // Read afresh from the globals, not from m_payer, which dates from open().
        const auto current = m_globals.get().currentPayer;
        if (current != 0) {
            auto& payers = m_files->file(FileId::Payer2);
            const Result read = readById(payers, current);
            if (read) {
                // A payer the list would not offer is not slipped into the selection.
                if (offeredByJob(payers.record()))
                    m_store.tagRecord(job(), current, std::to_string(current));
            } else if (read.status() == Status::NotFound) {
                m_globals.update([current](shell::GlobalValues& g) {
                    // Compared again inside the update, because another payer may have become
                    // current since it was read above; that choice must not be wiped out.
                    if (g.currentPayer == current) {
                        g.currentPayer = 0;
                        g.currentPayerName.clear();
                    }
                });
                if (payerZone)
                    payerZone(payerStatus.in(m_language));
                if (typeZone)
                    typeZone({});
            } else {
                report(read);
            }
        }
    }
}

std::shared_ptr<RecordFile> TagSelection::listFile() const
{
    // The returned pointer aims at one file but shares ownership of the whole file set, so the set
    // stays alive for as long as the list holds the file.
    return std::shared_ptr<RecordFile>(
        m_files, &m_files->file(kind() == SelectionKind::Payers ? FileId::Payer : FileId::Recipient));
}

const records::FileDef& TagSelection::listDef() const
{
    return store::keyedFile(kind() == SelectionKind::Payers ? FileId::Payer : FileId::Recipient).def();
}

int TagSelection::nameKey() const
{
    return listDef().keyIndex(kind() == SelectionKind::Payers ? "KeySumName" : "KeyName");
}
int TagSelection::identifierKey() const { return listDef().keyIndex("KeyUser"); }
// The number of leading key fields that bound the list: none for payers, so the whole file is
// covered, and one for recipients, the payer that setRange() fills in. The two methods must agree.
int TagSelection::rangeComponents() const { return kind() == SelectionKind::Payers ? 0 : 1; }

void TagSelection::setRange(Record& values) const
{
    if (kind() == SelectionKind::Recipients)
        values.setNumber(store::emp("PAYERAUTOINC"), m_payer);
}

std::int64_t TagSelection::idOf(const Record& row) { return row.number(row.def().rowIdField()); }

std::string TagSelection::nameOf(const Record& row) const
{
    return std::string(row.text(kind() == SelectionKind::Payers ? store::pyr("SLIPNAME_01") : store::emp("NAME_01")));
}

// A row must belong to the payer, be offered by the job and, in the show-tagged mode, be tagged.
// The ids are loaded at the first row that gets as far as the last test and then serve the
// following rows until a change of tags resets them.
bool TagSelection::shows(const Record& row)
{
    if (kind() == SelectionKind::Recipients && row.number(store::emp("PAYERAUTOINC")) != m_payer)
        return false;
    if (!offeredByJob(row))
        return false;
    if (!m_taggedOnly)
        return true;
    if (!m_tagged) {
        const auto ids = m_store.taggedIds(job());
        m_tagged.emplace(ids.begin(), ids.end());
    }
    return m_tagged->contains(idOf(row));
}

RecordFile& TagSelection::walker()
{
    return m_files->file(kind() == SelectionKind::Payers ? FileId::Payer2 : FileId::Recipient2);
}

records::ValueOr<std::int64_t> TagSelection::candidates()
{
    auto& rows = walker();
    if (kind() == SelectionKind::Payers)
        return rows.count();
    // Uses the walker's buffer, so it must run before a walk sets its position there. It counts
    // the whole range, including rows the job does not offer: with 1000 recipients of which 800
    // are offered, a full walk ends at 800 of 1000.
    rows.record().clear();
    setRange(rows.record());
    return rows.countRange(identifierKey(), rangeComponents());
}

// Payers are filtered for the electronic return alone, by year and data type; recipients for the
// slips job alone, by PRINT_NR. Other jobs offer all rows.
bool TagSelection::offeredByJob(const Record& row) const
{
    if (kind() == SelectionKind::Payers)
        return job() != job::electronicReturn || store::takenByReturn(row, m_filingYear, m_returnDataType);
    return job() != job::slips || row.number(store::emp("PRINT_NR")) != 0;
}

std::optional<Record> TagSelection::source(std::int64_t id)
{
    auto& file = m_files->file(kind() == SelectionKind::Payers ? FileId::Payer : FileId::Recipient);
    const Result read = readById(file, id);
    if (read)
        return file.record();
    // The caller gets nullopt in both cases; a record that is simply gone is not worth a message.
    if (read.status() != Status::NotFound)
        report(read);
    return std::nullopt;
}

std::string TagSelection::lookupDescription(std::int64_t lookupId)
{
    // Opening is tried once per selection. If it fails, the descriptions stay empty and the
    // failure is not reported.
    if (!m_triedLookup) {
        m_triedLookup = true;
        m_haveLookup = static_cast<bool>(m_files->open(FileId::Lookup));
    }
    // Id 0 is answered without a read.
    if (!m_haveLookup || lookupId == 0)
        return {};
    auto& lookup = m_files->file(FileId::Lookup);
    if (Result read = readById(lookup, lookupId); !read) {
        // A lookup file that cannot be read is told once; the list goes on without descriptions.
        if (read.status() != Status::NotFound) {
            m_haveLookup = false;
            report(read);
        }
        return {};
    }
    return std::string(lookup.record().text(store::loo("DESC")));
}

bool TagSelection::isTagged(std::int64_t id) { return m_store.isTagged(job(), id); }

void TagSelection::toggleTaggedOnly()
{
    m_taggedOnly = !m_taggedOnly;
    m_title = modeTitle(kind(), job(), m_taggedOnly, m_language);
    // Dropped so that the next shows() in the show-tagged mode reads the tags as they are now.
    m_tagged.reset();
}

// The text stored with a tag: payer 42 gets "42", a recipient an empty string. start() writes the
// same form for the preselected payer.
std::string TagSelection::valueOf(std::int64_t id) const
{
    return kind() == SelectionKind::Payers ? std::to_string(id) : std::string();
}

void TagSelection::tagOne(std::int64_t id)
{
    m_store.tagRecord(job(), id, valueOf(id));
    // Without the reset the show-tagged list would go on with the old ids.
    m_tagged.reset();
}

void TagSelection::untagOne(std::int64_t id)
{
    m_store.untagRecord(job(), id);
    m_tagged.reset();
}

void TagSelection::flipOne(std::int64_t id)
{
    m_store.flipTag(job(), id, valueOf(id));
    m_tagged.reset();
}

bool TagSelection::untagAll(ui::Progress* progress)
{
    const bool whole = m_store.clearTags(job(), progress);
    // Done even when the clearing was not completed, since the ids must then be read again as
    // well.
    m_tagged.reset();
    return whole;
}

WalkOutcome TagSelection::tagAll(int key, ui::Progress* progress) { return walk(key, Act::Tag, progress); }

WalkOutcome TagSelection::flipAll(int key, ui::Progress* progress) { return walk(key, Act::Flip, progress); }

WalkOutcome TagSelection::walk(int key, Act act, ui::Progress* progress)
{
    // The walk goes through the rows shown when it began; the tags it changes
    // are read again after it.
    m_tagged.reset();
    // A guard object, because the function returns from several places; the ids are dropped on
    // each of them, also after a rollback.
    struct Reread {
        std::optional<std::unordered_set<std::int64_t>>& tagged;
        ~Reread() { tagged.reset(); }
    } reread{m_tagged};
    WalkOutcome outcome;
    auto& rows = walker();
    auto& tags = m_files->file(FileId::TagFile);
    long long total = 0;
    // The total serves the progress window alone, so the count is skipped without one.
    if (progress) {
        const auto counted = candidates();
        if (!counted) {
            report(counted.result());
            return outcome;
        }
        total = *counted;
        outcome.total = total;
        progress->setProgress(0, total);
    }
    // All tag changes of the walk stand in one transaction: leaving before the commit undoes them
    // together.
    records::Transaction tx(m_files->owner(), {&tags});
    if (!tx.begun()) {
        report(tx.begun());
        return outcome;
    }
    rows.record().clear();
    setRange(rows.record());
    if (Result r = rows.set(key, Position::First, rangeComponents()); !r) {
        report(r);
        return outcome;
    }
    while (true) {
        Result r = rows.next();
        if (!r) {
            if (r.status() != Status::EndOfFile)
                report(r);
            break;
        }
        // In the show-tagged mode a row flipped by the walk has left the list.
        if (!shows(rows.record()))
            continue;
        const auto id = idOf(rows.record());
        if (act == Act::Tag)
            m_store.tagRecord(job(), id, valueOf(id));
        else
            m_store.flipTag(job(), id, valueOf(id));
        // Counts rows tagged or flipped; those that shows() turned down are not included.
        ++outcome.rows;
        // Looked at after 200, 400, 600 changed rows and so on, so a Cancel takes effect at those
        // points.
        if (progress && outcome.rows % progressEvery == 0) {
            progress->setProgress(outcome.rows, total);
            if (progress->cancelled()) {
                rows.pause();
                outcome.end = ui::RunEnd::Cancelled;
                return outcome;  // rolled back
            }
        }
    }
    rows.pause();
    // Brings the display to the true end: with 450 rows the last call in the loop stood at 400.
    if (progress)
        progress->setProgress(outcome.rows, total);
    if (Result r = tx.commit(); !r) {
        report(r);
        outcome.end = ui::RunEnd::Failed;
    }
    return outcome;
}

// Finds the next tagged row in the order of the given key. An empty result can mean that none is
// left in that direction, that a read failed, or that the operator cancelled.
std::optional<std::int64_t> TagSelection::nearestTagged(int key, std::int64_t fromId, bool forward,
                                                        ui::Progress* progress)
{
    auto& rows = walker();
    // Puts the starting row's key values into the buffer, from which the positioning below starts.
    const Result read = readById(rows, fromId);
    if (!read) {
        report(read);
        return std::nullopt;
    }
    if (Result r = rows.set(key, Position::AtBuffer, rangeComponents()); !r) {
        report(r);
        return std::nullopt;
    }
    std::optional<std::int64_t> found;
    long long seen = 0;
    while (true) {
        Result r = forward ? rows.next() : rows.previous();
        if (!r) {
            if (r.status() != Status::EndOfFile)
                report(r);
            break;
        }
        const auto id = idOf(rows.record());
        // The starting row can come up in the walk itself, so it is passed over; otherwise the
        // search could find the row it began on. The tag is looked up only for rows the list would
        // show.
        if (id != fromId && shows(rows.record()) && isTagged(id)) {
            found = id;
            break;
        }
        // How far the search has to go is not known: the progress tells rows passed.
        if (++seen % progressEvery == 0 && progress) {
            progress->setProgress(seen, 0);
            if (progress->cancelled())
                break;
        }
    }
    rows.pause();
    return found;
}

// Makes the selection final: payer tags receive their payer's name and id, then the queue is
// rebuilt from them. The order matters, because enqueuePayer() reads the payer id back from the
// tag.
ConfirmOutcome TagSelection::confirm(ui::Progress* progress)
{
    ConfirmOutcome outcome;
    auto& tagFile = m_files->file(FileId::TagFile);
    std::vector<RecordFile*> writes{&tagFile};
    // The queue file joins the transaction when the job writes it, so tags and queue are committed
    // together.
    if (queuesRecipients(job()))
        writes.push_back(&m_files->file(FileId::PrintOne));
    records::Transaction tx(m_files->owner(), writes);
    if (!tx.begun()) {
        report(tx.begun());
        outcome.end = ui::RunEnd::Failed;
        return outcome;
    }
    const auto tags = m_store.taggedIds(job());
    long count = 0;
    if (kind() == SelectionKind::Payers) {
        auto& payers = m_files->file(FileId::Payer2);
        for (const auto id : tags) {
            const Result read = readById(payers, id);
            if (read) {
                m_store.setPayer(job(), id, payers.record().text(store::pyr("SLIPNAME_01")), id);
                // Payers that still exist are counted: five tags with one payer deleted give 4.
                ++count;
            } else {
                // A payer deleted since it was tagged: the tag names no payer,
                // so a job that joins it to its payer finds nothing.
                if (read.status() != Status::NotFound)
                    report(read);
                m_store.setPayer(job(), id, {}, 0);
            }
        }
    } else {
        count = static_cast<long>(tags.size());
    }
    if (queuesRecipients(job()) && count != 0) {
        // From here the count means queued recipients, not tags: three payers with 10, 0 and 7
        // recipients to queue give 17.
        count = 0;
        if (Result r = rebuildQueue(tags, count, progress); !r) {
            report(r);
            outcome.end = ui::RunEnd::Failed;
            return outcome;
        }
    }
    if (Result r = tx.commit(); !r) {
        report(r);
        outcome.end = ui::RunEnd::Failed;
        return outcome;
    }
    // Set after the commit, so the callers see no count for work that was not stored.
    outcome.count = count;
    return outcome;
}

// Runs inside confirm()'s transaction, so the old queue disappears only if the new one is stored.
// The count is raised by enqueue() through the reference.
Result TagSelection::rebuildQueue(const std::vector<std::int64_t>& tags, long& count, ui::Progress* progress)
{
    auto& queue = m_files->file(FileId::PrintOne);
    auto& recipients = m_files->file(FileId::Recipient2);
    const std::int64_t user = m_store.user();
    const int seqKey = queue.def().keyIndex("KeyPrintSeq");

    // The job's previous queue goes first.
    queue.record().clear();
    queue.record().setNumber(store::one("USER"), user);
    queue.record().setNumber(store::one("TAGNUMBER"), job());
    // Two key fields, user and job, bound the removal; queues of other users and other jobs stay.
    if (const auto removed = queue.removeRange(seqKey, 2); !removed)
        return removed.result();

    long long done = 0;
    long long steps = 0;
    // Called after each recipient, so a payer with many of them can be stopped midway. The steps
    // decide when to look, while the display shows tags: one payer with 1000 recipients is looked
    // at five times with done still at 1.
    const std::function<bool()> goOn = [&]() -> bool {
        if (progress && ++steps % progressEvery == 0) {
            progress->setProgress(done, static_cast<long long>(tags.size()));
            if (progress->cancelled())
                return false;
        }
        return true;
    };
    // Stopped by the operator: nothing to report.
    const auto stopped = Result::failure(Status::Error, 0);

    for (const auto id : tags) {
        ++done;
        if (kind() == SelectionKind::Payers) {
            if (Result r = enqueuePayer(id, count, goOn); !r)
                return r;
        } else {
            const Result read = readById(recipients, id);
            // A recipient deleted since it was tagged is passed over without an error and without
            // being counted.
            if (read) {
                if (Result q = enqueue(recipients.record(), count); !q)
                    return q;
            } else if (read.status() != Status::NotFound) {
                return read;
            }
            if (!goOn())
                return stopped;
        }
    }
    if (progress)
        progress->setProgress(done, static_cast<long long>(tags.size()));
    return Result::success();
}

Result TagSelection::enqueue(const Record& recipient, long& count)
{
    // Tested here as well because a payer's recipients arrive straight from the file, without
    // going through offeredByJob().
    if (job() == job::slips && recipient.number(store::emp("PRINT_NR")) == 0)
        return Result::success();
    auto& queue = m_files->file(FileId::PrintOne);
    auto& q = queue.record();
    // The buffer still holds the previous queue row; clearing it and applying the defaults keeps
    // old values out of fields not set below.
    q.clear();
    q.applyDefaults();
    q.setNumber(store::one("USER"), m_store.user());
    q.setNumber(store::one("TAGNUMBER"), job());
    q.setNumber(store::one("PAYERAUTOINC"), recipient.number(store::emp("PAYERAUTOINC")));
    q.setText(store::one("NAME"), recipient.text(store::emp("NAME_01")));
    q.setNumber(store::one("RCPTAUTOINC"), recipient.number(store::emp("AUTOINC")));
    if (Result r = queue.insert(); !r)
        return r;
    // Reached only after a successful insert, so skipped recipients do not raise the count.
    ++count;
    return Result::success();
}

Result TagSelection::enqueuePayer(std::int64_t tagId, long& count, const std::function<bool()>& goOn)
{
    auto& recipients = m_files->file(FileId::Recipient2);
    auto& tagFile = m_files->file(FileId::TagFile);
    // The payer id the confirmation wrote into the tag.
    tagFile.record().clear();
    tagFile.record().setNumber(store::tf("USR"), m_store.user());
    tagFile.record().setNumber(store::tf("TBL"), job());
    tagFile.record().setNumber(store::tf("PTR"), tagId);
    if (!tagFile.fetch("PtrKey"))
        return Result::success();
    const auto payer = tagFile.record().number(store::tf("PAYERAUTOINC"));
    // Zero is what confirm() writes for a payer that no longer exists; there is nothing to queue.
    if (payer == 0)
        return Result::success();
    recipients.record().clear();
    recipients.record().setNumber(store::emp("PAYERAUTOINC"), payer);
    // One key field, the payer, bounds the walk, so it ends with this payer's last recipient.
    // enqueue() writes to another file and leaves this position alone.
    if (Result r = recipients.set(recipients.def().keyIndex("KeyPayer"), Position::AtBuffer, 1); !r)
        return r;
    while (true) {
        Result r = recipients.next();
        if (!r) {
            recipients.pause();
            // The end of the range is the normal way out; other results go up and make confirm()
            // leave without a commit.
            if (r.status() != Status::EndOfFile)
                return r;
            return Result::success();
        }
        if (Result q = enqueue(recipients.record(), count); !q) {
            recipients.pause();
            return q;
        }
        if (!goOn()) {
            recipients.pause();
            // Stopped by the operator: nothing to report.
            return Result::failure(Status::Error, 0);
        }
    }
}

records::ValueOr<std::vector<std::int64_t>> TagSelection::selectedPayers()
{
    // Uses the user held by m_store, the one the tags were written under, and not the globals'
    // current one.
    auto ids = taggedPayers(*m_files, m_store.user(), job());
    // Part of the selection is no selection: the job must not go on with it.
    if (!ids)
        report(ids.result());
    return ids;
}

}  // namespace nr4::selection
