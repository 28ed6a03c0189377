/*
 * Checks how QtUi puts up message boxes and progress windows and how it runs jobs, with the tests
 * themselves on the GUI thread. A call that shows a box blocks until it is answered, so each test
 * arms a timer first, and that timer presses the button from inside the box's own event loop. What
 * the box looked like is copied to a SeenBox for checking afterwards. Code on a worker reaches
 * widgets through runOnGui or through QtUi, which both depend on the GUI thread serving events
 * meanwhile.
 */
#include "platform/qt/qt_ui.h"
#include "platform/ui/confirmed_cancel.h"
#include "platform/records/owner.h"
#include "store/file_set.h"
#include "support/temp_dir.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEventLoop>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

namespace nr4::qt {
namespace {

// Filled while the box is still up, because the tests have no hold on it once show() returns. A
// SeenBox used again keeps just the latest box, as each answer overwrites all the fields.
struct SeenBox {
    std::string title;
    std::string text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
};

// Answers the next message box with button (or Escape when NoButton) and
// notes what it looked like.
void answerNextBox(QMessageBox::StandardButton button, SeenBox& seen)
{
    auto* timer = new QTimer(qApp);
    // The timer is also the connection's context, so the lambda goes when the timer does. It keeps
    // a reference to seen, which must therefore outlive the answer. The timer has to be armed
    // before the call that shows the box, since that call does not return until the box is
    // answered.
    QObject::connect(timer, &QTimer::timeout, timer, [timer, button, &seen] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        // The timer can fire before the box is up. It is left running then and looks again 5 ms
        // later.
        if (!box)
            return;
        seen.title = box->windowTitle().toStdString();
        seen.text = box->text().toStdString();
        seen.icon = box->icon();
        seen.buttons = box->standardButtons();
        seen.defaultButton = box->standardButton(box->defaultButton());
        // reject() closes the box with no button pressed. Any other value must be a button the box
        // really has, as button() returns null for one it lacks.
        if (button == QMessageBox::NoButton)
            box->reject();
        else
            box->button(button)->click();
        // The lambda is running from this timer's own signal, so the timer may not be deleted on
        // the spot.
        timer->deleteLater();
    });
    timer->start(5);
}

TEST(QtUiTest, AQuestionIsABoxWithItsTitleLinesIconAndDefaultAndReturnsTheAnswer)
{
    QtUi ui;
    SeenBox seen;
    answerNextBox(QMessageBox::No, seen);
    // The bar in the text separates lines and reaches the box as a line break. The third argument
    // is the button that Enter would press.
    const auto answer = ui.show(ui::question("Confirm Delete", "Line one|line two", ui::Button::No));
    EXPECT_EQ(answer, ui::Button::No);
    EXPECT_EQ(seen.title, "Confirm Delete");
    EXPECT_EQ(seen.text, "Line one\nline two");
    EXPECT_EQ(seen.icon, QMessageBox::Warning);
    EXPECT_EQ(seen.buttons, QMessageBox::Yes | QMessageBox::No);
    EXPECT_EQ(seen.defaultButton, QMessageBox::No);

    // Escape never answers Yes.
    answerNextBox(QMessageBox::NoButton, seen);
    EXPECT_EQ(ui.show(ui::question("Q", "?")), ui::Button::No);

    answerNextBox(QMessageBox::Ok, seen);
    EXPECT_EQ(ui.show(ui::notice("Record Added", "Done")), ui::Button::Ok);
    EXPECT_EQ(seen.icon, QMessageBox::Information);
    EXPECT_EQ(seen.buttons, QMessageBox::Ok);

    // The icon is chosen apart from the buttons: a notice given the question icon still offers
    // just Ok.
    auto asking = ui::notice("No Data Available", "None");
    asking.icon = ui::Icon::Question;
    answerNextBox(QMessageBox::Ok, seen);
    EXPECT_EQ(ui.show(asking), ui::Button::Ok);
    EXPECT_EQ(seen.icon, QMessageBox::Question);
    EXPECT_EQ(seen.buttons, QMessageBox::Ok);
}

TEST(QtUiTest, ACallFromAWorkerThreadIsShownOnTheGuiThreadAndWaitsForTheAnswer)
{
    QtUi ui;
    SeenBox seen;
    // Armed here and not in the worker, because the timer is a child of qApp and must be created
    // on that object's thread.
    answerNextBox(QMessageBox::Yes, seen);
    // Atomic because the GUI thread polls it while the worker runs. The plain answer is read after
    // join(), which makes the worker's write visible.
    std::atomic<bool> done{false};
    ui::Button answer = ui::Button::Cancel;
    std::thread worker([&] {
        answer = ui.show(ui::question("From a job", "Go on?"));
        auto progress = ui.progress("Working");
        progress->setProgress(5, 10);
        progress->setText("Half");
        EXPECT_FALSE(progress->cancelled());
        // The progress window is given up before done is set, so the GUI loop is still turning
        // while that happens.
        progress.reset();
        done = true;
    });
    // The worker's calls are served by this thread's event loop. Joining without running it first
    // would leave each thread waiting for the other.
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done)
            loop.quit();
    });
    poll.start(5);
    QTimer::singleShot(10000, &loop, &QEventLoop::quit);
    loop.exec();
    worker.join();
    EXPECT_TRUE(done);
    EXPECT_EQ(answer, ui::Button::Yes);
    EXPECT_EQ(seen.title, "From a job");
}

