#include "platform/files/safe_file.h"

#include <QLockFile>
#include <QRandomGenerator>
#include <QSaveFile>

#include <algorithm>
#include <atomic>
#include <optional>
#include <set>
#include <system_error>
#include <utility>

namespace nr4::files {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t bufferSize = 1u << 18;
constexpr std::string_view markSuffix = ".tmp";
// What the system adds to a target's name for the bytes written under a name
// of their own: a dot and six letters.
constexpr std::size_t writtenSuffixLength = 7;

QString qtPath(const fs::path& path) { return QString::fromStdU16String(path.u16string()); }

// Marks of this process are told apart from other runs' by a number drawn once.
const std::string& runNumber()
{
    static const std::string number = std::to_string(QRandomGenerator::system()->bounded(100000000u, 1000000000u));
    return number;
}

std::atomic<unsigned> nextMark{0};

fs::path folderOf(const fs::path& target) { return target.has_parent_path() ? target.parent_path() : fs::path("."); }

bool endsWith(std::string_view name, std::string_view suffix)
{
    return name.size() > suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// The name of the file a mark stands for: "NAME" of "NAME.<run>-<n>.tmp";
// nothing for any other name.
std::optional<std::string> markTarget(const std::string& name)
{
    if (!endsWith(name, markSuffix))
        return std::nullopt;
    const std::string run = name.substr(0, name.size() - markSuffix.size());
    const auto dot = run.rfind('.');
    const auto dash = run.rfind('-');
    if (dot == std::string::npos || dot == 0 || dash == std::string::npos || dash < dot + 2 || dash + 1 == run.size())
        return std::nullopt;
    auto digits = [&](std::size_t from, std::size_t to) {
        return std::all_of(run.begin() + static_cast<std::ptrdiff_t>(from),
                           run.begin() + static_cast<std::ptrdiff_t>(to), [](char c) { return c >= '0' && c <= '9'; });
    };
    if (!digits(dot + 1, dash) || !digits(dash + 1, run.size()) || dash - dot > 10)
        return std::nullopt;
    return run.substr(0, dot);
}

// The name of the file that written bytes left under a name of their own
// stand for: "NAME" of "NAME.abcdef".
std::optional<std::string> writtenTarget(const std::string& name)
{
    if (name.size() <= writtenSuffixLength || name[name.size() - writtenSuffixLength] != '.')
        return std::nullopt;
    const bool letters = std::all_of(name.end() - static_cast<std::ptrdiff_t>(writtenSuffixLength) + 1, name.end(),
                                     [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); });
    if (!letters)
        return std::nullopt;
    return name.substr(0, name.size() - writtenSuffixLength);
}

enum class Run { Ended, Live, NoMark };

// Removes a mark whose run has ended: the lock it is cannot be taken while
// its process runs. A file of a mark's name that is no lock is no run's.
Run removeIfEnded(const fs::path& mark)
{
    QLockFile lock(qtPath(mark));
    lock.setStaleLockTime(0);
    qint64 pid = 0;
    QString host, application;
    if (!lock.getLockInfo(&pid, &host, &application))
        return Run::NoMark;
    if (!lock.tryLock(0))
        return Run::Live;
    lock.unlock();
    return Run::Ended;
}

// Marks first: an ended run's mark is removed, and with it whatever that
// target's ended runs left under names of their own, unless a live run still
// writes the target (its bytes cannot be told from theirs).
void sweep(const fs::path& folder, const std::function<bool(const std::string& targetName)>& ours)
{
    std::set<std::string> ended, live;
    std::vector<std::pair<fs::path, std::string>> written;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (const auto target = markTarget(name); target && ours(*target)) {
            std::error_code kind;
            if (!it->is_regular_file(kind))
                continue;
            const Run run = removeIfEnded(it->path());
            if (run != Run::NoMark)
                (run == Run::Ended ? ended : live).insert(*target);
        } else if (const auto bytesOf = writtenTarget(name); bytesOf && ours(*bytesOf)) {
            written.emplace_back(it->path(), *bytesOf);
        }
    }
    for (const auto& [path, target] : written) {
        if (ended.contains(target) && !live.contains(target)) {
            std::error_code removed;
            fs::remove(path, removed);
        }
    }
}

