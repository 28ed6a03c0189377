/*
 * Writes a file's bytes apart from its target and puts them in place only at commit, and clears
 * away what ended runs left behind. A synced SafeFile writes through QSaveFile, beside a lock file
 * that marks the target as being written. An unsynced one writes its own temporary and relies on
 * one lock per folder, counted in the process-wide FolderMarks. The sweep tells live runs from
 * ended ones by trying these locks, so a lock must exist before the bytes it covers and go after
 * them. Calls run open, then write or writeAt, then commit; destruction without commit discards.
 */
#include "platform/files/safe_file.h"

#include <QFile>
#include <QLockFile>
#include <QRandomGenerator>
#include <QSaveFile>

#include <algorithm>
#include <atomic>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <system_error>
#include <utility>

namespace nr4::files {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t bufferSize = 1u << 18;
constexpr std::string_view temporarySuffix = ".tmp";
constexpr std::string_view folderMarkPrefix = "nr4run.";
// What QSaveFile adds to a target's name where it gives its bytes a name of
// their own (where the file system cannot hold them nameless): a dot and six letters.
constexpr std::size_t savedSuffixLength = 7;

// Goes through UTF-16, so that names outside the narrow character set reach Qt unchanged.
QString qtPath(const fs::path& path) { return QString::fromStdU16String(path.u16string()); }

// This process's names are told apart from other runs' by a number drawn once.
const std::string& runNumber()
{
    // The upper bound is excluded, so the number always has nine digits, the most that temporaryOf
    // accepts.
    static const std::string number = std::to_string(QRandomGenerator::system()->bounded(100000000u, 1000000000u));
    return number;
}

// Atomic, so that files opened on different threads of this run draw different numbers.
std::atomic<unsigned> nextTemporary{0};

// A bare file name has no parent path; its folder is the current one.
fs::path folderOf(const fs::path& target) { return target.has_parent_path() ? target.parent_path() : fs::path("."); }

fs::path folderMarkOf(const fs::path& folder, const std::string& run)
{
    return folder / (std::string(folderMarkPrefix) + run + std::string(temporarySuffix));
}

bool endsWith(std::string_view name, std::string_view suffix)
{
    // The name must be longer than the suffix, so ".tmp" alone does not match.
    return name.size() > suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0;
}

bool allDigits(std::string_view s)
{
    // An empty text is not a number here, which rejects names with nothing between their
    // separators.
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

struct Temporary {
    std::string target;
    std::string run;
};

// "NAME" and "<run>" of "NAME.<run>-<n>.tmp"; nothing for any other name.
std::optional<Temporary> temporaryOf(const std::string& name)
{
    if (!endsWith(name, temporarySuffix))
        return std::nullopt;
    const std::string stem = name.substr(0, name.size() - temporarySuffix.size());
    const auto dot = stem.rfind('.');
    const auto dash = stem.rfind('-');
    // For "pay.dat.123456789-0.tmp" the stem has its last dot at 7 and its dash at 17: a distance
    // of 10, which leaves nine digits for the run. The test against dot + 2 asks for at least one
    // digit and comes before the subtraction, which would wrap around if the dash stood before the
    // dot.
    if (dot == std::string::npos || dot == 0 || dash == std::string::npos || dash < dot + 2 || dash - dot > 10)
        return std::nullopt;
    const std::string run = stem.substr(dot + 1, dash - dot - 1);
    if (!allDigits(run) || !allDigits(std::string_view(stem).substr(dash + 1)))
        return std::nullopt;
    return Temporary{stem.substr(0, dot), run};
}

// The name of the file that QSaveFile's named bytes stand for: "NAME" of "NAME.abcdef".
std::optional<std::string> savedTarget(const std::string& name)
{
    // "pay.dat.QwErTy" has its dot seven characters from the end and gives "pay.dat". A name of
    // seven characters or fewer would leave no target name.
    if (name.size() <= savedSuffixLength || name[name.size() - savedSuffixLength] != '.')
        return std::nullopt;
    const bool letters = std::all_of(name.end() - static_cast<std::ptrdiff_t>(savedSuffixLength) + 1, name.end(),
                                     [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); });
    if (!letters)
        return std::nullopt;
    return name.substr(0, name.size() - savedSuffixLength);
}

bool isLock(const fs::path& path)
{
    qint64 pid = 0;
    QString host, application;
    // Only a file whose content reads as lock information counts. This tells a synced file's lock
    // from an unsynced file's bytes, since both bear the same kind of name.
    return QLockFile(qtPath(path)).getLockInfo(&pid, &host, &application);
}

// Removes a lock whose process has ended (it cannot be taken while its
// process runs, on this machine or another). True when it was an ended run's.
bool removeIfEnded(const fs::path& lockPath)
{
    QLockFile lock(qtPath(lockPath));
    lock.setStaleLockTime(0);
    // Taking the lock replaces a stale one, and the unlock below then deletes the file. A lock
    // that cannot be taken for some other reason, such as missing permission, also gives false, so
    // its files are kept.
    if (!lock.tryLock(0))
        return false;
    lock.unlock();
    return true;
}

std::string lockErrorText(const QLockFile& lock, const fs::path& folder)
{
    std::error_code exists;
    if (lock.error() == QLockFile::PermissionError)
        return std::make_error_code(std::errc::permission_denied).message();
    // Asked separately, so that a missing folder is told as such and not as a general input/output
    // error.
    if (!fs::is_directory(folder, exists))
        return std::make_error_code(std::errc::no_such_file_or_directory).message();
    return std::make_error_code(std::errc::io_error).message();
}

// The lock of this run in each folder it writes unsynced files in, made
// before the first and dropped after the last.
class FolderMarks {
public:
    // The first user of a folder makes the lock file and later ones only raise the count. With two
    // files open in one folder, the first drop leaves one user and the lock stays; the second
    // removes it.
    bool take(const fs::path& folder, std::string* error)
    {
        std::lock_guard guard(m_mutex);
        auto& held = m_held[key(folder)];
        if (held.users == 0) {
            auto lock = std::make_unique<QLockFile>(qtPath(folderMarkOf(folder, runNumber())));
            lock->setStaleLockTime(0);
            if (!lock->tryLock(0)) {
                if (error)
                    *error = lockErrorText(*lock, folder);
                // The lookup above has already added an entry; it is taken out again so that no
                // entry without a lock remains.
                m_held.erase(key(folder));
                return false;
            }
            held.lock = std::move(lock);
        }
        ++held.users;
        return true;
    }
    void drop(const fs::path& folder)
    {
        std::lock_guard guard(m_mutex);
        const auto it = m_held.find(key(folder));
        // Erasing the entry destroys its QLockFile, which unlocks and deletes the lock file.
        if (it != m_held.end() && --it->second.users == 0)
            m_held.erase(it);
    }

private:
    static std::string key(const fs::path& folder)
    {
        // Makes "out" and "data/../out" the same entry. The path is worked out from its text,
        // without resolving links.
        std::error_code ec;
        return fs::absolute(folder, ec).lexically_normal().string();
    }
    struct Held {
        std::unique_ptr<QLockFile> lock;
        int users = 0;
    };
    std::mutex m_mutex;
    std::map<std::string, Held> m_held;
};

FolderMarks& folderMarks()
{
    // One instance for the whole process, since the lock's name holds only the run's number and
    // all users of a folder in this run must share it.
    static FolderMarks marks;
    return marks;
}

// A synced file's lock that ended goes, and with it what the safe saves of
// that target left, unless a live run still writes the target (its bytes
// cannot be told from theirs). An unsynced file's bytes go when their run's
// lock in the folder has ended or is gone.
void sweep(const fs::path& folder, const std::function<bool(const std::string& targetName)>& ours)
{
    // The folder is read to the end before any saved bytes are judged, because the entries come in
    // no set order and a target's lock may turn up after its bytes. A target can be in both sets,
    // when one run ended and another is writing it.
    std::set<std::string> ended, live;
    std::vector<std::pair<fs::path, std::string>> saved, unsynced;
    std::vector<std::string> folderRuns;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        std::error_code kind;
        if (const auto temporary = temporaryOf(name); temporary && ours(temporary->target)) {
            if (!it->is_regular_file(kind))
                continue;
            if (!isLock(it->path()))
                unsynced.emplace_back(it->path(), temporary->run);
            else
                (removeIfEnded(it->path()) ? ended : live).insert(temporary->target);
        } else if (const auto target = savedTarget(name); target && ours(*target)) {
            saved.emplace_back(it->path(), *target);
        } else if (name.starts_with(folderMarkPrefix) && endsWith(name, temporarySuffix)
                   && allDigits(std::string_view(name).substr(
                       folderMarkPrefix.size(), name.size() - folderMarkPrefix.size() - temporarySuffix.size()))) {
            folderRuns.push_back(
                name.substr(folderMarkPrefix.size(), name.size() - folderMarkPrefix.size() - temporarySuffix.size()));
        }
    }
    for (const auto& [path, target] : saved) {
        // Without an ended lock for the target the bytes are left alone, as nothing shows that a
        // save of it was broken off.
        if (ended.contains(target) && !live.contains(target)) {
            std::error_code removed;
            fs::remove(path, removed);
        }
    }
    // Keeps the verdict for each run, so that its lock is tried once however many files it left,
    // and tells the last loop which runs are dealt with.
    std::map<std::string, bool> runEnded;
    for (const auto& [path, run] : unsynced) {
        auto known = runEnded.find(run);
        if (known == runEnded.end()) {
            const fs::path mark = folderMarkOf(folder, run);
            std::error_code exists;
            // An unsynced file is made only after its run's lock, and the lock outlasts it, so a
            // lock that is gone means that nobody is writing the file any more.
            known = runEnded.emplace(run, !fs::exists(mark, exists) || removeIfEnded(mark)).first;
        }
        if (known->second) {
            std::error_code removed;
            fs::remove(path, removed);
        }
    }
    // The lock of a run that ended after its files were done or gone.
    for (const auto& run : folderRuns)
        if (!runEnded.contains(run))
            removeIfEnded(folderMarkOf(folder, run));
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
    // Keeps the first error, since later failures are often only its consequences.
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
    // Sweeps before this file takes any lock or name of its own.
    if (m_options.sweep)
        removeStaleTemporaries(m_target);
    const fs::path folder = folderOf(m_target);
    if (!m_options.sync) {
        std::string error;
        // The folder's lock must be held before the temporary exists; otherwise another run's
        // sweep could find the bytes without a lock and delete them.
        if (!folderMarks().take(folder, &error))
            return fail(error);
        m_holdsFolder = true;
    }
    // Made before the bytes: a run killed at any point after leaves it.
    for (int attempt = 0; attempt < 100; ++attempt) {
        m_temp = m_target;
        // For a synced file this names only the lock, while the bytes are QSaveFile's concern; for
        // an unsynced one it names the bytes themselves.
        m_temp += "." + runNumber() + "-" + std::to_string(nextTemporary++) + std::string(temporarySuffix);
        if (m_options.sync) {
            auto owner = std::make_unique<QLockFile>(qtPath(m_temp));
            owner->setStaleLockTime(0);
            if (owner->tryLock(0)) {
                m_owner = std::move(owner);
                break;
            }
            // LockFailedError means that the name is in use, so the next number is tried. Any
            // other error would meet the next name too and ends the attempt.
            if (owner->error() != QLockFile::LockFailedError) {
                fail(lockErrorText(*owner, folder));
                release();
                return false;
            }
        } else {
            auto file = std::make_unique<QFile>(qtPath(m_temp));
            // NewOnly refuses an existing file, so another writer's bytes are never opened and cut
            // short.
            if (file->open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered)) {
                m_file = std::move(file);
                break;
            }
            std::error_code exists;
            if (!fs::exists(m_temp, exists)) {
                // Moved into the member first, because failFromFile takes its text from there.
                m_file = std::move(file);
                failFromFile();
                m_temp.clear();
                release();
                return false;
            }
        }
    }
    if (m_options.sync && m_owner) {
        m_file = std::make_unique<QSaveFile>(qtPath(m_target));
        if (!m_file->open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
            failFromFile();
            release();
            return false;
        }
    }
    // Reached without a file only when all hundred names were taken.
    if (!m_file) {
        fail(std::make_error_code(std::errc::file_exists).message());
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
// here rather than lost in the closing.
bool SafeFile::flush()
{
    if (!m_file || !m_file->isOpen())
        return fail("the file is not open");
    // The buffer is emptied only once all of it is written.
    if (!m_buffer.empty() && !put(m_buffer))
        return false;
    m_buffer.clear();
    return good();
}

bool SafeFile::write(std::string_view bytes)
{
    if (!good())
        return false;
    // With 200000 bytes waiting, another 70000 would pass the limit of 262144, so the waiting
    // bytes go out first and the new ones are then buffered.
    if (m_buffer.size() + bytes.size() > bufferSize && !flush())
        return false;
    // A block this large skips the buffer. The order of the bytes holds, because anything that was
    // waiting made the sum exceed the limit and has just been flushed.
    if (bytes.size() >= bufferSize)
        return put(bytes);
    m_buffer.append(bytes);
    return true;
}

bool SafeFile::writeAt(std::uint64_t offset, std::string_view bytes)
{
    // The buffered bytes belong at the current end, so they must be written before the position
    // moves.
    if (!good() || !flush())
        return false;
    const qint64 end = m_file->pos();
    if (!m_file->seek(static_cast<qint64>(offset)))
        return failFromFile();
    if (!put(bytes))
        return false;
    // Goes back to the end, so that the next write appends again.
    return m_file->seek(end) || failFromFile();
}

bool SafeFile::commit()
{
    if (!good() || !flush())
        return false;
    // The type of the file tells the two ways apart: QSaveFile does its own replacing, while an
    // unsynced temporary is closed and renamed here.
    if (auto* saved = dynamic_cast<QSaveFile*>(m_file.get())) {
        if (!saved->commit()) {
            failFromFile();
            release();
            return false;
        }
    } else {
        m_file->close();
        // Closing can fail too, and then the target must not be replaced. After this or a failed
        // rename the temporary stays until discard removes it.
        if (m_file->error() != QFileDevice::NoError)
            return failFromFile();
        std::error_code ec;
        fs::rename(m_temp, m_target, ec);
        if (ec)
            return fail(ec.message());
    }
    m_committed = true;
    release();
    return true;
}

void SafeFile::discard()
{
    // Once cancelled, QSaveFile drops its bytes when it is destroyed in release, and the target
    // stays as it was.
    if (auto* saved = dynamic_cast<QSaveFile*>(m_file.get()); saved && saved->isOpen())
        saved->cancelWriting();
    if (m_file && !m_options.sync) {
        // Closed before the removal, since Windows does not delete a file that is still open in
        // this way.
        m_file->close();
        if (!m_committed && !m_temp.empty()) {
            std::error_code ec;
            fs::remove(m_temp, ec);
        }
    }
    release();
}

void SafeFile::release()
{
    m_buffer = std::string();
    // The file goes before its locks, so that no sweep sees the bytes of a live run unprotected.
    m_file.reset();
    m_owner.reset();
    if (m_holdsFolder) {
        folderMarks().drop(folderOf(m_target));
        // Makes a repeated call harmless; a second drop would take away another user's share of
        // the folder's lock.
        m_holdsFolder = false;
    }
}

FolderMark::FolderMark(fs::path folder)
    : m_folder(std::move(folder))
    , m_held(folderMarks().take(m_folder, nullptr))
{
}

FolderMark::~FolderMark()
{
    // Only a successful take is given back, so that the count of the folder's other users stays
    // right.
    if (m_held)
        folderMarks().drop(m_folder);
}

std::vector<fs::path> temporariesOf(const fs::path& target)
{
    const std::string targetName = target.filename().string();
    std::vector<fs::path> found;
    std::error_code ec;
    for (fs::directory_iterator it(folderOf(target), ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        const auto temporary = temporaryOf(name);
        // Lists both kinds of name whether or not their run still lives, and removes nothing.
        if ((temporary && temporary->target == targetName) || savedTarget(name) == targetName)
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
    // One pass over the folder serves every target that the caller claims as its own.
    sweep(folder, [&](const std::string& name) { return ours(name); });
}

}  // namespace nr4::files
