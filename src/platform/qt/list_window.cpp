/*
 * Shows one page of a record file as a table and moves through the file by keys, wheel, scroll
 * bar, toolbar, sort tabs or typed text. Input turns into a call on the pager, whose result goes
 * to moved(); that shows a failure message if there is one and lets showPage() redraw. The pager
 * holds the page and the highlight, and the table's selection, the button states and the scroll
 * bar are set from it, not the other way round. Commits from elsewhere take the same path through
 * changedElsewhere(). The functions with empty bodies at the end are where a particular list opens
 * its forms or reacts to the highlight.
 */
#include "platform/qt/list_window.h"
#include "platform/qt/access_keys.h"
#include "platform/qt/document_window.h"

#include <QAbstractTableModel>
#include <QCloseEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QScrollBar>
#include <QTabBar>
#include <QTableView>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>

namespace nr4::qt {
namespace {

// Typed characters within this time add to one locate text.
constexpr qint64 locateTypingMs = 1000;
// The scroll bar knows only the top, the bottom and somewhere between: no
// count of the rows is ever taken.
constexpr int scrollTop = 0;
// Stands for every page that touches neither end, so the thumb rests halfway however deep in the
// file the page lies.
constexpr int scrollMiddle = 50;
constexpr int scrollBottom = 100;
// Of the record and file message table.
constexpr int confirmDelete = 11;
constexpr int titleBarButtonsWidth = 110;

}  // namespace

// Presents the pager's current page to the table: model row 0 is the first row of the page, not of
// the file. It holds references and copies nothing, so the pager and the columns must outlive it,
// and reset() has to follow each change of the page.
class ListWindow::PageModel : public QAbstractTableModel {
public:
    PageModel(const windows::BrowsePager& pager, const std::vector<ListColumn>& columns, QObject* parent)
        : QAbstractTableModel(parent)
        , m_pager(pager)
        , m_columns(columns)
    {
    }

    int rowCount(const QModelIndex& parent) const override
    {
        // By Qt's convention a valid parent asks for the children of a cell, and a table's cells
        // have none.
        return parent.isValid() ? 0 : static_cast<int>(m_pager.rows().size());
    }
    int columnCount(const QModelIndex& parent) const override
    {
        return parent.isValid() ? 0 : static_cast<int>(m_columns.size());
    }

    QVariant data(const QModelIndex& index, int role) const override
    {
        // Checked against the present page, because a page can be shorter than the one before it.
        if (!index.isValid() || index.row() >= rowCount({}) || index.column() >= columnCount({}))
            return {};
        const auto& column = m_columns[static_cast<std::size_t>(index.column())];
        if (role == Qt::DisplayRole)
            return QString::fromStdString(column.text(m_pager.rows()[static_cast<std::size_t>(index.row())]));
        if (role == Qt::TextAlignmentRole)
            return static_cast<int>(column.alignment);
        // An empty value leaves fonts, colours and the rest to the view's defaults.
        return {};
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation != Qt::Horizontal || section < 0 || section >= columnCount({}))
            return {};
        const auto& column = m_columns[static_cast<std::size_t>(section)];
        if (role == Qt::DisplayRole)
            return QString::fromStdString(column.heading);
        if (role == Qt::TextAlignmentRole)
            return static_cast<int>(column.headingAlignment);
        return {};
    }

    // Treats the whole page as new. The view drops its selection and current row with it, so
    // showPage() has to set the highlight again afterwards.
    void reset()
    {
        beginResetModel();
        endResetModel();
    }

private:
    const windows::BrowsePager& m_pager;
    const std::vector<ListColumn>& m_columns;
};

