/*
 * Opens a file for a report and turns each failure into either a recovery step or the end of the
 * program. checkOpen() tries the mildest open first, and the status it gets back selects the next
 * attempt: create, rebuild the keys, or give up. Failures that stop the program go through
 * ending(), except a declined rebuild, which ends without a second message.
 */
#include "shell/check_open.h"

#include "shell/messages.h"

namespace nr4::shell {
namespace {

using records::KeyRepair;
using records::OpenMode;
using records::Status;

CheckOpenOutcome ending(ui::Ui& ui, int legacy, const std::string& file, const records::Result& r,
                        std::string endText = {})
{
    ui.show(legacyMessage(legacy, file, r.value("ErrorText")));
    return {false, true, std::move(endText)};
}

}  // namespace

CheckOpenOutcome checkOpen(store::FileSet& files, store::FileId id, bool createAllowed, ui::Ui& ui)
{
    auto& handle = files.file(id);
    if (handle.isOpen()) {
        files.open(id);
        return {true, false, {}};
    }
    records::Result r = files.open(id, OpenMode::MustExist, KeyRepair::Report);
    if (r.status() == Status::Locked)  // the layer has waited once; recover and try again
        r = files.open(id, OpenMode::MustExist, KeyRepair::Report);
    const std::string name = handle.displayName();

    switch (r.status()) {
    case Status::Ok: break;
    case Status::FileMissing:
        if (!createAllowed)
            return ending(ui, 4, name, r);
        r = files.open(id, OpenMode::CreateIfMissing, KeyRepair::Report);
        if (!r)
            return ending(ui, 4, name, r);
        break;
    case Status::LayoutMismatch:
    case Status::NotADatabase: return ending(ui, 1, name, r);
    // Rebuilding needs the user's consent here; a refusal ends the program.
    case Status::KeysInvalid:
        if (!ui.ask(legacyMessage(2, name)))
            return {false, true, {}};
        r = files.open(id, OpenMode::MustExist, KeyRepair::Rebuild);
        if (r.status() == Status::KeysInvalid)
            return ending(ui, 3, name, r);
        break;
    default: break;
    }
    // Reached with a failure by statuses the switch leaves alone, such as a second Locked, and by
    // a rebuild that failed with something other than KeysInvalid.
    if (!r)
        r = files.open(id, OpenMode::MustExist, KeyRepair::Rebuild);
    if (!r)
        return ending(ui, 30, name, r, "Disk Error");
    if (r.hasNotice())
        ui.show(recordMessage(r.message(), r.failure().values));
    return {true, false, {}};
}

}  // namespace nr4::shell
