/*
 * Checks how a data directory is judged, created, chosen and saved. Plain tables first pin the
 * messages, path formats and limits; then NewDirectory works on a temporary directory, and
 * DataPathSession runs through a shared fixture. A ScriptedUi plays the user: answers are queued
 * before the call that asks, and the messages shown are read afterwards. Session tests compare the
 * outcome in the Globals, in the ini file on disk and in the status texts. The tax year is shared
 * by the whole process, so the tests that change it put 2016 back.
 */
#include "shell/data_directory.h"

#include "platform/settings/ini_file.h"
#include "platform/ui/scripted_ui.h"
#include "shell/globals.h"
#include "shell/startup.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace nr4::shell {
namespace {

namespace fs = std::filesystem;
using ui::Beep;
using ui::Button;
using ui::Icon;
using ui::MessageKind;

const std::string sep(1, static_cast<char>(fs::path::preferred_separator));

// Adds no final separator, so tests use it for unfinished input and check that the separator gets
// added; dir() in the fixture gives the finished form.
std::string dirString(const fs::path& path) { return path.string(); }

// --- messages -----------------------------------------------------------------

struct MessageCase {
    // Each row holds the fields that vary. Beep, icon and button list have no column because the
    // loop derives them from the kind.
    ui::Message message;
    MessageKind kind;
    std::string title;
    std::string text;
    Button defaultButton;
};

// Texts must match character for character, bars and doubled blanks included. The confusion
// question defaults to No in English but to Yes in French, so the default keeps the edited
// directory in one language and abandons it in the other.
TEST(DataDirectoryMessages, ExactTextsButtonsIconsAndBeepsInBothLanguages)
{
    const auto E = Language::English;
    const auto F = Language::French;
    const auto Q = MessageKind::Question;
    const auto N = MessageKind::Notice;
    const MessageCase cases[] = {
        {emptyDataPathMessage(E), Q, "Empty Datapath",
         "Currently there are no data|files in your selected directory. |Do you want to use this directory?",
         Button::Yes},
        {emptyDataPathMessage(F), Q, "Chemin de données vide",
         "Présentement il n'y a pas de fichiers|de données dans le répertoire choisi.|Voulez-vous utiliser ce "
         "répertoire?",
         Button::Yes},
        {emptyYearMessage(F, 2026), Q, "Année d'imposition vide",
         "Il n'y a pas encore de fichiers de données de l'année 2026|dans le répertoire choisi.|Voulez-vous la "
         "commencer comme une année vide?",
         Button::Yes},
        {dataPathConfusionMessage(E), Q, "Datapath confusion",
         "The data directory has been modified.|Do you want this change to be abandoned?", Button::No},
        {dataPathConfusionMessage(F), Q, "Trouble de chemin de données",
         "Le répertoire de données a été modifié.|Voulez-vous délaisser cette modification?", Button::Yes},
        {incorrectFormatMessage(E, PathForm::Windows), N, "Incorrect format",
         "The correct format is:||Drive letter  +  Colon  +  Back slash + Sub-directories||Example:  C:\\ZENTH\\data",
         Button::Ok},
        {incorrectFormatMessage(E, PathForm::Posix), N, "Incorrect format",
         "The correct format is:||Slash  +  Sub-directories, without ? or *||Example:  /home/zenth/data", Button::Ok},
        {incorrectFormatMessage(F, PathForm::Posix), N, "Format erroné",
         "Voici le format juste :||Barre oblique + Sous-répertoires, sans ? ni *||Exemple :  /home/zenth/données",
         Button::Ok},
        {incorrectFormatMessage(F, PathForm::Windows), N, "Format erroné",
         "Voici le format juste :||Lettre du lecteur + Deux-points + Barre oblique + Sous-répertoires||Exemple :  "
         "C:\\ZENTH\\données",
         Button::Ok},
        {cannotCreateDirectoryMessage(E), N, "Can't create this directory",
         "The program is unable to create the requested|directory. Either try to create a different directory|or "
         "create it under Windows Explorer and then select it.",
         Button::Ok},
        {cannotCreateDirectoryMessage(F), N, "Impossible de créer ce répertoire",
         "Le logiciel ne peut créer le répertoire demandé.|Essayez soit de créer un autre répertoire soit de le "
         "créer|dans l'Explorateur Windows et ensuite le sélectionner.",
         Button::Ok},
        {invalidDirectoryMessage(E, DirectoryProblem::TooLong), N, "Invalid directory",
         "This directory is too long:|it must be shorter than 250 characters.", Button::Ok},
        {invalidDirectoryMessage(F, DirectoryProblem::NameTooLong), N, "Répertoire invalide",
         "Un nom de répertoire peut contenir|au plus 100 caractères.", Button::Ok},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        EXPECT_EQ(c.message.kind, c.kind);
        EXPECT_EQ(c.message.title, c.title);
        EXPECT_EQ(c.message.text, c.text);
        EXPECT_EQ(c.message.defaultButton, c.defaultButton);
        EXPECT_EQ(c.message.beep, Beep::Exclamation);
        if (c.kind == Q) {
            EXPECT_EQ(c.message.icon, Icon::Exclamation);
            EXPECT_EQ(c.message.buttons, (std::vector<Button>{Button::Yes, Button::No}));
        } else {
            EXPECT_EQ(c.message.icon, Icon::Information);
            EXPECT_EQ(c.message.buttons, std::vector<Button>{Button::Ok});
        }
    }
}

// --- rules as pure functions ----------------------------------------------------

struct FormatCase {
    PathForm form;
    std::string typed;
    // The path in the form to go on with, or nullopt for a refusal. It can differ from typed: d:\x
    // with blanks behind it becomes D:\x.
    std::optional<std::string> checked;
};

TEST(NewDirectoryFormat, AcceptedAndRefusedFormsOfBothPlatforms)
{
    const auto W = PathForm::Windows;
    const auto P = PathForm::Posix;
    const auto refused = std::nullopt;
    const FormatCase cases[] = {
        // Only the first character is upper-cased; trailing blanks do not count.
        {W, R"(c:\new\two)", R"(C:\new\two)"},
        {W, R"(C:\ZENTH\data\)", R"(C:\ZENTH\data\)"},
        {W, "d:\\x   ", "D:\\x"},
        {W, "C:", refused},
        {W, R"(1:\x)", refused},
        {W, R"(C;\x)", refused},
        {W, "C:/x", refused},
        {W, R"(C:\a?b)", refused},
        {W, R"(C:\a*)", refused},
        {W, R"(C:\)", refused},
        {W, "C:\\   ", refused},
        {W, R"( C:\x)", refused},
        {W, "", refused},
        {P, "/new/two", "/new/two"},
        {P, "/new/two/", "/new/two/"},
        {P, "/x  ", "/x"},
        {P, "new/two", refused},
        {P, "~/data", refused},
        {P, " /x", refused},
        {P, "/", refused},
        {P, "///", refused},
        {P, "/a?b", refused},
        {P, "/a/*", refused},
        {P, R"(C:\x)", refused},
        {P, "", refused},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE((c.form == W ? "Windows: '" : "POSIX: '") + c.typed + "'");
        EXPECT_EQ(checkNewDirectoryFormat(c.typed, c.form), c.checked);
    }
}

// Each level is the whole path down to that name, so the levels can be created in the order
// returned. Doubled and final separators add no level: //a//b gives /a and /a/b. directoryNames
// gives the bare names without the drive.
TEST(NewDirectoryFormat, LevelsAreBuiltOneBelowTheOtherFromTheRoot)
{
    using Levels = std::vector<std::string>;
    EXPECT_EQ(directoryLevels(R"(C:\new\two)", PathForm::Windows), (Levels{R"(C:\new)", R"(C:\new\two)"}));
    EXPECT_EQ(directoryLevels(R"(C:\new\\two\)", PathForm::Windows), (Levels{R"(C:\new)", R"(C:\new\two)"}));
    EXPECT_EQ(directoryLevels("/new/two/", PathForm::Posix), (Levels{"/new", "/new/two"}));
    EXPECT_EQ(directoryLevels("//a//b", PathForm::Posix), (Levels{"/a", "/a/b"}));
    EXPECT_EQ(directoryNames(R"(C:\ZENTH\data)", PathForm::Windows), (Levels{"ZENTH", "data"}));
}

struct ProblemCase {
    PathForm form;
    std::string dir;
    DirectoryProblem problem;
};

// The total must stay under 250 with the final separator, typed or not: 248 + 1 = 249 passes, 249
// + 1 = 250 is TooLong. A single name of 247 characters passes here, as the limit of 100 for a
// name is applied when creating. POSIX accepts < > | and ", which Windows refuses. The row with a
// null byte states its length, 4, because the literal alone would end at that byte.
TEST(DataDirectoryProblem, LengthCountsCharactersWithTheFinalSeparatorAndBadCharactersPerPlatform)
{
    const auto W = PathForm::Windows;
    const auto P = PathForm::Posix;
    const std::string d248 = "/" + std::string(247, 'd');  // 249 with its separator
    // 1 + 246 + 1 makes 248 characters but 249 bytes. With the separator that is 250 bytes, so a
    // limit counted in bytes would refuse this path.
    const std::string e248 = "/" + std::string(246, 'd') + "é";  // two bytes, one character
    const ProblemCase cases[] = {
        {P, d248, DirectoryProblem::None},
        {P, d248 + "/", DirectoryProblem::None},
        {P, e248, DirectoryProblem::None},
        {P, d248 + "d", DirectoryProblem::TooLong},
        {P, d248 + "d/", DirectoryProblem::TooLong},
        {P, "   ", DirectoryProblem::Blank},
        {P, "", DirectoryProblem::Blank},
        {P, std::string("/a\0b", 4), DirectoryProblem::BadCharacter},
        {P, "/a\nb", DirectoryProblem::BadCharacter},
        {P, "/a<b>|\"?*", DirectoryProblem::None},
        {W, R"(C:\data\)", DirectoryProblem::None},
        {W, R"(C:\a<b)", DirectoryProblem::BadCharacter},
        {W, R"(C:\a>b)", DirectoryProblem::BadCharacter},
        {W, R"(C:\a"b)", DirectoryProblem::BadCharacter},
        {W, R"(C:\a|b)", DirectoryProblem::BadCharacter},
        {W, "C:\\a\tb", DirectoryProblem::BadCharacter},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dir.substr(0, 20));
        EXPECT_EQ(dataDirectoryProblem(c.dir, c.form), c.problem);
    }
}

