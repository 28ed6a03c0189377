/*
 * Makes a job's tag selection from identifiers or record numbers, through the same TagSelection
 * class the selection window uses. selectForCommand sets the current payer if recipients are
 * given, checks that the selection may open, opens it, starts it empty, tags the records and
 * confirms. Names of payers become record numbers in payerIdsOf before anything is tagged.
 * Problems come back either as a return value or through the callback given to TagSelection, and
 * both end in no count.
 */
#include "selection/command_selection.h"

#include "platform/records/record.h"
#include "platform/text/windows1252.h"
#include "platform/ui/console_ui.h"
#include "selection/tag_selection.h"
#include "shell/messages.h"
#include "store/file_set.h"
#include "store/payer_file.h"
#include "store/recipient_file.h"

#include <charconv>
#include <map>
#include <ostream>

namespace nr4::selection {
namespace {

// The payer of a recipient, or 0 when there is no such recipient.
std::int64_t payerOf(store::FileSet& files, std::int64_t recipient)
{
    // A failed open and a failed fetch both give 0, which the caller takes as no such recipient.
    if (!files.open(store::FileId::Recipient))
        return 0;
    auto& r = files.file(store::FileId::Recipient);
    // Cleared first, so that the key is built from the number set below and not from fields left
    // by an earlier record.
    r.record().clear();
    r.record().setNumber(store::emp("AUTOINC"), recipient);
    const auto payer = r.fetch("KeyAutoInc") ? r.record().number(store::emp("PAYERAUTOINC")) : 0;
    files.close(store::FileId::Recipient);
    return payer;
}

// The payers named: by identifier, else by record number; false when one
// names no payer (said on err).
bool payerIdsOf(store::FileSet& files, const std::vector<std::string>& names, std::vector<long long>& ids,
                std::ostream& err)
{
    // Each name gets an empty entry up front, so one pass through the payer file serves all of
    // them and payers not asked for are passed over.
    std::map<std::string, std::vector<long long>> byIdentifier;
    for (const auto& name : names)
        byIdentifier[name];
    if (auto opened = files.open(store::FileId::Payer); !opened) {
        err << "nr4: " << ui::messageLine(shell::recordMessage(opened.message(), opened.failure().values)) << "\n";
        return false;
    }
    auto& payers = files.file(store::FileId::Payer);
    records::Result read = payers.set(payers.def().keyIndex("KeyUser"));
    while ((read = payers.next())) {
        const auto& r = payers.record();
        // Trailing blanks are cut so that a padded identifier matches the name typed. Payers that
        // share an identifier are all collected.
        const auto it = byIdentifier.find(std::string(text::trimRight(r.text(store::pyr("USER_ID")))));
        if (it != byIdentifier.end())
            it->second.push_back(r.number(store::pyr("AUTOINC")));
    }
    files.close(store::FileId::Payer);
    // The loop stops at any result that is not a success; only the end of the file means that all
    // payers were seen.
    if (read.status() != records::Status::EndOfFile) {
        err << "nr4: " << ui::messageLine(shell::recordMessage(read.message(), read.failure().values)) << "\n";
        return false;
    }
    // The ids follow the order of the names. An identifier wins over a record number: "12" gives
    // payer 40 if that payer's identifier is "12", and record 12 only if no payer has it. Whether
    // record 12 exists is left to the caller's source() check.
    for (const auto& name : names) {
        const auto& found = byIdentifier[name];
        long long n = 0;
        if (!found.empty())
            ids.insert(ids.end(), found.begin(), found.end());
        else if (recordNumber(name, n))
            ids.push_back(n);
        else {
            err << "nr4: no payer has the identifier " << name << "\n";
            return false;
        }
    }
    return true;
}

}  // namespace

// The number must take up the whole text: "12a" stops early, "+5" and an empty text do not parse,
// "-5" fails the last test, and a number too large for long long gives an error code. Use n only
// after true, since "12a" has already written 12 to it.
bool recordNumber(const std::string& text, long long& n)
{
    const auto* end = text.data() + text.size();
    const auto r = std::from_chars(text.data(), end, n);
    return r.ec == std::errc() && r.ptr == end && n > 0;
}

std::optional<long> selectForCommand(shell::Globals& globals, const CommandSelection& o, int job, Language language,
                                     std::ostream& err)
{
    const bool recipients = !o.recipientIds.empty();
    if (recipients) {
        store::FileSet files(globals.fileNamesSource());
        const auto payer = payerOf(files, o.recipientIds.front());
        if (payer == 0) {
            err << "nr4: no recipient has the id " << o.recipientIds.front() << "\n";
            return std::nullopt;
        }
        // Done before the selection is built and checked, because openingRefusal judges by the
        // values in the globals.
        globals.update([payer](shell::GlobalValues& v) { v.currentPayer = payer; });
    }
    // Set by the callback for failures that no return value reports, and read once after
    // confirm().
    bool failed = false;
    TagSelection s(globals, {recipients ? SelectionKind::Recipients : SelectionKind::Payers, job, false}, language,
                   [&](const records::Failure& f) {
                       err << "nr4: " << ui::messageLine(shell::recordMessage(f.message, f.values)) << "\n";
                       failed = true;
                   });
    if (const auto refused = openingRefusal(s.kind(), globals.get(), language)) {
        err << "nr4: " << ui::messageLine(*refused) << "\n";
        return std::nullopt;
    }
    if (auto opened = s.open(); !opened) {
        err << "nr4: " << ui::messageLine(shell::recordMessage(opened.message(), opened.failure().values)) << "\n";
        return std::nullopt;
    }
    // Starting empties the job's tags, so it must come before the tagging below or the new tags
    // would be lost.
    s.start();
    std::vector<long long> ids = o.recipientIds;
    if (!recipients && !o.allPayers) {
        store::FileSet files(globals.fileNamesSource());
        if (!payerIdsOf(files, o.payers, ids, err))
            return std::nullopt;
    }
    if (o.allPayers) {
        s.tagAll(s.nameKey(), nullptr);
    } else {
        for (auto id : ids) {
            // Catches a record number that no record has; payerIdsOf passes such numbers on
            // unchecked.
            if (!s.source(id)) {
                err << "nr4: no " << (recipients ? "recipient" : "payer") << " has the id " << id << "\n";
                return std::nullopt;
            }
            s.store().tagRecord(job, id, std::to_string(id));
        }
    }
    // A failure told during the tagging voids the result even if the confirmation itself
    // completes.
    const auto confirmed = s.confirm();
    if (failed || confirmed.end != ui::RunEnd::Completed)
        return std::nullopt;
    return confirmed.count;
}

}  // namespace nr4::selection
