#include "platform/settings/ini_file.h"

#include "platform/files/safe_file.h"

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <system_error>
#include <utility>
#include <vector>

// The file is kept as its exact bytes. Parsing only marks where each line, its
// name and its value lie; a write splices the new bytes into the original text,
// so every byte outside the changed value (or the inserted lines) stays as it was.
//
// Lines end at LF; a CR just before the LF belongs to the line ending ("\r\n").
// A line whose first non-blank byte is ';' or '#' is a comment; one starting
// with '[' and holding ']' is a section header (the name lies between '[' and
// the first ']'); any other line holding '=' is a key line. Everything else is
// kept and ignored. Key lines before the first section header belong to no section.
namespace nr4::settings {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kBlanks = " \t\r\v\f";
constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";
constexpr std::string_view kCrlf = "\r\n";

std::string_view trim(std::string_view s)
{
    const auto first = s.find_first_not_of(kBlanks);
    if (first == std::string_view::npos)
        return {};
    const auto last = s.find_last_not_of(kBlanks);
    return s.substr(first, last - first + 1);
}

char foldAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool equalsFolded(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (foldAscii(a[i]) != foldAscii(b[i]))
            return false;
    }
    return true;
}

// A trimmed section or key name, or nullopt when it is not one we can write
// and find again: empty, or holding '=', '[', ']', CR, LF or NUL. A key may
// not start with ';' or '#' either: its line would read as a comment.
std::optional<std::string_view> validName(std::string_view name, bool isKey)
{
    const auto trimmed = trim(name);
    if (trimmed.empty())
        return std::nullopt;
    if (trimmed.find_first_of(std::string_view("=[]\r\n\0", 7)) != std::string_view::npos)
        return std::nullopt;
    if (isKey && (trimmed.front() == ';' || trimmed.front() == '#'))
        return std::nullopt;
    return trimmed;
}

enum class LineKind { Other, Comment, Section, Key };

struct Line {
    std::size_t begin = 0;  // first byte of the line
    std::size_t contentEnd = 0;  // first byte of the line ending (or end of the file)
    std::size_t end = 0;  // first byte after the line ending
    LineKind kind = LineKind::Other;
    std::string_view name;  // section or key name, trimmed (views into the text)
    std::size_t valueBegin = 0;  // key lines: first byte of the value part (after '=' and blanks)
    std::string_view value;  // key lines: the value, trimmed

    bool hasEnding() const { return end > contentEnd; }
};

std::vector<Line> parse(std::string_view text)
{
    std::vector<Line> lines;
    std::size_t pos = 0;
    while (pos < text.size()) {
        Line line;
        line.begin = pos;
        const auto lf = text.find('\n', pos);
        if (lf == std::string_view::npos) {
            line.contentEnd = line.end = text.size();
        } else {
            line.end = lf + 1;
            line.contentEnd = (lf > pos && text[lf - 1] == '\r') ? lf - 1 : lf;
        }
        pos = line.end;

        std::size_t start = line.begin;
        if (start == 0 && text.substr(0, kUtf8Bom.size()) == kUtf8Bom)
            start = kUtf8Bom.size();
        const auto content = text.substr(start, line.contentEnd - start);
        const auto trimmed = trim(content);
        if (!trimmed.empty() && (trimmed.front() == ';' || trimmed.front() == '#')) {
            line.kind = LineKind::Comment;
        } else if (!trimmed.empty() && trimmed.front() == '[' && trimmed.find(']') != std::string_view::npos) {
            line.kind = LineKind::Section;
            line.name = trim(trimmed.substr(1, trimmed.find(']') - 1));
        } else if (const auto eq = content.find('='); eq != std::string_view::npos) {
            line.kind = LineKind::Key;
            line.name = trim(content.substr(0, eq));
            const auto afterEq = content.substr(eq + 1);
            const auto valueStart = afterEq.find_first_not_of(kBlanks);
            line.valueBegin = start + eq + 1 + (valueStart == std::string_view::npos ? afterEq.size() : valueStart);
            line.value = trim(afterEq);
        }
        lines.push_back(line);
    }
    return lines;
}

// Index of the first header of section after `from`, or lines.size().
std::size_t findSection(const std::vector<Line>& lines, std::string_view section, std::size_t from = 0)
{
    for (std::size_t i = from; i < lines.size(); ++i) {
        if (lines[i].kind == LineKind::Section && equalsFolded(lines[i].name, section))
            return i;
    }
    return lines.size();
}

// One past the last line of the section whose header is at index header.
std::size_t sectionEnd(const std::vector<Line>& lines, std::size_t header)
{
    std::size_t i = header + 1;
    while (i < lines.size() && lines[i].kind != LineKind::Section)
        ++i;
    return i;
}

