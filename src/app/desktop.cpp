#include "maintenance/pick_list_window.h"
#include "platform/qt/qt_ui.h"
#include "shell/main_window.h"
#include "shell/startup.h"
#include "platform/settings/ini_file.h"
#include "platform/ui/desktop_options.h"

#include <QApplication>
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
        for (const auto& c : commands)
            frame.runCommand(c);
        QTimer::singleShot(waitMs, &frame, [&] {
            // The frame with the windows inside it; a window of its own (help) is taken alone.
            QWidget* shot = QApplication::activeWindow() && QApplication::activeWindow() != &frame
                ? QApplication::activeWindow() : &frame;
            const bool saved = shot->grab().save(QString::fromStdString(screenshot));
            if (!saved)
                std::cerr << "nr4: cannot write " << screenshot << "\n";
            app.exit(saved ? 0 : 2);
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
