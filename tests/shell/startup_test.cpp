/*
 * The tests run startUp on two temporary directories, one for the program and one for the
 * settings, and check the values, notices and operator count it returns. What a start reads comes
 * from Kestrin.ini and USERS.TPS, so a test prepares those files first and often reads the
 * settings back afterwards to see what was written. The chosen tax year and the installed message
 * table belong to the whole process, not to the fixture, so a change to either can reach later
 * tests. The last test needs no start: it checks how faults in year descriptions are worded.
 */
#include "platform/records/owner.h"
#include "platform/settings/ini_file.h"
#include "shell/startup.h"
#include "shell/working_year.h"
#include "store/lookup_file.h"
#include "store/tax_years.h"
#include "store/file_set.h"
#include "support/temp_dir.h"
#include "store/users_file.h"

#include <gtest/gtest.h>

namespace nr4::shell {
namespace {

namespace fs = std::filesystem;
using testing::readFile;
using testing::TempDir;
using testing::writeFile;

// GoogleTest builds a new fixture for each test, so both directories are new each time. Within one
// test they persist, and calling start() again acts like launching the program again over the
// files the previous run left.
class Startup : public ::testing::Test {
protected:
    TempDir startupDir;
    TempDir settingsDir;

    StartupOutcome start() { return startUp({startupDir.path(), settingsDir.path()}); }
    // Each call makes a new IniFile, so a check after start() does not depend on an object created
    // before the start wrote its settings.
    settings::IniFile kestrin() { return settings::IniFile(settingsDir / "Kestrin.ini"); }