// --- CreateNewDir ---------------------------------------------------------------

TEST(NewDirectory, CreatesEachMissingLevelAndReturnsTheDirectoryWithItsSeparator)
{
    testing::TempDir tmp;
    ui::ScriptedUi ui;
    // The third argument is what cancel() returns at the end, even after doIt has succeeded twice.
    NewDirectory dialog(ui, Language::English, "/passed/in/");

    const std::string typed = dirString(tmp / "new" / "two");
    ASSERT_FALSE(fs::exists(tmp / "new"));
    EXPECT_EQ(dialog.doIt(typed), typed + sep);
    EXPECT_TRUE(fs::is_directory(tmp / "new"));
    EXPECT_TRUE(fs::is_directory(tmp / "new" / "two"));
    EXPECT_TRUE(ui.shown().empty());

    // Again: every level exists now, which is no error.
    EXPECT_EQ(dialog.doIt(typed + sep), typed + sep);
    EXPECT_TRUE(ui.shown().empty());
    EXPECT_EQ(dialog.cancel(), "/passed/in/");
}

// A refusal gives nullopt, one message with one beep, and nothing on disk, so the checks have to
// come before the first level is made. The expected messages come from the functions whose texts
// the first test pins.
TEST(NewDirectory, RefusedFormsShowTheirMessageAndCreateNothing)
{
    testing::TempDir tmp;
    const std::string base = dirString(tmp.path()) + sep;
    // Three names of 90 and two separators make 272 characters, over the limit for a path, while
    // each name stays under 100. The refusal is thus TooLong and not NameTooLong.
    const std::string level(90, 'n');
    const auto E = Language::English;
    const struct {
        std::string typed;
        ui::Message message;
    } cases[] = {
        {"relative" + sep + "dir", incorrectFormatMessage(E)},
        {sep, incorrectFormatMessage(E)},
        {base + "a?b", incorrectFormatMessage(E)},
        {base + "a*", incorrectFormatMessage(E)},
        {base + std::string(101, 'n'), invalidDirectoryMessage(E, DirectoryProblem::NameTooLong)},
        {base + level + sep + level + sep + level, invalidDirectoryMessage(E, DirectoryProblem::TooLong)},
        {base + std::string("a\0b", 3), invalidDirectoryMessage(E, DirectoryProblem::BadCharacter)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed.substr(0, 40));
        ui::ScriptedUi ui;
        NewDirectory dialog(ui, E, base);
        EXPECT_EQ(dialog.doIt(c.typed), std::nullopt);
        ASSERT_EQ(ui.shown().size(), 1u);
        EXPECT_EQ(ui.lastMessage().title, c.message.title);
        EXPECT_EQ(ui.lastMessage().text, c.message.text);
        EXPECT_EQ(ui.beeps(), std::vector<Beep>{Beep::Exclamation});
        EXPECT_TRUE(fs::is_empty(tmp.path())) << "something was created";
        // A relative path would land in the working directory, where the check for an empty tmp
        // cannot see it.
        EXPECT_FALSE(fs::exists("relative"));
    }

    // A name of exactly 100 characters is made.
    ui::ScriptedUi ui;
    NewDirectory dialog(ui, Language::French, base);
    EXPECT_EQ(dialog.doIt(base + std::string(100, 'n')), base + std::string(100, 'n') + sep);
    EXPECT_TRUE(ui.shown().empty());
}