// The pager is built on *m_file, so file must not be null. When there are tabs the first one's key
// orders the list, and the declaration's own key is not used.
ListWindow::ListWindow(ListDeclaration declaration, std::shared_ptr<records::RecordFile> file,
                       windows::WindowServices services, QWidget* parent)
    : QWidget(parent)
    , m_declaration(std::move(declaration))
    , m_file(std::move(file))
    , m_services(std::move(services))
    , m_pager(*m_file, m_declaration.tabs.empty() ? m_declaration.key : m_declaration.tabs.front().key)
{
    preferOwnAccessKeys(this);
    // closeEvent() accepts every close, so closing also deletes the window; don't keep a bare
    // pointer to it past that.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QString::fromStdString(m_declaration.title));
    // Wide enough for the whole caption beside the frame's title-bar buttons.
    setMinimumWidth(fontMetrics().horizontalAdvance(windowTitle()) + titleBarButtonsWidth);

    // The limiting values go into a record made for the purpose, which leaves the file's own
    // record buffer alone. Without a component count or a function to fill the values, no range is
    // set.
    if (m_declaration.rangeComponents > 0 && m_declaration.range) {
        records::Record values(m_file->def());
        m_declaration.range(values);
        m_pager.setRange(m_declaration.rangeComponents, values);
    }
    m_pager.setFilter(m_declaration.filter);

    auto* layout = new QVBoxLayout(this);
    buildTabs(layout);
    buildView();
    buildScrollBar();
    auto* listRow = new QHBoxLayout;
    listRow->setSpacing(0);
    listRow->addWidget(m_view, 1);
    listRow->addWidget(m_scroll);
    layout->addLayout(listRow, 1);

    // Stays empty until setPanel() puts something between the list and the buttons.
    m_panelLayout = new QVBoxLayout;
    layout->addLayout(m_panelLayout);

    layout->addLayout(buildButtons());

    // A commit of another window or a job to this file shows here at once;
    // a run of commits (an import's batches) is read once it pauses.
    m_changes = std::make_unique<FileChangeWatch>(m_file->path(), [this] { changedElsewhere(); });

    // Keys reach handleKey() through the event filter on the view, so the view needs the focus for
    // the list to answer them.
    m_view->setFocus();
}

void ListWindow::buildTabs(QVBoxLayout* layout)
{
    if (m_declaration.tabs.empty())
        return;
    m_tabs = new QTabBar(this);
    m_tabs->setObjectName("sortTabs");
    for (const auto& tab : m_declaration.tabs)
        m_tabs->addTab(QString::fromStdString(tab.caption));
    // Connected only after the tabs are added: the first addTab() makes its tab current and emits
    // currentChanged, and at that time buildView() has not yet made the view this handler uses.
    connect(m_tabs, &QTabBar::currentChanged, this, [this](int index) {
        if (index >= 0 && index < static_cast<int>(m_declaration.tabs.size()))
            moved(m_pager.setKey(m_declaration.tabs[static_cast<std::size_t>(index)].key));
        // Gives the focus back so that typing after a change of order locates in the list at once.
        m_view->setFocus();
    });
    layout->addWidget(m_tabs);
}

// The rows of the page, as wide as their columns.
void ListWindow::buildView()
{
    m_view = new QTableView(this);
    m_view->setObjectName("list");
    // The view is the model's parent, so deleting the view in the destructor deletes the model
    // too.
    m_model = new PageModel(m_pager, m_declaration.columns, m_view);
    m_view->setModel(m_model);
    m_view->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_view->setSelectionMode(QAbstractItemView::SingleSelection);
    m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The table holds one page only, so its own bar could not tell the place in the file; m_scroll
    // stands in for it.
    m_view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Tab leaves the list for the next control instead of walking through the cells.
    m_view->setTabKeyNavigation(false);
    m_view->setWordWrap(false);
    m_view->setShowGrid(false);
    m_view->verticalHeader()->hide();
    // All rows keep one height, which adjustPageSize() relies on when it divides the viewport by
    // it.
    m_view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_view->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    m_view->horizontalHeader()->setStretchLastSection(true);
    m_view->horizontalHeader()->setSectionsMovable(false);
    m_view->horizontalHeader()->setHighlightSections(false);
    const int charWidth = fontMetrics().averageCharWidth();
    int width = 0;
    for (int c = 0; c < static_cast<int>(m_declaration.columns.size()); ++c) {
        const auto& column = m_declaration.columns[static_cast<std::size_t>(c)];
        // Never narrower than its heading: a French heading is often longer than the English.
        const int heading
            = m_view->horizontalHeader()->fontMetrics().horizontalAdvance(QString::fromStdString(column.heading)) + 16;
        // With an average character of 7 pixels, 10 characters need 82; a heading of 90 pixels
        // needs 106 with its margin, so the column gets 106.
        const int w = std::max(column.widthChars * charWidth + 12, heading);
        m_view->setColumnWidth(c, w);
        width += w;
    }
    m_view->setMinimumWidth(width + 4);
    m_view->setMinimumHeight(m_view->verticalHeader()->defaultSectionSize() * 6
                             + m_view->horizontalHeader()->sizeHint().height());
    // The highlight stays visible while a button has the focus.
    QPalette palette = m_view->palette();
    palette.setColor(QPalette::Inactive, QPalette::Highlight, palette.color(QPalette::Active, QPalette::Highlight));
    palette.setColor(QPalette::Inactive, QPalette::HighlightedText,
                     palette.color(QPalette::Active, QPalette::HighlightedText));
    m_view->setPalette(palette);
    // Both need the filter: key presses go to the view itself, wheel and resize events to its
    // viewport.
    m_view->installEventFilter(this);
    m_view->viewport()->installEventFilter(this);
    // The row number is taken before showPage() resets the model, since the reset makes the index
    // stale. The selection then comes from the pager, as it does after any other move.
    connect(m_view, &QAbstractItemView::pressed, this, [this](const QModelIndex& index) {
        m_pager.highlight(index.row());
        showPage();
    });
    connect(m_view, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex&) { choose(); });
}

