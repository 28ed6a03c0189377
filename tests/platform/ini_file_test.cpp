/*
 * Runs IniFile against real files: a test writes known bytes into a temporary folder, reads or
 * writes through an IniFile, then compares the bytes on disk with the expected text. Comparing
 * whole files rather than parsed values is what shows an edit that disturbs comments, line
 * endings, spacing or unknown bytes elsewhere in the file. Failures are told apart by IniStatus,
 * which a write returns and which status() gives after a read. The last test covers
 * settingsDirectory() and changes environment variables for the length of a block to steer it.
 */
#include "platform/settings/ini_file.h"

#include "support/as_user.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#ifndef _WIN32
#include <unistd.h>
#endif

namespace fs = std::filesystem;
using nr4::settings::IniFile;
using nr4::settings::IniStatus;
using nr4::testing::readFile;
using nr4::testing::TempDir;
using nr4::testing::writeFile;

namespace {

// A file full of what other programs put in "Kestrin.ini": comments, blank
// lines, CRLF endings, other sections, names with blanks, Latin-1 bytes, bytes
// that are not UTF-8 at all, and no line ending on the last line.
const std::string kForeignHead = "; Kestrin shared settings\r\n"
                                 "# written by other programs\r\n"
                                 "\r\n"
                                 "[General]\r\n"
                                 "Language = Fran\xE7"
                                 "ais\r\n"
                                 "\r\n"
                                 "[NR4 slips]\r\n";
// Kept apart from the text around it so that a test can build its expected file as head + changed
// line + rest. The blanks around the name, the equals sign and the value are deliberate: they show
// which of them survive a write.
const std::string kForeignSlipsLastPayer = "  Last Payer  =  Soci\xE9t\xE9 A  \r\n";
const std::string kForeignSlipsRest = "Copies=2\r\n"
                                      "; trailing comment of NR4 slips\r\n"
                                      "\r\n"
                                      "[Other Program]\r\n"
                                      "\xFF\xFE odd=bytes\x80\r\n"
                                      "Path=C:\\Kestrin";
// Built from the three constants above. Objects with dynamic initialisation in one source file are
// initialised in order of definition, so this line has to stay below them.
const std::string kForeign = kForeignHead + kForeignSlipsLastPayer + kForeignSlipsRest;

// Gives bare file names, without the folder. directory_iterator promises no order, so callers
// compare the number of entries or a folder holding a single one.
std::vector<fs::path> entries(const fs::path& folder)
{
    std::vector<fs::path> result;
    for (const auto& entry : fs::directory_iterator(folder))
        result.push_back(entry.path().filename());
    return result;
}

// Sets (or unsets, for nullopt) an environment variable for the scope and
// restores its former value afterwards.
class ScopedEnv {
public:
    // The old value is copied into m_old before set() runs, because the pointer from getenv may no
    // longer be valid once the environment changes. If the variable was not set, m_old stays
    // nullopt and the destructor removes the variable again.
    ScopedEnv(const char* name, std::optional<std::string> value)
        : m_name(name)
    {
        if (const char* old = std::getenv(name))
            m_old = old;
        set(value);
    }
    ~ScopedEnv() { set(m_old); }
    // A copy would restore the variable a second time, at the end of its own scope.
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    void set(const std::optional<std::string>& value)
    {
#ifdef _WIN32
        // _putenv_s removes a variable when given an empty string, so on Windows nullopt and ""
        // have the same effect. Only the other branch can produce a variable that is set but
        // empty.
        _putenv_s(m_name.c_str(), value ? value->c_str() : "");
#else
        // The last argument 1 makes setenv replace a value that already exists; with 0 it would
        // keep the old one and report success.
        if (value)
            ::setenv(m_name.c_str(), value->c_str(), 1);
        else
            ::unsetenv(m_name.c_str());
#endif
    }

    // A copy of the name, since the destructor needs it after the caller's pointer may have gone.
    std::string m_name;
    std::optional<std::string> m_old;
};

}  // namespace

namespace nr4::settings {
// Names in failure messages instead of raw bytes.
void PrintTo(IniStatus status, std::ostream* out)
{
    // GoogleTest finds PrintTo by argument-dependent lookup, which is why it stands in the
    // namespace of IniStatus and not in the unnamed one. With no default label, a compiler can
    // warn about an enumerator without a case; such a value is printed as its number.
    switch (status) {
    case IniStatus::Ok: *out << "Ok"; return;
    case IniStatus::Unreadable: *out << "Unreadable"; return;
    case IniStatus::WriteFailed: *out << "WriteFailed"; return;
    case IniStatus::ValueHasLineBreak: *out << "ValueHasLineBreak"; return;
    case IniStatus::BadName: *out << "BadName"; return;
    }
    *out << "IniStatus(" << static_cast<int>(status) << ")";
}
}  // namespace nr4::settings