// Waits, for at most ten seconds, until done says so.
template <typename F> bool waitFor(F&& done)
{
    // The condition is asked before each 1 ms sleep, so one that already holds costs no wait. The
    // sleep serves no events: on the GUI thread this would hold up the very events a condition may
    // depend on.
    for (int i = 0; i < 10000 && !done(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return done();
}

// Looks through the application's widgets, so it belongs on the GUI thread; jobs call it inside
// runOnGui. A dialog that exists but is hidden does not count, and null means none is visible.
QProgressDialog* shownProgress()
{
    for (auto* w : QApplication::topLevelWidgets())
        if (auto* dialog = qobject_cast<QProgressDialog*>(w); dialog && dialog->isVisible())
            return dialog;
    return nullptr;
}

TEST(QtUiTest, AJobRunsOnAWorkerWhileTheGuiThreadServesItsWindowsAndReturnsItsResult)
{
    QtUi ui;
    // Counted by a timer on the GUI thread and read by the job. It can reach 3 during the job only
    // if runJob keeps the event loop turning.
    std::atomic<int> ticks{0};
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&ticks] { ++ticks; });
    tick.start(1);
    SeenBox seen;
    answerNextBox(QMessageBox::Yes, seen);

    const auto gui = std::this_thread::get_id();
    std::thread::id worker;
    bool progressShown = false;
    ui::Button answer = ui::Button::Cancel;
    long long sum = 0;
    const auto end = ui.runJob("Counting", [&](ui::Progress& progress) {
        worker = std::this_thread::get_id();
        // The main window's events go on while the work runs.
        EXPECT_TRUE(waitFor([&] { return ticks >= 3; }));
        // Widgets may be touched on the GUI thread alone, so the job has the look taken there.
        runOnGui([&] { progressShown = shownProgress() && shownProgress()->windowTitle() == "Counting"; });
        answer = ui.show(ui::question("From the job", "Go on?"));
        for (int i = 1; i <= 100; ++i) {
            sum += i;
            progress.setProgress(i, 100);
        }
    });
    EXPECT_EQ(end, ui::RunEnd::Completed);
    EXPECT_NE(worker, gui);
    EXPECT_TRUE(progressShown);
    EXPECT_EQ(answer, ui::Button::Yes);
    EXPECT_EQ(seen.title, "From the job");
    EXPECT_EQ(sum, 5050);
    // The progress window goes with the job.
    QApplication::processEvents();
    // Events left over from the end of the job were handled just above, so a window still closing
    // is not taken for one that stayed.
    EXPECT_EQ(shownProgress(), nullptr);
}

