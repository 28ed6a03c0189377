/*
 * Drives the tagging windows as a user would, by button clicks, row presses and direct commands,
 * and checks list cells, titles, messages and the rows left on file. A scripted user interface
 * supplies the answers and cancels progress at a set row, so each reply or cancel point has to be
 * set before the command that meets it. Two tests use the Qt user interface instead, to cover
 * walks on a worker thread. Windows are collected as they open and deleted when the test ends. The
 * larger fixture adds enough recipients for the walks to run as jobs with progress.
 */
#include "selection/jobs.h"
#include "selection/qt_tagging.h"
#include "selection/tag_payers_window.h"
#include "selection/tag_recipients_window.h"
#include "selection/selection_fixture.h"
#include "platform/qt/qt_ui.h"
#include "platform/records/owner.h"
#include "platform/ui/scripted_ui.h"
#include "store/payer_file.h"
#include "store/recipient_file.h"

#include <QAction>
#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTabBar>
#include <QTableView>
#include <QTimer>

#include <functional>

namespace nr4::selection {
namespace {

using testing::SelectionFixture;

// toStdString() gives UTF-8, which is what lets accented captions be compared with the literals
// here.
std::string str(const QString& s) { return s.toStdString(); }

// Supplies a desktop context whose callbacks record what the windows do, and helpers that read
// widgets by object name.
class TagWindows : public SelectionFixture {
protected:
    ui::ScriptedUi ui;
    // The pointers become null when a window is deleted elsewhere, so one that is already gone, or
    // is listed twice, is not deleted again at the end.
    std::vector<QPointer<QWidget>> documents;
    std::vector<std::string> zone3;
    shell::DesktopContext ctx{globals,
                              ui,
                              dir.path(),
                              [this](QWidget* w) {
                                  // tagPayers() hands over the window it opens here and does not
                                  // return it, so the driver test finds it as the last entry of
                                  // documents.
                                  documents.emplace_back(w);
                                  w->resize(640, 520);
                                  w->show();
                              },
                              {},
                              {},
                              [this](const std::string& t) { zone3.push_back(t); }};

    // The windows go first: this body runs before the scripted interface, the context and the base
    // fixture's files and globals are destroyed, and the windows refer to them.
    ~TagWindows() override
    {
        for (auto& d : documents)
            delete d.data();
    }

    // For windows that create() returns directly. A null is recorded as a failure and passed on,
    // so callers still need their own ASSERT before using the result. Events are processed so that
    // showing and resizing have taken effect before the list is read.
    template <typename W> W* shown(W* w)
    {
        EXPECT_NE(w, nullptr);
        if (w) {
            documents.emplace_back(w);
            w->resize(640, 520);
            w->show();
            QApplication::processEvents();
        }
        return w;
    }

    // Finds a widget by object name and type. The name is printed on failure, since the line
    // reported is this one and not the caller's.
    template <typename T> static T* child(QWidget* w, const char* name)
    {
        auto* found = w->findChild<T*>(name);
        EXPECT_NE(found, nullptr) << name;
        return found;
    }