TEST(IniFile, ReadsForeignContent)
{
    TempDir dir;
    writeFile(dir / "Kestrin.ini", kForeign);
    IniFile ini(dir / "Kestrin.ini");

    // The literal is split after \xE7 because a hex escape takes in every hex digit that follows,
    // and the "a" of "ais" is one.
    EXPECT_EQ(ini.read("General", "Language"),
              "Fran\xE7"
              "ais");
    // The blanks around the name and the value in the file do not count, and the Latin-1 bytes
    // come back unconverted.
    EXPECT_EQ(ini.read("NR4 slips", "Last Payer"), "Soci\xE9t\xE9 A");
    EXPECT_EQ(ini.read("NR4 slips", "Copies"), "2");
    // The name starts with two bytes that are not valid UTF-8, and the value ends with another.
    // Both are matched and returned byte for byte.
    EXPECT_EQ(ini.read("Other Program", "\xFF\xFE odd"), "bytes\x80");
    EXPECT_EQ(ini.read("Other Program", "Path"), "C:\\Kestrin");
    EXPECT_EQ(ini.status(), IniStatus::Ok);
    // Reading must leave the file as it was, odd bytes and missing last line ending included.
    EXPECT_EQ(readFile(dir / "Kestrin.ini"), kForeign);
}

TEST(IniFile, ChangingAKeyReplacesOnlyItsValue)
{
    TempDir dir;
    writeFile(dir / "Kestrin.ini", kForeign);
    IniFile ini(dir / "Kestrin.ini");

    // Section and key are given in another case than in the file. The line keeps the file's
    // spelling "Last Payer" and the blanks up to the value; the two blanks that followed the old
    // value go with it.
    ASSERT_EQ(ini.write("nr4 SLIPS", "last payer", "Payer B"), IniStatus::Ok);
    EXPECT_EQ(readFile(dir / "Kestrin.ini"), kForeignHead + "  Last Payer  =  Payer B\r\n" + kForeignSlipsRest);
    EXPECT_EQ(ini.read("NR4 slips", "Last Payer"), "Payer B");

    // The last line, without a line ending, keeps going without one.
    ASSERT_EQ(ini.write("Other Program", "PATH", "D:\\K"), IniStatus::Ok);
    // Cuts the 10 characters of the old path off the end, which leaves "Path=" for the new value
    // to follow. The key was written as "PATH", yet the file's own spelling stays.
    const std::string expected = kForeignHead + "  Last Payer  =  Payer B\r\n"
        + kForeignSlipsRest.substr(0, kForeignSlipsRest.size() - std::string("C:\\Kestrin").size()) + "D:\\K";
    EXPECT_EQ(readFile(dir / "Kestrin.ini"), expected);
}

TEST(IniFile, NewKeyGoesAfterTheLastKeyOfItsSection)
{
    TempDir dir;
    writeFile(dir / "Kestrin.ini", kForeign);
    IniFile ini(dir / "Kestrin.ini");

    // The value holds the single byte E9, which has to reach the file without being turned into
    // UTF-8.
    ASSERT_EQ(ini.write("NR4 slips", "Form", "NR4 \xE9"), IniStatus::Ok);
    const std::string copies = "Copies=2\r\n";
    std::string expected = kForeign;
    // The new line is expected directly after "Copies=2", before the comment and the blank line
    // that close the section. Appending at the end of the section would put it below them.
    expected.insert(expected.find(copies) + copies.size(), "Form=NR4 \xE9\r\n");
    EXPECT_EQ(readFile(dir / "Kestrin.ini"), expected);
    EXPECT_EQ(ini.read("nr4 slips", "FORM"), "NR4 \xE9");
}

TEST(IniFile, NewKeyAfterALastLineWithoutEnding)
{
    TempDir dir;
    writeFile(dir / "Kestrin.ini", kForeign);
    IniFile ini(dir / "Kestrin.ini");

    // The last line is "Path=C:\Kestrin" with no ending. It needs one first, or "New=1" would
    // become part of the path. The added line then gets an ending of its own.
    ASSERT_EQ(ini.write("Other Program", "New", "1"), IniStatus::Ok);
    EXPECT_EQ(readFile(dir / "Kestrin.ini"), kForeign + "\r\nNew=1\r\n");
}

