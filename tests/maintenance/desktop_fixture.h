#pragma once

// A start-up directory with copies of the lookup files the build made, a
// settings directory, and a desktop context whose windows are shown on their
// own and deleted with the fixture.
#include "platform/ui/scripted_ui.h"
#include "shell/globals.h"
#include "shell/qt_desktop.h"
#include "support/lookup_files.h"
#include "support/temp_dir.h"

#include <QPointer>
#include <QWidget>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace nr4::maintenance::testing {

class DesktopFixture : public ::testing::Test {
protected:
    nr4::testing::TempDir startup;
    nr4::testing::TempDir settings;
    shell::Globals globals;
    ui::ScriptedUi ui;
    std::vector<QPointer<QWidget>> documents;
    std::vector<std::string> helpTopics;
    shell::DesktopContext ctx{globals,
                              ui,
                              settings.path(),
                              [this](QWidget* w) {
                                  documents.emplace_back(w);
                                  w->show();
                              },
                              [this](const std::string& topic) { helpTopics.push_back(topic); },
                              {},
                              {}};

    DesktopFixture()
    {
        globals.update([this](shell::GlobalValues& g) { g.programDir = startup.path(); });
    }

    ~DesktopFixture() override
    {
        for (auto& d : documents)
            delete d.data();
    }

    // Both lookup files; without them a window finds no lookup file at all.
    void copyLookupFiles(bool french = true) { nr4::testing::copyLookupFiles(startup.path(), french); }

    // The language switch as the frame does it: the lookup file follows.
    void setFrench(bool french)
    {
        globals.update([french](shell::GlobalValues& g) {
            g.language = french ? Language::French : Language::English;
            g.lookupName = french ? "French.TPS" : "English.TPS";
        });
    }

    std::vector<std::string> shownTexts() const
    {
        std::vector<std::string> texts;
        for (const auto& s : ui.shown())
            texts.push_back(s.message.text);
        return texts;
    }
};

}  // namespace nr4::maintenance::testing
