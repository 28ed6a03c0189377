#pragma once

#include "platform/records/result.h"

#include <cstdint>
#include <functional>

namespace nr4::records {
class Record;
}
namespace nr4::store {
class FileSet;
}
namespace nr4::ui {
class Progress;
}

// The walks over an operator's selection for a job that the printed forms,
// the reports and the labels run their pages from.
namespace nr4::selection {

// Walks the operator's print queue of the job in ONE:KeyPrintSeq order with
// the recipient and its payer; a recipient or payer deleted since the
// selection is passed over. each returns false to stop. Progress may be null;
// Cancel stops the walk (cancelled is then set).
records::Result walkPrintQueue(
    store::FileSet& files, std::int64_t user, int job, ui::Progress* progress, long long total,
    const std::function<bool(const records::Record& recipient, const records::Record& payer)>& each,
    bool* cancelled = nullptr);

// Walks the operator's tagged payers of a payer-level job in TF_:PayerKey
// order (slip name, then id), each fetched by its id; a payer deleted since
// the selection is passed over but counted. each returns false to stop.
// Progress may be null; Cancel stops the walk (cancelled is then set); a total
// of 0 counts the tags.
records::Result walkTaggedPayers(store::FileSet& files, std::int64_t user, int job, ui::Progress* progress,
                                 long long total, const std::function<bool(const records::Record& payer)>& each,
                                 bool* cancelled = nullptr);

}  // namespace nr4::selection
