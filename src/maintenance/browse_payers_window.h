#pragma once

#include "maintenance/payer_form.h"
#include "platform/qt/list_window.h"
#include "shell/qt_desktop.h"

#include <array>
#include <memory>

class QLabel;

namespace nr4::store {
class FileSet;
}

namespace nr4::maintenance {

// BrowsePayers: every payer of the data directory, by name or by identifier;
// where the current payer is chosen and payers are added, changed and deleted.
class BrowsePayersWindow : public qt::ListWindow {
    Q_OBJECT

public:
    // Opens the list on its own files, positioned on the current payer.
    // nullptr when the payer file could not be opened (the message was shown).
    static BrowsePayersWindow* create(shell::DesktopContext& ctx);

    BrowsePayersWindow(shell::DesktopContext& ctx, Language language, std::shared_ptr<store::FileSet> files);

protected:
    void openForm(windows::FormMode mode) override;
    bool selectRecord(const records::Record& row) override;
    void highlightChanged(const records::Record* row) override;
    void help() override;

private:
    PayerStatusBar statusBar() const;

    shell::DesktopContext& m_ctx;
    std::shared_ptr<store::FileSet> m_files;
    std::array<QLabel*, 5> m_address{};
    QLabel* m_onFile = nullptr;
    QLabel* m_withData = nullptr;
    QLabel* m_memo = nullptr;
};

// "?BROWSEPAYERS".
void registerPayerWindows(shell::WindowRegistry& registry);

}  // namespace nr4::maintenance