// Index of the first key line of key in [first, last), or last.
std::size_t findKey(const std::vector<Line>& lines, std::string_view key, std::size_t first, std::size_t last)
{
    for (std::size_t i = first; i < last; ++i) {
        if (lines[i].kind == LineKind::Key && equalsFolded(lines[i].name, key))
            return i;
    }
    return last;
}

enum class Load { Ok, Missing, Unreadable };

// The whole file as bytes. A file that exists but cannot be opened or read, is
// not a regular file, or holds NUL bytes (not INI text: UTF-16, binary) is Unreadable.
Load loadFile(const fs::path& path, std::string& bytes)
{
    bytes.clear();
    std::error_code ec;
    const auto st = fs::status(path, ec);
    if (st.type() == fs::file_type::not_found)
        return Load::Missing;
    if (ec || st.type() != fs::file_type::regular)
        return Load::Unreadable;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return Load::Unreadable;
    char buffer[4096];
    for (;;) {
        in.read(buffer, sizeof buffer);
        bytes.append(buffer, static_cast<std::size_t>(in.gcount()));
        if (!in)
            break;
    }
    if (in.bad() || !in.eof())
        return Load::Unreadable;
    if (bytes.find('\0') != std::string::npos)
        return Load::Unreadable;
    return Load::Ok;
}

// The line ending of the file: that of its first line, or CRLF when no line has
// one (a new or one-line file; the file is shared with Windows programs).
std::string_view lineEnding(std::string_view text, const std::vector<Line>& lines)
{
    if (!lines.empty() && lines.front().hasEnding())
        return text.substr(lines.front().contentEnd, lines.front().end - lines.front().contentEnd);
    return kCrlf;
}

// The file a write replaces: path itself, or the file its symbolic link(s)
// lead to, so that a linked shared file stays linked.
fs::path writeTarget(const fs::path& path)
{
    fs::path target = path;
    for (int hops = 0; hops < 40; ++hops) {
        std::error_code ec;
        if (!fs::is_symlink(fs::symlink_status(target, ec)) || ec)
            break;
        const auto link = fs::read_symlink(target, ec);
        if (ec)
            break;
        target = link.is_absolute() ? link : target.parent_path() / link;
    }
    return target;
}

// Writes bytes over target through the one safe-save writer: target is
// replaced whole or left as it was.
IniStatus replaceAtomically(const fs::path& target, const std::string& bytes, bool existed)
{
    std::error_code ec;
    const fs::path folder = target.parent_path();
    if (existed) {
        // Refuse a file its owner made read-only, as Windows would: the rename
        // alone would replace it regardless. Opening for append changes nothing.
        std::ofstream probe(target, std::ios::binary | std::ios::app);
        if (!probe)
            return IniStatus::WriteFailed;
    } else if (!folder.empty()) {
        fs::create_directories(folder, ec);
        if (ec)
            return IniStatus::WriteFailed;
    }
    // Replaced whole by the rename; not synced, as settings are rewritten
    // often (after every label of a run).
    files::SafeFile file(target, files::SafeFile::Options{.sync = false});
    if (!file.open() || !file.write(bytes))
        return IniStatus::WriteFailed;
    if (existed) {
        // Keep the permissions of the file being replaced (best effort).
        const auto st = fs::status(target, ec);
        if (!ec)
            fs::permissions(file.temporary(), st.permissions(), fs::perm_options::replace, ec);
    }
    return file.commit() ? IniStatus::Ok : IniStatus::WriteFailed;
}

// The value of an environment variable as a path, or nullopt when unset or empty.
std::optional<fs::path> environmentPath(const char* name)
{
#ifdef _WIN32
    // The wide variant keeps non-ASCII folder names whole.
    const std::wstring wideName(name, name + std::char_traits<char>::length(name));
    const wchar_t* value = _wgetenv(wideName.c_str());
    if (value == nullptr || *value == L'\0')
        return std::nullopt;
#else
    const char* value = std::getenv(name);
    if (value == nullptr || *value == '\0')
        return std::nullopt;
#endif
    return fs::path(value);
}

}  // namespace

IniFile::IniFile(fs::path path)
    : m_path(std::move(path))
{
}