TEST(IniFile, NewSectionIsAppendedAfterABlankLine)
{
    TempDir dir;
    writeFile(dir / "Kestrin.ini", kForeign);
    IniFile ini(dir / "Kestrin.ini");

    // Blanks around both names are trimmed before they are written. As the file has no final line
    // ending, the first CRLF of the expected text closes the last line and the second one makes
    // the blank line.
    ASSERT_EQ(ini.write(" NR4 summary ", " Total ", "12"), IniStatus::Ok);
    EXPECT_EQ(readFile(dir / "Kestrin.ini"), kForeign + "\r\n\r\n[NR4 summary]\r\nTotal=12\r\n");
    EXPECT_EQ(ini.read("nr4 summary", "total"), "12");

    // The file now ends with a line ending: one blank line, not two.
    writeFile(dir / "a.ini", "[A]\nx=1\n");
    IniFile a(dir / "a.ini");
    ASSERT_EQ(a.write("B", "y", "2"), IniStatus::Ok);
    EXPECT_EQ(readFile(dir / "a.ini"), "[A]\nx=1\n\n[B]\ny=2\n");

    // Already ending with a blank line: no extra one.
    writeFile(dir / "b.ini", "[A]\r\nx=1\r\n\r\n");
    IniFile b(dir / "b.ini");
    ASSERT_EQ(b.write("B", "y", "2"), IniStatus::Ok);
    EXPECT_EQ(readFile(dir / "b.ini"), "[A]\r\nx=1\r\n\r\n[B]\r\ny=2\r\n");
}

TEST(IniFile, LineEndingOfTheFirstLineIsUsed)
{
    TempDir dir;
    writeFile(dir / "lf.ini", "[A]\nx=1\n; c\n");
    IniFile lf(dir / "lf.ini");
    // The new key goes after x=1 and before the comment, and takes the LF of the first line
    // instead of the CRLF used for new files.
    ASSERT_EQ(lf.write("A", "y", "2"), IniStatus::Ok);
    EXPECT_EQ(readFile(dir / "lf.ini"), "[A]\nx=1\ny=2\n; c\n");

    // A mix: the first line decides; the other lines keep their own endings.
    writeFile(dir / "mix.ini", "[A]\nx=1\r\n[B]\r\nz=3");
    IniFile mix(dir / "mix.ini");
    ASSERT_EQ(mix.write("A", "y", "2"), IniStatus::Ok);
    // Only the value of z=3 is replaced, so this line keeps its lower-case name and stays without
    // an ending. The y=2 added just before ends in LF, like the first line, although its
    // neighbours end in CRLF.
    ASSERT_EQ(mix.write("b", "Z", "4"), IniStatus::Ok);
    EXPECT_EQ(readFile(dir / "mix.ini"), "[A]\nx=1\r\ny=2\n[B]\r\nz=4");

    // A section holding no key yet: right after its header.
    writeFile(dir / "empty.ini", "[A]\r\n; nothing yet\r\n[B]\r\n");
    IniFile empty(dir / "empty.ini");
    // With no key to follow, the header is the anchor, so the new line comes before the comment
    // and not after it.
    ASSERT_EQ(empty.write("A", "k", "v"), IniStatus::Ok);
    EXPECT_EQ(readFile(dir / "empty.ini"), "[A]\r\nk=v\r\n; nothing yet\r\n[B]\r\n");
}

