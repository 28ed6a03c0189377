/*
 * Drives the windows and menu commands for importing a prior year and copying payer data, with a
 * scripted user interface that records the messages shown. TransferWindows builds a session and a
 * window by hand, fills the entries and calls the window's continue method directly.
 * CopyFromTheMenu runs a whole command: each window the command opens takes the next queued step,
 * which acts as the user would. Both then check messages, globals and the files on disk.
 */
#include "transfer/transfer_windows.h"

#include "selection/tag_payers_window.h"

#include "platform/ui/scripted_ui.h"
#include "transfer_fixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QAbstractItemModel>
#include <QTableView>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <deque>
#include <functional>

namespace nr4::transfer {
namespace {

using testing::TransferTest;
namespace fs = std::filesystem;

std::string str(const QString& s) { return s.toStdString(); }

class TransferWindows : public TransferTest {
protected:
    ui::ScriptedUi ui;
    // The first of the empty arguments is where CopyFromTheMenu passes its function for showing
    // windows; the tests here build their windows themselves.
    shell::DesktopContext ctx{m_globals, ui, m_root / "start", {}, {}, {}, {}};

    // Called before the session and window are built, so that they start out in French. Nothing
    // switches the language back within a test.
    void french()
    {
        m_globals.update([](shell::GlobalValues& v) { v.language = Language::French; });
    }
    // The texts keep the "&" that marks the shortcut letter, so the tests check the shortcuts too.
    static std::vector<std::string> prompts(QWidget& w)
    {
        std::vector<std::string> out;
        for (auto* l : w.findChildren<QLabel*>())
            out.push_back(str(l->text()));
        return out;
    }
};

TEST_F(TransferWindows, ThePriorYearWindowShowsItsOptionsAndTakesThemOnContinue)
{
    french();
    {
        // The block closes last year's files again before the window looks at them.
        auto old = prior();
        old.addRecipient(old.addPayer("Acme"), "r", 100);
    }
    PriorImportSession session(m_globals, ui, settingsDir());
    PriorImportWindow w(ctx, session);
    EXPECT_EQ(str(w.windowTitle()), "Transférer données de l'année précédente");
    EXPECT_EQ(str(w.yearOption()->text()), "  Régler l'année imposable 2015 et avant à 2016?");
    EXPECT_TRUE(w.yearOption()->isChecked() && w.moneyOption()->isChecked() && w.deleteOption()->isChecked());
    EXPECT_EQ(str(w.continueButton()->text()), "&Continuer");
    EXPECT_EQ(str(w.cancelButton()->text()), "Annuler");
    EXPECT_EQ(prompts(w), (std::vector<std::string>{"&De", "&À"}));
    // The target is the current data directory and cannot be edited; just the source is left to
    // the user.
    EXPECT_EQ(str(w.toEntry()->text()), dir("data"));
    EXPECT_TRUE(w.toEntry()->isReadOnly());

    bool continued = false;
    // The window reports its end through finished, and code 1 means that the user continued.
    QObject::connect(&w, &PriorImportWindow::finished, [&](int c) { continued = c == 1; });
    w.show();
    // This directory exists but holds no files, so continuing must show a message, keep the window
    // and move the focus to the browse button.
    w.fromEntry()->setText(QString::fromStdString(dir("other")));
    w.continueImport();
    EXPECT_FALSE(continued);
    EXPECT_EQ(ui.lastMessage().title, "Aucune donnée disponible");
    EXPECT_EQ(w.focusWidget(), w.browseButton());

    w.fromEntry()->setText(QString::fromStdString(dir("prior")));
    // The second attempt continues with one option cleared, and the run mode is then read back
    // from the globals.
    w.moneyOption()->setChecked(false);
    w.continueImport();
    EXPECT_TRUE(continued);
    EXPECT_EQ(m_globals.get().runMode, 5);
}

TEST_F(TransferWindows, TheCopyWindowOffersItsControlsInOrderInEitherLanguage)
{
    // English has to come first, because french() changes the shared globals and is not undone
    // between the rounds.
    for (bool inFrench : {false, true}) {
        if (inFrench)
            french();
        CopyDirsSession session(m_globals, ui);
        CopyDirsWindow w(ctx, session);
        EXPECT_EQ(str(w.windowTitle()), inFrench ? "Transférer données" : "Copy payer data");
        EXPECT_EQ(prompts(w),
                  inFrench ? (std::vector<std::string>{"&De", "&À"}) : (std::vector<std::string>{"&From", "&To"}));
        EXPECT_EQ(str(w.continueButton()->text()), inFrench ? "&Continuer" : "&Continue");
        EXPECT_EQ(str(w.browseFromButton()->text()), "...");
        // The controls stand in the window's order; Tab reads them as laid out, from the first entry.
        std::vector<QWidget*> controls;
        // The children stand in the order they were created. The cast drops those that are not
        // widgets, such as a layout, and the focus policy drops the labels.
        for (auto* child : w.children())
            if (auto* c = qobject_cast<QWidget*>(child); c && (c->focusPolicy() & Qt::TabFocus))
                controls.push_back(c);
        EXPECT_EQ(controls,
                  (std::vector<QWidget*>{w.browseFromButton(), w.browseToButton(), w.continueButton(), w.cancelButton(),
                                         w.fromEntry(), w.toEntry()}));
        std::vector<QWidget*> order{w.fromEntry()};
        // The focus chain is a ring that also passes through widgets Tab does not stop at, so
        // those are skipped. It ends back at the first entry; the limit of 10 leaves room for the
        // 6 expected controls and stops a chain that has gained too many.
        for (QWidget* next = w.fromEntry()->nextInFocusChain(); next != w.fromEntry() && order.size() < 10;
             next = next->nextInFocusChain())
            if (next->focusPolicy() & Qt::TabFocus)
                order.push_back(next);
        // Differs from the creation order above: each entry is followed by its own browse button.
        EXPECT_EQ(order,
                  (std::vector<QWidget*>{w.fromEntry(), w.browseFromButton(), w.toEntry(), w.browseToButton(),
                                         w.continueButton(), w.cancelButton()}));
        EXPECT_EQ(w.focusWidget(), w.fromEntry());
        // Both entries start with the current directory, so continuing without a change means
        // copying a directory onto itself.
        EXPECT_EQ(str(w.fromEntry()->text()), dir("data"));
        EXPECT_EQ(str(w.toEntry()->text()), dir("data"));
    }
}

TEST_F(TransferWindows, TheCopyWindowContinuesWithTheFilesOfBothDirectories)
{
    {
        auto here = current();
        here.addPayer("A");
    }
    CopyDirsSession session(m_globals, ui);
    CopyDirsWindow w(ctx, session);
    bool continued = false;
    QObject::connect(&w, &CopyDirsWindow::finished, [&](int c) { continued = c == 1; });
    w.show();
    // The same directory twice, and No to the question: the window stays.
    w.continueCopy();
    EXPECT_FALSE(continued);
    // The message comes from the first attempt, and the focus goes to the button for choosing
    // another source.
    EXPECT_EQ(ui.lastMessage().title, "From = To");
    EXPECT_EQ(w.focusWidget(), w.browseFromButton());
    // The new target is still empty, and the window accepts it: just the source needs payer files.
    w.toEntry()->setText(QString::fromStdString(dir("other")));
    w.continueCopy();
    EXPECT_TRUE(continued);
    ASSERT_TRUE(w.files().has_value());
    EXPECT_EQ(w.files()->toParent, dir("other") + "NR4P160.TPS");
}

// The whole command as the menu runs it: the directories, the payer selection
// of the from directory, the copy.
class CopyFromTheMenu : public TransferTest {
protected:
    ui::ScriptedUi ui;
    // One step for each window, in the order the command opens them. A window opened when the
    // queue is empty is shown and left alone.
    std::deque<std::function<void(QWidget*)>> steps;
    // A QPointer turns null when its window is destroyed elsewhere, so the destructor deletes just
    // the windows that are left.
    std::vector<QPointer<QWidget>> documents;
    shell::DesktopContext ctx{m_globals,
                              ui,
                              m_root / "start",
                              [this](QWidget* w) {
                                  documents.emplace_back(w);
                                  w->show();
                                  if (steps.empty())
                                      return;
                                  // Taken out of the queue before it is run, because a step may
                                  // open the next window, which then takes the step after it.
                                  auto step = steps.front();
                                  steps.pop_front();
                                  // Delayed until the event loop runs again, so the command has
                                  // finished opening the window before the step acts on it. With w
                                  // as the context, the step is dropped if the window is destroyed
                                  // first.
                                  QTimer::singleShot(0, w, [step, w] { step(w); });
                              },
                              {},
                              {},
                              {}};

