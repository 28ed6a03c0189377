#include "maintenance/pick_list_window.h"
#include "platform/qt/qt_ui.h"
#include "shell/main_window.h"
#include "shell/startup.h"
#include "platform/settings/ini_file.h"
#include "platform/ui/desktop_options.h"

#include <QApplication>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QTimer>

#include <filesystem>
#include <iostream>
#include <string>
#include <system_error>
#include <vector>

namespace nr4::app {

void registerWindows(shell::WindowRegistry& registry);
std::unique_ptr<ui::Ui> makeDesktopUi();
shell::HelpOpener helpOpener();

int runDesktop(int argc, char** argv, const std::vector<std::string>& commands, const std::string& screenshot, int waitMs)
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
    auto ui = makeDesktopUi();
    shell::WindowRegistry registry;
    registerWindows(registry);

    shell::MainWindow frame(globals, *ui, registry, options.settingsDir, helpOpener());
    if (auto* qtUi = dynamic_cast<qt::QtUi*>(ui.get()))
        qtUi->setParentWidget(&frame);
    maintenance::installLookupPickLists(frame.context());
    frame.show();
    for (const auto& notice : started.notices)
        ui->show(notice);

    if (!screenshot.empty()) {
        // The commands run from the event loop: a modal message one of them opens
        // cannot hold back the picture, which is taken with the message in it.
        bool idle = false;
        QTimer::singleShot(0, &frame, [&] {
            for (const auto& c : commands)
                frame.runCommand(c);
            idle = true;
        });
        QTimer::singleShot(waitMs, &frame, [&] {
            QWidget* modal = QApplication::activeModalWidget();
            // The frame with the windows inside it; a window of its own (help) is taken alone.
            QWidget* active = QApplication::activeWindow();
            QWidget* shot = active && active != &frame && active != modal ? active : &frame;
            QPixmap picture = shot->grab();
            if (modal && modal != shot) {
                QPainter painter(&picture);
                painter.drawPixmap(modal->geometry().topLeft() - shot->mapToGlobal(QPoint(0, 0)), modal->grab());
            }
            if (!picture.save(QString::fromStdString(screenshot))) {
                std::cerr << "nr4: cannot write " << screenshot << "\n";
                app.exit(2);
                return;
            }
            if (idle) {
                app.exit(0);
                return;
            }
            // Close what waits for an answer; the commands then get their chance to end.
            while (QWidget* open = QApplication::activeModalWidget()) {
                open->close();
                if (QApplication::activeModalWidget() == open)
                    break;
            }
            auto* giveUp = new QTimer(&frame);
            giveUp->setSingleShot(true);
            QObject::connect(giveUp, &QTimer::timeout, &frame, [&app, &idle, waitMs] {
                if (!idle)
                    std::cerr << "nr4: the program did not become idle within " << 2 * waitMs
                              << " ms after the commands; the picture was taken after " << waitMs << " ms\n";
                app.exit(idle ? 0 : 2);
            });
            auto* ended = new QTimer(&frame);
            QObject::connect(ended, &QTimer::timeout, &frame, [&app, &idle] {
                if (idle)
                    app.exit(0);
            });
            giveUp->start(waitMs);
            ended->start(20);
        });
    } else {
        QTimer::singleShot(0, &frame, [&] { frame.showSplash(started.operatorsOnFile == 0); });
    }
    const int status = app.exec();
    // Closing the frame closed every window and file it opened.
    if (dragging)
        ui::setShowContentsWhileDragging(true);
    return status;
}

}  // namespace nr4::app
