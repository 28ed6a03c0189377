/*
 * Checks the program's preferences twice over: through the Preferences class, which holds the
 * rules, and through the window that puts them on screen. Check box choices reach the shared
 * globals at once, while the ini file is written only by a close that succeeds. Close looks the
 * province up in the lookup file, takes the default country from it, and refuses an unsuitable
 * province without writing anything. Several tests then read the ini file back, or run the
 * program's start again, to see that the choices last.
 */
#include "maintenance/desktop_fixture.h"
#include "maintenance/preferences.h"
#include "maintenance/preferences_window.h"
#include "platform/qt/lookup_entry_widget.h"
#include "shell/startup.h"
#include "store/file_set.h"

#include <QApplication>
#include <QCheckBox>
#include <QFocusEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>
#include <string>
#include <vector>

namespace nr4::maintenance {
namespace {

std::string str(const QString& s) { return s.toStdString(); }

class PreferencesTest : public testing::DesktopFixture {
protected:
    void SetUp() override
    {
        copyLookupFiles();
        ASSERT_TRUE(files.open(store::FileId::Lookup));
    }

    std::filesystem::path ini() const { return settings / "Kestrin.ini"; }
    // Reads the file afresh on each call. The fallback text tells a key that is missing from one
    // that is present but empty, as the schema folder is after it has been blanked.
    std::string key(const char* name) const { return settings::IniFile(ini()).read("Global", name, "<absent>"); }

