/*
 * Writes a file under a temporary name beside its target and puts it in place with one rename. The
 * order is open, then write and writeAt, then commit; bytes gather in m_buffer and reach the
 * descriptor through flush, and the first error stays in m_error and blocks later writes and the
 * commit. discard, which the destructor also calls, closes and removes what was not committed. The
 * sweep functions use process ids and file locks to tell live temporaries from abandoned ones.
 * FileLock offers the same kind of lock on a file of its own.
 */
#include "platform/text/safe_file.h"

#include <algorithm>
#include <atomic>
#include <optional>
#include <utility>
#include <cerrno>
#include <system_error>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <unistd.h>

namespace nr4::text {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t bufferSize = 1u << 18;
constexpr std::string_view temporarySuffix = ".tmp";

std::string errnoText(int code) { return std::generic_category().message(code); }

// Tells apart the temporaries of one process, whose pid is the same; atomic, so that threads do
// not draw the same number.
std::atomic<unsigned> nextTemporary{0};

bool writeAll(int fd, const char* data, std::size_t size)
{
    while (size > 0) {
        // write may take only part of the data, so the loop goes on from where it stopped. An
        // interrupted call is repeated; after any other failure errno is left for the caller to
        // read.
        const auto n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// The name of the file a temporary stands for: "NAME" of "NAME.<pid>-<n>.tmp",
// with the pid; nothing for any other name.
std::optional<std::pair<std::string, long>> temporaryTarget(const std::string& name)
{
    if (name.size() <= temporarySuffix.size()
        || name.compare(name.size() - temporarySuffix.size(), temporarySuffix.size(), temporarySuffix) != 0)
        return std::nullopt;
    const std::string run = name.substr(0, name.size() - temporarySuffix.size());
    const auto dot = run.rfind('.');
    const auto dash = run.rfind('-');
    // In "form.pdf.1234-0" the last dot and last dash must enclose at least one character, with
    // more after the dash and a target name before the dot.
    if (dot == std::string::npos || dot == 0 || dash == std::string::npos || dash < dot + 2 || dash + 1 == run.size())
        return std::nullopt;
    auto digits = [&](std::size_t from, std::size_t to) {
        return std::all_of(run.begin() + static_cast<std::ptrdiff_t>(from),
                           run.begin() + static_cast<std::ptrdiff_t>(to), [](char c) { return c >= '0' && c <= '9'; });
    };
    // The distance limit allows at most nine pid digits, which keeps std::stol below from
    // overflowing even a 32-bit long.
    if (!digits(dot + 1, dash) || !digits(dash + 1, run.size()) || dash - dot > 10)
        return std::nullopt;
    return std::make_pair(run.substr(0, dot), std::stol(run.substr(dot + 1, dash - dot - 1)));
}

// Removes a temporary that its run no longer writes: the run holds a lock on
// it while it is open, and a process of that id still running on this
// machine may be one that made it and has not taken the lock yet.
void removeIfStale(const fs::path& temporary, long pid)
{
    // Signal 0 delivers nothing and only asks whether the process exists; EPERM means it does,
    // under another user. A pid of 0 stands for unknown and leaves the decision to the lock.
    if (pid > 0 && (::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM))
        return;
    const int fd = ::open(temporary.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return;
    // LOCK_NB makes the call fail at once when a writer holds the lock, and the file then stays.
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
        std::error_code removed;
        fs::remove(temporary, removed);
    }
    ::close(fd);
}

bool isTemporaryOf(const fs::path& candidate, const fs::path& target)
{
    const std::string name = candidate.filename().string();
    const std::string prefix = target.filename().string() + ".";
    // Looser than temporaryTarget: whatever stands between prefix and suffix is accepted, as long
    // as it is not empty.
    return name.size() > prefix.size() + temporarySuffix.size() && name.compare(0, prefix.size(), prefix) == 0
        && name.compare(name.size() - temporarySuffix.size(), temporarySuffix.size(), temporarySuffix) == 0;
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
    // The first message is kept, since later failures are often only its consequences. The false
    // result lets callers write return fail(...).
    if (m_error.empty())
        m_error = what;
    return false;
}

bool SafeFile::open()
{
    if (m_options.sweep)
        removeStaleTemporaries(m_target);
    for (int attempt = 0; attempt < 100; ++attempt) {
        m_temp = m_target;
        m_temp
            += "." + std::to_string(::getpid()) + "-" + std::to_string(nextTemporary++) + std::string(temporarySuffix);
        // O_EXCL refuses a name that exists, so no existing file is opened for writing. A leftover
        // from an earlier process with the same pid can cause that; the next attempt then takes
        // the next number, while other errors end the loop.
        m_fd = ::open(m_temp.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (m_fd >= 0)
            break;
        if (errno != EEXIST)
            return fail(errnoText(errno));
    }
    if (m_fd < 0)
        return fail(errnoText(EEXIST));
    // Held while the file is written: a later run tells a live temporary from a dead one by it.
    ::flock(m_fd, LOCK_EX | LOCK_NB);
    m_buffer.reserve(bufferSize);
    return true;
}

bool SafeFile::flush()
{
    if (m_fd < 0)
        return fail("the file is not open");
    if (!m_buffer.empty() && !writeAll(m_fd, m_buffer.data(), m_buffer.size()))
        return fail(errnoText(errno));
    m_buffer.clear();
    return good();
}

bool SafeFile::write(std::string_view bytes)
{
    if (!good())
        return false;
    if (m_buffer.size() + bytes.size() > bufferSize && !flush())
        return false;
    // The buffer is empty here: either the line above flushed it, or nothing was waiting. Writing
    // large data directly therefore keeps the bytes in order.
    if (bytes.size() >= bufferSize) {
        if (!writeAll(m_fd, bytes.data(), bytes.size()))
            return fail(errnoText(errno));
        return true;
    }
    m_buffer.append(bytes);
    return true;
}

bool SafeFile::writeAt(std::uint64_t offset, std::string_view bytes)
{
    // The bytes to overwrite may still be in the buffer, and only after the flush does the file
    // position mark the end of what was written.
    if (!good() || !flush())
        return false;
    const auto end = ::lseek(m_fd, 0, SEEK_CUR);
    if (end < 0 || ::lseek(m_fd, static_cast<off_t>(offset), SEEK_SET) < 0)
        return fail(errnoText(errno));
    const bool written = writeAll(m_fd, bytes.data(), bytes.size());
    // Saved because the lseek below may change errno. The position is restored even after a failed
    // write, so that later writes append at the end.
    const int code = errno;
    if (::lseek(m_fd, end, SEEK_SET) < 0)
        return fail(errnoText(errno));
    return written || fail(errnoText(code));
}

bool SafeFile::commit()
{
    if (!good() || !flush())
        return false;
    // The sync has to come before the rename; otherwise a power failure could leave the target
    // name on a file whose contents never reached the disk.
    if (m_options.sync && ::fsync(m_fd) != 0)
        return fail(errnoText(errno));
    if (::rename(m_temp.c_str(), m_target.c_str()) != 0)
        return fail(errnoText(errno));
    // From here the temporary name is gone, and discard must not try to remove it.
    m_committed = true;
    // The new name is on disk only once its folder is.
    const fs::path folder = m_target.has_parent_path() ? m_target.parent_path() : fs::path(".");
    const int dir = m_options.sync ? ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC) : -1;
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    ::close(m_fd);
    m_fd = -1;
    return true;
}

void SafeFile::discard()
{
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    // m_temp is empty until open has run. The error code form of remove does not throw, which
    // matters because the destructor comes through here.
    if (!m_committed && !m_temp.empty()) {
        std::error_code ec;
        fs::remove(m_temp, ec);
    }
    m_buffer.clear();
}

std::vector<fs::path> temporariesOf(const fs::path& target)
{
    const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
    std::vector<fs::path> found;
    std::error_code ec;
    // A folder that cannot be read ends the loop without an exception, and what was found so far
    // is returned.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        if (isTemporaryOf(it->path(), target))
            found.push_back(it->path());
    return found;
}

void removeStaleTemporaries(const fs::path& target)
{
    const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        if (!isTemporaryOf(it->path(), target))
            continue;
        const auto run = temporaryTarget(it->path().filename().string());
        // The pid counts only when the name parses to this very target; otherwise 0 is passed and
        // the lock alone decides.
        removeIfStale(it->path(), run && run->first == target.filename().string() ? run->second : 0);
    }
}

void removeStaleTemporariesIn(const fs::path& folder, const std::function<bool(std::string_view targetName)>& ours)
{
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const auto run = temporaryTarget(it->path().filename().string());
        // The file type is asked last, as it may need a look at the disk.
        if (run && ours(run->first) && it->is_regular_file(ec))
            removeIfStale(it->path(), run->second);
    }
}

std::unique_ptr<FileLock> FileLock::tryLock(const fs::path& path, std::string* error)
{
    // O_CLOEXEC keeps the descriptor out of programs started later, which would otherwise hold the
    // lock beyond this process.
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) {
        if (error)
            *error = errnoText(errno);
        return nullptr;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // An empty text means another holder has the lock. errno is read before close, which may
        // change it.
        if (error)
            *error = errno == EWOULDBLOCK ? std::string() : errnoText(errno);
        ::close(fd);
        return nullptr;
    }
    return std::unique_ptr<FileLock>(new FileLock(fd));
}

// Closing the descriptor gives up the lock; the lock file itself stays.
FileLock::~FileLock() { ::close(m_fd); }

}  // namespace nr4::text
