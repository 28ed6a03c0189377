#pragma once

#include <filesystem>
#include <memory>
#include <string>

class QLockFile;

namespace nr4::files {

// An exclusive lock on a lock file, shared with the other processes that use
// the same file; released when the lock is dropped. A process that ended
// without dropping it leaves the file, which the next to lock on this
// machine finds stale and takes over.
class FileLock {
public:
    // The lock, or nothing when another holds it (or the file cannot be made:
    // error says why).
    static std::unique_ptr<FileLock> tryLock(const std::filesystem::path& path, std::string* error = nullptr);
    // The other station that holds the lock on path, as its lock file names
    // it; empty when this station holds it or none is named. A lock of another
    // station is never taken over: it stays until that station's run ends, or
    // the file is removed by hand.
    static std::string otherStation(const std::filesystem::path& path);
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

private:
    explicit FileLock(std::unique_ptr<QLockFile> lock);
    std::unique_ptr<QLockFile> m_lock;
};

}  // namespace nr4::files