TEST(IniFile, NamesAreFoundWithoutRegardToCaseAndWithBlanks)
{
    TempDir dir;
    // Blanks and tabs stand around the header, inside its brackets, and around names and values,
    // so that trimming is tested in each of these places.
    writeFile(dir / "WIN.INI",
              "[windows]\r\n"
              "  [ DISPLAY STRINGS 2.0 ]  \r\n"
              "Ok Button = &OK\r\n"
              "\tCancel Button\t=\tCancel\t\r\n"
              "Empty=\r\n"
              "[\xC9t\xE9]\r\n"
              "k=accented\r\n");
    const IniFile ini(dir / "WIN.INI");

    EXPECT_EQ(ini.read("display strings 2.0", "ok button"), "&OK");
    EXPECT_EQ(ini.read("  Display Strings 2.0  ", "  OK BUTTON "), "&OK");
    EXPECT_EQ(ini.read("DISPLAY STRINGS 2.0", "cancel button"), "Cancel");
    // A key that is present with nothing after the equals sign counts as found: the result is
    // empty, and the fallback is for missing keys.
    EXPECT_EQ(ini.read("DISPLAY STRINGS 2.0", "Empty", "fallback"), "");
    EXPECT_EQ(ini.read("DISPLAY STRINGS 2.0", "OkButton", "none"), "none");  // inner blanks matter
    EXPECT_EQ(ini.read("DISPLAY STRINGS", "Ok Button", "none"), "none");
    EXPECT_EQ(ini.read("\xC9t\xE9", "K"), "accented");
    // C9 and E9 are the capital and small form of one letter in Latin-1. They stay different here,
    // while the plain letter K in the line before matches k.
    EXPECT_EQ(ini.read("\xE9t\xE9", "k", "none"), "none");  // ASCII folding only
    EXPECT_EQ(ini.status(), IniStatus::Ok);
}

TEST(IniFile, FirstKeyAndFirstSectionWin)
{
    TempDir dir;
    const std::string original = "[A]\r\n"
                                 "x=first\r\n"
                                 "X=second\r\n"
                                 "[B]\r\n"
                                 "[a]\r\n"
                                 "x=third\r\n"
                                 "y=only in second\r\n";
    writeFile(dir / "dup.ini", original);
    IniFile ini(dir / "dup.ini");

    // The names differ only in case and so count as the same key; the upper one gives the value.
    EXPECT_EQ(ini.read("A", "x"), "first");
    // The first [A] has no y, so the search goes on into the later section of the same name.
    EXPECT_EQ(ini.read("A", "y"), "only in second");

    ASSERT_EQ(ini.write("a", "X", "changed"), IniStatus::Ok);
    // Writing does not follow the read above into the second section. The key is added to the
    // first [A], after its last key, and the old y stays below. The next read gives the new value
    // because the first match wins.
    ASSERT_EQ(ini.write("A", "y", "now in first"), IniStatus::Ok);
    EXPECT_EQ(readFile(dir / "dup.ini"),
              "[A]\r\n"
              "x=changed\r\n"
              "X=second\r\n"
              "y=now in first\r\n"
              "[B]\r\n"
              "[a]\r\n"
              "x=third\r\n"
              "y=only in second\r\n");
    EXPECT_EQ(ini.read("A", "y"), "now in first");
}

TEST(IniFile, MissingFileSectionOrKeyGiveTheFallback)
{
    TempDir dir;
    // A file that does not exist counts as an empty one: the fallback is returned, the status is
    // Ok, and reading does not create the file.
    const IniFile missing(dir / "nothing.ini");
    EXPECT_EQ(missing.read("A", "x", "dflt"), "dflt");
    EXPECT_EQ(missing.status(), IniStatus::Ok);
    EXPECT_EQ(missing.readInt("A", "x", 7), 7);
    EXPECT_FALSE(fs::exists(dir / "nothing.ini"));

    // The x above the first header belongs to no section, so asking for x in B must not find it.
    writeFile(dir / "a.ini", "x=outside any section\r\n[A]\r\nx=1\r\n");
    const IniFile ini(dir / "a.ini");
    EXPECT_EQ(ini.read("B", "x", "dflt"), "dflt");
    EXPECT_EQ(ini.status(), IniStatus::Ok);
    EXPECT_EQ(ini.read("A", "y", "dflt"), "dflt");
    EXPECT_EQ(ini.status(), IniStatus::Ok);
    // Without a third argument the fallback is an empty string, so this result alone does not tell
    // a missing key from an empty one.
    EXPECT_EQ(ini.read("A", "y"), "");

    writeFile(dir / "empty.ini", "");
    const IniFile empty(dir / "empty.ini");
    EXPECT_EQ(empty.read("A", "x", "dflt"), "dflt");
    EXPECT_EQ(empty.status(), IniStatus::Ok);
}