// The path passes the format and length rules and fails on disk, because nothing can be made below
// a regular file. Unlike a read-only directory, this fails whatever rights the test runs with.
TEST(NewDirectory, ALevelThatCannotBeMadeEndsInCantCreate)
{
    testing::TempDir tmp;
    testing::writeFile(tmp / "file", "not a directory");
    ui::ScriptedUi ui;
    NewDirectory dialog(ui, Language::French, "/x/");

    EXPECT_EQ(dialog.doIt(dirString(tmp / "file" / "sub")), std::nullopt);
    ASSERT_EQ(ui.shown().size(), 1u);
    EXPECT_EQ(ui.lastMessage().title, "Impossible de créer ce répertoire");
    EXPECT_EQ(ui.beeps(), std::vector<Beep>{Beep::Exclamation});
}

// --- GetDataPath ----------------------------------------------------------------

// A chooser that records where it starts and, as real dialogs may, leaves the
// process in another directory.
class ChooserUi : public ui::ScriptedUi {
public:
    // The answer still comes from the queue in ScriptedUi. Moving the process away first shows
    // whether select() sets the working directory itself afterwards.
    std::optional<fs::path> chooseFolder(const std::string& title, const fs::path& start) override
    {
        starts.push_back(start);
        fs::current_path(fs::temp_directory_path());
        return ScriptedUi::chooseFolder(title, start);
    }
    std::vector<fs::path> starts;
};