    // Works through a file set of its own, which is gone on return, so start() opens the operator
    // file afresh. Repeated calls add to the same file. A failed ASSERT leaves only this helper,
    // not the test that called it.
    void addOperators(std::initializer_list<const char*> names)
    {
        store::FileNames n;
        n.programDir = startupDir.path();
        store::FileSet files([n] { return n; });
        ASSERT_TRUE(files.open(store::FileId::Users));
        auto& users = files.file(store::FileId::Users);
        for (const char* name : names) {
            ASSERT_TRUE(users.prime());
            ASSERT_TRUE(users.record().setText(store::usr("USERNAME"), name));
            ASSERT_TRUE(users.insert());
        }
    }
};

TEST_F(Startup, TheWorkingYearIsReadFromBesideTheDataDirectoryAndOneNotOfferedIsToldAndPassedOver)
{
    // The destructor puts 2016 back on every way out, including the early return of a failed
    // ASSERT, because the chosen year outlives the test.
    struct Reset {
        ~Reset() { store::TaxYear::choose(2016); }
    } reset;
    const std::string dir = store::withTrailingSeparator(startupDir.path().string());

    // Saving writes the year as plain text to the settings file, and the following start takes it
    // from there: 2026 leads to NR4P260.TPS and NR4C260.TPS, where 2016 gives NR4P160.TPS. The
    // returned values and the process-wide current year must agree.
    ASSERT_TRUE(saveWorkingYear(settingsDir.path(), *store::TaxYear::working(2026)));
    EXPECT_EQ(kestrin().read("Initialization", "TaxYearVANTRO"), "2026");
    auto out = start();
    EXPECT_EQ(out.values.currentTaxYear.number(), 2026);
    EXPECT_EQ(store::TaxYear::current().number(), 2026);
    EXPECT_EQ(out.values.fileParent, dir + "NR4P260.TPS");
    EXPECT_EQ(out.values.fileChild, dir + "NR4C260.TPS");
    EXPECT_TRUE(out.notices.empty());

    // 2017 is 2016's next, not a working year of its own.
    const struct {
        // Kept as text because a saved setting need not be a number: "20x6" has to appear in the
        // notice exactly as it was stored.
        const char* saved;
        const char* language;
        const char* title;
        const char* text;
    } refused[] = {
        {"2017", "0", "Tax Year Not Offered",
         "The saved tax year 2017 is not offered; the program works on 2016.|"
         "The years offered are 2016 (with 2017), 2025, 2026."},
        {"20x6", "1", "Année d'imposition non offerte",
         "L'année d'imposition enregistrée 20x6 n'est pas offerte; le logiciel travaille sur 2016.|"
         "Les années offertes sont 2016 (avec 2017), 2025, 2026."},
    };
    for (const auto& r : refused) {
        SCOPED_TRACE(r.saved);
        // The start above left 2026 chosen, so each round is put back to 2016 before the refused
        // setting is tried.
        store::TaxYear::choose(2016);
        kestrin().write("Initialization", "TaxYearVANTRO", r.saved);
        kestrin().write("Global", "Language", r.language);
        out = start();
        EXPECT_EQ(out.values.currentTaxYear.number(), 2016);
        EXPECT_EQ(out.values.fileParent, dir + "NR4P160.TPS");
        ASSERT_EQ(out.notices.size(), 1u);
        EXPECT_EQ(out.notices[0].title, r.title);
        EXPECT_EQ(out.notices[0].text, r.text);
        // The setting is left for the user to choose again, not overwritten.
        EXPECT_EQ(kestrin().read("Initialization", "TaxYearVANTRO"), r.saved);
    }
    // The last round ran in French, so the English table is installed again for the tests that
    // follow.
    installMessageTable(Language::English);
}

TEST_F(Startup, FirstStartUsesTheStartupDirectoryAndWritesItBack)
{
    // Neither directory holds a file yet, so what is checked here is the built-in defaults. The
    // data path falls back to the start-up directory, gains a trailing separator and is stored in
    // that form.
    const auto out = start();
    const auto& v = out.values;
    const std::string expected = store::withTrailingSeparator(startupDir.path().string());
    EXPECT_EQ(v.dataPath, expected);
    EXPECT_EQ(kestrin().read("Initialization", "DataPathVANTRO"), expected);
    EXPECT_EQ(v.fileParent, expected + "NR4P160.TPS");
    EXPECT_EQ(v.fileChild, expected + "NR4C160.TPS");
    EXPECT_TRUE(v.previewForms);
    EXPECT_TRUE(v.previewReports);
    EXPECT_TRUE(v.greenBar);
    EXPECT_EQ(v.defaultProv, "BC");
    EXPECT_EQ(v.defaultProvPDL, 183);
    EXPECT_EQ(v.defaultCountry, "CAN");
    EXPECT_EQ(v.defaultCountryPDL, 4);
    EXPECT_EQ(v.language, Language::English);
    EXPECT_EQ(v.lookupName, "English.TPS");
    EXPECT_EQ(v.helpFile, "NR4Help08.chm");
    EXPECT_EQ(v.user, 0);
    // Zero is a known count here; a file that cannot be counted gives no number at all, as a later
    // test shows.
    EXPECT_EQ(out.operatorsOnFile, 0);
    EXPECT_TRUE(fs::exists(startupDir / "USERS.TPS")) << "the operator file is created in the start-up directory";
    EXPECT_TRUE(out.notices.empty());
}

TEST_F(Startup, ReadsThePreparedSettingsKeepingTheRestOfTheFile)
{
    // The comment line, the foreign key Other, the unrelated section and the CRLF endings are
    // there to prove that a start changes nothing but the data path.
    const std::string before
        = "; shared with other programs\r\n[Initialization]\r\nDataPathVANTRO=/srv/office\r\nOther=1\r\n\r\n"
          "[Global]\r\nLanguage=1\r\nGreenBar=0\r\nDefaultProv=**\r\nDefaultProvPDL=190\r\nDefaultCountry=USA\r\n"
          "DefaultCountryPDL=1\r\nPreviewFormsNR4=0\r\n[NR4 slips]\r\nPrinter=Laser 4\r\n";
    writeFile(settingsDir / "Kestrin.ini", before);
    const auto v = start().values;
    EXPECT_EQ(v.dataPath, "/srv/office/");
    EXPECT_EQ(v.defaultProv, "BC") << "\"**\" means the built-in province";
    EXPECT_EQ(v.defaultProvPDL, 190) << "the stored row id is kept";
    EXPECT_EQ(v.defaultCountry, "USA");
    EXPECT_FALSE(v.greenBar);
    EXPECT_FALSE(v.previewForms);
    // PreviewFormsNR4=0 switches off the forms only; no key is given for the reports, so they keep
    // their default.
    EXPECT_TRUE(v.previewReports);
    EXPECT_EQ(v.language, Language::French) << "the saved language is honoured";
    EXPECT_EQ(v.lookupName, "French.TPS");
    EXPECT_EQ(v.helpFile, "NR4Aide08.chm");
    std::string after = before;
    // The 11 characters of "/srv/office" become the same path with a separator at its end. The
    // whole file is then compared, so any other changed byte fails the test.
    after.replace(after.find("/srv/office"), 11, "/srv/office/");
    EXPECT_EQ(readFile(settingsDir / "Kestrin.ini"), after);
    // The status line shows the path without the trailing separator that the stored value carries.
    EXPECT_EQ(dataDirectoryStatus(v), "Répertoire = /srv/office");
    installMessageTable(Language::English);
}

TEST_F(Startup, AnotherDefaultProvinceAndTheBrandRule)
{
    writeFile(settingsDir / "Kestrin.ini", "[Global]\nDefaultProv=ON\nDefaultProvPDL=187\n");
    auto v = start().values;
    EXPECT_EQ(v.defaultProv, "ON");
    EXPECT_EQ(v.defaultProvPDL, 187);

    // No province is named in this content, so QC and its row id can only come from Ravik=1.
    writeFile(settingsDir / "Kestrin.ini", "[Global]\nRavik=1\n");
    v = start().values;
    EXPECT_TRUE(v.ravikBrand);
    EXPECT_EQ(v.defaultProv, "QC");
    EXPECT_EQ(v.defaultProvPDL, store::lookupRow::provinceQC);
}

TEST_F(Startup, OnlyASingleOperatorBecomesCurrent)
{
    // With one operator on file the start can pick a user, and the value is that operator's id,
    // above 0. Once Bruno joins Anne the choice is open, so user goes back to 0 while the count
    // says 2.
    addOperators({"Anne"});
    auto out = start();
    EXPECT_GT(out.values.user, 0);
    EXPECT_EQ(out.operatorsOnFile, 1);
    addOperators({"Bruno"});
    out = start();
    EXPECT_EQ(out.values.user, 0);
    EXPECT_EQ(out.operatorsOnFile, 2);
}

TEST_F(Startup, OperatorsThatCannotBeCountedAreReportedInTheUsersLanguageNotTakenForNone)
{
    std::vector<std::string> names;
    // The file has to be large enough for damage to its second half to hit something the count
    // must read.
    for (int i = 0; i < 3000; ++i)
        names.push_back("Operator " + std::to_string(i));
    {
        // This file set lives in an inner block so that it is closed before the file is damaged on
        // disk.
        store::FileNames n;
        n.programDir = startupDir.path();
        store::FileSet files([n] { return n; });
        ASSERT_TRUE(files.open(store::FileId::Users));
        auto& users = files.file(store::FileId::Users);
        // One transaction spans all the inserts, and they are kept by the commit() after the loop.
        records::Transaction tx(files.owner(), {&users});
        ASSERT_TRUE(tx.begun());
        for (const auto& name : names) {
            ASSERT_TRUE(users.prime());
            ASSERT_TRUE(users.record().setText(store::usr("USERNAME"), name));
            ASSERT_TRUE(users.insert());
        }
        ASSERT_TRUE(tx.commit());
    }
    testing::damageSecondHalf(startupDir / "USERS.TPS");

    const struct {
        const char* language;
        const char* words;
    } cases[] = {{"0", "attempting to access a record from the"},
                 {"1", "en essayant d'accéder à un enregistrement du fichier"}};
    // The language is written before each start, so the notice must already follow it. The damage
    // stays in place, and both rounds meet the same failure.
    for (const auto& c : cases) {
        kestrin().write("Global", "Language", c.language);
        const auto out = start();
        EXPECT_FALSE(out.operatorsOnFile) << "a file that cannot be counted holds no known number of operators";
        EXPECT_EQ(out.values.user, 0);
        ASSERT_EQ(out.notices.size(), 1u) << c.language;
        EXPECT_NE(out.notices[0].text.find(c.words), std::string::npos) << out.notices[0].text;
        EXPECT_NE(out.notices[0].text.find("USERS.TPS"), std::string::npos) << out.notices[0].text;
    }
}

TEST_F(Startup, AnUnreadableSettingsFileGivesTheDefaultsAndANotice)
{
    // The explicit length of 20 keeps the zero byte inside the string; without it the text would
    // end after "[Global]". The count is 8 + 1 + 10 + 1.
    writeFile(settingsDir / "Kestrin.ini", std::string("[Global]\0Language=1\n", 20));
    const auto out = start();
    // The file does contain Language=1, which would mean French, so English shows that nothing was
    // taken from a file that failed to read.
    EXPECT_EQ(out.values.language, Language::English);
    EXPECT_EQ(out.values.dataPath, store::withTrailingSeparator(startupDir.path().string()));
    ASSERT_EQ(out.notices.size(), 1u);
    EXPECT_EQ(out.notices[0].title, "Settings Not Read");
    EXPECT_NE(out.notices[0].text.find("Kestrin.ini"), std::string::npos);
    EXPECT_EQ(readFile(settingsDir / "Kestrin.ini").size(), 20u) << "a file that could not be read is not overwritten";
}

TEST_F(Startup, TwoSwitchesReturnToTheStartingLanguageAndKey)
{
    Globals globals;
    // With no settings file the start gives English. Each switch below must then change the
    // globals, the stored setting and the installed message table together, or the next start
    // would disagree with the screen.
    globals.update([&](GlobalValues& v) { v = start().values; });
    switchLanguage(globals, settingsDir.path());
    EXPECT_EQ(globals.get().language, Language::French);
    EXPECT_EQ(globals.get().lookupName, "French.TPS");
    EXPECT_EQ(kestrin().read("Global", "Language"), "1");
    EXPECT_EQ(installedMessageTable().language(), Language::French);
    switchLanguage(globals, settingsDir.path());
    EXPECT_EQ(globals.get().language, Language::English);
    EXPECT_EQ(globals.get().helpFile, "NR4Help08.chm");
    EXPECT_EQ(kestrin().read("Global", "Language"), "0");
    EXPECT_EQ(installedMessageTable().language(), Language::English);
}

}  // namespace
}  // namespace nr4::shell

