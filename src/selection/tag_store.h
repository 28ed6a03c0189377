#pragma once

#include "platform/records/result.h"
#include "platform/records/value_or.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace nr4::store {
class FileSet;
}
namespace nr4::ui {
class Progress;
}

// The tag store: the records an operator picked for a job, one TagFile record
// each, keyed by operator, job and record id.
namespace nr4::selection {

// Shows a record or file failure in the window's language.
using FailureReporter = std::function<void(const records::Failure&)>;
// TF_:VAL as stored: a numeric value right-aligned in 10 characters, any
// other value as given, cut to 10 characters.
std::string tagValueText(std::string_view value);

// The payers the operator tagged for a job and confirmed, by payer name and
// then id (TF_:PayerKey). The TagFile of files is opened and closed here; a
// file that cannot be read gives the failure, never a shorter list.
records::ValueOr<std::vector<std::int64_t>> taggedPayers(store::FileSet& files, std::int64_t user, int job);

// The name failed deletes of tags are reported under.
inline constexpr std::string_view tagFileName = "TagFile_";

// The tag operations of one operator: G:User when the selection window opened,
// so that a change of operator meanwhile cannot mix two operators' tags. Every
// call opens the TagFile of files for its duration (a counted open: cheap when
// the caller keeps it open) and does nothing when the job or the id is 0.
class TagStore {
public:
    TagStore(store::FileSet& files, std::int64_t user, FailureReporter report);

    std::int64_t user() const { return m_user; }
    store::FileSet& files() { return m_files; }

    // True when a new tag was inserted; an existing tag only gets the new value.
    bool tagRecord(int job, std::int64_t id, std::string_view value);
    void untagRecord(int job, std::int64_t id);
    void flipTag(int job, std::int64_t id, std::string_view value);
    bool isTagged(int job, std::int64_t id);
    // Removes every tag of this operator for the job: the whole file at once
    // when nothing else is stored in it, else record by record. With a
    // progress, a Cancel stops the walk between records, the tags removed so
    // far staying removed; false then.
    bool clearTags(int job, ui::Progress* progress = nullptr);

    // Completes a payer tag on confirmation: its sort name and payer id.
    bool setPayer(int job, std::int64_t id, std::string_view sumName, std::int64_t payerId);

    // The ids tagged for the job, in TF_:PtrKey order.
    std::vector<std::int64_t> taggedIds(int job);

private:
    bool openFile();
    void closeFile();
    // Reads the tag into the buffer; false when there is none (or it cannot be read).
    bool find(int job, std::int64_t id);
    bool insertTag(int job, std::int64_t id, std::string_view value);
    void reportDeleteFailure(const records::Result& result);
    void report(const records::Result& result);

    store::FileSet& m_files;
    std::int64_t m_user;
    FailureReporter m_report;
};

}  // namespace nr4::selection