// Each test starts with the program open on directory old, with payer 7, in English and in tax
// year 2016. old and full hold a payer file and empty does not, which decides whether a session
// asks before it closes.
class DataPathSessionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Taken before a test can move the process; TearDown goes back while tmp still exists.
        m_cwd = fs::current_path();
        fs::create_directories(tmp / "settings");
        fs::create_directories(tmp / "program");
        fs::create_directories(tmp / "old");
        fs::create_directories(tmp / "full");
        fs::create_directories(tmp / "empty");
        // The files have no content: a session needs the payer file to exist, not to be readable
        // as data.
        testing::writeFile(tmp / "old" / "NR4P160.TPS", "");
        testing::writeFile(tmp / "full" / "NR4P160.TPS", "");
        oldDir = dir("old");
        globals.update([&](GlobalValues& v) {
            v.dataPath = oldDir;
            v.fileParent = oldDir + "NR4P160.TPS";
            v.fileChild = oldDir + "NR4C160.TPS";
            v.programDir = tmp / "program";
            v.currentPayer = 7;
            v.currentPayerName = "Acme";
        });
    }
    void TearDown() override { fs::current_path(m_cwd); }

    std::string dir(const std::string& name) const { return dirString(tmp / name) + sep; }
    void french()
    {
        globals.update([](GlobalValues& v) { v.language = Language::French; });
    }
    // The callback collects the status texts, oldest first, and captures the fixture. The two
    // tests that change the year build their own session, because they also pass a callback that
    // counts year changes.
    DataPathSession session()
    {
        return DataPathSession(globals, ui, tmp / "settings", [this](const std::string& s) { status.push_back(s); });
    }
    std::string savedKey() const
    {
        return settings::IniFile(tmp / "settings" / "Kestrin.ini").read("Initialization", "DataPathVANTRO", "<none>");
    }
    // The three paths must move together, and payer 0 goes with an empty name. The file names are
    // those of 2016, so tests in another year compare their paths themselves.
    void expectDataPath(const std::string& expected, std::int64_t payer)
    {
        const GlobalValues v = globals.get();
        EXPECT_EQ(v.dataPath, expected);
        EXPECT_EQ(v.fileParent, expected + "NR4P160.TPS");
        EXPECT_EQ(v.fileChild, expected + "NR4C160.TPS");
        EXPECT_EQ(v.currentPayer, payer);
        EXPECT_EQ(v.currentPayerName, payer ? "Acme" : "");
    }

    testing::TempDir tmp;
    Globals globals;
    ChooserUi ui;
    std::vector<std::string> status;
    std::string oldDir;

