/*
 * Checks, creates and saves the data directory and the working year that goes with it. The free
 * functions test a typed path, split it into levels and build the messages; NewDirectory::doIt()
 * runs the checks in order and then makes the missing levels on disk. DataPathSession keeps an
 * edited directory and year beside the ones it found in the globals when it was constructed. Its
 * ok() and cancel() compare them and save through apply(), while select() and createDirectory()
 * change the edited directory and save nothing.
 */
#include "shell/data_directory.h"

#include "platform/settings/ini_file.h"
#include "platform/ui/ui.h"
#include "shell/globals.h"
#include "shell/startup.h"
#include "shell/texts.h"
#include "shell/working_year.h"
#include "store/file_names.h"

#include <algorithm>
#include <system_error>

namespace nr4::shell {
namespace {

namespace fs = std::filesystem;

// Directories are UTF-8 text everywhere in the program; the file system gets
// them in its own encoding.
fs::path toPath(const std::string& utf8) { return fs::path(std::u8string(utf8.begin(), utf8.end())); }
// u8string() gives char8_t, which std::string does not take directly, so the bytes are copied
// over; the text stays UTF-8 whatever the native encoding is.
std::string fromPath(const fs::path& path)
{
    const std::u8string s = path.u8string();
    return std::string(s.begin(), s.end());
}

// What a user calls a character: UTF-8 continuation bytes do not count.
std::size_t characterCount(std::string_view text)
{
    // A continuation byte has the form 10xxxxxx, so the mask 0xC0 leaves 0x80. "données" has 8
    // bytes and counts as 7: é is C3 A9, and A9 is skipped.
    return static_cast<std::size_t>(
        std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

char separatorOf(PathForm form) { return form == PathForm::Windows ? '\\' : '/'; }

// Windows also takes '/' between levels, so "C:\A/B" splits into A and B; under POSIX a backslash
// is an ordinary character of a name.
bool isSeparator(char c, PathForm form) { return c == '/' || (form == PathForm::Windows && c == '\\'); }

// A directory that already ends in a separator is left alone, so a second call adds nothing. An
// empty one becomes the separator alone; it is tested first because back() needs a character.
std::string withSeparator(std::string dir, PathForm form)
{
    if (dir.empty() || !isSeparator(dir.back(), form))
        dir += separatorOf(form);
    return dir;
}

// Characters the file system refuses, and the line breaks that the settings
// file cannot hold in a value.
bool isBadCharacter(char c, PathForm form)
{
    // Read as unsigned, the UTF-8 bytes from 0x80 up stay above 0x20; as signed values they would
    // be negative and é would be refused as a control character.
    const auto u = static_cast<unsigned char>(c);
    if (form == PathForm::Posix)
        return c == '\0' || c == '\n' || c == '\r';
    return u < 0x20 || std::string_view("<>\"|?*").find(c) != std::string_view::npos;
}

// Length of the root in front of the first name: "C:\" or "/".
std::size_t rootLength(PathForm form) { return form == PathForm::Windows ? 3 : 1; }

ui::Message invalidDirectory(Language language, const Text& text)
{
    static constexpr Text title{"Invalid directory", "Répertoire invalide"};
    return ui::notice(title.in(language), text.in(language), ui::Beep::Exclamation);
}

}  // namespace

// The first test that fails decides the answer, so a directory that is too long and also holds a
// bad character is reported as BadCharacter. NameTooLong does not come from here: doIt() measures
// the single names itself.
DirectoryProblem dataDirectoryProblem(std::string_view dir, PathForm form)
{
    if (dir.find_first_not_of(' ') == std::string_view::npos)
        return DirectoryProblem::Blank;
    if (std::any_of(dir.begin(), dir.end(), [form](char c) { return isBadCharacter(c, form); }))
        return DirectoryProblem::BadCharacter;
    // The final separator is counted because the directory is saved with it. 248 characters
    // without one give 249 and pass; 249 give 250 and are refused.
    if (characterCount(withSeparator(std::string(dir), form)) >= maxDirectoryLength)
        return DirectoryProblem::TooLong;
    return DirectoryProblem::None;
}

std::optional<std::string> checkNewDirectoryFormat(std::string_view typed, PathForm form)
{
    std::string dir(typed);
    // Only blanks at the end go. A leading one stays and fails the test of the first character
    // below.
    while (!dir.empty() && dir.back() == ' ')
        dir.pop_back();
    if (form == PathForm::Windows) {
        if (!dir.empty() && dir[0] >= 'a' && dir[0] <= 'z')
            dir[0] = static_cast<char>(dir[0] - 'a' + 'A');
        // The size is tested first so that dir[0] to dir[2] exist when they are read. "C:\A" with
        // its four characters is the shortest accepted; "C:\" has three and is refused.
        if (dir.size() < 4 || dir[0] < 'A' || dir[0] > 'Z' || dir[1] != ':' || dir[2] != '\\')
            return std::nullopt;
    } else {
        // "/" alone is refused as "C:\" is: there is nothing to create.
        if (dir.empty() || dir[0] != '/' || dir.find_first_not_of('/') == std::string::npos)
            return std::nullopt;
    }
    // Under POSIX no other check refuses these two. Under Windows dataDirectoryProblem() would as
    // well, but from here the user gets the format message with its example.
    if (dir.find_first_of("?*") != std::string::npos)
        return std::nullopt;
    return dir;
}

std::vector<std::string> directoryNames(std::string_view checked, PathForm form)
{
    std::vector<std::string> names;
    std::string name;
    // The loop runs one step past the last character so that a name with no separator behind it is
    // stored too; the end test stands first, before checked[i] is read. A text no longer than the
    // root gives no names.
    for (std::size_t i = std::min(rootLength(form), checked.size()); i <= checked.size(); ++i) {
        if (i == checked.size() || isSeparator(checked[i], form)) {
            // Doubled separators name no level.
            if (!name.empty())
                names.push_back(std::move(name));
            // A moved-from string has unspecified content, so it is emptied before the next name
            // is gathered.
            name.clear();
        } else {
            name += checked[i];
        }
    }
    return names;
}

// Rebuilds the path from its names, so doubled or mixed separators come out as one: "C:\A//B/"
// gives "C:\A" and "C:\A\B". Parents come before their children, the order in which they have to
// be created.
std::vector<std::string> directoryLevels(std::string_view checked, PathForm form)
{
    std::vector<std::string> levels;
    std::string level(checked.substr(0, std::min(rootLength(form), checked.size())));
    for (const std::string& name : directoryNames(checked, form)) {
        // The root already ends in its separator, so the first name follows it directly: "/" and
        // "a" give "/a", then "/a", "/" and "b" give "/a/b".
        level = levels.empty() ? level + name : level + separatorOf(form) + name;
        levels.push_back(level);
    }
    return levels;
}

ui::Message emptyDataPathMessage(Language language)
{
    static constexpr Text title{"Empty Datapath", "Chemin de données vide"};
    static constexpr Text text{
        "Currently there are no data|files in your selected directory. |Do you want to use this directory?",
        "Présentement il n'y a pas de fichiers|de données dans le répertoire choisi.|Voulez-vous utiliser ce répertoire?"};
    return ui::question(title.in(language), text.in(language), ui::Button::Yes, ui::Beep::Exclamation);
}

ui::Message emptyYearMessage(Language language, int year)
{
    static constexpr Text title = ourFrench("Empty Tax Year", "Année d'imposition vide");
    static constexpr Text text = ourFrench(
        "There are no data files of tax year %Year|in the selected directory yet.|Do you want to start it as an empty "
        "year?",
        "Il n'y a pas encore de fichiers de données de l'année %Year|dans le répertoire choisi.|Voulez-vous la "
        "commencer comme une année vide?");
    std::string body = text.in(language);
    // 5 is the length of "%Year". Both texts have to keep that mark: without it find() gives npos
    // and replace() throws.
    body.replace(body.find("%Year"), 5, std::to_string(year));
    return ui::question(title.in(language), body, ui::Button::Yes, ui::Beep::Exclamation);
}

// Yes drops the change and No keeps it. cancel() acts on the answer in that sense, so a new
// wording has to keep it.
ui::Message dataPathConfusionMessage(Language language)
{
    static constexpr Text title{"Datapath confusion", "Trouble de chemin de données"};
    static constexpr Text text{"The data directory has been modified.|Do you want this change to be abandoned?",
                               "Le répertoire de données a été modifié.|Voulez-vous délaisser cette modification?"};
    // Each language keeps its own default answer.
    const ui::Button defaultButton = language == Language::French ? ui::Button::Yes : ui::Button::No;
    return ui::question(title.in(language), text.in(language), defaultButton, ui::Beep::Exclamation);
}

ui::Message incorrectFormatMessage(Language language, PathForm form)
{
    static constexpr Text title{"Incorrect format", "Format erroné"};
    // Raw strings let the backslashes of the example stand as they are shown; "||" leaves an empty
    // line.
    static constexpr Text windowsText{
        R"(The correct format is:||Drive letter  +  Colon  +  Back slash + Sub-directories||Example:  C:\ZENTH\data)",
        R"(Voici le format juste :||Lettre du lecteur + Deux-points + Barre oblique + Sous-répertoires||Exemple :  C:\ZENTH\données)"};
    // The same rule in the form of POSIX paths: from the root, without wildcards.
    static constexpr Text posixText = ourFrench(
        "The correct format is:||Slash  +  Sub-directories, without ? or *||Example:  /home/zenth/data",
        "Voici le format juste :||Barre oblique + Sous-répertoires, sans ? ni *||Exemple :  /home/zenth/données");
    return ui::notice(title.in(language), (form == PathForm::Windows ? windowsText : posixText).in(language),
                      ui::Beep::Exclamation);
}

ui::Message cannotCreateDirectoryMessage(Language language)
{
    static constexpr Text title{"Can't create this directory", "Impossible de créer ce répertoire"};
    static constexpr Text text{
        "The program is unable to create the requested|directory. Either try to create a different directory|"
        "or create it under Windows Explorer and then select it.",
        "Le logiciel ne peut créer le répertoire demandé.|Essayez soit de créer un autre répertoire soit de le créer|"
        "dans l'Explorateur Windows et ensuite le sélectionner."};
    return ui::notice(title.in(language), text.in(language), ui::Beep::Exclamation);
}

ui::Message invalidDirectoryMessage(Language language, DirectoryProblem problem, PathForm form)
{
    // "|" breaks lines in a message, so the bar itself is spelled out.
    static constexpr Text blank{"Please enter a directory.", "Veuillez inscrire un répertoire."};
    static constexpr Text tooLong{"This directory is too long:|it must be shorter than 250 characters.",
                                  "Ce répertoire est trop long :|il doit compter moins de 250 caractères."};
    static constexpr Text badPosix{"A directory cannot contain|a line break or a null character.",
                                   "Un répertoire ne peut contenir|ni saut de ligne ni caractère nul."};
    static constexpr Text badWindows{
        "A directory cannot contain control characters|nor any of these: < > \" ? * and the vertical bar.",
        "Un répertoire ne peut contenir de caractères de contrôle|ni aucun de ceux-ci : < > \" ? * et la barre verticale."};
    static constexpr Text nameTooLong{"A directory name can hold|at most 100 characters.",
                                      "Un nom de répertoire peut contenir|au plus 100 caractères."};
    // Without a default case a compiler can warn when a new problem has no text. None falls
    // through to the blank text below, so a message comes back in any case.
    switch (problem) {
    case DirectoryProblem::Blank: return invalidDirectory(language, blank);
    case DirectoryProblem::TooLong: return invalidDirectory(language, tooLong);
    case DirectoryProblem::BadCharacter:
        return invalidDirectory(language, form == PathForm::Windows ? badWindows : badPosix);
    case DirectoryProblem::NameTooLong: return invalidDirectory(language, nameTooLong);
    case DirectoryProblem::None: break;
    }
    return invalidDirectory(language, blank);
}

ui::Message dataPathNotSavedMessage(Language language, const std::filesystem::path& iniFile)
{
    static constexpr Text title{"Setting not saved", "Paramètre non enregistré"};
    static constexpr Text text{"The data directory could not be written to|",
                               "Le répertoire de données n'a pu être inscrit dans|"};
    static constexpr Text tail{".|It is used until the program ends.",
                               ".|Il reste en usage jusqu'à la fin du programme."};
    return ui::notice(title.in(language), text.in(language) + fromPath(iniFile) + tail.in(language),
                      ui::Beep::Exclamation);
}

std::string selectFolderTitle(Language language)
{
    static constexpr Text title{"Select the data directory", "Choisir le répertoire de données"};
    return title.in(language);
}

// --- CreateNewDir -------------------------------------------------------------

NewDirectory::NewDirectory(ui::Ui& ui, Language language, std::string passedIn)
    : m_ui(ui)
    , m_language(language)
    , m_passedIn(std::move(passedIn))
{
}

// Nothing is made on disk until the whole text has passed three checks. Each refusal shows one
// message and returns nothing.
std::optional<std::string> NewDirectory::doIt(const std::string& typed)
{
    // Comes first because it removes the trailing blanks: the later checks, the levels and the
    // result use checked, not typed.
    const std::optional<std::string> checked = checkNewDirectoryFormat(typed);
    if (!checked) {
        m_ui.show(incorrectFormatMessage(m_language));
        return std::nullopt;
    }
    // A NUL would cut the name short and create some other directory.
    if (const DirectoryProblem problem = dataDirectoryProblem(*checked); problem != DirectoryProblem::None) {
        m_ui.show(invalidDirectoryMessage(m_language, problem));
        return std::nullopt;
    }
    // Names are measured in characters, not bytes: 100 times é passes though it takes 200 bytes,
    // and 101 letters are refused.
    const std::vector<std::string> names = directoryNames(*checked);
    if (std::any_of(names.begin(), names.end(),
                    [](const std::string& n) { return characterCount(n) > maxDirectoryNameLength; })) {
        m_ui.show(invalidDirectoryMessage(m_language, DirectoryProblem::NameTooLong));
        return std::nullopt;
    }

    // Levels that exist, or that cannot be made, are passed over: the check
    // below tells whether the whole directory is there.
    for (const std::string& level : directoryLevels(*checked)) {
        // create_directory makes a single level, so its parent has to be there already. An error
        // is no reason to stop: a parent that may not be written to can still hold an existing
        // child.
        std::error_code ignored;
        fs::create_directory(toPath(level), ignored);
    }
    // is_directory gives false on an error too, so ec is not read. A plain file of that name also
    // ends here, and levels made before the failure stay on disk.
    std::error_code ec;
    if (!fs::is_directory(toPath(*checked), ec)) {
        m_ui.show(cannotCreateDirectoryMessage(m_language));
        return std::nullopt;
    }
    return withSeparator(*checked, nativePathForm);
}

// --- GetDataPath --------------------------------------------------------------

DataPathSession::DataPathSession(Globals& globals, ui::Ui& ui, std::filesystem::path settingsDir,
                                 StatusSink setStatusZone3, YearSink yearChanged)
    : m_globals(globals)
    , m_ui(ui)
    , m_settingsDir(std::move(settingsDir))
    , m_setStatusZone3(std::move(setStatusZone3))
    , m_yearChanged(std::move(yearChanged))
{
    // One copy of the globals, so that language, directory and year belong to the same moment.
    const GlobalValues values = m_globals.get();
    m_language = values.language;
    m_original = values.dataPath;
    m_edited = values.dataPath;
    m_originalYear = values.currentTaxYear.number();
    m_editedYear = m_originalYear;
}

// m_applied counts by itself: after an OK answered No the globals differ from the original, even
// if the user has typed the old directory again.
bool DataPathSession::changedFromOriginal() const
{
    // "/data" and "/data/" name the same directory.
    return m_applied || withSeparator(m_edited, nativePathForm) != m_original || m_editedYear != m_originalYear;
}

// Puts dir and year to use first and then tries to save them; a failed write shows a message and
// takes nothing back. dir has to come with its final separator.
void DataPathSession::apply(const std::string& dir, int year)
{
    // Worked out before the update below, after which the two years would be equal.
    const bool yearChanged = year != m_globals.get().currentTaxYear.number();
    if (yearChanged)
        store::TaxYear::choose(year);
    // Read after choose(), so that the globals and the file names follow the year just chosen.
    const store::TaxYear working = store::TaxYear::current();
    m_globals.update([&](GlobalValues& v) {
        v.dataPath = dir;
        v.currentTaxYear = working;
        // A payer id of one directory or year means nothing in another.
        v.currentPayer = 0;
        v.currentPayerName.clear();
        v.fileParent = store::payerFilePath(dir, working);
        v.fileChild = store::recipientFilePath(dir, working);
    });
    // The year is saved only if it changed and the directory could be written, so at most one
    // message appears.
    const fs::path ini = m_settingsDir / "Kestrin.ini";
    if (settings::IniFile(ini).write("Initialization", "DataPathVANTRO", dir) != settings::IniStatus::Ok)
        m_ui.show(dataPathNotSavedMessage(m_language, ini));
    else if (yearChanged && !saveWorkingYear(m_settingsDir, working))
        m_ui.show(dataPathNotSavedMessage(m_language, ini));
    // The status bar follows every change, also while this window stays open.
    if (m_setStatusZone3)
        m_setStatusZone3(dataDirectoryStatus(m_globals.get()));
    // Comes last, when globals and status bar are up to date. Calling an empty std::function
    // throws, hence the test.
    if (yearChanged && m_yearChanged)
        m_yearChanged();
}

// The change is saved before the question about missing files is asked, so a No leaves the window
// open with the new directory already in use.
Step DataPathSession::ok()
{
    if (const DirectoryProblem problem = dataDirectoryProblem(m_edited); problem != DirectoryProblem::None) {
        m_ui.show(invalidDirectoryMessage(m_language, problem));
        return {false, Focus::Entry};
    }
    // Brought to the saved form before comparing, or "/data" would count as a change from
    // "/data/".
    m_edited = withSeparator(m_edited, nativePathForm);
    if (!store::TaxYear::working(m_editedYear))
        m_editedYear = m_globals.get().currentTaxYear.number();
    // Compared with the globals, since an earlier OK may have moved them away from the original.
    // Opened on "/a/", an OK on "/b/" answered No sets m_applied; a later OK on "/a/" applies
    // "/a/" again and clears it.
    if (m_edited != m_globals.get().dataPath || m_editedYear != m_globals.get().currentTaxYear.number()) {
        apply(m_edited, m_editedYear);
        m_applied = m_edited != m_original || m_editedYear != m_originalYear;
    }

    // An error while looking counts as a missing file, because exists() then gives false.
    std::error_code ec;
    // Nothing is created here: the year's files are laid out when first opened.
    const GlobalValues now = m_globals.get();
    if (!fs::exists(toPath(now.fileParent), ec)
        && !m_ui.ask(now.currentTaxYear.number() != m_originalYear
                         ? emptyYearMessage(m_language, now.currentTaxYear.number())
                         : emptyDataPathMessage(m_language)))
        return {false, Focus::Select};

    // Repeats the text that apply() has set; when nothing was applied, this is the only update.
    if (m_setStatusZone3)
        m_setStatusZone3(dataDirectoryStatus(m_globals.get()));
    return {true, Focus::None};
}

// No carries on as OK, so a cancel can save, ask again and leave the window open. An edit that was
// not applied needs no undoing, as it lives only in this session.
Step DataPathSession::cancel()
{
    if (!changedFromOriginal())
        return {true, Focus::None};
    if (m_ui.show(dataPathConfusionMessage(m_language)) == ui::Button::No)
        return ok();
    // An earlier OK already saved another directory: abandoning means the
    // directory the window opened with.
    if (m_applied
        && (m_globals.get().dataPath != m_original || m_globals.get().currentTaxYear.number() != m_originalYear))
        apply(m_original, m_originalYear);
    m_applied = false;
    return {true, Focus::None};
}

void DataPathSession::select()
{
    const std::optional<fs::path> picked = m_ui.chooseFolder(selectFolderTitle(m_language), toPath(m_edited));
    // Dialogs may leave the process elsewhere; the shared files are found
    // relative to the start-up directory.
    std::error_code ignored;
    // Done whether or not a folder was picked; if it fails, the current directory stays as the
    // dialog left it.
    fs::current_path(m_globals.get().programDir, ignored);
    if (picked && !picked->empty())
        m_edited = withSeparator(fromPath(*picked), nativePathForm);
}

// Whatever comes back becomes the edited directory, so a cancelled dialog has to return the one it
// was given.
void DataPathSession::createDirectory(const DirectoryCreator& createNewDir) { m_edited = createNewDir(m_edited); }

}  // namespace nr4::shell