void ListWindow::buildScrollBar()
{
    m_scroll = new QScrollBar(Qt::Vertical, this);
    m_scroll->setObjectName("listScrollBar");
    m_scroll->setRange(scrollTop, scrollBottom);
    m_scroll->setPageStep(10);
    // Using the bar leaves the keyboard focus where it was.
    m_scroll->setFocusPolicy(Qt::NoFocus);
    connect(m_scroll, &QScrollBar::actionTriggered, this, &ListWindow::scrollAction);
    connect(m_scroll, &QScrollBar::sliderReleased, this, [this] {
        // The outer tenths count as the ends: let go at 7 goes to the first page, at 93 to the
        // last. Let go at 40, the list stays put and the thumb jumps back to the place that fits
        // the page.
        const int at = m_scroll->sliderPosition();
        if (at <= scrollTop + 10)
            moved(m_pager.first());
        else if (at >= scrollBottom - 10)
            moved(m_pager.last());
        else
            syncScrollBar();
    });
}

// An empty caption leaves the button out and its pointer null. Those pointers also tell the
// keyboard and toolbar code whether the list offers the action, so a caption decides more than
// what is drawn.
QHBoxLayout* ListWindow::buildButtons()
{
    auto* buttons = new QHBoxLayout;
    auto button = [&](const std::string& caption, const char* name, auto action) -> QPushButton* {
        if (caption.empty())
            return nullptr;
        auto* b = new QPushButton(QString::fromStdString(caption), this);
        b->setObjectName(name);
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, action);
        buttons->addWidget(b);
        return b;
    };
    m_select = button(m_declaration.buttons.select, "selectButton", [this] { choose(); });
    buttons->addStretch(1);
    m_insert = button(m_declaration.buttons.insert, "insertButton", [this] { openForm(windows::FormMode::Insert); });
    m_change = button(m_declaration.buttons.change, "changeButton", [this] {
        if (highlighted())
            openForm(windows::FormMode::Change);
    });
    m_delete = button(m_declaration.buttons.remove, "deleteButton", [this] { remove(); });
    m_close = button(m_declaration.buttons.close, "closeButton", [this] { closeWindow(); });
    return buttons;
}

ListWindow::~ListWindow()
{
    // The watch calls back into this window, so it ends before anything else is taken apart.
    m_changes.reset();
    // The view and its model go while the pager and the file they read are
    // still here; the filters go first, so that no event of the view's own
    // destruction reaches this half-destroyed window.
    QTableView* view = m_view;
    // Cleared before the delete, because showPage(), changedElsewhere() and eventFilter() take a
    // null view as the sign to leave it alone.
    m_view = nullptr;
    view->viewport()->removeEventFilter(this);
    view->removeEventFilter(this);
    delete view;
}

void ListWindow::setPanel(QWidget* panel) { m_panelLayout->addWidget(panel); }

// Fits the page size to the viewport before positioning, so that the page is filled for the height
// on show. An id of 0 or less starts at the top.
void ListWindow::load(std::int64_t id)
{
    adjustPageSize();
    moved(id > 0 ? m_pager.showRecord(id) : m_pager.first());
}

void ListWindow::refresh(std::int64_t id) { moved(m_pager.refresh(id)); }

void ListWindow::changedElsewhere()
{
    // A closed window can live on for a moment before it is deleted, and a change may be reported
    // in between.
    if (m_closed || !m_view)
        return;
    const int idField = m_file->def().rowIdField();
    // Passing the row id lets the highlight stay with its record rather than with its place on the
    // page. 0 goes out when no row is highlighted or the file has no row id field.
    refresh(highlighted() && idField >= 0 ? highlighted()->number(idField) : 0);
}

// A failure does not skip the redraw: the table must match whatever page the pager holds now.
void ListWindow::moved(const records::Result& result)
{
    if (!result)
        m_services.show(result.failure());
    showPage();
}

