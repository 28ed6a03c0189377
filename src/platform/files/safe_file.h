#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class QFileDevice;
class QLockFile;

// Files written whole or not at all.
namespace nr4::files {

// A file written beside its target, which it replaces only once every byte is
// written: until then the earlier file keeps its name, and a run killed
// half-way leaves it untouched. Beside the target the run keeps, while it
// writes, a name of its own ("NAME.<run>-<n>.tmp", <run> drawn once a
// process): synced, a lock file naming its process, the bytes going through
// QSaveFile; not synced, the bytes themselves, with the run's lock in the
// folder ("nr4run.<run>.tmp"). A later run tells by those locks what an
// ended run left (and, where QSaveFile gives its bytes a name, "NAME.xxxxxx")
// from what a live one writes, and removes the former when it opens.
// Dropped without commit(), nothing of it stays.
class SafeFile {
public:
    struct Options {
        // Synced to disk before it takes the target's place. Off for what is
        // written often and can be made again: a settings file (rewritten after
        // every label), a printed form's PDF.
        bool sync = true;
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
    // This run's name beside the target while the file is open.
    const std::filesystem::path& temporary() const { return m_temp; }

    bool open();
    // Buffered; false once anything failed (error() says what).
    bool write(std::string_view bytes);
    // Overwrites bytes already written.
    bool writeAt(std::uint64_t offset, std::string_view bytes);
    // Puts the file in the target's place (synced first unless told otherwise).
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
    std::filesystem::path m_temp;
    Options m_options;
    std::unique_ptr<QLockFile> m_owner;
    std::unique_ptr<QFileDevice> m_file;
    std::string m_buffer;
    std::string m_error;
    bool m_holdsFolder = false;
    bool m_committed = false;
};

// This run's lock in folder, held while it lasts, for a run that writes many
// unsynced files there: each would take and drop it otherwise.
class FolderMark {
public:
    explicit FolderMark(std::filesystem::path folder);
    ~FolderMark();
    FolderMark(const FolderMark&) = delete;
    FolderMark& operator=(const FolderMark&) = delete;

private:
    std::filesystem::path m_folder;
    bool m_held = false;
};

// Removes what ended runs left of target; a live run's is left alone.
void removeStaleTemporaries(const std::filesystem::path& target);
// The same for every file of folder whose name ours() takes: one look at the
// folder for a run that writes many files there. Leftovers of other names
// are left alone, whoever made them.
void removeStaleTemporariesIn(const std::filesystem::path& folder,
                              const std::function<bool(std::string_view targetName)>& ours);
// The names beside target in its folder of runs that write it, ended or live.
std::vector<std::filesystem::path> temporariesOf(const std::filesystem::path& target);

}  // namespace nr4::files
