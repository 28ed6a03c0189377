/*
 * Runs the list window in which payers or recipients are tagged for a job. prepare() opens the
 * selection, the constructor builds the buttons and menu around it, begin() empties the job's tags
 * and loads the list, and the commands then change tags until continueSelection() or a close ends
 * it with one finished signal. Single-row commands work on the window's own TagSelection. Long
 * walks go through inJob(), which opens a second one for the job, while held() keeps the window
 * disabled and open. After a walk the window's selection is told that tags changed and the list is
 * refreshed.
 */
#include "selection/tag_list_window.h"

#include "selection/jobs.h"
#include "shell/qt_window_services.h"
#include "platform/ui/ui.h"
#include "shell/texts.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QGridLayout>
#include <QPushButton>
#include <QTableView>

namespace nr4::selection {
namespace {

using shell::Text;

constexpr Text nameTab{"&Name", "&Nom"};
constexpr Text identifierTab{"Identifie&r", "Code de t&ri"};
// Access letters moved where the designed ones clash with the sort tabs ("&Name", "&Nom", "Code de t&ri").
constexpr Text tagCaption{"&Tag", "Ch&oisir"};
constexpr Text untagCaption{"&Untag", "&Enlever"};
constexpr Text flipCaption{"&Flip", "&Basculer"};
constexpr Text tagAllCaption{"Tag &All", "Tout C&hoisir"};
constexpr Text untagAllCaption{"Unta&g All", "Tout En&lever"};
constexpr Text flipAllCaption{"F&lip All", "Tout Basc&uler"};
constexpr Text prevTagCaption{"&Prev Tag", "Choix &Préc"};
constexpr Text nextTagCaption{"Ne&xt Tag", "Choix &Suiv"};
// This caption and the next share an access letter in both languages; they never clash because one
// button shows either the one or the other.
constexpr Text showTaggedCaption{"Sho&w Tagged", "&Montrer Choix"};
constexpr Text showAllCaption{"Sho&w All", "&Montrer Tous"};
constexpr Text continueCaption{"&Continue", "&Continuer"};
constexpr Text cancelCaption{"Cancel", "&Annuler"};

// The tag mark column: an empty box, or a checked one.
constexpr const char* untaggedMark = "\u2610";
constexpr const char* taggedMark = "\u2611";
constexpr int markColumnChars = 3;
// Walks over longer lists show their progress and can be cancelled.
constexpr long long progressFrom = 1000;

}  // namespace

// The functions put in the declaration each hold the shared pointer, so the selection lives as
// long as the list can still call them. Tag marks are worked out row by row from isTagged(), and
// the filter asks shows(), so neither keeps a copy of the tags.
qt::ListDeclaration TagListWindow::baseDeclaration(const std::shared_ptr<TagSelection>& selection)
{
    const Language l = selection->language();
    qt::ListDeclaration declaration;
    declaration.title = selection->title();
    declaration.columns.push_back({"",
                                   [selection](const records::Record& row) {
                                       return std::string(selection->isTagged(TagSelection::idOf(row)) ? taggedMark
                                                                                                       : untaggedMark);
                                   },
                                   markColumnChars, Qt::AlignCenter, Qt::AlignCenter});
    // Each tab pairs its caption with the file key that sorts it.
    declaration.tabs = {{nameTab.in(l), selection->nameKey()}, {identifierTab.in(l), selection->identifierKey()}};
    declaration.buttons.close = cancelCaption.in(l);
    declaration.rangeComponents = selection->rangeComponents();
    declaration.range = [selection](records::Record& values) { selection->setRange(values); };
    declaration.filter = [selection](const records::Record& row) { return selection->shows(row); };
    return declaration;
}

// Returns null when the selection is refused or its files do not open; the operator has been told
// by then, so the caller needs no message of its own.
std::shared_ptr<TagSelection> TagListWindow::prepare(shell::DesktopContext& ctx, SelectionRequest request)
{
    const auto values = ctx.globals.get();
    const Language l = values.language;
    if (auto refusal = openingRefusal(request.kind, values, l)) {
        ctx.ui.show(*refusal);
        return nullptr;
    }
    const auto services = shell::windowServices(ctx, l);
    // The request is moved away here, so its kind has to be read before this line.
    auto selection = std::make_shared<TagSelection>(ctx.globals, std::move(request), l,
                                                    [services](const records::Failure& f) { services.show(f); });
    if (const auto opened = selection->open(); !opened) {
        services.show(opened.failure());
        return nullptr;
    }
    return selection;
}

// The base class is set up before the members, so selection is still filled when listFile() and
// language() are called on it; it is moved into m_selection only afterwards.
TagListWindow::TagListWindow(shell::DesktopContext& ctx, std::shared_ptr<TagSelection> selection,
                             qt::ListDeclaration declaration)
    : ListWindow(std::move(declaration), selection->listFile(), shell::windowServices(ctx, selection->language()))
    , m_ctx(ctx)
    , m_selection(std::move(selection))
{
    buildCommands();
}

// Each command is one action with a button that triggers it, so menu and button take the same
// path. The object names, such as "tagOne" and "tagOneButton", are how commandAction() and others
// find them.
void TagListWindow::buildCommands()
{
    const Language l = m_selection->language();
    auto* panel = new QWidget(this);
    panel->setObjectName("tagCommands");
    auto* grid = new QGridLayout(panel);
    grid->setContentsMargins(0, 0, 0, 0);

    struct Command {
        const char* name;
        const Text& caption;
        void (TagListWindow::*run)();
    };
    const Command commands[] = {
        {"tagOne", tagCaption, &TagListWindow::tagOne},           {"untagOne", untagCaption, &TagListWindow::untagOne},
        {"flipOne", flipCaption, &TagListWindow::flipOne},        {"tagAll", tagAllCaption, &TagListWindow::tagAll},
        {"untagAll", untagAllCaption, &TagListWindow::untagAll},  {"flipAll", flipAllCaption, &TagListWindow::flipAll},
        {"prevTag", prevTagCaption, &TagListWindow::previousTag}, {"nextTag", nextTagCaption, &TagListWindow::nextTag},
    };
    int i = 0;
    for (const auto& c : commands) {
        auto* action = new QAction(QString::fromStdString(c.caption.in(l)), this);
        action->setObjectName(c.name);
        connect(action, &QAction::triggered, this, c.run);
        // The context menu groups them in threes, as the buttons are laid out.
        if (i == 3 || i == 6) {
            auto* separator = new QAction(this);
            separator->setSeparator(true);
            m_actions.push_back(separator);
        }
        m_actions.push_back(action);
        auto* button = new QPushButton(action->text(), panel);
        button->setObjectName(QString(c.name) + "Button");
        // Qt lets an auto-default button in a dialog react to Enter; this is switched off for all
        // the buttons of the panel.
        button->setAutoDefault(false);
        connect(button, &QPushButton::clicked, action, &QAction::trigger);
        // Three to a row: nextTag is number 7 and lands in row 2, column 1, which leaves column 2
        // of that row free for the Show Tagged button.
        grid->addWidget(button, i / 3, i % 3);
        ++i;
    }
    m_showTagged = new QPushButton(QString::fromStdString(showTaggedCaption.in(l)), panel);
    m_showTagged->setObjectName("showTaggedButton");
    m_showTagged->setAutoDefault(false);
    connect(m_showTagged, &QPushButton::clicked, this, &TagListWindow::toggleShowTagged);
    grid->addWidget(m_showTagged, 2, 2);
    m_continue = new QPushButton(QString::fromStdString(continueCaption.in(l)), panel);
    m_continue->setObjectName("continueButton");
    m_continue->setAutoDefault(false);
    connect(m_continue, &QPushButton::clicked, this, &TagListWindow::continueSelection);
    grid->addWidget(m_continue, 3, 2);
    setPanel(panel);

    // With this policy the view's own actions form its context menu, in the order of m_actions and
    // with its separators.
    view()->setContextMenuPolicy(Qt::ActionsContextMenu);
    for (auto* a : m_actions)
        view()->addAction(a);
    // A click on the mark column flips the tag. The clicked index is not passed on: flipOne()
    // works on the highlighted row.
    connect(view(), &QAbstractItemView::clicked, this, [this](const QModelIndex& index) {
        if (index.column() == 0)
            flipOne();
    });
}

// Gives null for an unknown name. Separators are in the list too but have no name to match.
QAction* TagListWindow::commandAction(const char* name) const
{
    for (auto* a : m_actions)
        if (a->objectName() == name)
            return a;
    return nullptr;
}

// 0 means that no row is highlighted; the single-row commands and nearestTag() then do nothing.
std::int64_t TagListWindow::highlightedId() const
{
    const auto* row = highlighted();
    return row ? TagSelection::idOf(*row) : 0;
}

// Wraps work during which the operator must not touch the window. m_busy covers the whole time, so
// closeEvent() can turn down a close that arrives while a job is running. Disabling the window
// takes the keyboard focus from the list, so callers that stay open set it back.
template <typename F> void TagListWindow::held(F&& f)
{
    m_busy = true;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    setEnabled(false);
    f();
    setEnabled(true);
    QApplication::restoreOverrideCursor();
    m_busy = false;
}

void TagListWindow::begin()
{
    // The status zones are told on this thread once the job is over. A
    // selection starts empty: clearing the job's tags is not stopped half-way.
    std::optional<std::string> payerZone;
    // An optional tells a zone that was not reported from one reported with an empty text; only a
    // reported one is passed on.
    std::optional<std::string> typeZone;
    held([&] {
        inJob([&](TagSelection& selection, ui::Progress&) {
            selection.start([&](const std::string& t) { payerZone = t; }, [&](const std::string& t) { typeZone = t; });
        });
    });
    if (payerZone && m_ctx.setStatusZone3)
        m_ctx.setStatusZone3(*payerZone);
    if (typeZone && m_ctx.setStatusZone2)
        m_ctx.setStatusZone2(*typeZone);
    // Loaded after the job, so the marks come from the emptied tags and not from the last
    // selection.
    load(openingHighlight());
}

void TagListWindow::tagOne()
{
    if (const auto id = highlightedId()) {
        m_selection->tagOne(id);
        refresh();
    }
}

void TagListWindow::untagOne()
{
    if (const auto id = highlightedId()) {
        m_selection->untagOne(id);
        refresh();
    }
}

void TagListWindow::flipOne()
{
    if (const auto id = highlightedId()) {
        m_selection->flipOne(id);
        refresh();
    }
}

// Runs a walk as a job on a TagSelection of its own, reopened from a twin that is taken here
// before the job starts. If the reopening fails the walk is not called, and whatever the caller's
// variables held before stays in them.
ui::RunEnd TagListWindow::inJob(const std::function<void(TagSelection&, ui::Progress&)>& walk)
{
    const auto twin = m_selection->twin();
    auto& globals = m_ctx.globals;
    const auto end = m_ctx.ui.runJob(m_selection->title(), [&](ui::Progress& progress) {
        records::Result opened;
        auto own = TagSelection::reopen(globals, twin, opened);
        if (!own) {
            // A failure without a message number is not reported.
            if (twin.report && opened.message() != 0)
                twin.report(opened.failure());
            return;
        }
        walk(*own, progress);
    });
    // The tags were written through the other selection, so this one has to be told, after a
    // Cancel as well.
    m_selection->tagsChanged();
    return end;
}

// Both ends are looked at: a Cancel pressed when the walk had already completed left nothing
// undone and gets no message.
void TagListWindow::tellCancelled(ui::RunEnd end, const WalkOutcome& outcome)
{
    if (end == ui::RunEnd::Cancelled && outcome.end != ui::RunEnd::Completed)
        m_ctx.ui.show(
            walkCancelledMessage(m_selection->kind(), outcome, m_selection->title(), m_selection->language()));
}

// Up to 999 candidates are tagged right here without progress; from 1000, or when the count is not
// known, the walk becomes a job that can be cancelled.
void TagListWindow::tagAll()
{
    WalkOutcome outcome;
    const auto walked = [&](ui::RunEnd end) { tellCancelled(end, outcome); };
    held([&] {
        // The sort key is read on the window's side and copied into the job, which has no need to
        // touch the pager.
        const int key = pager().key();
        // A count that fails is met again, and reported, by the job.
        if (const auto total = m_selection->candidates(); total && *total < progressFrom)
            m_selection->tagAll(key, nullptr);
        else
            walked(inJob([key, &outcome](TagSelection& selection, ui::Progress& progress) {
                outcome = selection.tagAll(key, &progress);
            }));
    });
    refresh();
    view()->setFocus();
}

// Follows the same size rule as tagAll(): 999 candidates are flipped here, 1000 in a job.
void TagListWindow::flipAll()
{
    WalkOutcome outcome;
    const auto walked = [&](ui::RunEnd end) { tellCancelled(end, outcome); };
    held([&] {
        const int key = pager().key();
        // A count that fails is met again, and reported, by the job.
        if (const auto total = m_selection->candidates(); total && *total < progressFrom)
            m_selection->flipAll(key, nullptr);
        else
            walked(inJob([key, &outcome](TagSelection& selection, ui::Progress& progress) {
                outcome = selection.flipAll(key, &progress);
            }));
    });
    refresh();
    view()->setFocus();
}

// Goes through a job whatever the length of the list, and shows no message after a Cancel.
void TagListWindow::untagAll()
{
    // A Cancel stops between records: the list then shows the tags left.
    held([&] { inJob([](TagSelection& selection, ui::Progress& progress) { selection.untagAll(&progress); }); });
    refresh();
    view()->setFocus();
}

void TagListWindow::previousTag() { nearestTag(false); }

void TagListWindow::nextTag() { nearestTag(true); }

// Looks for the next tagged record before or after the highlighted one, in the order of the
// current sort tab.
void TagListWindow::nearestTag(bool forward)
{
    const auto id = highlightedId();
    if (id == 0)
        return;
    const int key = pager().key();
    std::optional<std::int64_t> found;
    ui::RunEnd end = ui::RunEnd::Completed;
    held([&] {
        end = inJob([&](TagSelection& selection, ui::Progress& progress) {
            found = selection.nearestTagged(key, id, forward, &progress);
        });
    });
    // Three ends: a record found is highlighted, a search that ran out says so, and a cancelled
    // one says nothing because the rest was not searched.
    if (found)
        refresh(*found);
    else if (end != ui::RunEnd::Cancelled)
        m_ctx.ui.show(noMoreTaggedMessage(m_selection->kind(), m_selection->language()));
    view()->setFocus();
}

void TagListWindow::toggleShowTagged()
{
    // Remembered before the switch so that the refresh below can go back to the same record.
    const auto id = highlightedId();
    bool switched = true;
    held([&] {
        // Going back to the full list needs no tagged ids, so no job is run.
        if (m_selection->taggedOnly()) {
            m_selection->toggleTaggedOnly();
            return;
        }
        // The tagged ids are read in the job; a Cancel keeps the mode as it was.
        std::vector<std::int64_t> ids;
        if (inJob([&](TagSelection& selection, ui::Progress&) { ids = selection.taggedIds(); })
            == ui::RunEnd::Cancelled) {
            switched = false;
            return;
        }
        m_selection->toggleTaggedOnly();
        m_selection->setTagged(ids);
    });
    if (!switched) {
        view()->setFocus();
        return;
    }
    const Language l = m_selection->language();
    // The caption names what the next press will show, not what is shown now.
    m_showTagged->setText(
        QString::fromStdString((m_selection->taggedOnly() ? showAllCaption : showTaggedCaption).in(l)));
    setWindowTitle(QString::fromStdString(m_selection->title()));
    refresh(id);
    view()->setFocus();
}

// Jobs up to 500, such as 104, confirm directly on the window's selection; those above, such as
// 601, fill the print queue item by item and so run as a job with progress.
void TagListWindow::continueSelection()
{
    ConfirmOutcome outcome;
    held([&] {
        if (!queuesRecipients(m_selection->job()))
            outcome = m_selection->confirm(nullptr);
        else
            inJob([&outcome](TagSelection& selection, ui::Progress& progress) {
                outcome = selection.confirm(&progress);
            });
    });
    // The window stays open with its tags, and the operator can try again or cancel.
    if (outcome.end != ui::RunEnd::Completed) {
        view()->setFocus();
        return;
    }
    // Yes goes on with a count of 0, which the driver of the job treats like a cancelled window;
    // another answer returns to the list.
    if (outcome.count == 0) {
        if (m_ctx.ui.show(noRecordsSelectedQuestion(m_selection->language())) != ui::Button::Yes) {
            view()->setFocus();
            return;
        }
    }
    // Must come before closeWindow(): closing() reports 0, and only the count sent first gets out.
    finish(outcome.count);
    closeWindow();
}

// Sends no count itself; closing() reports the 0.
void TagListWindow::cancel() { closeWindow(); }

// Lets one finished signal out per window, the first. The flag is set before the signal, so a slot
// that closes the window cannot cause a second.
void TagListWindow::finish(long count)
{
    if (m_finished)
        return;
    m_finished = true;
    emit finished(count);
}

// Covers a close without Continue; after Continue the count is already out and this does nothing.
void TagListWindow::closing() { finish(0); }

void TagListWindow::closeEvent(QCloseEvent* event)
{
    // A walk in progress finishes first: it holds the window's files.
    if (m_busy) {
        // The close is dropped, not put off: the operator has to close again once the walk is
        // over.
        event->ignore();
        return;
    }
    ListWindow::closeEvent(event);
}

}  // namespace nr4::selection