private:
    fs::path m_cwd;
};

// The directory stays the same, so the year alone makes OK ask, and the question is about the year
// because old still holds files of 2016. Yes switches the file names from 160 to 250, clears the
// payer and saves the year, but creates no file.
TEST_F(DataPathSessionTest, AnotherWorkingYearIsKeptBesideTheDirectoryOfferedEmptyAndReadBackAtStartUp)
{
    // The destructor puts the shared year back even when a failed ASSERT leaves the test early, so
    // later tests do not start in 2025.
    struct Reset {
        ~Reset() { store::TaxYear::choose(2016); }
    } reset;
    int told = 0;
    DataPathSession s(
        globals, ui, tmp / "settings", [this](const std::string& st) { status.push_back(st); }, [&] { ++told; });
    EXPECT_EQ(s.editedYear(), 2016);
    s.setEdited(oldDir);
    s.setEditedYear(2025);
    // The directory holds 2016's files only: 2025 is offered as an empty year.
    ui.answer(Button::Yes);
    EXPECT_TRUE(s.ok().close);
    ASSERT_EQ(ui.shown().size(), 1u);
    EXPECT_EQ(ui.lastMessage().title, "Empty Tax Year");
    EXPECT_EQ(ui.lastMessage().text,
              "There are no data files of tax year 2025|in the selected directory yet.|Do you want to start it as an "
              "empty year?");
    const GlobalValues v = globals.get();
    EXPECT_EQ(v.currentTaxYear.number(), 2025);
    EXPECT_EQ(v.fileParent, oldDir + "NR4P250.TPS");
    EXPECT_EQ(v.fileChild, oldDir + "NR4C250.TPS");
    EXPECT_EQ(v.currentPayer, 0);
    EXPECT_EQ(told, 1);
    EXPECT_EQ(settings::IniFile(tmp / "settings" / "Kestrin.ini").read("Initialization", "TaxYearVANTRO"), "2025");
    EXPECT_FALSE(fs::exists(tmp / "old" / "NR4P250.TPS"));
    EXPECT_TRUE(fs::exists(tmp / "old" / "NR4P160.TPS"));

    // Back to 2016 first, so the 2025 that startUp reports has to come from the settings folder.
    store::TaxYear::choose(2016);
    const auto started = startUp({tmp / "program", tmp / "settings"});
    EXPECT_EQ(started.values.currentTaxYear.number(), 2025);
    EXPECT_EQ(started.values.fileParent, oldDir + "NR4P250.TPS");
}

