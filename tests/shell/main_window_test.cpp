#include "platform/windows/toolbar_action.h"
#include "platform/ui/scripted_ui.h"
#include "shell/data_directory_window.h"
#include "shell/main_window.h"
#include "shell/startup.h"
#include "store/file_set.h"
#include "store/payer_file.h"
#include "support/temp_dir.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QPushButton>
#include <QMouseEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QThread>

#include <gtest/gtest.h>

#include <functional>
#include <thread>

namespace nr4::shell {
namespace {

// A list that does nothing but record the toolbar actions it gets, in order. Being both a widget
// and a ToolbarTarget, it can sit in a subwindow and still be reached by a toolbar press.
class FakeList
    : public QLabel
    , public windows::ToolbarTarget {
public:
    std::vector<windows::ToolbarAction> received;
    bool toolbarAction(windows::ToolbarAction a) override
    {
        received.push_back(a);
        return true;
    }
};

class Frame : public ::testing::Test {
protected:
    // The frame is declared after the directories, globals, ui and registry it is built on, so it
    // is destroyed before them.
    testing::TempDir startupDir;
    testing::TempDir settingsDir;
    Globals globals;
    ui::ScriptedUi ui;
    WindowRegistry registry;
    std::unique_ptr<MainWindow> frame;
    int opened = 0;

    void SetUp() override
    {
        // The whole set of values is replaced by what startUp returns, with both directories
        // temporary, so a test starts without a payer or an operator on file.
        globals.update([&](GlobalValues& v) { v = startUp({startupDir.path(), settingsDir.path()}).values; });
        // Both factories raise the same counter, so a test can tell a refused command, which
        // leaves it at 0, from one that reached its factory.
        registry.add("?BROWSERECIPIENTS", [this](DesktopContext&) {
            ++opened;
            return new FakeList;
        });
        registry.add("?BROWSEPAYERS", [this](DesktopContext&) {
            ++opened;
            return new FakeList;
        });
        frame = std::make_unique<MainWindow>(globals, ui, registry, settingsDir.path(), nullptr);
    }
    // The installed table is shared by the process, so a test that ended in French must not hand
    // it on to the next one.
    void TearDown() override { installMessageTable(Language::English); }

    std::string text(const char* item) { return frame->action(item)->text().toStdString(); }
};

QWidget* splash()
{
    // The splash is a window of its own and not a child of the frame, so the application's list of
    // top-level widgets is searched. Visibility counts as well, because a closed widget can stay
    // in that list until it is deleted.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == "SplashStart" && w->isVisible())
            return w;
    return nullptr;
}

void click(QWidget* w)
{
    // Only the press is sent, with no release after it, so the splash has to react when the button
    // goes down.
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), w->mapToGlobal(QPointF(5, 5)), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w, &press);
}

TEST_F(Frame, TheSplashOpensTheOperatorListWhenThereIsNoOperator)
{
    int operatorLists = 0;
    // Added after the frame was built and still found, so the registry is asked when a command
    // runs. The factory refers to a local counter, which means this command must not run once the
    // test body has ended.
    registry.add("?BROWSEOPERATORS", [&](DesktopContext&) {
        ++operatorLists;
        return new FakeList;
    });
    // The argument says that there is no operator on file: with true, closing the splash opens the
    // operator list; with false, it does not.
    frame->showSplash(true);
    ASSERT_NE(splash(), nullptr);
    click(splash());
    EXPECT_EQ(splash(), nullptr) << "a click closes the splash window";
    EXPECT_EQ(operatorLists, 1);

    frame->showSplash(true);
    frame->runCommand("?BROWSEPAYERS");  // the first command closes it too
    EXPECT_EQ(splash(), nullptr);
    // One list came from the click and one from the command, so the total is 2. The third splash
    // below must leave it there.
    EXPECT_EQ(operatorLists, 2) << "still no operator on file";

    frame->showSplash(false);
    click(splash());
    EXPECT_EQ(operatorLists, 2) << "with operators on file nothing opens by itself";
}

