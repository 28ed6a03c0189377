/*
 * Hands out record file names from the shared values and passes each change on to the listeners.
 */
#include "shell/globals.h"

namespace nr4::shell {

store::FileNames GlobalValues::fileNames() const
{
    store::FileNames names;
    names.programDir = programDir;
    names.fileParent = fileParent;
    names.fileChild = fileChild;
    names.lookupName = lookupName;
    names.previousYearDir = priorDataPath;
    return names;
}

void Globals::update(const std::function<void(GlobalValues&)>& change)
{
    GlobalValues copy;
    std::vector<std::function<void(const GlobalValues&)>> listeners;
    {
        std::lock_guard lock(m_mutex);
        // Runs under a non-recursive mutex: the change must not call back into this object.
        change(m_values);
        copy = m_values;
        listeners = m_listeners;
    }
    // The lock is released by now, so a listener may call get() or update().
    for (const auto& l : listeners)
        l(copy);
}

void Globals::listen(std::function<void(const GlobalValues&)> listener)
{
    std::lock_guard lock(m_mutex);
    m_listeners.push_back(std::move(listener));
}

}  // namespace nr4::shell
