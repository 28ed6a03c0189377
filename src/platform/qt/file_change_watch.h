#pragma once

#include "platform/records/file_changes.h"

#include <filesystem>
#include <functional>
#include <memory>

class QTimer;

namespace nr4::qt {

// A window's ear for the commits of this process (another window, a job on
// another thread) to a record file it shows: onChange runs on the window's
// thread once a run of commits to a watched file pauses for settleMs (an
// import's batches are read once), never while the commits go on.
class FileChangeWatch {
public:
    // Whether a file, as notices name it (records::noticeName), is watched; asked
    // on the committing thread, so that it must not use record files.
    using Watched = std::function<bool(const std::filesystem::path& file)>;

    FileChangeWatch(Watched watched, std::function<void()> onChange, int settleMs = defaultSettleMs);
    // One file, named as it is opened.
    FileChangeWatch(const std::filesystem::path& file, std::function<void()> onChange, int settleMs = defaultSettleMs);
    ~FileChangeWatch();
    FileChangeWatch(const FileChangeWatch&) = delete;
    FileChangeWatch& operator=(const FileChangeWatch&) = delete;

    static constexpr int defaultSettleMs = 150;

private:
    std::unique_ptr<QTimer> m_timer;
    records::ChangeSubscription m_changes;
};

}  // namespace nr4::qt
