#include "app/desktop.h"

#include "app/window_registry.h"
#include "maintenance/pick_list_window.h"
#include "platform/qt/qt_ui.h"
#include "platform/settings/ini_file.h"
#include "platform/ui/desktop_options.h"
#include "platform/ui/ending_ui.h"
#include "shell/main_window.h"
#include "shell/startup.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCommandLineParser>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QTimer>

#include <charconv>
#include <filesystem>
#include <iostream>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

namespace nr4::app {

namespace {

struct ScreenshotState {
    bool idle = false;  // every step has run
    bool missed = false;  // a button the window in front lacked: the picture is not the one asked for
};

// The commands run from the event loop: a modal message one of them opens
// cannot hold back the picture, which is taken with the message in it.
void pressSteps(shell::MainWindow& frame, const Screenshot& screenshot, ScreenshotState& state)
{
    QTimer::singleShot(0, &frame, [frame = &frame, steps = screenshot.steps, state = &state] {
        for (const auto& step : steps) {
            if (!step.press) {
                frame->runCommand(step.name);
                continue;
            }
            auto* documents = frame->findChild<QMdiArea*>("Documents");
            QMdiSubWindow* front = documents ? documents->activeSubWindow() : nullptr;
            QWidget* window = front ? front->widget() : QApplication::activeWindow();
            auto* button = window ? window->findChild<QAbstractButton*>(QString::fromStdString(step.name)) : nullptr;
            if (!button) {
                std::cerr << "nr4: the window in front has no button " << step.name << "\n";
                state->missed = true;
                break;
            }
            button->click();
        }
        state->idle = true;
    });
}

// Once the commands have ended, or a second wait after the picture has passed, the program exits.
void exitWhenIdle(QApplication& app, shell::MainWindow& frame, int waitMs, ScreenshotState& state)
{
    auto* giveUp = new QTimer(&frame);
    giveUp->setSingleShot(true);
    QObject::connect(giveUp, &QTimer::timeout, &frame, [app = &app, state = &state, waitMs] {
        if (!state->idle)
            std::cerr << "nr4: the program did not become idle within " << 2 * waitMs
                      << " ms after the commands; the picture was taken after " << waitMs << " ms\n";
        app->exit(state->idle && !state->missed ? 0 : 2);
    });
    auto* ended = new QTimer(&frame);
    QObject::connect(ended, &QTimer::timeout, &frame, [app = &app, state = &state] {
        if (state->idle)
            app->exit(state->missed ? 2 : 0);
    });
    giveUp->start(waitMs);
    ended->start(20);
}

void takePicture(QApplication& app, shell::MainWindow& frame, const Screenshot& screenshot, ScreenshotState& state)
{
    QTimer::singleShot(
        screenshot.waitMs, &frame,
        [app = &app, frame = &frame, file = screenshot.file, waitMs = screenshot.waitMs, state = &state] {
            QWidget* modal = QApplication::activeModalWidget();
            // The frame with the windows inside it; a window of its own (help) is taken alone.
            QWidget* active = QApplication::activeWindow();
            QWidget* shot = active && active != frame && active != modal ? active : frame;
            QPixmap picture = shot->grab();
            if (modal && modal != shot) {
                QPainter painter(&picture);
                painter.drawPixmap(modal->geometry().topLeft() - shot->mapToGlobal(QPoint(0, 0)), modal->grab());
            }
            if (!picture.save(QString::fromStdString(file))) {
                std::cerr << "nr4: cannot write " << file << "\n";
                app->exit(2);
                return;
            }
            if (state->idle) {
                app->exit(state->missed ? 2 : 0);
                return;
            }
            // Close what waits for an answer; the commands then get their chance to end.
            while (QWidget* open = QApplication::activeModalWidget()) {
                open->close();
                if (QApplication::activeModalWidget() == open)
                    break;
            }
            exitWhenIdle(*app, *frame, waitMs, *state);
        });
}

}  // namespace

int runDesktop(int argc, char** argv, const Screenshot* screenshot)
{
    QApplication app(argc, argv);
    app.setApplicationName("NR4");
    const bool dragging = ui::showContentsWhileDragging();
    if (dragging)
        ui::setShowContentsWhileDragging(false);

    std::error_code ec;
    shell::StartupOptions options;
    options.programDir = std::filesystem::current_path(ec);
    options.settingsDir = settings::settingsDirectory();
    auto started = shell::startUp(options);

    shell::Globals globals;
    globals.update([&](shell::GlobalValues& v) { v = started.values; });
    auto desktopUi = makeDesktopUi();
    shell::WindowRegistry registry;
    registerWindows(registry);

    // After a fatal message the frame closes as at Exit, once the procedure
    // that showed it has returned; its windows ask about unsaved changes.
    shell::MainWindow* framePointer = nullptr;
    ui::EndingUi ui(*desktopUi, [&framePointer] {
        QTimer::singleShot(0, [&framePointer] {
            if (framePointer)
                framePointer->close();
        });
    });
    shell::MainWindow frame(globals, ui, registry, options.settingsDir, helpOpener());
    framePointer = &frame;
    if (auto* qtUi = dynamic_cast<qt::QtUi*>(desktopUi.get()))
        qtUi->setParentWidget(&frame);
    maintenance::installLookupPickLists(frame.context());
    frame.show();
    for (const auto& notice : started.notices)
        ui.show(notice);

    // Outlives the event loop's start: the screenshot's timers read it from there.
    ScreenshotState state;
    if (screenshot) {
        pressSteps(frame, *screenshot, state);
        takePicture(app, frame, *screenshot, state);
    } else {
        QTimer::singleShot(0, &frame, [&] { frame.showSplash(started.operatorsOnFile == 0); });
    }
    int status = app.exec();
    framePointer = nullptr;
    if (ui.ending() && status == 0)
        status = 2;
    // Closing the frame closed every window and file it opened.
    if (dragging)
        ui::setShowContentsWhileDragging(true);
    return status;
}

namespace {

int screenshotRun(cli::Invocation& call)
{
    QCommandLineParser parser;
    const QCommandLineOption command("command", {}, "ITEM"), press("press", {}, "BUTTON"), wait("wait", {}, "MS");
    parser.addOptions({command, press, wait});
    std::string error;
    if (!cli::parse(parser, call.args, error))
        return cli::usageError(call.err, "screenshot", error);
    const auto words = parser.positionalArguments();
    if (words.isEmpty())
        return cli::usageError(call.err, "screenshot", "a file name is needed");
    if (words.size() > 1)
        return cli::usageError(call.err, "screenshot", "unknown argument " + words[1].toStdString());
    Screenshot shot;
    shot.file = words.front().toStdString();
    // The parser keeps each option's values apart; the steps keep their order.
    for (std::size_t i = 0; i < call.args.size(); ++i) {
        const std::string& a = call.args[i];
        for (const auto& [option, pressing] : {std::pair{"--command", false}, std::pair{"--press", true}}) {
            const std::string name(option);
            if (a == name && i + 1 < call.args.size())
                shot.steps.push_back({pressing, call.args[++i]});
            else if (a.rfind(name + "=", 0) == 0)
                shot.steps.push_back({pressing, a.substr(name.size() + 1)});
        }
    }
    if (parser.isSet(wait)) {
        const auto text = parser.value(wait).toStdString();
        const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), shot.waitMs);
        if (ec != std::errc() || end != text.data() + text.size() || shot.waitMs < 0)
            return cli::usageError(call.err, "screenshot", "--wait takes milliseconds");
    }
    return runDesktop(call.argc, call.argv, &shot);
}

}  // namespace

cli::Command screenshotCommand()
{
    return {
        "screenshot",
        "screenshot FILE.png [--command ?ITEM]... [--press BUTTON]... [--wait MS]",
        "start the desktop, run the menu commands given, press the buttons\nnamed in the window in front, and save a picture of the main window\n(use under xvfb-run)",
        {},
        screenshotRun};
}

}  // namespace nr4::app