TEST_F(Frame, EveryMenuItemHasItsThreeTexts)
{
    // The texts of an item at the start, after a change to French and after the change back.
    // English has two columns because they can differ: ?FILEDATATRANSFER starts as "&Copy Payer
    // Data" and returns as "&Transfer Win Data".
    struct Case {
        const char* item;
        const char* english;
        const char* englishAgain;
        const char* french;
    };
    const Case cases[] = {
        {"?FILEMENU", "&File", "&File", "&Fichier"},
        {"?FILEFRENCH", "&Français", "&Français", "&English"},
        {"?DATAPATH", "&Datapath", "&Datapath", "&Chemin de données"},
        {"?FILEDATATRANSFER", "&Copy Payer Data", "&Transfer Win Data", "&Transférer données"},
        {"?FILEIMPORTOLDDATA", "&Import 2015 Data", "&Import 2015 Data", "&Importer données - 2015"},
        {"?PRINTSETUP", "&Print Setup ...", "&Print Setup ...", "Configurer i&mprimante ..."},
        {"?EXIT", "E&xit", "E&xit", "&Quitter"},
        {"?PASTE", "&Paste", "&Paste", "Co&ller"},
        {"?BROWSERECIPIENTS", "&Recipients", "&Recipients", "&Bénéficiaires"},
        {"?FORMSNR4", "NR4", "NR4", "NR4"},
        {"?FORMSNR4SOME", "Slips - Select &Individuals", "Slips - Select &Individuals",
         "Feuillet - Choisir &Bénéficiaires"},
        {"?FORMSLABELS", "&Mailing Labels", "&Mailing Labels", "&Étiquettes d'Adresse"},
        {"?RPTRECONNAME", "Ordered by &Name", "Ordered by &Name", "En ordre &Nom"},
        {"?RPTSTATUSFEDIDENTIFIER", "Ordered by &Identifier", "Ordered by &Identifier", "En ordre &Code de tri"},
        {"?RPTRCPTLISTNAME", "Ordered by &Name", "Ordered by &Name", "En ordre - &Nom"},
        {"?DISKFILE", "&Internet", "&Internet file", "&Internet"},
        {"?DISKFILEREVCAN", "Make Rev&Can NR4 file", "Make Rev&Can NR4 file", "Faire le fichier &NR4"},
        {"?INTERNETGATEWAY", "&Internet Gateway", "&Internet Gateway", "&Internet Gateway"},
        {"?TILE", "T&ile", "T&ile", "&Mosaique"},
        {"?ARRANGE", "&Arrange Icons", "&Arrange Icons", "&Aligner icônes"},
        {"?HELPSEARCH", "&Search for Help On...", "&Search for Help On ...", "&Recherche dans l'aide ..."},
        {"?HELPGUIDES", "&Government Guides", "&Government Guides", "&Government Guides"},
        {"?HELPABOUT", "&About Kestrin ...", "About &Kestrin ...", "À &propos Kestrin ..."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(text(c.item), c.english) << c.item;
    // The same command switches in both directions, so the order of the three loops matters:
    // start, French, English again.
    frame->runCommand("?FILEFRENCH");
    for (const auto& c : cases)
        EXPECT_EQ(text(c.item), c.french) << c.item;
    // rfind with position 0 can match only at the start, so this compares the beginning and leaves
    // out the directory, which is a different temporary one in each run.
    EXPECT_EQ(frame->statusZone(3).toStdString().rfind("Répertoire = ", 0), 0u);
    frame->runCommand("?FILEFRENCH");
    for (const auto& c : cases)
        EXPECT_EQ(text(c.item), c.englishAgain) << c.item;
    EXPECT_EQ(frame->statusZone(3).toStdString().rfind("Data Dir = ", 0), 0u);
    EXPECT_EQ(frame->action("?DATAPATH")->statusTip(), "Select the data directory");
    EXPECT_EQ(frame->windowTitle(), "NR4 - 2016");
}

TEST_F(Frame, TheTitleFollowsTheWorkingYearChosenInTheDataDirectoryWindow)
{
    // Choosing a year changes state outside the fixture. The destructor puts 2016 back even when
    // an ASSERT leaves the test early, which a plain call at the end would not do.
    struct Reset {
        ~Reset() { store::TaxYear::choose(2016); }
    } reset;
    registerDataDirectoryWindows(registry);
    frame->runCommand("?DATAPATH");
    DataPathWindow* window = nullptr;
    // The window lies below an MDI subwindow, not directly below the frame, so all descendants are
    // searched and the type picks it out.
    for (QWidget* w : frame->findChildren<QWidget*>())
        if (auto* d = dynamic_cast<DataPathWindow*>(w))
            window = d;
    ASSERT_NE(window, nullptr);
    QComboBox* years = window->yearChoice();
    ASSERT_EQ(years->count(), 3);
    EXPECT_EQ(years->currentText(), "2016");
    // The entry is found by the number stored with it and not by its position, so the order of the
    // years does not matter.
    years->setCurrentIndex(years->findData(2026));
    // The answer has to be waiting before the click, as the question is asked while click() is
    // still running.
    ui.answer(ui::Button::Yes);  // the year has no files yet: taken as an empty year
    window->okButton()->click();
    EXPECT_EQ(frame->windowTitle(), "NR4 - 2026");
    // The import item names the year before the working year: 2026 gives 2025, just as 2016 gave
    // 2015 at the start.
    EXPECT_EQ(text("?FILEIMPORTOLDDATA"), "&Import 2025 Data");
}

TEST_F(Frame, TheBrandChangesTheAboutItem)
{
    globals.update([](GlobalValues& v) { v.ravikBrand = true; });
    // The brand was changed behind the frame's back, so the texts are redone by hand here; the
    // language command below redoes them itself.
    frame->applyMenuTexts();
    EXPECT_EQ(text("?HELPABOUT"), "About &Ravik ...");
    frame->runCommand("?FILEFRENCH");
    EXPECT_EQ(text("?HELPABOUT"), "À &propos de &Ravik ...");
}

TEST_F(Frame, RecipientsNeedACurrentPayer)
{
    frame->runCommand("?BROWSERECIPIENTS");
    // The message alone would not prove a refusal; the counter shows that the factory was not
    // called either.
    EXPECT_EQ(opened, 0);
    ASSERT_EQ(ui.shown().size(), 1u);
    const auto& m = ui.lastMessage();
    EXPECT_EQ(m.title, "Payer Required");
    EXPECT_EQ(m.text, "Before you can proceed,|you must select a payer.|See the menu item  Browse -- Payer.");
    EXPECT_EQ(m.beep, ui::Beep::Exclamation);
    EXPECT_EQ(m.buttons, std::vector<ui::Button>{ui::Button::Ok});

    frame->runCommand("?FILEFRENCH");
    frame->runCommand("?BROWSERECIPIENTS");
    EXPECT_EQ(ui.lastMessage().title, "Payeur requis");
    EXPECT_EQ(ui.lastMessage().text,
              "Avant de procéder,|vous devez choisir un payeur.|Voir le point du menu Parcourir -- Payeur.");

    // A number other than 0 in the globals is enough here: no payer 7 is written to the file, and
    // the list opens all the same.
    globals.update([](GlobalValues& v) { v.currentPayer = 7; });
    frame->runCommand("?BROWSERECIPIENTS");
    // Two refusals and one success leave the counter at 1, with one subwindow to match.
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(frame->documents()->subWindowList().size(), 1);
}

// With no payer on file the frame says in one line how to start, in the
// language of the moment, until a payer is there.
TEST_F(Frame, WithNoPayerOnFileOneLineSaysHowToStart)
{
    auto* hint = frame->startHintLine();
    ASSERT_NE(hint, nullptr);
    // isHidden() is asked because the frame itself is not shown in this test: isVisible() would be
    // false for a child whether or not it had been hidden.
    EXPECT_FALSE(hint->isHidden());
    EXPECT_EQ(hint->text().toStdString(),
              "To start: add an operator and a payer (Browse > Operators, Payers), import (File > Import 2015 Data, "
              "Import an NR4 XML return), or load the demonstration data with nr4 demo.");
    frame->runCommand("?FILEFRENCH");
    EXPECT_EQ(hint->text().toStdString(),
              "Pour commencer : ajoutez un opérateur et un payeur (Parcourir > Opérateurs, Payeurs), importez "
              "(Fichier > Importer données - 2015, Importer une déclaration NR4 en XML), ou chargez les données de "
              "démonstration avec nr4 demo.");

    // Uses the same source of file names as the frame, so the record goes into the very payer file
    // the frame looks at.
    store::FileSet files(globals.fileNamesSource());
    ASSERT_TRUE(files.open(store::FileId::Payer));
    auto& payers = files.file(store::FileId::Payer);
    payers.record().clear();
    payers.record().setText(store::pyr("SLIPNAME_01"), "Acme");
    ASSERT_TRUE(payers.insert());
    // Closed before the command, so the frame meets a finished file. No events are processed
    // before the check, which means the command itself has to bring the line up to date.
    files.close(store::FileId::Payer);
    frame->runCommand("?BROWSEPAYERS");
    EXPECT_TRUE(hint->isHidden()) << "a payer is on file";
}

// A job that puts the first payer on file (an import, a copy) hides the line
// without a window being opened, and one that empties the file shows it again.
TEST_F(Frame, TheStartLineFollowsTheCommitsOfAJob)
{
    auto* hint = frame->startHintLine();
    ASSERT_FALSE(hint->isHidden());
    // Waits until the line has the wanted state, or for about five seconds at most. Events must be
    // processed in between, because a change coming from another thread can reach a widget only
    // through the event loop of this one.
    const auto waitFor = [&](bool hidden) {
        QElapsedTimer clock;
        clock.start();
        while (hint->isHidden() != hidden && clock.elapsed() < 5000) {
            QApplication::processEvents();
            QThread::msleep(5);
        }
        // The state is read once more, so the result tells whether it was reached and not whether
        // time ran out.
        return hint->isHidden() == hidden;
    };
    const auto onJobThread = [&](const std::function<void(records::RecordFile&)>& work) {
        // The file set is made, used and destroyed inside the thread, and join() waits for that,
        // so the commit is complete before waitFor starts. A failed ASSERT in here leaves only the
        // lambda, not the test.
        std::thread job([&] {
            store::FileSet files(globals.fileNamesSource());
            ASSERT_TRUE(files.open(store::FileId::Payer));
            work(files.file(store::FileId::Payer));
        });
        job.join();
    };
    onJobThread([](records::RecordFile& payers) {
        payers.record().clear();
        payers.record().setText(store::pyr("SLIPNAME_01"), "Acme");
        ASSERT_TRUE(payers.insert());
    });
    EXPECT_TRUE(waitFor(true)) << "a payer is on file";
    onJobThread([](records::RecordFile& payers) {
        // The file is read in the order of this key from its beginning, so the first next() lands
        // on the one record inserted above, and remove() takes that one away.
        ASSERT_TRUE(payers.set(payers.def().keyIndex("KeyAutoInc")));
        ASSERT_TRUE(payers.next());
        ASSERT_TRUE(payers.remove());
    });
    EXPECT_TRUE(waitFor(false)) << "the last payer is gone";
}

TEST_F(Frame, EachCommandOpensANewWindowAndUnbuiltOnesSaySo)
{
    frame->runCommand("?BROWSEPAYERS");
    // The same command again must not bring the first window back to the front but add another,
    // hence 2 subwindows.
    frame->runCommand("?BROWSEPAYERS");
    EXPECT_EQ(frame->documents()->subWindowList().size(), 2);
    frame->runCommand("?FORMSNR4SOME");
    // Checked together with the message: a command that could not open its window must not leave a
    // mode behind for the next one.
    EXPECT_EQ(globals.get().runMode, 0) << "nothing started, so no mode was set";
    ASSERT_FALSE(ui.shown().empty());
    EXPECT_EQ(ui.lastMessage().title, "Not Available Yet");
}

TEST_F(Frame, ToolbarPressesGoToTheActiveWindowOnly)
{
    frame->toolbarButton(4)->trigger();  // nothing open: nothing happens
    EXPECT_TRUE(ui.shown().empty());
    frame->runCommand("?BROWSEPAYERS");
    auto* list = dynamic_cast<FakeList*>(frame->documents()->subWindowList().front()->widget());
    ASSERT_NE(list, nullptr);
    // Activated explicitly, because the presses below go to the active subwindow and opening one
    // in a frame that is not shown should not be relied on for that.
    frame->documents()->setActiveSubWindow(frame->documents()->subWindowList().front());
    frame->toolbarButton(4)->trigger();
    frame->toolbarButton(10)->trigger();
    // The whole vector is compared, so order and number count too: the press made before the list
    // was open must not turn up here.
    EXPECT_EQ(
        list->received,
        (std::vector<windows::ToolbarAction>{windows::ToolbarAction::NextRecord, windows::ToolbarAction::Delete}));
    // The buttons are addressed by position, so a new one put in the middle shifts these numbers:
    // 4 is the next record, 10 is delete and 12 is help.
    EXPECT_EQ(frame->toolbarButton(0)->toolTip(), "Go to the First Page");
    EXPECT_EQ(frame->toolbarButton(12)->toolTip(), "Get Help");
}

}  // namespace
}  // namespace nr4::shell
