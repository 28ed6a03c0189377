#pragma once

#include "platform/qt/list_window.h"
#include "shell/qt_desktop.h"

#include <array>
#include <cstdint>
#include <memory>

class QLabel;
class QPushButton;

namespace nr4::store {
class FileSet;
}

namespace nr4::maintenance {

// BrowseRecipients: the recipients of the current payer, taken when the list
// opens. Every completed insert, change and delete keeps the payer's counts in step.
class BrowseRecipientsWindow : public qt::ListWindow {
    Q_OBJECT

public:
    // Opens the list on its own files. nullptr when the recipient file could
    // not be opened (the message was shown).
    static BrowseRecipientsWindow* create(shell::DesktopContext& ctx);

    BrowseRecipientsWindow(shell::DesktopContext& ctx, Language language, std::shared_ptr<store::FileSet> files,
                           std::int64_t payerId);

    std::int64_t payerId() const { return m_payerId; }
    // "NR4": the totals of the list's payer; when they close the list is read again.
    void openTotals();

protected:
    void openForm(windows::FormMode mode) override;
    void highlightChanged(const records::Record* row) override;
    void help() override;

private:
    shell::DesktopContext& m_ctx;
    std::shared_ptr<store::FileSet> m_files;
    std::int64_t m_payerId;
    std::array<QLabel*, 5> m_address{};
    std::array<QLabel*, 6> m_boxes{};
    QPushButton* m_nr4 = nullptr;
};

// "?BROWSERECIPIENTS".
void registerRecipientWindows(shell::WindowRegistry& registry);

}  // namespace nr4::maintenance