TEST(IniFile, ValueWithALineBreakIsRefused)
{
    TempDir dir;
    writeFile(dir / "Kestrin.ini", kForeign);
    IniFile ini(dir / "Kestrin.ini");

    // The last value has a NUL in the middle. The length 3 has to be given, since a string built
    // from the bare literal would end at the NUL and be just "a", a valid value. A NUL is refused
    // with the same status as a line break.
    for (const std::string& value :
         std::vector<std::string>{"a\r\nInjected=1", "a\nb", "a\r", std::string("a\0b", 3)}) {
        EXPECT_EQ(ini.write("NR4 slips", "Copies", value), IniStatus::ValueHasLineBreak);
        EXPECT_EQ(ini.status(), IniStatus::ValueHasLineBreak);
        // The value is also checked when the section would have to be created, not only when an
        // existing line is replaced.
        EXPECT_EQ(ini.write("New", "k", value), IniStatus::ValueHasLineBreak);
    }
    // All the writes above were refused before anything reached the disk. Had the first value got
    // through, "Injected=1" would now be a key of its own.
    EXPECT_EQ(readFile(dir / "Kestrin.ini"), kForeign);
    EXPECT_EQ(ini.read("NR4 slips", "Injected", "none"), "none");

    IniFile fresh(dir / "fresh.ini");
    // The refusal comes before the file is created, so no empty file is left either.
    EXPECT_EQ(fresh.write("A", "k", "x\ny"), IniStatus::ValueHasLineBreak);
    EXPECT_FALSE(fs::exists(dir / "fresh.ini"));
}

TEST(IniFile, BadNamesAreRefused)
{
    TempDir dir;
    writeFile(dir / "Kestrin.ini", kForeign);
    IniFile ini(dir / "Kestrin.ini");

    // These names are empty after trimming, or hold a character that would end a line, split a key
    // from its value or close a header. "a=b" as a key, for instance, would be read back as key
    // "a" with value "b=v".
    for (const std::string& name :
         std::vector<std::string>{"", "   ", "a=b", "[x", "x]", "a\nb", "a\rb", std::string("a\0b", 3)}) {
        EXPECT_EQ(ini.write(name, "k", "v"), IniStatus::BadName) << name;
        EXPECT_EQ(ini.write("NR4 slips", name, "v"), IniStatus::BadName) << name;
        // Reading applies the same rule: a bad name gives the fallback, and the status tells it
        // apart from a name that is merely missing.
        EXPECT_EQ(ini.read(name, "k", "dflt"), "dflt");
        EXPECT_EQ(ini.status(), IniStatus::BadName);
    }
    // A key line starting with a comment mark would read as a comment.
    EXPECT_EQ(ini.write("NR4 slips", "; k", "v"), IniStatus::BadName);
    EXPECT_EQ(ini.write("NR4 slips", "#k", "v"), IniStatus::BadName);
    EXPECT_EQ(readFile(dir / "Kestrin.ini"), kForeign);
}

TEST(IniFile, FileHoldingNulIsUnreadableAndNeverOverwritten)
{
    TempDir dir;
    // What a UTF-16 INI file looks like to a byte reader.
    const char raw[] = "\xFF\xFE[\0A\0]\0\r\0\n\0x\0=\0"
                       "1\0";
    // The size is taken from the array, less the terminator the compiler adds, because the text
    // has a NUL right after its first bracket. In the literal, "1" stands in a piece of its own,
    // as \0 followed by 1 would be read as one octal escape.
    const std::string utf16(raw, sizeof raw - 1);
    writeFile(dir / "Kestrin.ini", utf16);
    IniFile ini(dir / "Kestrin.ini");

    EXPECT_EQ(ini.read("A", "x", "dflt"), "dflt");
    EXPECT_EQ(ini.status(), IniStatus::Unreadable);
    EXPECT_EQ(ini.readInt("A", "x", 5), 5);
    EXPECT_EQ(ini.status(), IniStatus::Unreadable);

    // A write must not treat a file it cannot parse as empty, since that would replace the user's
    // whole content with a single key.
    EXPECT_EQ(ini.write("A", "x", "2"), IniStatus::Unreadable);
    EXPECT_EQ(ini.status(), IniStatus::Unreadable);
    EXPECT_EQ(readFile(dir / "Kestrin.ini"), utf16);
    // One entry means that the refused write left no temporary file beside the original.
    EXPECT_EQ(entries(dir.path()).size(), 1u);

    // A status goes back to Ok once a read succeeds.
    writeFile(dir / "good.ini", "[A]\nx=1\n");
    IniFile good(dir / "good.ini");
    EXPECT_EQ(good.read("A", "x"), "1");
    EXPECT_EQ(good.status(), IniStatus::Ok);
}

