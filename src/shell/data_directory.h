#pragma once

#include "platform/text/language.h"
#include "platform/ui/message.h"

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nr4::ui {
class Ui;
}

// The data directory: choosing it (GetDataPath) and creating a new one with all
// its missing levels (CreateNewDir). The windows only bind controls to these.
namespace nr4::shell {

class Globals;

// How a directory is written: "C:\dir\sub" or "/dir/sub". The rules are pure
// functions of the form, so both can be checked on any platform.
enum class PathForm { Windows, Posix };
#ifdef _WIN32
inline constexpr PathForm nativePathForm = PathForm::Windows;
#else
inline constexpr PathForm nativePathForm = PathForm::Posix;
#endif

// Longest the entry fields accept; a directory as saved (with its final
// separator) must be shorter than this.
inline constexpr std::size_t maxDirectoryLength = 250;
// Longest name of one level that CreateNewDir creates.
inline constexpr std::size_t maxDirectoryNameLength = 100;

enum class DirectoryProblem {
    None,
    Blank,
    TooLong,  // 250 characters or more once it ends with its separator
    BadCharacter,  // one the file system or the settings file cannot hold
    NameTooLong,  // a level over 100 characters (CreateNewDir)
};

// Whether dir can be saved as the data directory.
DirectoryProblem dataDirectoryProblem(std::string_view dir, PathForm form = nativePathForm);

// CreateNewDir's format check. Windows: a drive letter (the first character
// upper-cased), ':', '\', at least 4 characters without trailing blanks.
// POSIX: an absolute path with at least one level below "/". Neither may hold
// '?' or '*'. Gives the directory as checked (trailing blanks removed, drive
// letter upper-cased), or nothing when the form is refused.
std::optional<std::string> checkNewDirectoryFormat(std::string_view typed, PathForm form = nativePathForm);

// The names of the levels below the root of a checked directory, in order.
std::vector<std::string> directoryNames(std::string_view checked, PathForm form = nativePathForm);
// Each level to create in turn: "C:\A", "C:\A\B", ...; "/a", "/a/b", ...
std::vector<std::string> directoryLevels(std::string_view checked, PathForm form = nativePathForm);

// The messages of the data directory windows, in the language of the window.
ui::Message emptyDataPathMessage(Language language);
// Another working year chosen whose files the directory does not hold yet.
ui::Message emptyYearMessage(Language language, int year);
ui::Message dataPathConfusionMessage(Language language);
ui::Message incorrectFormatMessage(Language language, PathForm form = nativePathForm);
ui::Message cannotCreateDirectoryMessage(Language language);
ui::Message invalidDirectoryMessage(Language language, DirectoryProblem problem, PathForm form = nativePathForm);
ui::Message dataPathNotSavedMessage(Language language, const std::filesystem::path& iniFile);
// Title of the folder chooser of "&Select".
std::string selectFolderTitle(Language language);

// Where the window's focus goes after a step that leaves it open.
enum class Focus { None, Entry, Select };

struct Step {
    bool close = false;
    Focus focus = Focus::None;
};

// CreateNewDir: receives a directory, returns one.
class NewDirectory {
public:
    NewDirectory(ui::Ui& ui, Language language, std::string passedIn);

    Language language() const { return m_language; }
    const std::string& passedIn() const { return m_passedIn; }

    // "&Do it": creates each missing level of typed and gives the directory with
    // its final separator; nothing when a message was shown and the window stays
    // open with the focus on the entry.
    std::optional<std::string> doIt(const std::string& typed);
    // "Cancel": the directory passed in.
    const std::string& cancel() const { return m_passedIn; }

private:
    ui::Ui& m_ui;
    Language m_language;
    std::string m_passedIn;
};

// GetDataPath: the directory being edited and the one the window opened with.
// The language is the one of the moment the window opens.
class DataPathSession {
public:
    using StatusSink = std::function<void(const std::string&)>;
    // Calls CreateNewDir with the edited directory and gives back its result.
    using DirectoryCreator = std::function<std::string(const std::string&)>;

    // Told after the working year changed (the frame's title follows it).
    using YearSink = std::function<void()>;

    DataPathSession(Globals& globals, ui::Ui& ui, std::filesystem::path settingsDir, StatusSink setStatusZone3,
                    YearSink yearChanged = {});

    Language language() const { return m_language; }
    const std::string& edited() const { return m_edited; }
    const std::string& original() const { return m_original; }
    // The entry field's text, taken before every step.
    void setEdited(std::string dir) { m_edited = std::move(dir); }
    // The working year chosen in the window, taken before every step.
    int editedYear() const { return m_editedYear; }
    void setEditedYear(int year) { m_editedYear = year; }

    Step ok();
    Step cancel();
    // "&Select": the folder chooser, starting at the edited directory.
    void select();
    // "Create a &Directory".
    void createDirectory(const DirectoryCreator& createNewDir);

private:
    bool changedFromOriginal() const;
    // Makes dir the data directory of year: globals, "Kestrin.ini", status bar.
    void apply(const std::string& dir, int year);

    Globals& m_globals;
    ui::Ui& m_ui;
    std::filesystem::path m_settingsDir;
    StatusSink m_setStatusZone3;
    YearSink m_yearChanged;
    Language m_language;
    std::string m_original;
    std::string m_edited;
    int m_originalYear = 0;
    int m_editedYear = 0;
    // This window has already saved another directory (OK answered No).
    bool m_applied = false;
};

}  // namespace nr4::shell