std::string IniFile::read(std::string_view section, std::string_view key, std::string_view fallback) const
{
    const auto sectionName = validName(section, false);
    const auto keyName = validName(key, true);
    if (!sectionName || !keyName) {
        m_status = IniStatus::BadName;
        return std::string(fallback);
    }

    std::string bytes;
    const auto loaded = loadFile(m_path, bytes);
    m_status = loaded == Load::Unreadable ? IniStatus::Unreadable : IniStatus::Ok;
    if (loaded != Load::Ok)
        return std::string(fallback);

    // A section given twice: the first occurrence holding the key wins; within
    // a section, the first line of the key wins.
    const auto lines = parse(bytes);
    for (auto header = findSection(lines, *sectionName); header < lines.size();
         header = findSection(lines, *sectionName, header + 1)) {
        const auto last = sectionEnd(lines, header);
        const auto found = findKey(lines, *keyName, header + 1, last);
        if (found < last)
            return std::string(lines[found].value);
    }
    return std::string(fallback);
}

long IniFile::readInt(std::string_view section, std::string_view key, long fallback) const
{
    const std::string text = read(section, key);
    std::string_view digits = text;  // already trimmed
    if (digits.size() > 1 && digits.front() == '+' && digits[1] != '-')
        digits.remove_prefix(1);
    if (digits.empty())
        return fallback;
    long value = 0;
    const auto* end = digits.data() + digits.size();
    const auto [ptr, ec] = std::from_chars(digits.data(), end, value, 10);
    if (ec != std::errc() || ptr != end)
        return fallback;
    return value;
}

IniStatus IniFile::write(std::string_view section, std::string_view key, std::string_view value)
{
    const auto sectionName = validName(section, false);
    const auto keyName = validName(key, true);
    if (!sectionName || !keyName)
        return m_status = IniStatus::BadName;
    // A NUL would make the file unreadable as INI text: refused like a line break,
    // as a value the line format cannot hold.
    if (value.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos)
        return m_status = IniStatus::ValueHasLineBreak;

    const fs::path target = writeTarget(m_path);
    std::string bytes;
    const auto loaded = loadFile(target, bytes);
    if (loaded == Load::Unreadable)
        return m_status = IniStatus::Unreadable;  // never replace a file we could not parse

    const auto lines = parse(bytes);
    const auto eol = std::string(lineEnding(bytes, lines));
    const std::string keyLine = std::string(*keyName) + "=" + std::string(value) + eol;
    std::string result;

    const auto header = findSection(lines, *sectionName);
    if (header < lines.size()) {
        const auto last = sectionEnd(lines, header);
        const auto found = findKey(lines, *keyName, header + 1, last);
        if (found < last) {
            // Only the value part changes: name, '=' and the blanks after it stay.
            const auto& line = lines[found];
            result = bytes.substr(0, line.valueBegin);
            result += value;
            result += std::string_view(bytes).substr(line.contentEnd);
        } else {
            // A new key goes after the last key line of the section (or right
            // after its header), before its trailing blank lines and comments.
            std::size_t after = header;
            for (std::size_t i = header + 1; i < last; ++i) {
                if (lines[i].kind == LineKind::Key)
                    after = i;
            }
            const auto& line = lines[after];
            result = bytes.substr(0, line.end);
            if (!line.hasEnding())
                result += eol;
            result += keyLine;
            result += std::string_view(bytes).substr(line.end);
        }
    } else {
        // A new section goes at the end, after a blank line unless the file is
        // empty or already ends with a blank line.
        result = bytes;
        if (!lines.empty()) {
            if (!lines.back().hasEnding())
                result += eol;
            const auto& lastLine = lines.back();
            const bool endsBlank = lastLine.kind == LineKind::Other
                && trim(std::string_view(bytes).substr(lastLine.begin, lastLine.contentEnd - lastLine.begin)).empty();
            if (!endsBlank)
                result += eol;
        }
        result += "[" + std::string(*sectionName) + "]" + eol;
        result += keyLine;
    }

    if (loaded == Load::Ok && result == bytes)
        return m_status = IniStatus::Ok;  // nothing changes: leave the file alone
    return m_status = replaceAtomically(target, result, loaded == Load::Ok);
}

fs::path settingsDirectory()
{
    if (auto dir = environmentPath("NR4_SETTINGS_DIR"))
        return *dir;
#ifdef _WIN32
    if (auto dir = environmentPath("WINDIR"))
        return *dir;
    if (auto dir = environmentPath("SystemRoot"))
        return *dir;
    return fs::path(L"C:\\Windows");
#else
    // XDG: a relative $XDG_CONFIG_HOME is invalid and ignored.
    if (auto dir = environmentPath("XDG_CONFIG_HOME"); dir && dir->is_absolute())
        return *dir / "nr4";
    if (auto home = environmentPath("HOME"))
        return *home / ".config" / "nr4";
    // No home at all: relative to the start-up directory.
    return fs::path(".config") / "nr4";
#endif
}

}  // namespace nr4::settings