TEST(IniFile, DirectoryAtThePathIsUnreadable)
{
    TempDir dir;
    fs::create_directory(dir / "Kestrin.ini");
    IniFile ini(dir / "Kestrin.ini");

    EXPECT_EQ(ini.read("A", "x", "dflt"), "dflt");
    EXPECT_EQ(ini.status(), IniStatus::Unreadable);
    // The result is Unreadable and not WriteFailed: the existing content has to be read before it
    // can be changed, and that step already fails.
    EXPECT_EQ(ini.write("A", "x", "1"), IniStatus::Unreadable);
    EXPECT_TRUE(fs::is_directory(dir / "Kestrin.ini"));
    EXPECT_TRUE(fs::is_empty(dir / "Kestrin.ini"));
}

TEST(IniFile, FileWithoutReadPermissionIsUnreadable)
{
    TempDir dir;
    writeFile(dir / "Kestrin.ini", "[A]\nx=1\n");
    // Only the owner's write bit remains. Writing would be permitted, so a refusal can come only
    // from the failed read.
    fs::permissions(dir / "Kestrin.ini", fs::perms::owner_write, fs::perm_options::replace);
    // The body reports through a text, empty for success, which is checked outside. A result
    // without a value means that the permissions could not be made to apply, for root passes
    // permission checks, and the test is skipped.
    const auto failed = nr4::testing::runWithPermissionsApplied([&]() -> std::string {
        IniFile ini(dir / "Kestrin.ini");
        if (ini.read("A", "x", "dflt") != "dflt")
            return "an unreadable file gave its value";
        if (ini.status() != IniStatus::Unreadable)
            return "the status is not Unreadable";
        if (ini.write("A", "x", "2") != IniStatus::Unreadable)
            return "a file that could not be read was written";
        return "";
    });
    if (!failed)
        GTEST_SKIP() << "cannot drop root privileges here";
    EXPECT_EQ(*failed, "");
    // The test needs the read permission back before it can compare the content.
    fs::permissions(dir / "Kestrin.ini", fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::replace);
    EXPECT_EQ(readFile(dir / "Kestrin.ini"), "[A]\nx=1\n");
}

TEST(IniFile, FolderThatCannotBeCreatedFailsTheWrite)
{
    TempDir dir;
    // The folder cannot be created: a file stands where it should be.
    writeFile(dir / "not a folder", "x");
    IniFile nowhere(dir / "not a folder" / "Kestrin.ini");
    EXPECT_EQ(nowhere.read("A", "x", "dflt"), "dflt");
    // A path below a plain file can neither exist nor be created. Reading falls back to the
    // default, while writing fails at making the folder.
    EXPECT_EQ(nowhere.write("A", "x", "1"), IniStatus::WriteFailed);
    EXPECT_EQ(nowhere.status(), IniStatus::WriteFailed);
    EXPECT_EQ(readFile(dir / "not a folder"), "x");
}

TEST(IniFile, WriteWithoutPermissionLeavesTheOriginalWhole)
{
    TempDir dir;
    // A read-only file, and a file in a read-only folder.
    fs::create_directory(dir / "locked");
    writeFile(dir / "locked" / "Kestrin.ini", kForeign);
    writeFile(dir / "readonly.ini", kForeign);
    // Everyone may read this file and nobody may write it, so the read that comes before a change
    // succeeds and the write itself is what gets refused.
    fs::permissions(dir / "readonly.ini", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read,
                    fs::perm_options::replace);
    // The folder can be listed and entered, but nothing can be created, renamed or deleted in it.
    // The file inside had to be written before this point.
    fs::permissions(dir / "locked",
                    fs::perms::owner_read | fs::perms::owner_exec | fs::perms::others_read | fs::perms::others_exec,
                    fs::perm_options::replace);

    const auto failed = nr4::testing::runWithPermissionsApplied([&]() -> std::string {
        IniFile locked(dir / "locked" / "Kestrin.ini");
        if (locked.write("NR4 slips", "Copies", "3") != IniStatus::WriteFailed)
            return "a file in a read-only folder was written";
        IniFile readonly(dir / "readonly.ini");
        // On POSIX systems, renaming a new file over this one needs write permission on the folder
        // only, which is granted here. The write therefore has to respect the permission of the
        // file itself to fail as expected.
        if (readonly.write("NR4 slips", "Copies", "3") != IniStatus::WriteFailed)
            return "a read-only file was written";
        return "";
    });
    if (!failed)
        GTEST_SKIP() << "cannot drop root privileges here";
    EXPECT_EQ(*failed, "");

    // Removing entries from a folder needs write permission on it, so the owner's rights are given
    // back before the test ends.
    fs::permissions(dir / "locked", fs::perms::owner_all, fs::perm_options::replace);
    EXPECT_EQ(readFile(dir / "locked" / "Kestrin.ini"), kForeign);
    EXPECT_EQ(entries(dir / "locked").size(), 1u);
    EXPECT_EQ(readFile(dir / "readonly.ini"), kForeign);
}