// Brings the table, the buttons and the scroll bar into line with the pager. highlightChanged()
// comes last, so it finds the window already up to date, and it runs on every redraw, even when
// the same record stays highlighted.
void ListWindow::showPage()
{
    if (!m_view)
        return;
    m_model->reset();
    const int row = m_pager.highlighted();
    if (row >= 0)
        m_view->selectionModel()->setCurrentIndex(m_model->index(row, 0),
                                                  QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    const bool any = row >= 0;
    // These three act on the highlighted row; inserting and closing need none and stay enabled.
    for (auto* b : {m_select, m_change, m_delete})
        if (b)
            b->setEnabled(any);
    syncScrollBar();
    highlightChanged(highlighted());
}

// A list that fits on one page has both ends in view, and its bar is disabled. Otherwise the first
// page gives 0, the last 100 and any other 50. Signals are blocked so that setting the value is
// not taken for a user's move.
void ListWindow::syncScrollBar()
{
    QSignalBlocker block(m_scroll);
    const bool all = m_pager.atStart() && m_pager.atEnd();
    m_scroll->setEnabled(!all);
    m_scroll->setValue(m_pager.atStart() ? scrollTop : m_pager.atEnd() ? scrollBottom : scrollMiddle);
}

// Only the kind of action counts, not the bar's number: an arrow moves one record, a click beside
// the thumb one page.
void ListWindow::scrollAction(int action)
{
    switch (action) {
    case QAbstractSlider::SliderSingleStepAdd: moved(m_pager.nextRecord()); break;
    case QAbstractSlider::SliderSingleStepSub: moved(m_pager.priorRecord()); break;
    case QAbstractSlider::SliderPageStepAdd: moved(m_pager.nextPage()); break;
    case QAbstractSlider::SliderPageStepSub: moved(m_pager.priorPage()); break;
    case QAbstractSlider::SliderToMinimum: moved(m_pager.first()); break;
    case QAbstractSlider::SliderToMaximum: moved(m_pager.last()); break;
    default: return;  // a drag is taken when the thumb is let go
    }
    // The bar would step its own value after this signal; it follows the page instead.
    m_scroll->setSliderPosition(m_pager.atStart() ? scrollTop : m_pager.atEnd() ? scrollBottom : scrollMiddle);
}

// Counts whole rows only: 250 pixels at 20 a row give 12. The lower limit of 1 covers a viewport
// that has no height yet. When the count stays the same nothing is read again, so small resizes
// cost nothing.
void ListWindow::adjustPageSize()
{
    const int rowHeight = std::max(1, m_view->verticalHeader()->defaultSectionSize());
    const int rows = std::max(1, m_view->viewport()->height() / rowHeight);
    if (rows != m_pager.pageSize())
        moved(m_pager.setPageSize(rows));
}

// Enter picks the record in a list with a select button and otherwise edits it, if there is a
// change button. With neither, nothing happens.
void ListWindow::choose()
{
    const auto* row = highlighted();
    if (!row)
        return;
    if (m_select) {
        // Copied, so that the choice stays the same even if the page is read again while
        // selectRecord() runs. A false answer keeps the list open.
        const records::Record chosen = *row;
        if (selectRecord(chosen))
            closeWindow();
    } else if (m_change) {
        openForm(windows::FormMode::Change);
    }
}

void ListWindow::remove()
{
    const auto* row = highlighted();
    if (!row)
        return;
    // Copied before the question: the page may be read again before the answer comes, and the
    // delete below must concern the record that was asked about.
    const records::Record doomed = *row;
    if (!m_services.ui.ask(m_services.messages(confirmDelete, {})))
        return;
    // In this style the form carries out the delete. The question has already been asked by then,
    // as it is in both styles.
    if (m_declaration.deleteStyle == DeleteStyle::Form) {
        openForm(windows::FormMode::Delete);
        return;
    }
    // The record as the list read it: a change made elsewhere since is refused.
    m_file->record() = doomed;
    if (records::Result r = m_file->remove(); !r)
        m_services.show(r.failure());
    // Runs after a refusal too, so the list shows what the file holds now.
    refresh();
}

// The limit runs between two keys, not over the whole text. "s" and then "m" 400 ms later locate
// "sm"; an "a" typed 1500 ms after that starts over with "a".
void ListWindow::typed(const QString& text)
{
    if (!m_lastTyped.isValid() || m_lastTyped.elapsed() > locateTypingMs)
        m_locateText.clear();
    m_locateText += text;
    m_lastTyped.restart();
    moved(m_pager.locate(m_locateText.toStdString()));
}

// True means the key is used up and the table never sees it. Insert and Delete are used up even
// where the list has no such button.
bool ListWindow::handleKey(int key, Qt::KeyboardModifiers modifiers, const QString& text)
{
    switch (key) {
    case Qt::Key_Up: moved(m_pager.priorRecord()); return true;
    case Qt::Key_Down: moved(m_pager.nextRecord()); return true;
    case Qt::Key_PageUp: moved(m_pager.priorPage()); return true;
    case Qt::Key_PageDown: moved(m_pager.nextPage()); return true;
    case Qt::Key_Home: moved(m_pager.first()); return true;
    case Qt::Key_End: moved(m_pager.last()); return true;
    case Qt::Key_Return:
    case Qt::Key_Enter: choose(); return true;
    case Qt::Key_Insert:
        if (m_insert)
            openForm(windows::FormMode::Insert);
        return true;
    case Qt::Key_Delete:
        if (m_delete)
            remove();
        return true;
    // Works on the last text however long ago it was typed, and restarts the clock so that further
    // typing adds to it. "smi" becomes "sm" and is located again; once the last character is gone
    // the highlight stays where it is.
    case Qt::Key_Backspace:
        if (!m_locateText.isEmpty()) {
            m_locateText.chop(1);
            m_lastTyped.restart();
            if (!m_locateText.isEmpty())
                moved(m_pager.locate(m_locateText.toStdString()));
        }
        return true;
    default: break;
    }
    // Shift is let through for capitals. Combinations with Ctrl, Alt or Meta are left to the table
    // and the window's shortcuts.
    if ((modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) == 0 && !text.isEmpty()
        && text.at(0).isPrint()) {
        typed(text);
        return true;
    }
    return false;
}

bool ListWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (m_view && watched == m_view && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (handleKey(key->key(), key->modifiers(), key->text()))
            return true;
    }
    if (m_view && watched == m_view->viewport()) {
        if (event->type() == QEvent::Resize) {
            adjustPageSize();
        } else if (event->type() == QEvent::Wheel) {
            // One wheel event moves one record, whatever its angle. It is used up even when there
            // is no vertical part, so the table does not scroll by itself.
            const int dy = static_cast<QWheelEvent*>(event)->angleDelta().y();
            if (dy > 0)
                moved(m_pager.priorRecord());
            else if (dy < 0)
                moved(m_pager.nextRecord());
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// False tells the caller that the list does not offer the action now, for want of the button or,
// for change and delete, of a highlighted row. Moves return true even if they fail, since moved()
// has shown the message. Locate only focuses the list, where typing does the locating.
bool ListWindow::toolbarAction(windows::ToolbarAction action)
{
    switch (action) {
    case windows::ToolbarAction::FirstPage: moved(m_pager.first()); return true;
    case windows::ToolbarAction::PriorPage: moved(m_pager.priorPage()); return true;
    case windows::ToolbarAction::PriorRecord: moved(m_pager.priorRecord()); return true;
    case windows::ToolbarAction::Locate: m_view->setFocus(); return true;
    case windows::ToolbarAction::NextRecord: moved(m_pager.nextRecord()); return true;
    case windows::ToolbarAction::NextPage: moved(m_pager.nextPage()); return true;
    case windows::ToolbarAction::LastPage: moved(m_pager.last()); return true;
    case windows::ToolbarAction::Select:
        if (!m_select)
            return false;
        choose();
        return true;
    case windows::ToolbarAction::Insert:
        if (!m_insert)
            return false;
        openForm(windows::FormMode::Insert);
        return true;
    case windows::ToolbarAction::Change:
        if (!m_change || !highlighted())
            return false;
        openForm(windows::FormMode::Change);
        return true;
    case windows::ToolbarAction::Delete:
        if (!m_delete || !highlighted())
            return false;
        remove();
        return true;
    case windows::ToolbarAction::Help: help(); return true;
    case windows::ToolbarAction::History: return false;
    }
    return false;
}

void ListWindow::closeWindow() { qt::closeDocument(this); }

void ListWindow::closeEvent(QCloseEvent* event)
{
    // Set before closing() is called, so a second close event, even one raised from within it,
    // does not call it again.
    if (!m_closed) {
        m_closed = true;
        closing();
    }
    event->accept();
}

void ListWindow::openForm(windows::FormMode) { }
// Accepting by default makes choose() close the list.
bool ListWindow::selectRecord(const records::Record&) { return true; }
void ListWindow::highlightChanged(const records::Record*) { }
void ListWindow::closing() { }
void ListWindow::help() { }

}  // namespace nr4::qt
