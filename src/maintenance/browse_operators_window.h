#pragma once

#include "platform/qt/list_window.h"
#include "shell/qt_desktop.h"

#include <memory>

class QLabel;

namespace nr4::maintenance {

// BrowseOperators: the operator list, where the current operator is chosen.
class BrowseOperatorsWindow : public qt::ListWindow {
    Q_OBJECT

public:
    // Opens the list on its own files, positioned on the current operator.
    // nullptr when the file could not be opened (the message was shown).
    static BrowseOperatorsWindow* create(shell::DesktopContext& ctx);

    BrowseOperatorsWindow(shell::DesktopContext& ctx, Language language, std::shared_ptr<records::RecordFile> users);

protected:
    void openForm(windows::FormMode mode) override;
    bool selectRecord(const records::Record& row) override;
    void highlightChanged(const records::Record* row) override;
    void closing() override;
    void help() override;

private:
    shell::DesktopContext& m_ctx;
    QLabel* m_contactName = nullptr;
    QLabel* m_telephone = nullptr;
    QLabel* m_certifyTitle = nullptr;
};

// "?BROWSEOPERATORS".
void registerOperatorWindows(shell::WindowRegistry& registry);

}  // namespace nr4::maintenance