namespace nr4::shell {
namespace {

TEST(YearFaults, TheNoticeNamesEachRefusedFileAndLineInTheUsersLanguage)
{
    const store::TaxYears years({
        {"2030.year", "year = 2030\n[faces]\ncolour = blue\n"},
        {"2031.year", {}, true},
    });
    // This is a lower bound, and the checks below search for the two expected lines, so further
    // faults reported for these descriptions do not fail the test.
    ASSERT_GE(years.faults().size(), 2u);
    const auto english = yearFaultNotice(years.faults(), Language::English);
    const auto french = yearFaultNotice(years.faults(), Language::French);
    EXPECT_NE(english.text.find("|2030.year, line 3: the key \"colour\" is not known here."), std::string::npos)
        << english.text;
    EXPECT_NE(english.text.find("|2031.year: the file could not be read."), std::string::npos) << english.text;
    EXPECT_NE(french.text.find("|2030.year, ligne 3 : la clé « colour » est inconnue ici."), std::string::npos)
        << french.text;
    EXPECT_NE(french.title, english.title);

    // Built by hand, so only the wording is tested and not the parsing. The value looks like a
    // date, but February has no 30th day.
    store::DescriptionFault bad{"2030.year", 9, store::DescriptionFaultKind::BadValue, "due", "2030-02-30"};
    EXPECT_EQ(yearFaultText(bad, Language::English),
              "2030.year, line 9: \"2030-02-30\" is not a value that due takes.");
}

}  // namespace
}  // namespace nr4::shell
