#pragma once

#include "platform/windows/browse_pager.h"
#include "platform/windows/form_session.h"
#include "platform/windows/toolbar_action.h"
#include "platform/windows/window_services.h"
#include "platform/qt/file_change_watch.h"

#include <QElapsedTimer>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QHBoxLayout;
class QPushButton;
class QScrollBar;
class QTabBar;
class QTableView;
class QVBoxLayout;

namespace nr4::qt {

struct ListColumn {
    std::string heading;  // already in the window's language
    std::function<std::string(const records::Record&)> text;
    int widthChars = 10;
    Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter;
    Qt::Alignment headingAlignment = Qt::AlignCenter;
};

// A tab that orders the list by another key.
struct SortTab {
    std::string caption;
    int key = 0;
};

// Captions of the buttons; an empty caption means the list has no such button.
struct ListButtons {
    std::string select;
    std::string insert;
    std::string change;
    std::string remove;
    std::string close;
};

// Delete asks "Confirm Delete" first either way; then the list deletes the
// record itself, or opens the form in delete mode.
enum class DeleteStyle { Direct, Form };

struct ListDeclaration {
    std::string title;
    std::vector<ListColumn> columns;
    int key = 0;  // the order when there are no tabs
    std::vector<SortTab> tabs;  // the first tab's key is the order on opening
    int rangeComponents = 0;  // rows limited to these first key components...
    std::function<void(records::Record&)> range;  // ...equal to the values this sets
    std::function<bool(const records::Record&)> filter;  // rows also limited to those this keeps (empty: all)
    ListButtons buttons;
    DeleteStyle deleteStyle = DeleteStyle::Direct;
};

// A list window: a page of rows over one key of a record file, sort tabs,
// typing to locate, toolbar navigation and the usual buttons. A list of the
// system is a ListDeclaration and the few hooks below.
class ListWindow
    : public QWidget
    , public windows::ToolbarTarget {
    Q_OBJECT

public:
    // file is kept as long as the window (it usually belongs to the window's
    // own set of open files, through an aliasing pointer).
    ListWindow(ListDeclaration declaration, std::shared_ptr<records::RecordFile> file, windows::WindowServices services,
               QWidget* parent = nullptr);
    ~ListWindow() override;

    // Shows the first page, or the record with this id highlighted.
    void load(std::int64_t id = 0);
    // Reads the page again after an insert, change or delete elsewhere; an id
    // highlights that record.
    void refresh(std::int64_t id = 0);
    // How long after a notice that its file changed the list reads it again.
    static constexpr int changeSettleMs = FileChangeWatch::defaultSettleMs;

    const records::Record* highlighted() const { return m_pager.highlightedRecord(); }
    windows::BrowsePager& pager() { return m_pager; }
    records::RecordFile& file() { return *m_file; }
    const windows::WindowServices& services() const { return m_services; }
    Language language() const { return m_services.language; }
    QTableView* view() const { return m_view; }

    // Closes the window, and the frame's sub-window it sits in.
    void closeWindow();

    bool toolbarAction(windows::ToolbarAction action) override;

protected:
    // A panel below the list, for data of the highlighted row.
    void setPanel(QWidget* panel);

    // Opens the form on the highlighted record (none for an insert).
    virtual void openForm(windows::FormMode mode);
    // The user chose the highlighted record; true closes the list.
    virtual bool selectRecord(const records::Record& row);
    virtual void highlightChanged(const records::Record* row);
    // The list closes, by whatever button or means.
    virtual void closing();
    virtual void help();

    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    class PageModel;

    // The parts of the window, built once.
    void buildTabs(QVBoxLayout* layout);
    void buildView();
    void buildScrollBar();
    QHBoxLayout* buildButtons();
    void moved(const records::Result& result);
    void changedElsewhere();
    void showPage();
    void syncScrollBar();
    void adjustPageSize();
    void choose();
    void remove();
    void typed(const QString& text);
    void scrollAction(int action);
    bool handleKey(int key, Qt::KeyboardModifiers modifiers, const QString& text);

    ListDeclaration m_declaration;
    std::shared_ptr<records::RecordFile> m_file;
    windows::WindowServices m_services;
    windows::BrowsePager m_pager;
    PageModel* m_model = nullptr;
    QTableView* m_view = nullptr;
    QScrollBar* m_scroll = nullptr;
    QTabBar* m_tabs = nullptr;
    QVBoxLayout* m_panelLayout = nullptr;
    QPushButton* m_select = nullptr;
    QPushButton* m_insert = nullptr;
    QPushButton* m_change = nullptr;
    QPushButton* m_delete = nullptr;
    QPushButton* m_close = nullptr;
    QString m_locateText;
    QElapsedTimer m_lastTyped;
    bool m_closed = false;
    std::unique_ptr<FileChangeWatch> m_changes;
};

}  // namespace nr4::qt
