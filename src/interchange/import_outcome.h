#pragma once

#include "interchange/import_problems.h"
#include "platform/records/result.h"
#include "platform/ui/run_end.h"

// How an import of recipients or of an XML return ended, for both imports.
namespace nr4::interchange {

struct ImportOutcome {
    // Completed: the rows were stored, or only checked when stored is false.
    // Failed: their problems refused them (refused), or a record file stopped
    // the import (failure). Either way a failed import stored nothing.
    ui::RunEnd end = ui::RunEnd::Failed;
    bool stored = false;
    bool refused = false;
    ProblemList problems;
    records::Result failure;

    bool isStored() const { return end == ui::RunEnd::Completed && stored; }
    bool isChecked() const { return end == ui::RunEnd::Completed && !stored; }
    bool isRefused() const { return end == ui::RunEnd::Failed && refused; }
    bool isCancelled() const { return end == ui::RunEnd::Cancelled; }
    // Stopped by a record file, not by the rows' problems.
    bool isFailed() const { return end == ui::RunEnd::Failed && !refused; }

    void endStored() { setEnd(ui::RunEnd::Completed, true, false); }
    void endChecked() { setEnd(ui::RunEnd::Completed, false, false); }
    void endRefused() { setEnd(ui::RunEnd::Failed, false, true); }
    void endCancelled() { setEnd(ui::RunEnd::Cancelled, false, false); }
    void endFailed() { setEnd(ui::RunEnd::Failed, false, false); }

private:
    void setEnd(ui::RunEnd e, bool s, bool r)
    {
        end = e;
        stored = s;
        refused = r;
    }
};

}  // namespace nr4::interchange
