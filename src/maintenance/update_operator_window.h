#pragma once

#include "platform/qt/form_window.h"
#include "shell/qt_desktop.h"

#include <cstdint>
#include <memory>

namespace nr4::store {
class FileSet;
}

namespace nr4::maintenance {

// UpdateOperator: the operator form. It checks nothing beyond the Users
// file's own checks.
class UpdateOperatorWindow : public qt::FormWindow {
    Q_OBJECT

public:
    // Opens the form on its own files: a new operator, or the one with this
    // id. nullptr when it could not (the message was shown).
    static UpdateOperatorWindow* create(shell::DesktopContext& ctx, windows::FormMode mode, std::int64_t id = 0);

    UpdateOperatorWindow(shell::DesktopContext& ctx, Language language, std::shared_ptr<records::RecordFile> users,
                         windows::FormMode mode);

protected:
    void help() override;

private:
    shell::DesktopContext& m_ctx;
};

}  // namespace nr4::maintenance