// OK answered with No has still taken the year: the globals hold 2026 while the window stays open.
// Cancel must therefore undo it in the globals, in TaxYear::current(), in the file names and in
// the ini file. The year callback runs for both changes.
TEST_F(DataPathSessionTest, AbandoningAYearAlreadyTakenPutsTheOpeningYearBack)
{
    struct Reset {
        ~Reset() { store::TaxYear::choose(2016); }
    } reset;
    int told = 0;
    DataPathSession s(globals, ui, tmp / "settings", {}, [&] { ++told; });
    s.setEditedYear(2026);
    ui.answer(Button::No);  // no, not this empty year
    EXPECT_FALSE(s.ok().close);
    EXPECT_EQ(globals.get().currentTaxYear.number(), 2026);
    ui.answer(Button::Yes);  // abandon the change
    EXPECT_TRUE(s.cancel().close);
    EXPECT_EQ(globals.get().currentTaxYear.number(), 2016);
    EXPECT_EQ(store::TaxYear::current().number(), 2016);
    EXPECT_EQ(globals.get().fileParent, oldDir + "NR4P160.TPS");
    EXPECT_EQ(settings::IniFile(tmp / "settings" / "Kestrin.ini").read("Initialization", "TaxYearVANTRO"), "2016");
    EXPECT_EQ(told, 2);
}

// A missing separator is no change, so nothing is written and payer 7 stays. The status text is
// sent all the same and shows the directory without its final separator.
TEST_F(DataPathSessionTest, OkOnTheSameDirectoryWithPayerFileClosesWithoutChanges)
{
    DataPathSession s = session();
    s.setEdited(dirString(tmp / "old"));  // the same directory without its separator
    const Step step = s.ok();

    EXPECT_TRUE(step.close);
    EXPECT_TRUE(ui.shown().empty());
    expectDataPath(oldDir, 7);
    EXPECT_EQ(savedKey(), "<none>");
    EXPECT_EQ(status, std::vector<std::string>{"Data Dir = " + dirString(tmp / "old")});
}

// No does not undo the change: the globals and the ini file already hold the empty directory when
// ok() returns. It keeps the window open, with the focus on Select for another choice.
TEST_F(DataPathSessionTest, EmptyDirectoryAnsweredNoStaysOpenWithTheChangeMadeAndOkElsewhereReplacesIt)
{
    DataPathSession s = session();
    s.setEdited(dir("empty"));
    ui.answer(Button::No);
    const Step first = s.ok();

    EXPECT_FALSE(first.close);
    EXPECT_EQ(first.focus, Focus::Select);
    ASSERT_EQ(ui.shown().size(), 1u);
    EXPECT_EQ(ui.lastMessage().title, "Empty Datapath");
    EXPECT_EQ(ui.beeps(), std::vector<Beep>{Beep::Exclamation});
    expectDataPath(dir("empty"), 0);
    EXPECT_EQ(savedKey(), dir("empty"));

    // A directory that does not exist is taken as typed; the separator is added.
    s.setEdited(dirString(tmp / "not" / "there"));
    ui.answer(Button::Yes);
    EXPECT_TRUE(s.ok().close);
    expectDataPath(dir("not/there"), 0);
    EXPECT_EQ(savedKey(), dir("not/there"));
    EXPECT_EQ(status.back(), "Data Dir = " + dirString(tmp / "not" / "there"));
    EXPECT_FALSE(fs::exists(tmp / "not"));
}

// The payer file makes a question needless, but payer 7 is still cleared because the directory has
// changed.
TEST_F(DataPathSessionTest, OkOnDirectoryWithPayerFileSavesClearsThePayerAndCloses)
{
    french();
    DataPathSession s = session();
    s.setEdited(dir("full"));
    EXPECT_TRUE(s.ok().close);
    EXPECT_TRUE(ui.shown().empty());
    expectDataPath(dir("full"), 0);
    EXPECT_EQ(savedKey(), dir("full"));
    EXPECT_EQ(status.back(), "Répertoire = " + dirString(tmp / "full"));
}

