#pragma once

#include "platform/ui/ui.h"
#include "store/file_set.h"

#include <string>

namespace nr4::shell {

struct CheckOpenOutcome {
    bool opened = false;
    bool endProgram = false;  // the program ends after the message shown
    std::string endText;  // "Disk Error" when the program ends on a file access error
};

// The report procedures' way of opening a file: wait for another station's
// lock once more, create the file when allowed, ask before rebuilding a
// damaged key, and end the program with the legacy English messages when the
// file cannot be used.
CheckOpenOutcome checkOpen(store::FileSet& files, store::FileId id, bool createAllowed, ui::Ui& ui);

}  // namespace nr4::shell