std::string lockErrorText(const QLockFile& lock, const fs::path& folder)
{
    std::error_code exists;
    if (lock.error() == QLockFile::PermissionError)
        return std::make_error_code(std::errc::permission_denied).message();
    if (!fs::is_directory(folder, exists))
        return std::make_error_code(std::errc::no_such_file_or_directory).message();
    return std::make_error_code(std::errc::io_error).message();
}

}  // namespace

SafeFile::SafeFile(fs::path target)
    : SafeFile(std::move(target), Options{})
{
}

SafeFile::SafeFile(fs::path target, Options options)
    : m_target(std::move(target))
    , m_options(options)
{
}

SafeFile::~SafeFile() { discard(); }

bool SafeFile::fail(const std::string& what)
{
    if (m_error.empty())
        m_error = what;
    return false;
}

bool SafeFile::failFromFile()
{
    const QString text = m_file ? m_file->errorString() : QString();
    return fail(text.isEmpty() ? std::make_error_code(std::errc::io_error).message() : text.toStdString());
}

bool SafeFile::open()
{
    if (m_options.sweep)
        removeStaleTemporaries(m_target);
    // The mark goes first: a run killed at any point after leaves it.
    for (int attempt = 0; attempt < 100 && !m_owner; ++attempt) {
        m_mark = m_target;
        m_mark += "." + runNumber() + "-" + std::to_string(nextMark++) + std::string(markSuffix);
        auto owner = std::make_unique<QLockFile>(qtPath(m_mark));
        owner->setStaleLockTime(0);
        if (owner->tryLock(0))
            m_owner = std::move(owner);
        else if (owner->error() != QLockFile::LockFailedError)
            return fail(lockErrorText(*owner, folderOf(m_target)));
    }
    if (!m_owner)
        return fail(std::make_error_code(std::errc::file_exists).message());
    m_file = std::make_unique<QSaveFile>(qtPath(m_target));
    if (!m_file->open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        failFromFile();
        release();
        return false;
    }
    m_buffer.reserve(bufferSize);
    return true;
}

// A short write is followed by another, which tells the system's reason.
bool SafeFile::put(std::string_view bytes)
{
    while (!bytes.empty()) {
        const qint64 n = m_file->write(bytes.data(), static_cast<qint64>(bytes.size()));
        if (n <= 0)
            return failFromFile();
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

// The file is unbuffered, so that a failed write is told with its reason
// here rather than lost in the flush of the commit.
bool SafeFile::flush()
{
    if (!m_file || !m_file->isOpen())
        return fail("the file is not open");
    if (!m_buffer.empty() && !put(m_buffer))
        return false;
    m_buffer.clear();
    return good();
}

bool SafeFile::write(std::string_view bytes)
{
    if (!good())
        return false;
    if (m_buffer.size() + bytes.size() > bufferSize && !flush())
        return false;
    if (bytes.size() >= bufferSize)
        return put(bytes);
    m_buffer.append(bytes);
    return true;
}

bool SafeFile::writeAt(std::uint64_t offset, std::string_view bytes)
{
    if (!good() || !flush())
        return false;
    const qint64 end = m_file->pos();
    if (!m_file->seek(static_cast<qint64>(offset)))
        return failFromFile();
    if (!put(bytes))
        return false;
    return m_file->seek(end) || failFromFile();
}

bool SafeFile::commit()
{
    if (!good() || !flush())
        return false;
    if (!m_file->commit()) {
        failFromFile();
        release();
        return false;
    }
    m_committed = true;
    release();
    return true;
}

void SafeFile::discard()
{
    if (m_file && m_file->isOpen())
        m_file->cancelWriting();
    release();
}

void SafeFile::release()
{
    m_buffer = std::string();
    m_file.reset();
    m_owner.reset();
}

std::vector<fs::path> temporariesOf(const fs::path& target)
{
    const std::string targetName = target.filename().string();
    std::vector<fs::path> found;
    std::error_code ec;
    for (fs::directory_iterator it(folderOf(target), ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (markTarget(name) == targetName || writtenTarget(name) == targetName)
            found.push_back(it->path());
    }
    return found;
}

void removeStaleTemporaries(const fs::path& target)
{
    const std::string targetName = target.filename().string();
    sweep(folderOf(target), [&](const std::string& name) { return name == targetName; });
}

void removeStaleTemporariesIn(const fs::path& folder, const std::function<bool(std::string_view targetName)>& ours)
{
    sweep(folder, [&](const std::string& name) { return ours(name); });
}

}  // namespace nr4::files
