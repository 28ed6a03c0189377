#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class QLockFile;
class QSaveFile;

// Files written whole or not at all.
namespace nr4::files {

// A file written beside its target, which it replaces only once every byte is
// on disk: until then the earlier file keeps its name, and a run killed
// half-way leaves it untouched. While it is open the run keeps a mark beside
// the target ("NAME.<run>-<n>.tmp", a lock file naming its process), so that
// a later run tells what an ended run left (its mark, and where the system
// gives the written bytes a name, "NAME.xxxxxx") from what a live one
// writes; the next one to open removes the former. Dropped without commit(),
// nothing of it stays.
class SafeFile {
public:
    struct Options {
        // The leftovers of ended runs are looked for when opening. Off for
        // one of thousands of files in a folder: it would read the folder each time.
        bool sweep = true;
    };
    explicit SafeFile(std::filesystem::path target);
    SafeFile(std::filesystem::path target, Options options);
    ~SafeFile();
    SafeFile(const SafeFile&) = delete;
    SafeFile& operator=(const SafeFile&) = delete;

    const std::filesystem::path& target() const { return m_target; }
    // This run's mark while the file is open.
    const std::filesystem::path& mark() const { return m_mark; }

    bool open();
    // Buffered; false once anything failed (error() says what).
    bool write(std::string_view bytes);
    // Overwrites bytes already written.
    bool writeAt(std::uint64_t offset, std::string_view bytes);
    // Syncs the file to disk and puts it in the target's place; the
    // permissions of the file it replaces stay.
    bool commit();
    bool committed() const { return m_committed; }
    // Drops what was written; a committed file stays.
    void discard();

    bool good() const { return m_error.empty(); }
    const std::string& error() const { return m_error; }

private:
    bool put(std::string_view bytes);
    bool flush();
    bool fail(const std::string& what);
    bool failFromFile();
    void release();

    std::filesystem::path m_target;
    std::filesystem::path m_mark;
    Options m_options;
    std::unique_ptr<QLockFile> m_owner;
    std::unique_ptr<QSaveFile> m_file;
    std::string m_buffer;
    std::string m_error;
    bool m_committed = false;
};

// Removes what ended runs left of target; a live run's is left alone.
void removeStaleTemporaries(const std::filesystem::path& target);
// The same for every file of folder whose name ours() takes: one look at the
// folder for a run that writes many files there. Leftovers of other names
// are left alone, whoever made them.
void removeStaleTemporariesIn(const std::filesystem::path& folder,
                              const std::function<bool(std::string_view targetName)>& ours);
// The marks and named temporaries of target in its folder, ended runs' or live ones.
std::vector<std::filesystem::path> temporariesOf(const std::filesystem::path& target);

}  // namespace nr4::files