TEST(QtUiTest, AJobCancelledBetweenRecordsLeavesNothingWrittenAndNoWindowClosesMeanwhile)
{
    nr4::testing::TempDir dir;
    store::FileNames names;
    names.programDir = dir.path();
    const auto source = [names] { return names; };
    {
        // Creates the file and closes it again at the end of the scope. The job and the final
        // count then each open it through a file set of their own.
        store::FileSet created(source);
        ASSERT_TRUE(created.open(store::FileId::Users));
    }
    QWidget other;
    other.show();
    bool otherClosed = true;
    // Cancel is pressed once the work is half-way; the frame is tried meanwhile.
    std::atomic<bool> halfWay{false};
    QTimer press;
    QObject::connect(&press, &QTimer::timeout, [&] {
        // Does nothing until the job has inserted its eleventh record and set halfWay.
        if (!halfWay)
            return;
        press.stop();
        // close() returns false when the window refuses to close, which is what is expected while
        // a job runs.
        otherClosed = other.close();
        ASSERT_TRUE(shownProgress());
        shownProgress()->findChild<QPushButton*>()->click();
    });
    press.start(1);

    QtUi ui;
    long long written = 0;
    const auto end = ui.runJob("Adding operators", [&](ui::Progress& progress) {
        store::FileSet files(source);
        ASSERT_TRUE(files.open(store::FileId::Users));
        auto& users = files.file(store::FileId::Users);
        // Leaving the job without commit() rolls back in the destructor, so the eleven inserts
        // leave a count of 0.
        records::Transaction tx(files.owner(), {&users});
        ASSERT_TRUE(tx.begun());
        for (int i = 0; i < 1000; ++i) {
            if (progress.cancelled())
                return;  // rolled back
            ASSERT_TRUE(users.prime());
            ASSERT_TRUE(users.record().setText("USERNAME", "Operator " + std::to_string(i)));
            ASSERT_TRUE(users.insert());
            ++written;
            progress.setProgress(i + 1, 1000);
            if (i == 10) {
                halfWay = true;
                // Waiting for the press to arrive makes the outcome independent of timing: records
                // 0 to 10 are inserted, and the check at i = 11 returns with written at 11.
                ASSERT_TRUE(waitFor([&] { return progress.cancelled(); }));
            }
        }
        ASSERT_TRUE(tx.commit());
    });
    EXPECT_EQ(end, ui::RunEnd::Cancelled);
    EXPECT_EQ(written, 11);
    EXPECT_FALSE(otherClosed);
    EXPECT_TRUE(other.isVisible());
    store::FileSet after(source);
    ASSERT_TRUE(after.open(store::FileId::Users));
    EXPECT_EQ(after.file(store::FileId::Users).count(), 0);
    // Once the job is over windows close again.
    EXPECT_TRUE(other.close());
}

// Cancel asked about: No brings the progress window back and the job goes
// on; the next Cancel, answered Yes, stops it.
TEST(QtUiTest, ACancelTakenBackLetsTheJobGoOnUntilTheNextCancelIsConfirmed)
{
    QtUi ui;
    SeenBox first, second;
    int stoppedAt = -1;
    bool shownAgain = false;
    // Arms the answer before clicking Cancel. The click alone brings up no question here; the box
    // appears when the job next calls confirmed.cancelled().
    auto pressCancel = [](QMessageBox::StandardButton answer, SeenBox& seen) {
        runOnGui([&] {
            answerNextBox(answer, seen);
            ASSERT_TRUE(shownProgress());
            shownProgress()->findChild<QPushButton*>()->click();
        });
    };
    const auto end = ui.runJob("Printing Report", [&](ui::Progress& progress) {
        ui::ConfirmedCancel confirmed(progress, ui, ui::question("Question", "Stop?"));
        // Cancel pressed at i = 10 is asked about at the top of i = 11. The answer No lets that
        // round go on, and it finds the window visible again. The press at i = 20 is asked about
        // at i = 21, where Yes ends the job, so stoppedAt is 21.
        for (int i = 0; i < 100; ++i) {
            if (confirmed.cancelled()) {
                stoppedAt = i;
                return;
            }
            progress.setProgress(i, 100);
            if (i == 11)
                runOnGui([&] { shownAgain = shownProgress() != nullptr; });
            if (i == 10)
                pressCancel(QMessageBox::No, first);
            if (i == 20)
                pressCancel(QMessageBox::Yes, second);
        }
    });
    EXPECT_EQ(first.text, "Stop?");
    EXPECT_TRUE(shownAgain);
    EXPECT_EQ(second.text, "Stop?");
    EXPECT_EQ(stoppedAt, 21);
    EXPECT_EQ(end, ui::RunEnd::Cancelled);
}

}  // namespace
}  // namespace nr4::qt