    ~CopyFromTheMenu() override
    {
        for (auto& d : documents)
            delete d.data();
    }
};

TEST_F(CopyFromTheMenu, TheChosenPayersOfTheFromDirectoryLandInTheToDirectory)
{
    std::int64_t wanted = 0;
    {
        // The source here is the other directory and the target is the current one, the reverse of
        // the window's test above.
        auto there = other();
        wanted = there.addPayer("Wanted");
        there.addRecipient(wanted, "w1", 100);
        // Gross 0 makes a recipient without financial data, which must be copied as well.
        there.addRecipient(wanted, "w2", 0);
        there.addPayer("Not wanted");
    }
    {
        auto here = current();
        here.addPayer("Already here");
    }
    // Stays -1 if the selection window never opens, so the check for 2 below also shows that the
    // step ran.
    int listed = -1;
    steps.push_back([this](QWidget* w) {
        auto* dirs = qobject_cast<CopyDirsWindow*>(w);
        // An ASSERT inside a step leaves just that step; the test itself goes on.
        ASSERT_NE(dirs, nullptr);
        dirs->fromEntry()->setText(QString::fromStdString(dir("other")));
        dirs->continueCopy();
    });
    steps.push_back([&](QWidget* w) {
        auto* tags = qobject_cast<selection::TagPayersWindow*>(w);
        ASSERT_NE(tags, nullptr);
        listed = tags->view()->model()->rowCount();
        tags->selection().tagOne(wanted);
        tags->continueSelection();
    });
    runCopyPayerData(ctx);
    EXPECT_EQ(listed, 2);  // the from directory's payers, not the current ones
    // The copy ends with one message saying what it copied.
    ASSERT_EQ(ui.shown().size(), 1u);
    EXPECT_EQ(ui.shown().back().message.text, "Done.|Copied: 1 payer and 2 recipients.");
    auto here = current();
    const auto payers = here.payers();
    ASSERT_EQ(payers.size(), 2u);
    // The payers come in id order, so the copied one follows "Already here".
    EXPECT_EQ(payers[1].text("SLIPNAME_01"), "Wanted");
    // Looks the recipients up by the payer's number in the target, so their links must match the
    // number the payer has there.
    EXPECT_EQ(here.recipientsOf(payers[1].number("AUTOINC")).size(), 2u);
    // Listing the payers of another directory must not leave the program pointing at its files.
    EXPECT_EQ(m_globals.get().fileParent, store::payerFilePath(dir("data")));
}

// In working year 2026 the menu's import reads the files of 2025 and the copy
// those of 2026, each with its year's layout.
TEST_F(CopyFromTheMenu, BothTransfersWorkOnTheFilesOf2026)
{
    // The tax year is chosen for the whole process. The destructor sets 2016 again even when an
    // ASSERT returns early, so later tests are not run in 2026.
    struct Back {
        ~Back() { store::TaxYear::choose(2016); }
    } back;
    ASSERT_TRUE(store::TaxYear::choose(2026));
    const auto y2025 = *store::TaxYear::described(2025);
    const auto y2026 = store::TaxYear::current();
    // The fixture set the globals up before the year was chosen, so the year and both file paths
    // are set again.
    m_globals.update([&](shell::GlobalValues& v) {
        v.currentTaxYear = y2026;
        v.fileParent = store::payerFilePath(v.dataPath, y2026);
        v.fileChild = store::recipientFilePath(v.dataPath, y2026);
    });
    // Names the files and picks their layouts from the given year; previous decides just the
    // handle.
    const auto filesOf = [&](const std::string& d, const store::TaxYear& year, bool previous) {
        return testing::PayerFiles(store::payerFilePath(d, year), store::recipientFilePath(d, year), previous,
                                   &year.description());
    };
    const auto withOwnCode = [](testing::PayerFiles& files, std::int64_t payer, const char* name) {
        const auto id = files.addRecipient(payer, name, 100);
        auto& e = files.recipientFile().record();
        // Clears the buffer so that it holds just the key for the fetch, which then loads the
        // stored record for the change.
        e.clear();
        e.setNumber(store::emp("AUTOINC"), id);
        ASSERT_TRUE(files.recipientFile().fetch("KeyAutoInc"));
        // Sets a field from the later layouts, to show below that it survives both transfers.
        ASSERT_TRUE(e.setText(store::empLater("SLIPINCCODE01"), "46"));
        ASSERT_TRUE(files.recipientFile().change());
    };
    {
        auto old = filesOf(dir("prior"), y2025, true);
        withOwnCode(old, old.addPayer("Last year", "2025", 20251231), "Carried");
        auto there = filesOf(dir("other"), y2026, false);
        withOwnCode(there, there.addPayer("Elsewhere", "2026", 20261231), "Copied");
    }

    std::string option;
    steps.push_back([&](QWidget* w) {
        auto* window = qobject_cast<PriorImportWindow*>(w);
        ASSERT_NE(window, nullptr);
        option = str(window->yearOption()->text());
        window->fromEntry()->setText(QString::fromStdString(dir("prior")));
        window->continueImport();
    });
    runPriorImport(ctx);
    EXPECT_EQ(option, "  Set tax year 2025 and prior to 2026?");
    ASSERT_EQ(ui.shown().size(), 1u);
    EXPECT_EQ(ui.lastMessage().text, "Done.|Imported: 1 payer and 1 recipient.");

    // Drops the import's message, so the single message counted below is the copy's.
    ui.clear();
    steps.push_back([this](QWidget* w) {
        auto* dirs = qobject_cast<CopyDirsWindow*>(w);
        ASSERT_NE(dirs, nullptr);
        dirs->fromEntry()->setText(QString::fromStdString(dir("other")));
        dirs->continueCopy();
    });
    steps.push_back([](QWidget* w) {
        auto* tags = qobject_cast<selection::TagPayersWindow*>(w);
        ASSERT_NE(tags, nullptr);
        // "Elsewhere" is the one payer in its new file, so its number is 1.
        tags->selection().tagOne(1);
        tags->continueSelection();
    });
    runCopyPayerData(ctx);
    ASSERT_EQ(ui.shown().size(), 1u);
    EXPECT_EQ(ui.lastMessage().text, "Done.|Copied: 1 payer and 1 recipient.");

    auto here = filesOf(dir("data"), y2026, false);
    const auto payers = here.payers();
    ASSERT_EQ(payers.size(), 2u);
    // The first payer is the imported one. It was stored with 2025, and the import's year option
    // has moved it to 2026.
    EXPECT_EQ(payers[0].text(store::pyr("YEAR")), "2026");
    for (const auto& payer : payers) {
        const auto recipients = here.recipientsOf(payer.number(store::pyr("AUTOINC")));
        ASSERT_EQ(recipients.size(), 1u);
        EXPECT_EQ(recipients[0].text(store::empLater("SLIPINCCODE01")), "46");
    }
    // A payer file under the 2016 name would mean that a transfer fell back to the default year.
    EXPECT_FALSE(fs::exists(store::payerFilePath(dir("data"), *store::TaxYear::described(2016))));
}

}  // namespace
}  // namespace nr4::transfer