// No answer is queued in either half, so ScriptedUi takes the default button of the message and
// the language alone decides the outcome.
TEST_F(DataPathSessionTest, CancelAfterEditingAsksWithTheDefaultOfEachLanguage)
{
    {
        // English: the default No keeps the edited directory, as OK does.
        DataPathSession s = session();
        s.setEdited(dir("full"));
        EXPECT_TRUE(s.cancel().close);
        ASSERT_EQ(ui.shown().size(), 1u);
        EXPECT_EQ(ui.shown()[0].message.title, "Datapath confusion");
        EXPECT_EQ(ui.shown()[0].answer, Button::No);
        expectDataPath(dir("full"), 0);
        EXPECT_EQ(savedKey(), dir("full"));
    }
    // The first session moved the program to full, so the second needs old and payer 7 put back.
    // fileChild is not reset; the second half checks single fields and not expectDataPath.
    globals.update([&](GlobalValues& v) {
        v.dataPath = oldDir;
        v.fileParent = oldDir + "NR4P160.TPS";
        v.currentPayer = 7;
        v.currentPayerName = "Acme";
    });
    ui.clear();
    french();
    {
        // French: the default Yes abandons the change.
        DataPathSession s = session();
        s.setEdited(dir("empty"));
        EXPECT_TRUE(s.cancel().close);
        ASSERT_EQ(ui.shown().size(), 1u);
        EXPECT_EQ(ui.shown()[0].message.title, "Trouble de chemin de données");
        EXPECT_EQ(ui.shown()[0].answer, Button::Yes);
        EXPECT_EQ(globals.get().dataPath, oldDir);
        // This session had not taken empty yet, so there is nothing to undo and the payer stays.
        EXPECT_EQ(globals.get().currentPayer, 7);
        EXPECT_EQ(savedKey(), dir("full"));  // left as the first session wrote it
    }
}

// No to the first question goes on as OK would, so the empty directory is taken and asked about in
// turn. Queued answers are used in order.
TEST_F(DataPathSessionTest, CancelNoOnAnEmptyDirectoryAsksBothQuestionsAndStaysOpen)
{
    DataPathSession s = session();
    s.setEdited(dir("empty"));
    ui.answer(Button::No);  // keep the change
    ui.answer(Button::No);  // but do not use it yet
    const Step step = s.cancel();
    EXPECT_FALSE(step.close);
    EXPECT_EQ(step.focus, Focus::Select);
    ASSERT_EQ(ui.shown().size(), 2u);
    EXPECT_EQ(ui.shown()[1].message.title, "Empty Datapath");
    expectDataPath(dir("empty"), 0);
}

TEST_F(DataPathSessionTest, CancelUnchangedClosesAtOnce)
{
    DataPathSession s = session();
    s.setEdited(dirString(tmp / "old"));
    EXPECT_TRUE(s.cancel().close);
    EXPECT_TRUE(ui.shown().empty());
    expectDataPath(oldDir, 7);
    EXPECT_EQ(savedKey(), "<none>");
}

// The first OK has saved empty and cleared the payer. Abandoning writes old back to the globals
// and the ini file, but the payer is not brought back, hence the 0 below.
TEST_F(DataPathSessionTest, AbandoningAfterAnEarlierOkPutsTheOpeningDirectoryBack)
{
    DataPathSession s = session();
    s.setEdited(dir("empty"));
    ui.answer(Button::No);
    s.ok();
    ASSERT_EQ(savedKey(), dir("empty"));

    // Even with the entry typed back, the saved directory differs from the opening one.
    s.setEdited(oldDir);
    ui.answer(Button::Yes);
    EXPECT_TRUE(s.cancel().close);
    EXPECT_EQ(ui.lastMessage().title, "Datapath confusion");
    expectDataPath(oldDir, 0);
    EXPECT_EQ(savedKey(), oldDir);
    EXPECT_EQ(status.back(), "Data Dir = " + dirString(tmp / "old"));
}

