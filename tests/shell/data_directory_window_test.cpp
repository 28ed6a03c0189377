/*
 * Drives the two Qt windows through their own widgets, filling the entry and clicking buttons, and
 * reads the outcome from the captions, the Globals, the status callback or result(). The rules for
 * directories have their own tests without Qt; here it matters that the widgets reach them.
 * Messages go to a ScriptedUi, so no real dialog blocks a test. A QApplication must exist before
 * these tests run, since Qt widgets cannot be made without one.
 */
#include "shell/data_directory_window.h"

#include "platform/ui/scripted_ui.h"
#include "shell/qt_desktop.h"
#include "support/temp_dir.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace nr4::shell {
namespace {

namespace fs = std::filesystem;

// The ampersands belong to the texts that Qt returns and mark the shortcut letter. OK reads the
// same in both languages and has no field.
struct Captions {
    Language language;
    const char* title;
    const char* prompt;
    const char* select;
    const char* create;
    const char* cancel;
    const char* createTip;
};

TEST(DataPathWindow, OpensWithTheTextsOfTheLanguageOfTheMomentAndTheDataDirectory)
{
    const Captions cases[] = {
        {Language::English, "Data files", "are located in this directory", "&Select", "Create a &Directory", "Cancel",
         "Create a NEW directory"},
        {Language::French, "Les données", "se trouvent dans ce répertoire", "&Sélectionner", "&Créer un répertoire",
         "&Annuler", "Créer un NOUVEAU répertoire"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        Globals globals;
        globals.update([&](GlobalValues& v) {
            v.language = c.language;
            v.dataPath = "/srv/nr4/";
        });
        ui::ScriptedUi ui;
        // The settings folder need not exist, because this test opens the window and saves
        // nothing.
        DesktopContext context{globals, ui, fs::path("/nowhere"), {}, {}, {}, {}};
        DataPathWindow window(context);
        // Switching later does not change an open window.
        globals.update([](GlobalValues& v) {
            v.language = v.language == Language::French ? Language::English : Language::French;
        });

        EXPECT_EQ(window.windowTitle().toStdString(), c.title);
        EXPECT_EQ(window.prompt()->text().toStdString(), c.prompt);
        EXPECT_EQ(window.okButton()->text().toStdString(), "OK");
        EXPECT_EQ(window.selectButton()->text().toStdString(), c.select);
        EXPECT_EQ(window.createButton()->text().toStdString(), c.create);
        EXPECT_EQ(window.createButton()->toolTip().toStdString(), c.createTip);
        EXPECT_EQ(window.cancelButton()->text().toStdString(), c.cancel);
        EXPECT_EQ(window.entry()->text().toStdString(), "/srv/nr4/");
        // The field accepts 250 characters, but a directory must be shorter than that with its
        // separator, so a full field can still be refused on OK.
        EXPECT_EQ(window.entry()->maxLength(), 250);
    }
}

TEST(DataPathWindow, ButtonsActOnWhatTheEntryHolds)
{
    testing::TempDir tmp;
    fs::create_directories(tmp / "settings");
    const std::string sep(1, static_cast<char>(fs::path::preferred_separator));
    const std::string opened = (tmp / "old").string() + sep;
    // Has no final separator, to show that OK puts the finished form in the globals and also back
    // in the entry.
    const std::string typed = (tmp / "new").string();
    Globals globals;
    globals.update([&](GlobalValues& v) { v.dataPath = opened; });
    ui::ScriptedUi ui;
    // Declared before the window because the callback holds it by reference and closing the window
    // still writes to it.
    std::string zone3;
    DesktopContext context{globals, ui, tmp / "settings", {}, {}, {}, [&](const std::string& s) { zone3 = s; }};
    DataPathWindow window(context);
    window.show();

    window.entry()->setText(QString::fromStdString(typed));
    ui.answer(Button::No);  // no payer file there: do not use it yet
    window.okButton()->click();
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(ui.lastMessage().title, "Empty Datapath");
    EXPECT_EQ(globals.get().dataPath, typed + sep);
    EXPECT_EQ(window.entry()->text().toStdString(), typed + sep);

    // The close box is Cancel: the change is questioned, Yes puts the opening directory back.
    ui.answer(Button::Yes);
    window.close();
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(ui.lastMessage().title, "Datapath confusion");
    EXPECT_EQ(globals.get().dataPath, opened);
    EXPECT_EQ(zone3, "Data Dir = " + (tmp / "old").string());
}

// The blocks show two ways to a result. After a successful doIt it is the created directory with
// its separator; after a refusal and then Cancel it is the directory passed in, and the refused
// text is dropped.
TEST(NewDirectoryWindow, DoItCreatesAndCancelGivesBackTheDirectoryPassedIn)
{
    testing::TempDir tmp;
    const std::string sep(1, static_cast<char>(fs::path::preferred_separator));
    ui::ScriptedUi ui;
    {
        NewDirectoryWindow dialog(ui, Language::French, "/passed/");
        EXPECT_EQ(dialog.windowTitle().toStdString(), "Répertoire à créer");
        EXPECT_EQ(dialog.doItButton()->text().toStdString(), "&Exécuter");
        EXPECT_EQ(dialog.cancelButton()->text().toStdString(), "&Annuler");
        EXPECT_EQ(dialog.entry()->maxLength(), 250);
        EXPECT_EQ(dialog.entry()->text().toStdString(), "/passed/");
        dialog.entry()->setText(QString::fromStdString((tmp / "a" / "b").string()));
        dialog.doItButton()->click();
        EXPECT_EQ(dialog.result(), (tmp / "a" / "b").string() + sep);
        EXPECT_TRUE(fs::is_directory(tmp / "a" / "b"));
    }
    {
        NewDirectoryWindow dialog(ui, Language::English, "/passed/");
        dialog.entry()->setText("relative");
        dialog.doItButton()->click();
        EXPECT_EQ(ui.lastMessage().title, "Incorrect format");
        dialog.cancelButton()->click();
        EXPECT_EQ(dialog.result(), "/passed/");
    }
}

}  // namespace
}  // namespace nr4::shell
