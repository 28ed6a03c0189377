/*
 * Sets up a running program for tests, drives it by commands and clicks, and gathers the texts on
 * show under the place where they stand. The constructor writes data and settings first, reads
 * them back through shell::startUp, and builds the frame once the globals are filled. The members
 * run and chain then open windows, harvest them into texts and clashes, which grow over the
 * scenarios, and close them again. The working year belongs to the whole process, so the
 * destructor sets it back to 2016.
 */
#pragma once

// The desktop program with its frame, every window registered, on a
// demonstration data set with both lookup files, started in one language.
#include "demo/demo_data.h"
#include "maintenance/pick_list_window.h"
#include "platform/settings/ini_file.h"
#include "platform/ui/scripted_ui.h"
#include "shell/help_viewer_window.h"
#include "shell/main_window.h"
#include "shell/startup.h"
#include "store/file_set.h"
#include "support/lookup_files.h"
#include "support/temp_dir.h"
#include "store/payer_file.h"
#include "store/tax_year.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QElapsedTimer>
#include <QTimer>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace nr4::app {
void registerWindows(shell::WindowRegistry& registry);
}

namespace nr4::testing {

// Texts by where they are shown: the same window opened in either language
// gives the same places.
using Texts = std::map<std::string, std::string>;

// This function and the next are defined in french_windows_test.cpp; a test program using Desktop
// has to link them.
void collectTexts(QWidget* w, const std::string& place, Texts& out);
std::vector<std::string> accessKeyClashes(QWidget* window, const std::string& place);

// The desktop program on a demonstration data set of a working year, started
// in one language.
class Desktop {
public:
    explicit Desktop(Language language, int year = 2016)
    {
        EXPECT_TRUE(store::TaxYear::choose(year)) << year;
        nr4::testing::copyLookupFiles(startup.path());
        const auto demo = demo::writeDemoData(startup.path(), 3, 12);
        EXPECT_TRUE(demo.ok) << demo.error;
        settings::IniFile(settings / "Kestrin.ini")
            .write("Global", "Language", language == Language::French ? "1" : "0");
        if (year != 2016)
            settings::IniFile(settings / "Kestrin.ini").write("Initialization", "TaxYearVANTRO", std::to_string(year));
        const auto started = shell::startUp({startup.path(), settings.path()});
        globals.update([&](shell::GlobalValues& v) {
            v = started.values;
            v.user = 1;
        });
        // firstPayer finds the data through the file names in globals, so it has to wait until the
        // started values are stored, hence the second update.
        const auto payer = firstPayer();
        globals.update([&](shell::GlobalValues& v) { v.currentPayer = payer; });
        app::registerWindows(registry);
        frame = std::make_unique<shell::MainWindow>(globals, ui, registry, settings.path(), shell::openHelpCommand);
        maintenance::installLookupPickLists(frame->context());
        frame->resize(1200, 900);
        frame->show();
        QApplication::processEvents();
    }

    ~Desktop()
    {
        closeAll();
        frame.reset();
        store::TaxYear::choose(2016);
    }

    // The first payer in the order of KeyAutoInc; 0 when the file does not open or holds no payer.
    std::int64_t firstPayer()
    {
        store::FileSet files(globals.fileNamesSource());
        if (!files.open(store::FileId::Payer))
            return 0;
        auto& p = files.file(store::FileId::Payer);
        p.set(p.def().keyIndex("KeyAutoInc"));
        return p.next() ? p.record().number(store::pyr("AUTOINC")) : 0;
    }

    QMdiArea* documents() const { return frame->findChild<QMdiArea*>("Documents"); }

    void open(QWidget* w)
    {
        // ASSERT_NE returns from this helper, not from the test: a null window is reported and the
        // walk goes on.
        ASSERT_NE(w, nullptr);
        frame->context().openDocument(w);
        QApplication::processEvents();
    }

    void click(QWidget* window, const char* button)
    {
        auto* b = window->findChild<QAbstractButton*>(button);
        ASSERT_NE(b, nullptr) << button;
        b->click();
        QApplication::processEvents();
    }

