#pragma once

#include "platform/qt/list_window.h"
#include "platform/qt/lookup_entry_widget.h"
#include "shell/qt_desktop.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace nr4::maintenance {

// Where the Lookup layout keeps its fields and keys, for the lookup entry fields.
qt::LookupLayout lookupLayout();

// PDL_BrowseByCode (tabs by code and by description) and PDL_BrowseByDesc
// (descriptions only): the rows of one topic, to pick one of them.
enum class PickOrder { ByCode, ByDescription };

class PickListWindow : public qt::ListWindow {
    Q_OBJECT

public:
    PickListWindow(std::shared_ptr<records::RecordFile> lookup, std::int64_t topic, PickOrder order,
                   windows::WindowServices services, std::function<void(const std::string&)> showHelp,
                   QWidget* parent = nullptr);

    // The row chosen by Select or a double-click; 0 when the list was closed.
    std::int64_t chosen() const { return m_chosen; }
    // Shows the first page with the first row that text begins highlighted.
    void showTyped(const std::string& text);

signals:
    // The list closed, by Select, Close or its frame.
    void finished();

protected:
    bool selectRecord(const records::Record& row) override;
    void closing() override;
    void help() override;

private:
    std::function<void(const std::string&)> m_showHelp;
    std::int64_t m_chosen = 0;
};

// Runs the pick list as a modal window over parent, positioned on the row
// that typed begins; the chosen row id, or 0 for Close or Esc.
std::int64_t runPickList(records::RecordFile& lookup, std::int64_t topic, PickOrder order, const std::string& typed,
                         const windows::WindowServices& services, std::function<void(const std::string&)> showHelp,
                         QWidget* parent);

// Makes these the pick lists of every lookup entry field: by code for a field
// that takes codes, by description for one that takes descriptions.
void installLookupPickLists(shell::DesktopContext& ctx);

// A window's services in its language, where a Lookup file that cannot be
// opened is reported as a notice: the window goes on without its lookups.
windows::WindowServices lookupWindowServices(shell::DesktopContext& ctx, Language language);

}  // namespace nr4::maintenance