    // Only the file names are bound when the fixture is built; the lookup file is opened in SetUp,
    // after it has been copied into place.
    store::FileSet files{globals.fileNamesSource()};
    records::RecordFile& lookup() { return files.file(store::FileId::Lookup); }
};

TEST_F(PreferencesTest, ProvinceDecidesTheDefaultCountryAndAllIsWritten)
{
    struct Case {
        const char* entered;
        const char* province;
        const char* provincePDL;
        const char* country;
        const char* countryPDL;
    };
    // Codes are accepted in either case and stored in capitals. The country follows from the
    // province: ON and QC give CAN, NY gives USA.
    const Case cases[] = {
        {"on", "ON", "328", "CAN", "4"},
        {"QC", "QC", "330", "CAN", "4"},
        {"ny", "NY", "370", "USA", "1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entered);
        Preferences prefs(globals, settings.path(), lookup());
        ASSERT_EQ(prefs.close(c.entered), PreferencesClose::Closed);
        EXPECT_EQ(key("DefaultProv"), c.province);
        EXPECT_EQ(key("DefaultProvPDL"), c.provincePDL);
        EXPECT_EQ(key("DefaultCountry"), c.country);
        EXPECT_EQ(key("DefaultCountryPDL"), c.countryPDL);
        const auto g = globals.get();
        EXPECT_EQ(g.defaultProv, c.province);
        EXPECT_EQ(std::to_string(g.defaultProvPDL), c.provincePDL);
        EXPECT_EQ(g.defaultCountry, c.country);
        EXPECT_EQ(std::to_string(g.defaultCountryPDL), c.countryPDL);

        // The next start reads the same choices.
        const auto next = shell::startUp({startup.path(), settings.path(), true, false}).values;
        EXPECT_EQ(next.defaultProv, c.province);
        EXPECT_EQ(std::to_string(next.defaultProvPDL), c.provincePDL);
        EXPECT_EQ(next.defaultCountry, c.country);
        EXPECT_EQ(std::to_string(next.defaultCountryPDL), c.countryPDL);
    }
}

TEST_F(PreferencesTest, NoProvinceOrOutsideIsRefusedAndNothingWritten)
{
    // Gives the globals a known default, so that the checks below can see it survive each refusal.
    globals.update([](shell::GlobalValues& g) {
        g.defaultProv = "ON";
        g.defaultProvPDL = 328;
    });
    // Refused are the code for outside in both cases, an empty entry, one of blanks only, an
    // unknown code, and CAN, which is a country's code and not a province's.
    for (const char* entered : {"ZZ", "zz", "", "  ", "XX", "CAN"}) {
        SCOPED_TRACE(entered);
        Preferences prefs(globals, settings.path(), lookup());
        // A check box change is waiting to be saved, so the absence of the ini file shows that a
        // refused province holds back the other preferences too.
        prefs.setGreenBar(false);
        EXPECT_EQ(prefs.close(entered), PreferencesClose::ProvinceRefused);
        EXPECT_FALSE(std::filesystem::exists(ini()));
        EXPECT_EQ(globals.get().defaultProv, "ON");
        EXPECT_EQ(globals.get().defaultProvPDL, 328);
    }
}

TEST_F(PreferencesTest, KeysAreWrittenInTheirOrder)
{
    // Keys already in the file keep their place; the rest follow in order.
    Preferences prefs(globals, settings.path(), lookup());
    ASSERT_EQ(prefs.close("BC"), PreferencesClose::Closed);
    const std::string text = nr4::testing::readFile(ini());
    const char* order[] = {"GreenBar=",       "PreviewFormsNR4=", "PreviewRprtsNR4=",  "DefaultProv=",
                           "DefaultProvPDL=", "DefaultCountry=",  "DefaultCountryPDL="};
    std::size_t at = text.find("[Global]");
    ASSERT_NE(at, std::string::npos);
    for (const char* k : order) {
        // The leading newline makes the key begin a line, and the search starts after the previous
        // key, so a key written out of order is not found.
        const auto next = text.find(std::string("\n") + k, at);
        ASSERT_NE(next, std::string::npos) << k << " after " << at << " in\n" << text;
        at = next + 1;
    }
}

TEST_F(PreferencesTest, CheckBoxesTakeEffectAtOnceAndAreSavedByClose)
{
    Preferences prefs(globals, settings.path(), lookup());
    EXPECT_TRUE(prefs.greenBar());
    prefs.setGreenBar(false);
    prefs.setPreviewForms(false);
    EXPECT_FALSE(globals.get().greenBar);
    EXPECT_FALSE(globals.get().previewForms);
    EXPECT_TRUE(globals.get().previewReports);
    // The globals have changed, yet nothing is on disk until close. Forms preview is switched back
    // on before that, so 1 is saved for it.
    EXPECT_FALSE(std::filesystem::exists(ini()));
    prefs.setPreviewForms(true);
    ASSERT_EQ(prefs.close("BC"), PreferencesClose::Closed);
    EXPECT_EQ(key("GreenBar"), "0");
    EXPECT_EQ(key("PreviewFormsNR4"), "1");
    EXPECT_EQ(key("PreviewRprtsNR4"), "1");
}

TEST_F(PreferencesTest, WithoutTheLookupFileOnlyTheCurrentDefaultCanBeKept)
{
    globals.update([](shell::GlobalValues& g) {
        g.defaultProv = "NY";
        g.defaultProvPDL = 370;
        g.defaultCountry = "USA";
        g.defaultCountryPDL = 1;
    });
    // This file set is never opened, so no province can be looked up. ON is refused, while ny is
    // accepted because it matches the current default apart from case; its number and country are
    // then taken from the globals.
    store::FileSet none(globals.fileNamesSource());
    Preferences prefs(globals, settings.path(), none.file(store::FileId::Lookup));
    EXPECT_EQ(prefs.close("ON"), PreferencesClose::ProvinceRefused);
    EXPECT_FALSE(std::filesystem::exists(ini()));
    ASSERT_EQ(prefs.close("ny"), PreferencesClose::Closed);
    EXPECT_EQ(key("DefaultProv"), "NY");
    EXPECT_EQ(key("DefaultProvPDL"), "370");
    EXPECT_EQ(key("DefaultCountry"), "USA");
}

TEST_F(PreferencesTest, WindowTextsInBothLanguages)
{
    struct Expected {
        bool french;
        const char* title;
        std::vector<std::string> labels;
        std::vector<std::string> checks;
        const char* close;
    };
    const Expected cases[] = {
        {false,
         "Preferences",
         {"The default province is", "Greenbar is the stripe which appears on", "reports to make them easier to read",
          "Reports and laser forms may be viewed", "on your monitor before printing.", "You can turn the preview off.",
          "The tax authority's schema packages, when a folder", "holds them, check every XML return written.",
          "&Schema folder"},
         {"Do you want greenbar on your reports?", "Always preview forms", "Always preview reports"},
         "Close"},
        {true,
         "Préférences",
         {"La province par défaut est", "Une bande verte est la rayure qui apparaît",
          "sur un rapport afin de le rendre plus lisible", "Les rapports et les formulaires lasers peuvent",
          "être visualisés sur votre écran avant l'impression.", "Vous pouvez désactiver cette prévisualisation.",
          "Les paquets de schémas de l'autorité fiscale,",
          "si un dossier les contient, vérifient chaque déclaration XML écrite.", "&Dossier des schémas"},
         {"Voulez-vous une bande verte sur vos rapports?", "Toujours prévisualiser les formulaires?",
          "Toujours prévisualiser les rapports?"},
         "&Fermer"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        setFrench(c.french);
        auto* w = PreferencesWindow::create(ctx);
        ctx.openDocument(w);
        EXPECT_EQ(str(w->windowTitle()), c.title);
        std::vector<std::string> labels;
        // The children come in the order they were added to the window, so the comparison covers
        // the order of the texts as well as their wording.
        for (auto* label : w->findChildren<QLabel*>())
            labels.push_back(str(label->text()));
        EXPECT_EQ(labels, c.labels);
        EXPECT_EQ((std::vector<std::string>{str(w->greenBar()->text()), str(w->previewForms()->text()),
                                            str(w->previewReports()->text())}),
                  c.checks);
        EXPECT_EQ(str(w->closeButton()->text()), c.close);
        EXPECT_EQ(str(w->schemaFolderButton()->text()), c.french ? "&Parcourir ..." : "&Browse ...");
        EXPECT_EQ(str(w->province()->edit()->text()), "BC");
        w->toolbarAction(windows::ToolbarAction::Help);
    }
    EXPECT_EQ(helpTopics, (std::vector<std::string>{"Preferences.htm", "Preferences.htm"}));
    EXPECT_TRUE(ui.shown().empty());
}

TEST_F(PreferencesTest, WindowKeepsARefusedProvinceOpenAndFlagged)
{
    auto* w = PreferencesWindow::create(ctx);
    ctx.openDocument(w);
    w->greenBar()->setChecked(false);
    EXPECT_FALSE(globals.get().greenBar);

    w->province()->edit()->setText("ZZ");
    w->closeButton()->click();
    EXPECT_TRUE(w->isVisible());
    EXPECT_TRUE(w->province()->edit()->property("flagged").toBool());
    EXPECT_FALSE(std::filesystem::exists(ini()));
    // Closing by the frame is refused the same way.
    EXPECT_FALSE(w->close());

    // An unknown code stays as typed when the mouse moves on to Close.
    w->province()->setFlagged(false);
    w->province()->edit()->setText("XX");
    // Sent directly with the mouse as its reason, to stand for a click on another control without
    // moving the real focus.
    QFocusEvent out(QEvent::FocusOut, Qt::MouseFocusReason);
    QApplication::sendEvent(w->province()->edit(), &out);
    EXPECT_EQ(str(w->province()->edit()->text()), "XX");
    w->closeButton()->click();
    EXPECT_TRUE(w->isVisible());
    EXPECT_TRUE(w->province()->edit()->property("flagged").toBool());
    EXPECT_FALSE(std::filesystem::exists(ini()));

    w->province()->edit()->setText("ny");
    ASSERT_TRUE(w->province()->commit());
    EXPECT_FALSE(w->province()->edit()->property("flagged").toBool());
    w->closeButton()->click();
    // Deletion is deferred, and processEvents alone does not carry it out here, so the waiting
    // delete events are sent explicitly. The guarded pointer in the documents then turns null.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(documents.back().isNull());  // closed and deleted
    EXPECT_EQ(key("DefaultProv"), "NY");
    EXPECT_EQ(key("DefaultCountry"), "USA");
    EXPECT_EQ(key("GreenBar"), "0");
}

TEST_F(PreferencesTest, SchemaFolderMustExistAndIsKeptForTheNextStart)
{
    auto* w = PreferencesWindow::create(ctx);
    ctx.openDocument(w);
    EXPECT_TRUE(str(w->schemaFolder()->text()).empty());

    // A folder that does not exist keeps the window open and writes nothing.
    w->schemaFolder()->setText(QString::fromStdString((startup / "no such folder").string()));
    w->closeButton()->click();
    EXPECT_TRUE(w->isVisible());
    EXPECT_TRUE(w->schemaFolder()->property("flagged").toBool());
    EXPECT_FALSE(std::filesystem::exists(ini()));
    EXPECT_TRUE(globals.get().schemaFolder.empty());

    const auto chosen = startup / "schemas";
    std::filesystem::create_directory(chosen);
    // The folder is handed to the scripted user interface before the click, because the button
    // asks for it while click() is running.
    ui.chooseFolderNext(chosen);
    w->schemaFolderButton()->click();
    EXPECT_EQ(str(w->schemaFolder()->text()), chosen.string());
    w->closeButton()->click();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(documents.back().isNull());
    EXPECT_EQ(key("SchemaFolderNR4"), chosen.string());
    EXPECT_EQ(globals.get().schemaFolder, chosen.string());
    EXPECT_EQ(shell::startUp({startup.path(), settings.path(), true, false}).values.schemaFolder, chosen.string());

    // Blanked, the returns are no longer checked.
    Preferences prefs(globals, settings.path(), lookup());
    EXPECT_EQ(prefs.schemaFolder(), chosen.string());
    // An entry of blanks only counts as no folder. The key is still written, with an empty value,
    // and the globals are emptied too.
    prefs.setSchemaFolder("  ");
    ASSERT_EQ(prefs.close("BC"), PreferencesClose::Closed);
    EXPECT_EQ(key("SchemaFolderNR4"), "");
    EXPECT_TRUE(globals.get().schemaFolder.empty());
}

TEST_F(PreferencesTest, MissingLookupFileIsReportedAndTheWindowOpens)
{
    setFrench(true);
    // In French the lookup rows come from this file, so removing it leaves the window without
    // them.
    std::filesystem::remove(startup / "French.TPS");
    auto* w = PreferencesWindow::create(ctx);
    ASSERT_TRUE(w);
    ctx.openDocument(w);
    // The missing file is told in a single notice and does not stop the window from opening. BC
    // can still be saved at the end because it is the current default.
    ASSERT_EQ(ui.shown().size(), 1u);
    EXPECT_EQ(ui.shown()[0].message.kind, ui::MessageKind::Notice);
    EXPECT_NE(ui.shown()[0].message.text.find("French.TPS"), std::string::npos);
    EXPECT_EQ(str(w->province()->edit()->text()), "BC");
    w->closeButton()->click();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(documents.back().isNull());
    EXPECT_EQ(key("DefaultProv"), "BC");
}

}  // namespace
}  // namespace nr4::maintenance