    // Every window open now, by where it was opened; the frame's own texts too.
    void harvest(const std::string& scenario)
    {
        // The number follows the order in which the documents were opened, which must be the same
        // in both languages for the places to match.
        int n = 0;
        for (auto* sub : documents()->subWindowList()) {
            const std::string place
                = scenario + "/" + std::to_string(n++) + ":" + sub->widget()->metaObject()->className();
            collectTexts(sub->widget(), place, texts);
            for (auto& clash : accessKeyClashes(sub->widget(), place))
                clashes.push_back(clash);
        }
        // Windows outside the document area. The frame is passed over, as are menus, which are
        // top-level widgets too; openEverything takes their texts from the actions.
        for (auto* top : QApplication::topLevelWidgets()) {
            if (top == frame.get() || !top->isVisible() || qobject_cast<QMenu*>(top))
                continue;
            const std::string place = scenario + "/top:" + top->metaObject()->className();
            collectTexts(top, place, texts);
            for (auto& clash : accessKeyClashes(top, place))
                clashes.push_back(clash);
        }
    }

    void closeAll()
    {
        documents()->closeAllSubWindows();
        shell::closeHelpWindows();
        for (auto* top : QApplication::topLevelWidgets())
            if (top != frame.get() && top->isVisible())
                top->close();
        QApplication::processEvents();
    }

    // For windows whose opening returns at once. One that waits in an event loop of its own would
    // hold open() back and be gone before the harvest; it needs chain.
    void run(const std::string& scenario, const std::function<void()>& open)
    {
        open();
        QApplication::processEvents();
        harvest(scenario);
        closeAll();
    }

    // A window of the program open now, by its object name or class name.
    QWidget* window(const std::string& name) const
    {
        // inherits compares the full class name, namespace included, and accepts derived classes.
        // Hidden windows do not count, so a closed one that still exists is not found.
        auto named = [&](QWidget* w) {
            return w && w->isVisible() && (w->objectName().toStdString() == name || w->inherits(name.c_str()));
        };
        for (auto* sub : documents()->subWindowList())
            if (named(sub->widget()))
                return sub->widget();
        for (auto* top : QApplication::topLevelWidgets())
            if (top != frame.get() && named(top))
                return top;
        return nullptr;
    }

    // A command whose windows follow one another, each waiting in an event loop
    // of its own: every window named in steps is collected when it shows, then
    // answered by its step, so that the chain moves on or ends.
    struct Step {
        std::string window;
        // Has to let the waiting call go on, for instance by closing the window; otherwise the
        // chain stands until the time limit.
        std::function<void(QWidget*)> answer;
    };
    void chain(const std::string& scenario, const std::function<void()>& start, const std::vector<Step>& steps)
    {
        std::size_t next = 0;
        bool started = false;
        QElapsedTimer clock;
        clock.start();
        QTimer poll;
        poll.setInterval(5);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (next >= steps.size())
                return;
            // The limit spans the whole chain, as the clock is not restarted between steps. It
            // stands in this callback because the loop below gets no turn while start waits in a
            // window; closing the windows is meant to end that wait.
            if (clock.elapsed() > 20000) {
                ADD_FAILURE() << scenario << ": " << steps[next].window << " never opened";
                next = steps.size();
                closeAll();
                return;
            }
            QWidget* w = window(steps[next].window);
            if (!w)
                return;
            harvest(scenario + "/" + std::to_string(next));
            steps[next++].answer(w);
        });
        poll.start();
        // Started from a timer, so that it runs inside the loop below; while start waits, its own
        // event loops go on delivering the timeouts of poll.
        QTimer::singleShot(0, [&] {
            start();
            started = true;
        });
        while ((!started || next < steps.size()) && clock.elapsed() < 25000)
            QApplication::processEvents(QEventLoop::AllEvents, 20);
        poll.stop();
        QApplication::processEvents();
        closeAll();
    }

    // The two directories are declared first, so that they outlive the members that may have files
    // open in them.
    TempDir startup;
    TempDir settings;
    shell::Globals globals;
    ui::ScriptedUi ui;
    shell::WindowRegistry registry;
    std::unique_ptr<shell::MainWindow> frame;
    Texts texts;
    std::vector<std::string> clashes;
};

}  // namespace nr4::testing