    // Column 0 holds the tag mark, so the text columns start at 1.
    static std::string heading(QWidget* w, int column)
    {
        return str(child<QTableView>(w, "list")->model()->headerData(column, Qt::Horizontal).toString());
    }
    static std::string cell(QWidget* w, int row, int column)
    {
        auto* model = child<QTableView>(w, "list")->model();
        return str(model->data(model->index(row, column)).toString());
    }
    // click() runs the connected slots before it returns; processing events afterwards also lets
    // queued work finish. A disabled button ignores the click, so a test would then see no change.
    static void click(QWidget* w, const char* button)
    {
        child<QPushButton>(w, button)->click();
        QApplication::processEvents();
    }
};

// Opens the payer window once per language and compares its captions, then switches to the
// tagged-only mode to see which texts change with it.
TEST_F(TagWindows, TagPayersShowsItsTextsInEitherLanguage)
{
    addPayer({.name = "Amended Ltd", .userId = "A1", .dataType = "2"});
    struct Expected {
        bool french;
        const char* title;
        std::vector<const char*> headings;
        std::vector<const char*> tabs;
        std::vector<std::pair<const char*, const char*>> buttons;
        std::vector<const char*> menu;  // "" for a separator
        const char* dataType;
        const char* taggedTitle;
        const char* showAll;
        const char* panelLabel;
    };
    // The ampersands are part of the captions: Qt underlines the letter after one as the shortcut
    // key, and text() returns them unchanged.
    const Expected cases[] = {
        {false,
         "Select for NR4 Summary - All Payers",
         {"Payer name", "Identifier", "Data Type", "Year"},
         {"&Name", "Identifie&r"},
         {{"tagOneButton", "&Tag"},
          {"untagOneButton", "&Untag"},
          {"flipOneButton", "&Flip"},
          {"tagAllButton", "Tag &All"},
          {"untagAllButton", "Unta&g All"},
          {"flipAllButton", "F&lip All"},
          {"prevTagButton", "&Prev Tag"},
          {"nextTagButton", "Ne&xt Tag"},
          {"showTaggedButton", "Sho&w Tagged"},
          {"continueButton", "&Continue"},
          {"closeButton", "Cancel"}},
         {"&Tag", "&Untag", "&Flip", "", "Tag &All", "Unta&g All", "F&lip All", "", "&Prev Tag", "Ne&xt Tag"},
         "Amended",
         "NR4 Summary Tagged Payers Only",
         "Sho&w All",
         "Recipients on file"},
        {true,
         "Sélectionner pour Sommaire NR4 - Tous Payeurs",
         {"Nom de Sommaire", "Code de Tri", "Type de données", "Année"},
         {"&Nom", "Code de t&ri"},
         {{"tagOneButton", "Ch&oisir"},
          {"untagOneButton", "&Enlever"},
          {"flipOneButton", "&Basculer"},
          {"tagAllButton", "Tout C&hoisir"},
          {"untagAllButton", "Tout En&lever"},
          {"flipAllButton", "Tout Basc&uler"},
          {"prevTagButton", "Choix &Préc"},
          {"nextTagButton", "Choix &Suiv"},
          {"showTaggedButton", "&Montrer Choix"},
          {"continueButton", "&Continuer"},
          {"closeButton", "&Annuler"}},
         {"Ch&oisir", "&Enlever", "&Basculer", "", "Tout C&hoisir", "Tout En&lever", "Tout Basc&uler", "",
          "Choix &Préc", "Choix &Suiv"},
         "Modifié",
         "Sommaire NR4 Payeurs Choisis Seulement",
         "&Montrer Tous",
         "Bénéficiaires - Tous"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        // Set before create(), because the window takes its language when it opens.
        setFrench(c.french);
        auto* w = shown(TagPayersWindow::create(ctx, job::summary, true));
        ASSERT_NE(w, nullptr);
        // The language it opened in stays.
        setFrench(!c.french);
        EXPECT_EQ(str(w->windowTitle()), c.title);
        // Shifted by one to pass over the mark column.
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(heading(w, i + 1), c.headings[static_cast<std::size_t>(i)]);
        auto* tabs = child<QTabBar>(w, "sortTabs");
        ASSERT_EQ(tabs->count(), 2);
        EXPECT_EQ(str(tabs->tabText(0)), c.tabs[0]);
        EXPECT_EQ(str(tabs->tabText(1)), c.tabs[1]);
        for (const auto& [name, caption] : c.buttons)
            EXPECT_EQ(str(child<QPushButton>(w, name)->text()), caption) << name;
        std::vector<std::string> menu;
        // Separators carry no caption, so they are written as empty strings. This way their places
        // in the menu are compared too.
        for (auto* a : w->view()->actions())
            menu.push_back(a->isSeparator() ? "" : str(a->text()));
        EXPECT_EQ(menu, std::vector<std::string>(c.menu.begin(), c.menu.end()));
        // Column 3 is the data type. The payer's stored "2" must be shown as a word in the
        // window's language.
        EXPECT_EQ(cell(w, 0, 3), c.dataType);
        // The panel's labels are not looked up by name, so it is enough that one of them carries
        // the expected text.
        bool labelled = false;
        for (auto* l : child<QGroupBox>(w, "payerPanel")->findChildren<QLabel*>())
            labelled = labelled || str(l->text()) == c.panelLabel;
        EXPECT_TRUE(labelled);

        click(w, "showTaggedButton");
        EXPECT_EQ(str(w->windowTitle()), c.taggedTitle);
        EXPECT_EQ(str(child<QPushButton>(w, "showTaggedButton")->text()), c.showAll);
        // Closes this window before the next case opens one for the same job.
        w->cancel();
        QApplication::processEvents();
    }
}

// create() returns null after telling the user why. With operator 0 the operator message comes;
// once an operator is set, the recipient window still refuses because there is no current payer.
TEST_F(TagWindows, WithoutAnOperatorNothingOpens)
{
    setUser(0);
    EXPECT_EQ(TagPayersWindow::create(ctx, job::slips, true), nullptr);
    ASSERT_EQ(ui.shown().size(), 1u);
    EXPECT_EQ(ui.lastMessage().title, "Operator Required");
    setUser(1);
    setFrench(true);
    EXPECT_EQ(TagRecipientsWindow::create(ctx, job::slips), nullptr);
    EXPECT_EQ(ui.lastMessage().title, "Payeur requis");
    EXPECT_EQ(ui.lastMessage().icon, ui::Icon::Information);
}

// Follows one window from a single tag to the end: tag, untag by clicking the mark, search in
// vain, continue with nothing tagged, then continue with both rows tagged.
TEST_F(TagWindows, MarksFollowTheCommandsAndContinueAsksWhenNothingIsTagged)
{
    const auto p = addPayer({.name = "Payer"});
    addRecipient(p, "Ann", true);
    addRecipient(p, "Bob", true);
    setCurrentPayer(p);
    auto* w = shown(TagRecipientsWindow::create(ctx, job::slips));
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(str(w->windowTitle()), "Select for NR4 Slips - All Recipients");
    // The mark is read from a row known to be untagged, so the test does not depend on which
    // character the window draws.
    const std::string untagged = cell(w, 0, 0);
    // Stays at -1 until finished is emitted, which keeps "not finished" apart from a count of 0.
    long result = -1;
    QObject::connect(w, &TagListWindow::finished, [&](long n) { result = n; });

    click(w, "tagOneButton");
    const std::string tagged = cell(w, 0, 0);
    EXPECT_NE(tagged, untagged);
    EXPECT_EQ(cell(w, 1, 0), untagged);
    // A click on the mark flips the row.
    auto* view = w->view();
    // Emits the view's signal for column 0 in place of a real mouse click. The row is tagged, so
    // the flip brings back the untagged mark.
    emit view->clicked(view->model()->index(0, 0));
    EXPECT_EQ(cell(w, 0, 0), untagged);

    // The only tag has just been removed, so the search finds nothing and one message without a
    // title is shown.
    click(w, "nextTagButton");
    ASSERT_EQ(ui.shown().size(), 1u);
    EXPECT_EQ(ui.lastMessage().title, "");
    EXPECT_EQ(ui.lastMessage().text, "There are no more tagged records!");

    // The question is asked while the click is being handled, so the answer must be waiting
    // beforehand.
    ui.answer(ui::Button::No);
    click(w, "continueButton");
    EXPECT_EQ(ui.lastMessage().title, "No Records Selected");
    EXPECT_EQ(ui.lastMessage().defaultButton, ui::Button::No);
    EXPECT_EQ(ui.lastMessage().beep, ui::Beep::Exclamation);
    // No returns to the window: nothing has been emitted and it is still open.
    EXPECT_EQ(result, -1);
    EXPECT_TRUE(w->isVisible());

    click(w, "tagAllButton");
    EXPECT_EQ(cell(w, 1, 0), tagged);
    click(w, "continueButton");
    // Both recipients have slip data, so the number emitted equals the queue items written, 2.
    EXPECT_EQ(result, 2);
    EXPECT_EQ(queueOnFile().size(), 2u);
}

// Enough recipients of one payer that Tag All, Flip All and Continue run as jobs.
class TagJobs : public TagWindows {
protected:
    // Several expectations lean on this number. It must be well above 200, where walks are
    // cancelled, and the cancel message below spells it out as "1,100", so the two change
    // together.
    static constexpr int many = 1100;
    std::int64_t payer = 0;

    // Writes the recipients in one transaction and then makes their payer current, without which
    // no recipient window would open.
    void SetUp() override
    {
        payer = addPayer({.name = "Payer"});
        store::FileSet set(globals.fileNamesSource());
        ASSERT_TRUE(set.open(store::FileId::Recipient));
        auto& r = set.file(store::FileId::Recipient);
        records::Transaction tx(set.owner(), {&r});
        ASSERT_TRUE(tx.begun());
        for (int i = 0; i < many; ++i) {
            ASSERT_TRUE(r.prime());
            r.record().setNumber(store::emp("PAYERAUTOINC"), payer);
            // Starting at 10000 keeps the digits equal in number, so name order is the order of
            // creation.
            r.record().setText(store::emp("NAME_01"), "Recipient " + std::to_string(10000 + i));
            // The slips job lists only recipients with slip data. With these two fields filled,
            // all 1,100 are offered, and the counts below rely on that.
            r.record().setNumber(store::emp("BOX16_GROSS"), 100);
            r.record().setNumber(store::emp("PRINT_NR"), 1);
            ASSERT_TRUE(r.insert());
        }
        ASSERT_TRUE(tx.commit());
        setCurrentPayer(payer);
    }
};

// Commands are called directly and return once their job is over, so the files can be read on the
// next line. The cases run on one window in turn, each leaving the tags as the next one needs
// them.
TEST_F(TagJobs, WalksRunOnFilesOfTheirOwnAsTheWindowStandsAndCancelKeepsNothing)
{
    auto* w = shown(TagRecipientsWindow::create(ctx, job::slips));
    ASSERT_NE(w, nullptr);
    const std::string untagged = cell(w, 0, 0);

    w->tagAll();
    EXPECT_EQ(tagsOnFile().size(), std::size_t{many});
    EXPECT_NE(cell(w, 0, 0), untagged);

    // In the show-tagged mode a walk goes through the tagged rows only.
    w->untagAll();
    // Makes the second row current, so exactly one of the 1,100 rows is tagged when the mode
    // changes.
    w->view()->setCurrentIndex(w->view()->model()->index(1, 0));
    w->tagOne();
    click(w, "showTaggedButton");
    EXPECT_EQ(w->view()->model()->rowCount(), 1);
    // Only the tagged row is visited, which leaves 0 tags. A flip over the whole list would leave
    // 1,099.
    w->flipAll();
    EXPECT_EQ(tagsOnFile().size(), 0u);
    EXPECT_EQ(w->view()->model()->rowCount(), 0);
    click(w, "showTaggedButton");

    // Cancelled half-way: none of the walk is kept.
    ui.cancelProgressAfter(200);
    // Forgets earlier messages, so the count below covers only this walk.
    ui.clear();
    w->tagAll();
    EXPECT_EQ(tagsOnFile().size(), 0u);
    EXPECT_EQ(cell(w, 0, 0), untagged);
    ASSERT_EQ(ui.shown().size(), 1u);
    // The cancel message carries the same title as the progress it belongs to.
    EXPECT_EQ(ui.lastMessage().title, ui.progressTitles().back());
    EXPECT_EQ(ui.lastMessage().text, "Cancelled after 200 of 1,100 recipients.|No tag was changed.");
    // After a cancel the window must be ready for use again, neither busy nor disabled.
    EXPECT_FALSE(w->busy());
    EXPECT_TRUE(w->isEnabled());

    // A negative number turns the scripted cancel off. Tag All then succeeds on the same window
    // that was just cancelled.
    ui.cancelProgressAfter(-1);
    w->tagAll();
    long result = -1;
    QObject::connect(w, &TagListWindow::finished, [&](long n) { result = n; });
    w->continueSelection();
    EXPECT_EQ(result, many);
    EXPECT_EQ(queueOnFile().size(), std::size_t{many});
}

// Repeats Tag All with the Qt user interface in place of the scripted one. tagAll() still returns
// only when the work is done, since the tags are counted straight after, and the marks are
// repainted and the window enabled again.
TEST_F(TagJobs, TagAllRunsOnAWorkerThreadUnderTheDesktopsUi)
{
    qt::QtUi desktop;
    // A context of its own is needed because the fixture's is bound to the scripted interface.
    shell::DesktopContext onDesktop{globals, desktop, dir.path(), [this](QWidget* w) {
                                        documents.emplace_back(w);
                                        w->show();
                                    }};
    auto* w = shown(TagRecipientsWindow::create(onDesktop, job::slips));
    ASSERT_NE(w, nullptr);
    const std::string untagged = cell(w, 0, 0);
    w->tagAll();
    EXPECT_EQ(tagsOnFile().size(), std::size_t{many});
    EXPECT_NE(cell(w, 0, 0), untagged);
    EXPECT_TRUE(w->isEnabled());
}

// Two kinds of job are told apart. Searching for a tag and reading the tags can be cancelled and
// then change nothing, whereas clearing tags always runs to its end. Counting progress titles
// before and after a command shows whether it ran as a job.
TEST_F(TagJobs, UntagAllTheNearestTagAndShowTaggedRunAsJobsAndCancelLeavesTheTags)
{
    // Tags of the job left from before are cleared by the opening step, itself a job.
    const std::string title = "Select for NR4 Slips - All Recipients";
    auto* w = shown(TagRecipientsWindow::create(ctx, job::slips));
    ASSERT_NE(w, nullptr);
    w->tagAll();
    // Deleting the window without continuing or cancelling leaves its 1,100 tags on file for the
    // next opening to clear.
    delete w;
    documents.clear();
    const auto jobsBefore = ui.progressTitles().size();
    // Cancels from the very start, the earliest a job can meet it. The window still opens and its
    // clearing is still complete.
    ui.cancelProgressAfter(0);
    w = shown(TagRecipientsWindow::create(ctx, job::slips));
    ASSERT_NE(w, nullptr);
    ASSERT_GT(ui.progressTitles().size(), jobsBefore);
    EXPECT_EQ(str(w->windowTitle()), title);
    // Clearing is not stopped half-way: a Cancel leaves it whole.
    EXPECT_TRUE(tagsOnFile().empty());
    ui.cancelProgressAfter(-1);

    const std::string untagged = cell(w, 0, 0);
    // The number of rows the model holds in the normal mode, kept to recognise that mode again
    // after switching.
    const int page = w->view()->model()->rowCount();
    // The first rows by id; the list keeps the highlight where it is on screen
    // and brings the row found to it.
    std::vector<std::int64_t> ids;
    for (int row = 0; row < 4; ++row) {
        // Pressing a row highlights it, and the id is then read from the highlighted record. The
        // ids are therefore in list order.
        emit w->view()->pressed(w->view()->model()->index(row, 0));
        ids.push_back(TagSelection::idOf(*w->highlighted()));
    }
    // Moves the list by id, since a row number stops naming the same recipient once the list has
    // scrolled.
    auto at = [w](std::int64_t id) { w->load(id); };
    auto current = [w] { return TagSelection::idOf(*w->highlighted()); };
    // Rows 1 and 3 are now the only tags, which is what the table of steps below assumes.
    at(ids[1]);
    w->tagOne();
    at(ids[3]);
    w->tagOne();

    // Next Tag and Prev Tag, each a job under the window's title.
    struct Step {
        int from;
        bool forward;
        // Rows to pass before the cancel comes; -1 lets the search finish.
        long long cancelAfter;
        int landsOn;  // the row highlighted afterwards
        bool toldNoMore;  // "There are no more tagged records!"
    } steps[] = {
        {0, true, -1, 1, false},
        {1, true, -1, 3, false},
        {3, false, -1, 1, false},
        {1, false, -1, 1, true},
        {2, false, -1, 1, false},
        // The search from the last tag passes every other row: cancelled on the way, nothing is told.
        {3, true, 200, 3, false},
        {3, true, -1, 3, true},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(::testing::Message() << "from " << step.from << (step.forward ? " forward" : " back"));
        // Each step starts from its own row, so one that ends wrongly does not upset those after
        // it. From row 1 going back there is no earlier tag: the highlight stays and the message
        // comes. From row 3 going forward, 1,096 untagged rows follow, so a cancel at 200 stops
        // the search before it could report that nothing was found.
        at(ids[static_cast<std::size_t>(step.from)]);
        ui.clear();
        ui.cancelProgressAfter(step.cancelAfter);
        const auto jobs = ui.progressTitles().size();
        step.forward ? w->nextTag() : w->previousTag();
        // Exactly one job per search, even when the tag found is the very next row.
        ASSERT_EQ(ui.progressTitles().size(), jobs + 1);
        EXPECT_EQ(ui.progressTitles().back(), title);
        EXPECT_EQ(current(), ids[static_cast<std::size_t>(step.landsOn)]);
        // A message is expected only when the search really reached the end. A cancelled one ends
        // silently, because it cannot tell whether more tags follow.
        EXPECT_EQ(ui.shown().size(), step.toldNoMore ? 1u : 0u);
        EXPECT_TRUE(w->isEnabled());
    }
    ui.cancelProgressAfter(-1);

    // Show Tagged reads the tags in a job; cancelled, the mode stays as it was.
    ui.cancelProgressAfter(0);
    // The title and the number of rows together show that a cancelled switch has not left the
    // window between the two modes.
    w->toggleShowTagged();
    EXPECT_EQ(str(w->windowTitle()), title);
    EXPECT_EQ(w->view()->model()->rowCount(), page);
    ui.cancelProgressAfter(-1);
    w->toggleShowTagged();
    EXPECT_EQ(w->view()->model()->rowCount(), 2);
    EXPECT_EQ(str(w->windowTitle()), "NR4 Slips Tagged Recipients Only");
    w->toggleShowTagged();
    EXPECT_EQ(w->view()->model()->rowCount(), page);
    // Switching the mode there and back only changes what is listed; both tags are still on file.
    EXPECT_EQ(tagsOnFile().size(), 2u);

    // Untag All as a job: a Cancel leaves the clearing whole.
    ui.cancelProgressAfter(0);
    const auto jobs = ui.progressTitles().size();
    w->untagAll();
    EXPECT_EQ(ui.progressTitles().size(), jobs + 1);
    EXPECT_TRUE(tagsOnFile().empty());
    // Rows 1 and 3 were the tagged ones, so their marks show that the list was redrawn and not
    // only the file cleared.
    EXPECT_EQ(cell(w, 1, 0), untagged);
    EXPECT_EQ(cell(w, 3, 0), untagged);
    EXPECT_TRUE(w->isEnabled());
}

// The same commands as in the test before, now with the Qt user interface: clearing at opening,
// both searches, the mode switch and Untag All.
TEST_F(TagJobs, TheOtherWalksRunOnAWorkerThreadUnderTheDesktopsUi)
{
    // Tags from before: the opening step, on the worker, clears them.
    {
        // Opened with the scripted interface just to leave 1,100 tags behind. The count is
        // asserted, as the opening below would otherwise have nothing to clear.
        auto* w = shown(TagRecipientsWindow::create(ctx, job::slips));
        ASSERT_NE(w, nullptr);
        w->tagAll();
        delete w;
        documents.clear();
        ASSERT_EQ(tagsOnFile().size(), std::size_t{many});
    }
    qt::QtUi desktop;
    shell::DesktopContext onDesktop{globals, desktop, dir.path(), [this](QWidget* w) {
                                        documents.emplace_back(w);
                                        w->show();
                                    }};
    auto* w = shown(TagRecipientsWindow::create(onDesktop, job::slips));
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(tagsOnFile().empty());
    const std::string untagged = cell(w, 0, 0);

    const int page = w->view()->model()->rowCount();
    // Highlights a row and returns the id of the record there, which later comparisons use because
    // the list may scroll during a search.
    auto at = [w](int row) {
        emit w->view()->pressed(w->view()->model()->index(row, 0));
        return TagSelection::idOf(*w->highlighted());
    };
    const auto tagged = at(2);
    w->tagOne();
    // The single tag, on row 2, is approached from both sides: forward from row 0 and back from
    // row 5.
    at(0);
    w->nextTag();
    EXPECT_EQ(TagSelection::idOf(*w->highlighted()), tagged);
    at(5);
    w->previousTag();
    EXPECT_EQ(TagSelection::idOf(*w->highlighted()), tagged);

    w->toggleShowTagged();
    EXPECT_EQ(w->view()->model()->rowCount(), 1);
    w->toggleShowTagged();
    EXPECT_EQ(w->view()->model()->rowCount(), page);

    w->untagAll();
    EXPECT_TRUE(tagsOnFile().empty());
    EXPECT_EQ(cell(w, 2, 0), untagged);
    EXPECT_TRUE(w->isEnabled());
    EXPECT_FALSE(w->busy());
}

// tagPayers() returns only when its window is continued or cancelled. The single-shot timer
// therefore has to be set first; its function runs from the event loop while the call is waiting,
// and ends the wait.
TEST_F(TagWindows, TheDriverWaitsForTheSelectionAndGetsThePayers)
{
    setTransmitterDataType("1");
    const auto b = addPayer({.name = "Bravo", .slips = 1});
    const auto a = addPayer({.name = "Alpha", .slips = 2});
    addPayer({.name = "Paper", .filingMethod = "1", .slips = 2});
    setCurrentPayer(b);
    QTimer::singleShot(0, [this] {
        auto* w = qobject_cast<TagPayersWindow*>(documents.back().data());
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(str(w->windowTitle()), "Select for Make RevCan Diskette - All Payers");
        // "Paper" has slips but filing method "1", so the electronic return lists only the other
        // two.
        EXPECT_EQ(w->view()->model()->rowCount(), 2);
        w->tagAll();
        w->continueSelection();
    });
    const auto outcome = tagPayers(ctx, job::electronicReturn, true, {store::TaxYear::current(), "1"});
    ASSERT_TRUE(outcome);
    EXPECT_EQ(outcome->count, 2);
    // Ordered by name, so Alpha comes first although Bravo was added earlier. Bravo, preselected
    // as the current payer and tagged again by tagAll(), is still listed once.
    EXPECT_EQ(outcome->payers, (std::vector<std::int64_t>{a, b}));

    // Cancel ends the job.
    QTimer::singleShot(0, [this] { qobject_cast<TagListWindow*>(documents.back().data())->cancel(); });
    // A cancelled selection gives an empty result, which a caller can tell from one with a count.
    EXPECT_FALSE(tagPayers(ctx, job::electronicReturn, true, {store::TaxYear::current(), "1"}));
}

// Edits a record behind the window's back and calls refresh(). The list must then follow the new
// values in text, in order and in which rows it holds.
TEST_F(TagWindows, APayerChangedElsewhereShowsItsNewValuesAfterRefresh)
{
    addPayer({.name = "Alpha", .slips = 1});
    const auto b = addPayer({.name = "Bravo", .slips = 1});
    addPayer({.name = "Charlie", .slips = 1});
    // Changes a payer through a file set of its own, closed again on return, so the window's files
    // take no part. An ASSERT in here leaves only this function and not the test.
    auto change = [this](std::int64_t id, const std::function<void(records::Record&)>& edit) {
        store::FileSet set(globals.fileNamesSource());
        ASSERT_TRUE(set.open(store::FileId::Payer));
        auto& p = set.file(store::FileId::Payer);
        // The fetch goes by the id placed in the record, so the buffer is cleared and the id set
        // first. The edit works on the complete record that was read.
        p.record().clear();
        p.record().setNumber(store::pyr("AUTOINC"), id);
        ASSERT_TRUE(p.fetch("KeyAutoInc"));
        edit(p.record());
        ASSERT_TRUE(p.change());
    };

    auto* w = shown(TagPayersWindow::create(ctx, job::summary, false));
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->view()->model()->rowCount(), 3);
    EXPECT_EQ(cell(w, 1, 1), "Bravo");
    // The list is in name order, so the new name moves the payer from row 1 to row 2 and Charlie
    // takes its place.
    change(b, [](records::Record& r) { r.setText(store::pyr("SLIPNAME_01"), "Zulu"); });
    w->refresh();
    ASSERT_EQ(w->view()->model()->rowCount(), 3);
    EXPECT_EQ(cell(w, 0, 1), "Alpha");
    EXPECT_EQ(cell(w, 1, 1), "Charlie");
    EXPECT_EQ(cell(w, 2, 1), "Zulu");

    // The electronic return's list: a payer that stops qualifying leaves it.
    auto* r = shown(TagPayersWindow::create(ctx, job::electronicReturn, false, store::TaxYear::current(), "1"));
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->view()->model()->rowCount(), 3);
    // Filing method "1" does not qualify for the electronic return, so the row must vanish on
    // refresh, three rows becoming two.
    change(b, [](records::Record& p) { p.setText(store::pyr("FILINGMETHOD"), "1"); });
    r->refresh();
    ASSERT_EQ(r->view()->model()->rowCount(), 2);
    EXPECT_EQ(cell(r, 0, 1), "Alpha");
    EXPECT_EQ(cell(r, 1, 1), "Charlie");

    // Only tagged rows, with their marks.
    r->tagOne();
    // Nothing was preselected, so Alpha on the first row carries the only tag. Its mark is kept to
    // compare with the one shown in the tagged-only mode.
    const std::string tagged = cell(r, 0, 0);
    r->toggleShowTagged();
    ASSERT_EQ(r->view()->model()->rowCount(), 1);
    EXPECT_EQ(cell(r, 0, 1), "Alpha");
    EXPECT_EQ(cell(r, 0, 0), tagged);
}

}  // namespace
}  // namespace nr4::selection