// OK stops before it touches the globals or the ini file. The text stays as typed and the focus
// goes to Entry for a correction, whereas a declined empty directory sends it to Select.
TEST_F(DataPathSessionTest, InvalidDirectoryIsRefusedKeepingTheEntryAndSavingNothing)
{
    const std::string tooLong = dirString(tmp.path()) + sep + std::string(260, 'd');
    const struct {
        std::string typed;
        std::string text;
    } cases[] = {
        {tooLong, "This directory is too long:|it must be shorter than 250 characters."},
        {"  ", "Please enter a directory."},
        {std::string("/a\0b", 4), "A directory cannot contain|a line break or a null character."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // The fixture's ui serves all cases, so earlier messages must go before one can be
        // counted.
        ui.clear();
        DataPathSession s = session();
        s.setEdited(c.typed);
        const Step ok = s.ok();
        EXPECT_FALSE(ok.close);
        EXPECT_EQ(ok.focus, Focus::Entry);
        ASSERT_EQ(ui.shown().size(), 1u);
        EXPECT_EQ(ui.lastMessage().title, "Invalid directory");
        EXPECT_EQ(ui.lastMessage().text, c.text);
        EXPECT_EQ(s.edited(), c.typed);
        expectDataPath(oldDir, 7);
        EXPECT_EQ(savedKey(), "<none>");
    }
}

// The ini file cannot be written below a regular file. That costs a notice but not the change: the
// globals move to full and the window closes.
TEST_F(DataPathSessionTest, SettingsThatCannotBeWrittenAreReportedButTheDirectoryIsUsed)
{
    DataPathSession s(globals, ui, tmp / "old" / "NR4P160.TPS", {});  // a file where the folder should be
    s.setEdited(dir("full"));
    EXPECT_TRUE(s.ok().close);
    ASSERT_EQ(ui.shown().size(), 1u);
    EXPECT_EQ(ui.lastMessage().title, "Setting not saved");
    expectDataPath(dir("full"), 0);
}

// A picked folder replaces the entry and gets its separator; nullopt stands for a dialog closed
// without a choice and leaves the entry alone. In both cases the process ends in programDir,
// although ChooserUi has moved it elsewhere.
TEST_F(DataPathSessionTest, SelectStartsAtTheEditedDirectoryAndReturnsToTheProgramDirectory)
{
    DataPathSession s = session();
    s.setEdited(dir("empty"));
    ui.chooseFolderNext(tmp / "full");
    s.select();
    EXPECT_EQ(s.edited(), dir("full"));
    EXPECT_EQ(fs::current_path(), tmp / "program");

    ui.chooseFolderNext(std::nullopt);
    s.select();
    EXPECT_EQ(s.edited(), dir("full"));
    EXPECT_EQ(fs::current_path(), tmp / "program");

    ASSERT_EQ(ui.starts.size(), 2u);
    // std::filesystem treats paths with and without a final separator as different, so this also
    // checks that the dialog is given the entry with its separator.
    EXPECT_EQ(ui.starts[0], fs::path(dir("empty")));
    EXPECT_EQ(ui.starts[1], fs::path(dir("full")));
    EXPECT_EQ(ui.folderTitles()[0], "Select the data directory");
    // Choosing changes nothing until OK.
    expectDataPath(oldDir, 7);
}

// The session hands the edited directory to the callback and takes over the string it returns. The
// lambda plays the dialog and makes nothing on disk; original() stays at the opening directory.
TEST_F(DataPathSessionTest, CreateADirectoryReplacesTheEditedDirectoryWithWhatItReturns)
{
    DataPathSession s = session();
    s.setEdited(dir("empty"));
    std::string given;
    s.createDirectory([&](const std::string& d) {
        given = d;
        return dir("made");
    });
    EXPECT_EQ(given, dir("empty"));
    EXPECT_EQ(s.edited(), dir("made"));
    EXPECT_EQ(s.original(), oldDir);
}

}  // namespace
}  // namespace nr4::shell