TEST(IniFile, NewFileIsCreatedWithCrlf)
{
    TempDir dir;
    // Neither "settings" nor "nr4" exists yet; the first write has to create both levels.
    const fs::path path = dir / "settings" / "nr4" / "Kestrin.ini";
    IniFile ini(path);

    ASSERT_EQ(ini.write("NR4 slips", "Copies", "3"), IniStatus::Ok);
    EXPECT_EQ(readFile(path), "[NR4 slips]\r\nCopies=3\r\n");
    ASSERT_EQ(ini.write("NR4 slips", "Last Payer", "A"), IniStatus::Ok);
    ASSERT_EQ(ini.write("Window", "Width", "800"), IniStatus::Ok);
    EXPECT_EQ(readFile(path), "[NR4 slips]\r\nCopies=3\r\nLast Payer=A\r\n\r\n[Window]\r\nWidth=800\r\n");
    EXPECT_EQ(ini.readInt("window", "width", 0), 800);

    // No temporary file is left behind.
    EXPECT_EQ(entries(path.parent_path()), std::vector<fs::path>{"Kestrin.ini"});

    // An existing empty file, or one line without an ending, gets CRLF too.
    writeFile(dir / "empty.ini", "");
    IniFile empty(dir / "empty.ini");
    ASSERT_EQ(empty.write("A", "k", "v"), IniStatus::Ok);
    EXPECT_EQ(readFile(dir / "empty.ini"), "[A]\r\nk=v\r\n");
    // A single line without an ending offers no style to copy, so CRLF is used. The header is
    // closed with it before the key is added.
    writeFile(dir / "one.ini", "[A]");
    IniFile one(dir / "one.ini");
    ASSERT_EQ(one.write("A", "k", "v"), IniStatus::Ok);
    EXPECT_EQ(readFile(dir / "one.ini"), "[A]\r\nk=v\r\n");
}

TEST(IniFile, Utf8ByteOrderMarkIsKept)
{
    TempDir dir;
    // The three bytes EF BB BF stand directly before the bracket. Taken as part of the first line,
    // they would hide the [A] header, and x would not be found.
    writeFile(dir / "bom.ini", "\xEF\xBB\xBF[A]\r\nx=1\r\n");
    IniFile ini(dir / "bom.ini");
    EXPECT_EQ(ini.read("A", "x"), "1");
    ASSERT_EQ(ini.write("a", "y", "2"), IniStatus::Ok);
    EXPECT_EQ(readFile(dir / "bom.ini"), "\xEF\xBB\xBF[A]\r\nx=1\r\ny=2\r\n");
}

TEST(IniFile, WritingTheSameValueLeavesTheFileAlone)
{
    TempDir dir;
    writeFile(dir / "Kestrin.ini", kForeign);
    IniFile ini(dir / "Kestrin.ini");
    const auto before = fs::last_write_time(dir / "Kestrin.ini");
    EXPECT_EQ(ini.write("NR4 slips", "Copies", "2"), IniStatus::Ok);
    EXPECT_EQ(readFile(dir / "Kestrin.ini"), kForeign);
    // Equal bytes alone would also result from rewriting the file with the same content. The
    // unchanged time shows that it was not rewritten.
    EXPECT_EQ(fs::last_write_time(dir / "Kestrin.ini"), before);
}

