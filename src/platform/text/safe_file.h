#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// Files written whole or not at all, and a lock that ends with its process.
namespace nr4::text {

// A file written under a temporary name of its own beside its target, which
// it replaces only once every byte is on disk: until then the earlier file
// keeps its name, and a run killed half-way leaves it untouched. The
// temporary name is unique to the run ("NAME.<pid>-<n>.tmp"); temporaries
// left by runs that ended are removed when the next one opens. Dropped
// without commit(), the temporary goes.
class SafeFile {
public:
    struct Options {
        // Synced to disk before the rename. Off for what is written often and
        // can be made again: a settings file (rewritten after every label), a
        // printed form's PDF.
        bool sync = true;
        // The temporaries of ended runs are looked for when opening. Off for
        // one of thousands of files in a folder: it would read the folder each time.
        bool sweep = true;
    };
    explicit SafeFile(std::filesystem::path target);
    SafeFile(std::filesystem::path target, Options options);
    ~SafeFile();
    SafeFile(const SafeFile&) = delete;
    SafeFile& operator=(const SafeFile&) = delete;

    const std::filesystem::path& target() const { return m_target; }
    const std::filesystem::path& temporary() const { return m_temp; }

    bool open();
    // Buffered; false once anything failed (error() says what).
    bool write(std::string_view bytes);
    // Overwrites bytes already written.
    bool writeAt(std::uint64_t offset, std::string_view bytes);
    // Flushes, syncs the file to disk, renames it over the target and syncs the folder.
    bool commit();
    bool committed() const { return m_committed; }
    // Removes the temporary; a committed file stays.
    void discard();

    bool good() const { return m_error.empty(); }
    const std::string& error() const { return m_error; }

private:
    bool flush();
    bool fail(const std::string& what);

    std::filesystem::path m_target;
    std::filesystem::path m_temp;
    Options m_options;
    int m_fd = -1;
    std::string m_buffer;
    std::string m_error;
    bool m_committed = false;
};

// Removes the temporaries of target that no running program is writing.
void removeStaleTemporaries(const std::filesystem::path& target);
// The same for every file of folder whose name ours() takes: one look at the
// folder for a run that writes many files there. Temporaries of other names
// are left alone, whoever made them.
void removeStaleTemporariesIn(const std::filesystem::path& folder,
                              const std::function<bool(std::string_view targetName)>& ours);
// The temporaries of target in its folder, ended runs' or live ones.
std::vector<std::filesystem::path> temporariesOf(const std::filesystem::path& target);

// An exclusive lock on a lock file, shared with other processes and stations
// that use the same file; released when the lock is dropped or its process ends.
class FileLock {
public:
    // The lock, or nothing when another holds it (or the file cannot be made:
    // error says why).
    static std::unique_ptr<FileLock> tryLock(const std::filesystem::path& path, std::string* error = nullptr);
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

private:
    explicit FileLock(int fd)
        : m_fd(fd)
    {
    }
    int m_fd;
};

}  // namespace nr4::text
