/*
 * Pins down the texts the user reads: the numbered messages in English and French, the older
 * English set, the display strings that WIN.INI can override, and the messages about print runs. A
 * numbered message is looked up by id in a table, its placeholders are filled in, and its kind
 * settles the buttons and the closing sentence. A test names its table or uses the one installed
 * for the process, which the fixture resets to English afterwards. One test switches that table
 * while other threads read it, and another checks how a fatal message ends the program.
 */
#include "shell/messages.h"
#include "shell/print_run.h"
#include "platform/ui/ending_ui.h"
#include "platform/ui/scripted_ui.h"

#include "platform/settings/ini_file.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace nr4::shell {
namespace {

using text::Placeholders;

// One-letter names keep the lists of ids below readable as tables.
constexpr auto N = MessageKind::Notice;
constexpr auto Q = MessageKind::Question;
constexpr auto F = MessageKind::Fatal;

struct IdKind {
    int id;
    MessageKind kind;
};

// Every message of both tables, with the kind it must have in both languages.
const std::vector<IdKind> kExpectedIds = {
    {1, N},   {2, N},   {3, Q},   {4, N},   {5, N},   {6, N},   {7, N},   {8, N},   {9, N},   {10, Q},
    {11, Q},  {12, F},  {13, N},  {14, N},  {15, N},  {16, N},  {17, N},  {18, N},  {19, N},  {20, N},
    {21, N},  {23, N},  {24, N},  {25, N},  {26, F},  {27, N},  {28, N},  {29, F},  {30, N},  {31, N},
    {33, N},  {34, N},  {35, Q},  {36, Q},  {37, Q},  {38, Q},  {39, Q},  {40, Q},  {41, N},  {42, F},
    {43, N},  {101, N}, {102, N}, {103, N}, {104, N}, {105, N}, {106, N}, {107, N}, {108, N}, {109, N},
    {110, N}, {111, N}, {112, N}, {113, N}, {114, N}, {115, N}, {116, N}, {117, N},
};

// Tests that install a table put English back, so that order does not matter.
class InstalledTable : public ::testing::Test {
protected:
    // The installed table belongs to the process and not to the fixture, so this must also run
    // after a failed test.
    void TearDown() override { installMessageTable(Language::English); }
};

TEST(MessageTable, BothLanguagesHoldExactlyTheSameIdsAndKinds)
{
    // The ids are gathered in the order of the list above, and since whole vectors are compared,
    // ids() must return them in that ascending order and without extras. A new message therefore
    // needs an entry in the list.
    std::vector<int> expectedIds;
    for (const auto& [id, kind] : kExpectedIds)
        expectedIds.push_back(id);

    for (const Language language : {Language::English, Language::French}) {
        SCOPED_TRACE(language == Language::French ? "French" : "English");
        const MessageTable& table = messageTable(language);
        EXPECT_EQ(table.language(), language);
        EXPECT_EQ(table.ids(), expectedIds);
        for (const auto& [id, kind] : kExpectedIds) {
            const MessageEntry* entry = table.find(id);
            // Stops this test at a missing id, since the lines below read through the pointer.
            ASSERT_NE(entry, nullptr) << "id " << id;
            EXPECT_EQ(entry->id, id);
            EXPECT_EQ(entry->kind, kind) << "id " << id;
            EXPECT_NE(std::string(entry->title), "") << "id " << id;
            EXPECT_NE(std::string(entry->text), "") << "id " << id;
        }
        // Taken from the gaps (22, 32, 53), just past the ends of the two ranges (44, 118), just
        // before them (0, 100) and below zero. An id must be missing from both languages alike.
        for (const int absent : {0, 22, 32, 44, 53, 100, 118, -1})
            EXPECT_EQ(table.find(absent), nullptr) << "id " << absent;
    }
}

TEST(MessageTable, KindDecidesButtonsAndFatalTextsEndWithTheClosingSentenceOnce)
{
    // The two leading blanks belong to the sentence, as it is appended straight to a text that
    // ends in a full stop.
    const std::pair<Language, std::string> closings[] = {
        {Language::English, "  Press OK to end this application"},
        {Language::French, "  Appuyez sur OK pour terminer cette application"},
    };
    for (const auto& [language, closing] : closings) {
        const MessageTable& table = messageTable(language);
        // Runs over the ids of the table itself, so a message added later is held to the same
        // rules without a change here.
        for (const int id : table.ids()) {
            SCOPED_TRACE("id " + std::to_string(id));
            const MessageEntry& entry = *table.find(id);
            // No values are passed, so a placeholder in the text has nothing to fill it and must
            // come back just as it stands in the entry.
            const Message message = recordMessage(table, id);
            EXPECT_EQ(message.id, id);
            EXPECT_EQ(message.kind, entry.kind);
            EXPECT_EQ(message.title, entry.title);
            // The kind alone decides: a question gets Yes and No with Yes as the default, while
            // the other two get a single Ok.
            switch (entry.kind) {
            case MessageKind::Question:
                EXPECT_EQ(message.buttons, (std::vector<Button>{Button::Yes, Button::No}));
                EXPECT_EQ(message.defaultButton, Button::Yes);
                EXPECT_EQ(message.text, entry.text);
                break;
            case MessageKind::Notice:
                EXPECT_EQ(message.buttons, std::vector<Button>{Button::Ok});
                EXPECT_EQ(message.defaultButton, Button::Ok);
                EXPECT_EQ(message.text, entry.text);
                break;
            case MessageKind::Fatal:
                EXPECT_EQ(message.buttons, std::vector<Button>{Button::Ok});
                EXPECT_EQ(message.defaultButton, Button::Ok);
                // The closing sentence comes from the building of the message and not from the
                // table. An entry that already held it would show it twice, which the exact
                // comparison of all fatal texts, read with the id 26 case below, would bring to
                // light.
                EXPECT_EQ(message.text, entry.text + closing);
                break;
            }
        }
    }
}

// One message in one language, with the values for its placeholders and the exact strings that
// must come out.
struct ExactCase {
    Language language;
    int id;
    Placeholders values;
    std::string title;
    std::string text;
};

TEST(MessageTable, ExactTitlesAndTextsWithPlaceholders)
{
    // Shared by several cases on purpose: a value the text has no place for is simply not used, as
    // with Key in the French text of id 35.
    const Placeholders file = {{"File", "NR4P160.TPS"}, {"ErrorText", "File Not Found (2)"}};
    const Placeholders autoNumber = {{"File", "Users"}, {"Key", "USR:KeyAutoInc"}, {"ErrorText", "Record Is Held"}};
    // The French one is called Fr because F already stands for the fatal kind in this file.
    const auto E = Language::English;
    const auto Fr = Language::French;

    // Besides plain filling, the cases show two further steps. A Field value is replaced by its
    // caption in the table's language, so USR:TaxOffice becomes "Tax office" or "Bureau d'impôt",
    // while PYR:NAME1, which is expected as declared, stays as it is. A fatal message, id 26, gets
    // its closing sentence after the filled text. The key name in id 15 arrives as Message and not
    // as Field, so it is left alone.
    const ExactCase cases[] = {
        {E, 11, {}, "Confirm Delete", "Are you sure you want to delete the highlighted record?"},
        {Fr, 11, {}, "Confirmer suppression", "Etes-vous sûr de vouloir supprimer l'enregistrement mis en évidence?"},
        {E,
         15,
         {{"Message", "USR:KeyUserName"}},
         "Duplicate Key Error",
         "Adding this record creates a duplicate entry for the key: USR:KeyUserName"},
        {Fr,
         15,
         {{"Message", "USR:KeyUserName"}},
         "Erreur clé en double",
         "L'ajout de cet enregistrement crée une entrée en double pour la clé: USR:KeyUserName"},
        {E,
         17,
         {{"Field", "TRA:TechSex"}, {"Message", "'Male','Female'"}},
         "Value Error",
         "The value of Salutation must be in the list : 'Male','Female'."},
        {Fr,
         17,
         {{"Field", "TRA:TechSex"}, {"Message", "'Male','Female'"}},
         "Valeur erronée",
         "La valeur de Titre de civilité doit être dans la liste : 'Male','Female'."},
        {E,
         18,
         {{"Field", "USR:TaxOffice"}, {"Message", "0 .. 99"}},
         "Range Error",
         "The value of Tax office must be in range 0 .. 99."},
        {Fr,
         18,
         {{"Field", "USR:TaxOffice"}, {"Message", "0 .. 99"}},
         "Erreur de plage",
         "La valeur de Bureau d'impôt doit se situer entre 0 .. 99."},
        {E, 26, file, "File Access Error",
         "File NR4P160.TPS could not be opened.  Error: File Not Found (2).  Press OK to end this application"},
        {Fr, 26, file, "Erreur d'accès de fichier",
         "Le fichier (NR4P160.TPS) n'a pu être ouvert.  Erreur: File Not Found (2)."
         "  Appuyez sur OK pour terminer cette application"},
        {E, 35, autoNumber, "Auto Increment Error",
         "Attempts to automatically number this record have failed.|File: Users|Key: USR:KeyAutoInc"
         "|Error: Record Is Held.|Try Again?"},
        {Fr, 35, autoNumber, "Erreur d'auto-incrémentation",
         "Les essais de numérotage automatique ont échoué pour cet enregistrement.  Erreur: Record Is Held."
         " Essayer de nouveau?"},
        // The French text keeps its blank before the break and at the end.
        {Fr, 9, file, "Erreur de récuperation d'enregistrement",
         "Cet enregistrement a été modifié ou supprimé par un autre poste |Erreur: (File Not Found (2)) en "
         "essayant d'accéder à l'enregistrement du fichier NR4P160.TPS "},
        {E, 4, file, "Record Insert Error",
         "An error was experienced during the creation of a record.|File: NR4P160.TPS|Error: File Not Found (2)."},
        {E,
         101,
         {{"Field", "PYR:NAME1"}, {"Message", "30"}},
         "Field Value Error",
         "The value of PYR:NAME1 is too long: it can hold at most 30 characters."},
        {Fr,
         101,
         {{"Field", "PYR:NAME1"}, {"Message", "30"}},
         "Erreur de valeur de champ",
         "La valeur de PYR:NAME1 est trop longue : le champ peut contenir au plus 30 caractères."},
        {E,
         106,
         {{"Field", "PYR:PERIODEND"}, {"Message", "2023-02-30"}},
         "Field Value Error",
         "The value of PYR:PERIODEND is not a valid date: 2023-02-30."},
        {Fr,
         106,
         {{"Field", "PYR:PERIODEND"}, {"Message", "2023-02-30"}},
         "Erreur de valeur de champ",
         "La valeur de PYR:PERIODEND n'est pas une date valide : 2023-02-30."},
        {E, 107, file, "File Layout Error",
         "File NR4P160.TPS does not have the record layout of this program.|Error: File Not Found (2)."},
        {Fr, 107, file, "Erreur de structure de fichier",
         "Le fichier NR4P160.TPS n'a pas la structure d'enregistrement de ce programme.|Erreur: File Not Found (2)."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE((c.language == Language::French ? "French id " : "English id ") + std::to_string(c.id));
        // The table is passed in, so these cases do not depend on which one is installed.
        const Message message = recordMessage(messageTable(c.language), c.id, c.values);
        EXPECT_EQ(message.title, c.title);
        EXPECT_EQ(message.text, c.text);
    }
}

TEST(MessageTable, UnknownIdGivesANoticeNamingTheId)
{
    const std::pair<Language, std::string> cases[] = {{Language::English, "Error"}, {Language::French, "Erreur"}};
    for (const auto& [language, title] : cases) {
        // 22 lies in a gap of the tables. A caller with a wrong number still gets a message that
        // can be shown, with one Ok button and the number in the text to trace it by.
        const Message message = recordMessage(messageTable(language), 22);
        EXPECT_EQ(message.kind, MessageKind::Notice);
        EXPECT_EQ(message.title, title);
        EXPECT_NE(message.text.find("22"), std::string::npos) << message.text;
        EXPECT_EQ(message.buttons, std::vector<Button>{Button::Ok});
    }
}

TEST_F(InstalledTable, RecordMessageFollowsTheInstalledTable)
{
    // Without a table argument recordMessage uses the installed one, so the same calls must change
    // language after each switch, including the fallback title for an unknown id.
    installMessageTable(Language::French);
    EXPECT_EQ(installedMessageTable().language(), Language::French);
    EXPECT_EQ(recordMessage(11).title, "Confirmer suppression");
    EXPECT_EQ(recordMessage(15, {{"Message", "USR:KeyUserName"}}).text,
              "L'ajout de cet enregistrement crée une entrée en double pour la clé: USR:KeyUserName");
    // 999 is in neither table, and its title shows that the fallback also follows the installed
    // language.
    EXPECT_EQ(recordMessage(999).title, "Erreur");

    installMessageTable(Language::English);
    EXPECT_EQ(installedMessageTable().language(), Language::English);
    EXPECT_EQ(recordMessage(11).title, "Confirm Delete");
    EXPECT_EQ(recordMessage(999).title, "Error");
}

// Readers build messages while the table is switched back and forth; each message
// must be exactly the English or the French one of its id, never a mix.
TEST_F(InstalledTable, MessagesBuiltDuringSwitchesComeWholeFromOneTable)
{
    // The values are the same for every id, so two messages of one id can differ only through the
    // table they were built from.
    const Placeholders values = {
        {"File", "Payer"}, {"Key", "PYR:KeyAutoInc"}, {"ErrorText", "Busy"}, {"Field", "PYR:NAME1"}, {"Message", "x"}};
    const std::vector<int> ids = messageTable(Language::English).ids();
    // Builds the expected text from a table named outright, which the switching does not touch.
    // Title and text are joined, so a title from one language with a text from the other matches
    // neither.
    auto whole = [&](Language language, int id) {
        const Message m = recordMessage(messageTable(language), id, values);
        return m.title + "\n" + m.text;
    };

    // Written by the readers and read by the main thread while they run, hence atomic; done goes
    // the other way and tells them to stop.
    std::atomic<bool> done{false};
    std::atomic<bool> sawEnglish{false};
    std::atomic<bool> sawFrench{false};
    std::atomic<int> mixed{0};
    std::atomic<long> built{0};

    std::vector<std::thread> readers;
    for (int r = 0; r < 4; ++r) {
        // r is copied because the loop changes it while the thread starts. The rest is captured by
        // reference, which holds because the threads are joined before those locals go away.
        readers.emplace_back([&, r] {
            // Each reader starts one id further on, so the four do not build the same message in
            // step.
            std::size_t i = static_cast<std::size_t>(r);
            while (!done.load()) {
                // The index grows without limit and the remainder brings it back into the list, so
                // a reader goes round all the ids.
                const int id = ids[i++ % ids.size()];
                // The one call in this loop that depends on the installed table; the comparisons
                // below name theirs.
                const Message m = recordMessage(id, values);
                const std::string got = m.title + "\n" + m.text;
                if (got == whole(Language::English, id))
                    sawEnglish = true;
                else if (got == whole(Language::French, id))
                    sawFrench = true;
                else
                    ++mixed;
                // Counted after the comparison, so a message included in the total has already
                // been sorted as English, French or mixed.
                ++built;
            }
        });
    }

    // Keep switching until the readers have built plenty of messages under both tables (bounded in time).
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // Even numbers install French and odd ones English, so the first switch leaves the English
    // table.
    long switches = 0;
    // Goes on while there are fewer than 50000 messages or one of the languages has not been seen,
    // and gives up at the deadline. On a slow machine the number may stay lower, which is why the
    // check at the end asks only for more than 0.
    while ((built < 50000 || !(sawEnglish && sawFrench)) && std::chrono::steady_clock::now() < deadline) {
        installMessageTable(switches % 2 == 0 ? Language::French : Language::English);
        ++switches;
        // Yielding after every switch lets readers on a single core run under either table.
        std::this_thread::yield();
    }
    // Must be set before the joins, as the readers leave their loop only when they see it.
    done = true;
    for (auto& t : readers)
        t.join();

    // Means something only together with the three checks after it: no mixed message proves little
    // if none was built, or if the readers saw a single table throughout.
    EXPECT_EQ(mixed.load(), 0);
    EXPECT_GT(built.load(), 0);
    EXPECT_TRUE(sawEnglish.load());
    EXPECT_TRUE(sawFrench.load());
}

// A message of the older set, whose texts are put together from a file name and an error text and
// not from named placeholders.
struct LegacyCase {
    int id;
    MessageKind kind;
    std::string title;
    std::string text;
};

// These ids are a numbering of their own. Id 1 is fatal here but a notice in the tables above, and
// 36 is a notice here but a question there, so the two must not be looked up in each other's
// place.
TEST(LegacyMessages, TextsAreBuiltFromTheFixedPieces)
{
    const std::string file = "NR4P160.TPS";
    const std::string error = "Access Denied (5)";
    // The closing sentence is part of these texts and ends in a full stop, unlike the one added to
    // the table messages. Only the fatal kinds carry it: id 1 does, while 30, a notice about a
    // file that could not be opened, ends after the error.
    const LegacyCase cases[] = {
        {1, F, "Invalid File", "Error: (Access Denied (5)) accessing NR4P160.TPS.  Press OK to end this application."},
        {2, Q, "Invalid Key", "NR4P160.TPS key file is invalid.  Do you want to rebuild the key?"},
        {3, F, "Key Rebuild Error",
         "Error: (Access Denied (5)) repairing key for NR4P160.TPS.  Press OK to end this application."},
        {4, F, "File Creation Error",
         "Error: (Access Denied (5)) creating NR4P160.TPS.  Press OK to end this application."},
        {5, F, "File Creation Error",
         "Error: (Access Denied (5)) opening created file:NR4P160.TPS.  Press OK to end this application."},
        {30, N, "File Access Error", "File (NR4P160.TPS) could not be opened.  Error: Access Denied (5)."},
        {35, N, "Record Retrieval Error",
         "Error: (Access Denied (5)) attempting to access a record from the NR4P160.TPS file."
         "  Returning to previous window."},
        {36, N, "View Open Error",
         "Error: (Access Denied (5)) attempting to open the current VIEW. Filter and Range Limits ignored."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("legacy id " + std::to_string(c.id));
        // The file name comes before the error text. Both are strings, so the compiler would not
        // notice an exchange, but the texts above would.
        const Message message = legacyMessage(c.id, file, error);
        EXPECT_EQ(message.id, c.id);
        EXPECT_EQ(message.kind, c.kind);
        EXPECT_EQ(message.title, c.title);
        EXPECT_EQ(message.text, c.text);
        // The key question is the one case with a choice; notices and fatal messages share the
        // single Ok.
        if (c.kind == Q) {
            EXPECT_EQ(message.buttons, (std::vector<Button>{Button::Yes, Button::No}));
            EXPECT_EQ(message.defaultButton, Button::Yes);
        } else {
            EXPECT_EQ(message.buttons, std::vector<Button>{Button::Ok});
        }
    }
}

TEST(LegacyMessages, PiecesAreNotScannedForPlaceholdersAndUnknownIdsAreReported)
{
    // A file name holding a percent sign is shown as it is.
    EXPECT_EQ(legacyMessage(2, "C:\\%File%\\A.TPS").text,
              "C:\\%File%\\A.TPS key file is invalid.  Do you want to rebuild the key?");
    // The legacy set is English whatever table is installed.
    EXPECT_EQ(legacyMessage(30, "A.TPS", "x").title, "File Access Error");

    // 6 follows directly after the block of ids 1 to 5 and has no text of its own, so a notice
    // naming the number comes back instead.
    const Message unknown = legacyMessage(6, "A.TPS", "x");
    EXPECT_EQ(unknown.kind, MessageKind::Notice);
    EXPECT_EQ(unknown.title, "Error");
    EXPECT_NE(unknown.text.find('6'), std::string::npos);
}

// The built-in value of each display string by its key. Both tests below rest on it: the first
// compares the full list, the second shows when WIN.INI takes the place of a value. Button lists
// hold several captions in one string, divided by bars.
const std::pair<std::string, std::string> kDisplayDefaults[] = {
    {"ProgWinTitlePrvw", "Generating Report"},
    {"ProgWinTitlePrnt", "Printing Report"},
    {"ProgWinPctText", "% Completed"},
    {"ProgWinRecText", "Records Read"},
    {"ProgWinUsrText", ""},
    {"PrinterDlgTitle", "Report Destination"},
    {"AskPrvwDialogTitle", "Preview"},
    {"AskPrvwDialogText", "Do you wish to PREVIEW this Report?"},
    {"CancelAreYouSureTitle", "Question"},
    {"CancelAreYouSureText", "Are you sure you want to CANCEL this Report?"},
    {"CancelPrvwPartialTitle", "Question"},
    {"CancelPrvwPartialText", "Report Cancellation Requested!||Preview Report generated so far?"},
    {"NoDfltPrtrTitle", "WARNING!"},
    {"NoDfltPrtrText",
     "Warning:  No DEFAULT Printer Driver Found!||Printing may not occur correctly (or at all)|without a Default "
     "printer assigned.||Use CONTROL PANEL (PRINTERS) to set a|printer as your Default.||Continue with report anyway?"},
    {"NothingToPrvwTitle", "NOTE..."},
    {"NothingToPrvwText", "Nothing to Preview."},
    {"NothingToPrntTitle", "NOTE..."},
    {"NothingToPrntText", "Nothing to Print."},
    {"AsciiOutTitle", "Save to what Filename?"},
    {"AsciiOutMasks", "Text|*.TXT|All Files|*.*"},
    {"DynLblErrTitle", "Problem!"},
    {"DynLblErrText1", "Sorry!||"},
    {"DynLblErrText2", "||Does not support paper type:"},
    {"ButtonYesNoCancel", "&Yes|&No|&Cancel"},
    {"ButtonYesNo", "&Yes|&No"},
    {"ButtonYes", "&Yes"},
    {"ButtonYesNoIgnore", "&Yes|&No|&Ignore"},
    {"ButtonOk", "&Ok"},
};

TEST(DisplayStrings, DefaultsWhenTheFileIsMissing)
{
    nr4::testing::TempDir dir;
    // Nothing is written to the directory, so this opens a name that does not exist. That has to
    // count as a file without entries and not as an error.
    const settings::IniFile winIni(dir / "WIN.INI");
    for (const auto& [key, value] : kDisplayDefaults) {
        // Asked both ways, since the default must not depend on a file, and the lookup must fall
        // back to that same default.
        EXPECT_EQ(displayStringDefault(key), value) << key;
        EXPECT_EQ(displayString(winIni, key), value) << key;
    }
    // An unknown key gives an empty string from both functions, not a failure.
    EXPECT_EQ(displayStringDefault("NoSuchKey"), "");
    EXPECT_EQ(displayString(winIni, "NoSuchKey"), "");
}

TEST(DisplayStrings, WinIniOverridesOnlyItsOwnSection)
{
    nr4::testing::TempDir dir;
    // Three sections, of which one counts. ProgWinTitlePrnt and ButtonOk are known keys in the
    // wrong sections and must be passed over. The entry in the right section is written in small
    // letters and must still be found for ProgWinTitlePrvw, so the case of a key does not matter.
    nr4::testing::writeFile(dir / "WIN.INI",
                            "[windows]\r\n"
                            "ProgWinTitlePrnt=Not This One\r\n"
                            "[DISPLAY STRINGS 2.0]\r\n"
                            "progwintitleprvw=Building the Preview\r\n"
                            "[fonts]\r\n"
                            "ButtonOk=&Fine\r\n");
    // Made after the file has been written, so the entries are there however early the object
    // reads them.
    const settings::IniFile winIni(dir / "WIN.INI");

    EXPECT_EQ(displayString(winIni, "ProgWinTitlePrvw"), "Building the Preview");
    EXPECT_EQ(displayString(winIni, "ProgWinTitlePrnt"), "Printing Report");
    EXPECT_EQ(displayString(winIni, "ButtonOk"), "&Ok");
    // This key is in none of the sections, so it shows that a file with some overrides leaves the
    // other strings alone.
    EXPECT_EQ(displayString(winIni, "NothingToPrntText"), "Nothing to Print.");
    // The default itself is not changed by the file.
    EXPECT_EQ(displayStringDefault("ProgWinTitlePrvw"), "Generating Report");
}

// Messages 26 and 12 say the program ends after OK: the desktop's Ui ends it,
// once, and only for such messages.
TEST(EndingUi, AFatalMessageEndsTheProgramOnceAndNoOtherDoes)
{
    // The scripted ui does the showing and the ending one wraps it, so the messages can be counted
    // in the inner object while the callback counts the ends.
    ui::ScriptedUi shown;
    int ends = 0;
    ui::EndingUi ui(shown, [&] { ++ends; });
    // Id 30 is a notice and the next one a question. After both, the callback must not have been
    // called.
    ui.show(recordMessage(messageTable(Language::English), 30, {{"File", "NR4P160.TPS"}}));
    ui.show(ui::question("Q", "Go on?"));
    EXPECT_EQ(ends, 0);
    // Two fatal messages in a row: the first calls the callback, and the second must be shown
    // without calling it again, or a program already on its way out would be ended twice.
    for (const int fatal : {26, 12}) {
        const auto m
            = recordMessage(messageTable(Language::French), fatal, {{"File", "NR4P160.TPS"}, {"ErrorText", "x"}});
        EXPECT_EQ(m.kind, ui::MessageKind::Fatal) << fatal;
        ui.show(m);
    }
    EXPECT_EQ(ends, 1);
    EXPECT_TRUE(ui.ending());
    // One notice, one question and two fatal messages make 4, so messages are still passed on
    // after the ending has begun.
    EXPECT_EQ(shown.shown().size(), 4u) << "every message is still shown";
}

TEST(MessageTable, AFieldGoesByItsCaptionInTheLanguageOfTheTable)
{
    // The name of a field as declared, and what the user must read in its place.
    struct Case {
        const char* field;
        Language language;
        const char* shown;
    };
    // The first two rows show one field in two languages. The rows where both names agree are
    // fields without a caption, which must appear as declared and not vanish from the text.
    const Case cases[] = {
        {"EMP:BOX16_GROSS", Language::English, "16 Gross income"},
        {"EMP:BOX16_GROSS", Language::French, "16 Revenu brut"},
        {"C150:BOX27_WITHHELD", Language::English, "27 Tax withheld"},
        {"PYR2:NUMBERONFILE", Language::French, "Bénéficiaires totaux"},
        {"TRA:TechSex", Language::English, "Salutation"},
        {"EMP:PDL_PROV", Language::English, "EMP:PDL_PROV"},  // no caption: as declared
        {"LOO:DESC", Language::English, "LOO:DESC"},
    };
    for (const auto& c : cases) {
        // Message 111 serves as the carrier because its text has a place for the field; the other
        // values just fill the remaining places.
        const auto m = recordMessage(messageTable(c.language), 111,
                                     {{"Record", "4"}, {"File", "NR4C160.TPS"}, {"Field", c.field}, {"Message", "x"}});
        // The blanks on both sides make sure the caption stands as a whole and is not a piece of
        // something longer.
        EXPECT_NE(m.text.find(std::string(" ") + c.shown + " "), std::string::npos) << m.text;
        // One side is turned into a string so that the characters are compared and not two
        // pointers. Where the names are equal, the check below would contradict the one above, so
        // it is skipped.
        if (c.shown != std::string(c.field)) {
            EXPECT_EQ(m.text.find(c.field), std::string::npos) << m.text;
        }
    }
}

TEST(PrintFailedMessage, NamesThePrinterOrTheDefaultOneAndClaimsNothingElse)
{
    struct Case {
        std::string printer;
        Language language;
        const char* text;
    };
    // An empty printer name stands for the default printer and changes the wording. A name
    // containing %2 must come out untouched and not be taken for a place to fill. The reason is
    // passed on as given, in English even inside the French text, and gets its full stop from the
    // message.
    const Case cases[] = {
        {"", Language::English, "The forms could not be printed on the default printer:|no printer."},
        {"", Language::French, "Les formulaires n'ont pu être imprimés sur l'imprimante par défaut :|no printer."},
        {"Front %2 Desk", Language::English,
         "The forms could not be printed on the printer Front %2 Desk:|no printer."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(printFailedMessage(c.printer, "no printer", c.language).text, c.text);
}

// A cancelled report: how far it came, in each language, and that nothing went out.
TEST(ReportCancelledMessage, SaysHowFarTheReportCameAndThatNothingWentOut)
{
    // done and total count records, and preview selects whether the second line speaks of the
    // preview or of printing.
    struct Case {
        bool preview;
        long long done, total;
        Language language;
        const char* text;
    };
    const Case cases[] = {
        {false, 1200, 17900, Language::English, "Cancelled after 1,200 of 17,900 records.|Nothing was printed."},
        {true, 1, 2, Language::French, "Annulé après 1 enregistrement sur 2.|Rien n'est affiché dans l'aperçu."},
        {false, 1200, 17900, Language::French,
         "Annulé après 1\u00a0200 enregistrements sur 17\u00a0900.|Rien n'a été imprimé."},
        {true, 0, 0, Language::English, "Cancelled.|Nothing is shown in the preview."},
    };
    for (const auto& c : cases) {
        const auto m = reportCancelledMessage("Printing Report", c.preview, c.done, c.total, c.language);
        // The title is the one handed in, and it stays the same in French, so translating it is up
        // to the caller.
        EXPECT_EQ(m.title, "Printing Report");
        EXPECT_EQ(m.text, c.text);
    }
}

// The end of a print run that sent pages out: each document with its pages
// and where they went, one line for a run of one document to one place.
TEST(PrintedMessage, SaysWhatWentToWhichPrinterOrFileInEitherLanguage)
{
    using pages::Delivery;
    // The three kinds of destination in one run: a named printer, an empty name for the default
    // printer, and a path, which turns "printed on" into "saved in". The page counts 4, 1 and 2
    // also bring up the singular.
    const std::vector<Delivery> slips{
        {"NR4 slips - recipient", "Office Laser", {}, 4},
        {"NR4 slips - government", "", {}, 1},
        {"NR4 slips - payer", "", "/home/office/payer copy.pdf", 2},
    };
    struct Case {
        std::vector<Delivery> delivered;
        Language language;
        const char* text;  // none: no message
    };
    // Deliveries of the same document to the same place are added up: 1 test page and 1200 label
    // pages give "1,201 pages". The nameless one goes to the same printer but keeps a line of its
    // own, under the title of the run. Document names are not translated. An empty list, or one
    // whose single delivery has 0 pages, gives no message at all.
    const Case cases[] = {
        {slips, Language::English,
         "Done.|NR4 slips - recipient: 4 pages printed on the printer Office Laser.|"
         "NR4 slips - government: 1 page printed on the default printer.|"
         "NR4 slips - payer: 2 pages saved in /home/office/payer copy.pdf."},
        {slips, Language::French,
         "Terminé.|NR4 slips - recipient : 4 pages imprimées sur l'imprimante Office Laser.|"
         "NR4 slips - government : 1 page imprimée sur l'imprimante par défaut.|"
         "NR4 slips - payer : 2 pages enregistrées dans /home/office/payer copy.pdf."},
        // The test row of labels, then the labels, on one printer.
        {{{"Labels", "Front", {}, 1}, {"Labels", "Front", {}, 1200}, {"", "Front", {}, 1}},
         Language::English,
         "Done.|Labels: 1,201 pages printed on the printer Front.|Printing Report: 1 page printed on the printer Front."},
        {{{"Report", "", "/tmp/a.pdf", 1}}, Language::French, "Terminé.|Report : 1 page enregistrée dans /tmp/a.pdf."},
        {{}, Language::English, nullptr},
        {{{"Report", "", {}, 0}}, Language::English, nullptr},
    };
    for (const auto& c : cases) {
        const auto m = printedMessage("Printing Report", c.delivered, c.language);
        // Whether there is a message is settled first. The failure text needs the same test for
        // null, because a null pointer must not be streamed as a string.
        ASSERT_EQ(m.has_value(), c.text != nullptr) << (c.text ? c.text : "nothing");
        // Needed even after the assertion, which also passes when neither side has a message;
        // reading through an empty optional is not allowed.
        if (m) {
            EXPECT_EQ(m->title, "Printing Report");
            EXPECT_EQ(m->text, c.text);
        }
    }
}

}  // namespace
}  // namespace nr4::shell