#ifndef _WIN32
TEST(IniFile, SymbolicLinkAndPermissionsAreKept)
{
    TempDir dir;
    fs::create_directory(dir / "shared");
    writeFile(dir / "shared" / "Kestrin.ini", "[A]\nx=1\n");
    fs::permissions(dir / "shared" / "Kestrin.ini",
                    fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read, fs::perm_options::replace);
    // A relative link target is resolved from the folder holding the link, so this one leads to
    // shared/Kestrin.ini.
    fs::create_symlink(fs::path("shared") / "Kestrin.ini", dir / "link.ini");

    IniFile ini(dir / "link.ini");
    ASSERT_EQ(ini.write("A", "x", "2"), IniStatus::Ok);
    // Renaming a new file over the path as given would turn the link into a plain file and leave
    // the shared one with its old value.
    EXPECT_TRUE(fs::is_symlink(dir / "link.ini"));
    EXPECT_EQ(readFile(dir / "shared" / "Kestrin.ini"), "[A]\nx=2\n");
    // A file created anew would get default permissions, so the old ones have to be carried over.
    EXPECT_EQ(fs::status(dir / "shared" / "Kestrin.ini").permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_EQ(entries(dir / "shared").size(), 1u);
}
#endif

TEST(IniFile, ReadInt)
{
    struct Case {
        const char* text;
        long expected;
    };
    // An expected -1 is the fallback passed below, so no row uses -1 as a real value. Blanks
    // around a number are accepted, but one sign and decimal digits are all it may hold. Numbers
    // too large for long give the fallback instead of being clamped.
    const Case cases[] = {
        {"42", 42},
        {"  -7  ", -7},
        {"+5", 5},
        {"007", 7},
        {"0", 0},
        {"-0", 0},
        {"", -1},
        {"   ", -1},
        {"abc", -1},
        {"4 2", -1},
        {"12abc", -1},
        {"0x10", -1},
        {"1.5", -1},
        {"1e3", -1},
        {"+", -1},
        {"-", -1},
        {"+-1", -1},
        {"-+1", -1},
        {"--1", -1},
        {"++1", -1},
        {"99999999999999999999999", -1},
        {"-99999999999999999999999", -1},
    };
    TempDir dir;
    std::string text = "[Numbers]\r\n";
    // Row i becomes key "n" plus i, such as n0=42. It is read back as "N0", so the lookup ignores
    // case here too.
    for (std::size_t i = 0; i < std::size(cases); ++i)
        text += "n" + std::to_string(i) + "=" + cases[i].text + "\r\n";
    // The limits come from the macros because long is 32 bits wide on Windows and 64 on most other
    // platforms. Both ends of the range still have to be accepted.
    text += "max=" + std::to_string(LONG_MAX) + "\r\nmin=" + std::to_string(LONG_MIN) + "\r\n";
    writeFile(dir / "n.ini", text);
    const IniFile ini(dir / "n.ini");

    for (std::size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(ini.readInt("numbers", "N" + std::to_string(i), -1), cases[i].expected)
            << '"' << cases[i].text << '"';
    EXPECT_EQ(ini.readInt("Numbers", "max", -1), LONG_MAX);
    EXPECT_EQ(ini.readInt("Numbers", "min", -1), LONG_MIN);
    EXPECT_EQ(ini.readInt("Numbers", "missing", 99), 99);
    EXPECT_EQ(ini.status(), IniStatus::Ok);
}

TEST(SettingsDirectory, HonoursNr4SettingsDir)
{
    TempDir dir;
    {
        // The directory is returned exactly as given. The other sources tested below get "nr4"
        // appended.
        ScopedEnv settings("NR4_SETTINGS_DIR", dir.path().string());
        EXPECT_EQ(nr4::settings::settingsDirectory(), dir.path());
    }
#ifndef _WIN32
    {
        ScopedEnv settings("NR4_SETTINGS_DIR", std::string());  // set but empty: ignored
        ScopedEnv xdg("XDG_CONFIG_HOME", (dir / "config").string());
        EXPECT_EQ(nr4::settings::settingsDirectory(), dir / "config" / "nr4");
    }
    {
        ScopedEnv settings("NR4_SETTINGS_DIR", std::nullopt);
        ScopedEnv xdg("XDG_CONFIG_HOME", std::nullopt);
        // With neither variable set, the result is .config/nr4 below HOME. The braces end this
        // block's overrides before the next one starts.
        ScopedEnv home("HOME", (dir / "home").string());
        EXPECT_EQ(nr4::settings::settingsDirectory(), dir / "home" / ".config" / "nr4");
    }
    {
        ScopedEnv settings("NR4_SETTINGS_DIR", std::nullopt);
        // A relative path is not accepted here, so the result is the same as if the variable were
        // not set.
        ScopedEnv xdg("XDG_CONFIG_HOME", "relative/ignored");
        ScopedEnv home("HOME", (dir / "home").string());
        EXPECT_EQ(nr4::settings::settingsDirectory(), dir / "home" / ".config" / "nr4");
    }
#endif
}
