#pragma once

#include <filesystem>
#include <functional>
#include <memory>

// The notice a commit of this process gives of the record files it changed,
// so that an open window showing one of them reads it again rather than
// showing what it read before (a job on another thread, another window).
namespace nr4::records {

// Called on the committing thread as the commit is made, once for each file
// whose records it changed; a listener must not use record files itself.
using ChangeListener = std::function<void(const std::filesystem::path& file)>;

// Listens while it lives; once destroyed, its listener is never called again
// nor still running.
class ChangeSubscription {
public:
    ChangeSubscription() = default;
    explicit ChangeSubscription(ChangeListener listener);
    ~ChangeSubscription();
    ChangeSubscription(ChangeSubscription&&) noexcept;
    ChangeSubscription& operator=(ChangeSubscription&&) noexcept;
    ChangeSubscription(const ChangeSubscription&) = delete;
    ChangeSubscription& operator=(const ChangeSubscription&) = delete;

private:
    std::uint64_t m_id = 0;
};

// The file as notices name it: on disk, absolute, without "." or "..".
std::filesystem::path noticeName(const std::filesystem::path& file);
// Tells every listener that file was changed and committed.
void announceChange(const std::filesystem::path& file);

}  // namespace nr4::records
