#include "platform/qt/qt_ui.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEventLoop>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

namespace nr4::qt {
namespace {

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
    QObject::connect(timer, &QTimer::timeout, timer, [timer, button, &seen] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box)
            return;
        seen.title = box->windowTitle().toStdString();
        seen.text = box->text().toStdString();
        seen.icon = box->icon();
        seen.buttons = box->standardButtons();
        seen.defaultButton = box->standardButton(box->defaultButton());
        if (button == QMessageBox::NoButton)
            box->reject();
        else
            box->button(button)->click();
        timer->deleteLater();
    });
    timer->start(5);
}

TEST(QtUiTest, AQuestionIsABoxWithItsTitleLinesIconAndDefaultAndReturnsTheAnswer)
{
    QtUi ui;
    SeenBox seen;
    answerNextBox(QMessageBox::No, seen);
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
}

TEST(QtUiTest, ACallFromAWorkerThreadIsShownOnTheGuiThreadAndWaitsForTheAnswer)
{
    QtUi ui;
    SeenBox seen;
    answerNextBox(QMessageBox::Yes, seen);
    std::atomic<bool> done{false};
    ui::Button answer = ui::Button::Cancel;
    std::thread worker([&] {
        answer = ui.show(ui::question("From a job", "Go on?"));
        auto progress = ui.progress("Working");
        progress->setProgress(5, 10);
        progress->setText("Half");
        EXPECT_FALSE(progress->cancelled());
        progress.reset();
        done = true;
    });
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

}  // namespace
}  // namespace nr4::qt
