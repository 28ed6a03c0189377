/*
 * Gathers a burst of commit notices into one call of onChange, by way of a single-shot timer that
 * each matching notice starts afresh.
 */
#include "platform/qt/file_change_watch.h"

#include <QTimer>

namespace nr4::qt {

FileChangeWatch::FileChangeWatch(Watched watched, std::function<void()> onChange, int settleMs)
    : m_timer(std::make_unique<QTimer>())
{
    m_timer->setSingleShot(true);
    m_timer->setInterval(settleMs);
    QObject::connect(m_timer.get(), &QTimer::timeout, m_timer.get(), std::move(onChange));
    m_changes = records::ChangeSubscription(
        [timer = m_timer.get(), watched = std::move(watched)](const std::filesystem::path& changed) {
            // Notices come on the committing thread, while a QTimer must be started on its own, so
            // the start is queued there. Starting a running timer begins its wait again.
            if (watched(changed))
                QMetaObject::invokeMethod(timer, qOverload<>(&QTimer::start), Qt::QueuedConnection);
        });
}

// The notice name is worked out once, here, and not on the committing thread.
FileChangeWatch::FileChangeWatch(const std::filesystem::path& file, std::function<void()> onChange, int settleMs)
    : FileChangeWatch(
        [name = records::noticeName(file)](const std::filesystem::path& changed) { return changed == name; },
        std::move(onChange), settleMs)
{
}

FileChangeWatch::~FileChangeWatch()
{
    // No notice reaches the timer once it goes; one already queued goes with it.
    m_changes = {};
}

}  // namespace nr4::qt
