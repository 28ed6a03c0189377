/*
 * Keeps a process-wide table of listeners by id and calls them with the normalised name of a
 * changed file. A ChangeSubscription owns one entry through its id: constructing it adds the
 * entry, destroying it erases it, moving it hands the id over. One mutex guards the table and
 * stays locked during the calls, so ending a subscription on another thread waits for a running
 * announcement.
 */
#include "platform/records/file_changes.h"

#include "platform/records/record_file.h"

#include <map>
#include <mutex>

namespace nr4::records {
namespace {

struct Listeners {
    // Recursive: a listener may subscribe or end a subscription of its own.
    std::recursive_mutex mutex;
    std::map<std::uint64_t, ChangeListener> byId;
    std::uint64_t next = 1;
};

Listeners& listeners()
{
    static Listeners* all = new Listeners;  // never destroyed: a job may commit while the process ends
    return *all;
}

}  // namespace

ChangeSubscription::ChangeSubscription(ChangeListener listener)
{
    auto& all = listeners();
    std::lock_guard lock(all.mutex);
    m_id = all.next++;
    all.byId.emplace(m_id, std::move(listener));
}

ChangeSubscription::~ChangeSubscription()
{
    if (m_id == 0)
        return;
    auto& all = listeners();
    std::lock_guard lock(all.mutex);
    all.byId.erase(m_id);
}

ChangeSubscription::ChangeSubscription(ChangeSubscription&& other) noexcept
    : m_id(other.m_id)
{
    // Id 0 marks an object that owns no entry, so the moved-from destructor erases nothing.
    other.m_id = 0;
}

ChangeSubscription& ChangeSubscription::operator=(ChangeSubscription&& other) noexcept
{
    if (this != &other) {
        // Takes over the current id; its destructor ends that subscription at the closing brace.
        ChangeSubscription old(std::move(*this));
        m_id = other.m_id;
        other.m_id = 0;
    }
    return *this;
}

std::filesystem::path noticeName(const std::filesystem::path& file)
{
    std::error_code ec;
    auto name = std::filesystem::weakly_canonical(std::filesystem::absolute(pathOnDisk(file), ec), ec);
    return ec ? pathOnDisk(file).lexically_normal() : name;
}

void announceChange(const std::filesystem::path& file)
{
    auto& all = listeners();
    {
        std::lock_guard lock(all.mutex);
        if (all.byId.empty())
            return;
    }
    const auto name = noticeName(file);
    std::lock_guard lock(all.mutex);
    for (auto it = all.byId.begin(); it != all.byId.end();) {
        const auto id = it->first;
        const auto listener = it->second;  // a listener may end its own subscription
        listener(name);
        // The listener may have erased entries, which would leave the iterator dangling, so the
        // walk resumes by id: if listener 1 ends subscription 2, the next one called is 3.
        it = all.byId.upper_bound(id);
    }
}

}  // namespace nr4::records
