/*
 * Wraps QLockFile so that holding the lock and owning the object are the same thing. An attempt
 * never waits: it gives the lock at once or null, with the cause sorted into a text for the
 * caller. The holder's station is read from the lock file without trying to take the lock.
 */
#include "platform/files/file_lock.h"

#include <QLockFile>
#include <QSysInfo>

#include <system_error>
#include <utility>

namespace nr4::files {

FileLock::FileLock(std::unique_ptr<QLockFile> lock)
    : m_lock(std::move(lock))
{
}

FileLock::~FileLock() = default;

std::unique_ptr<FileLock> FileLock::tryLock(const std::filesystem::path& path, std::string* error)
{
    auto lock = std::make_unique<QLockFile>(QString::fromStdU16String(path.u16string()));
    // Only an ended process's lock is stale, however long a live one holds it.
    lock->setStaleLockTime(0);
    if (lock->tryLock(0))
        return std::unique_ptr<FileLock>(new FileLock(std::move(lock)));
    // An empty text means that another holds the lock; every other cause gives a message.
    if (error) {
        switch (lock->error()) {
        case QLockFile::LockFailedError: *error = std::string(); break;
        case QLockFile::PermissionError: *error = std::make_error_code(std::errc::permission_denied).message(); break;
        default: {
            std::error_code ec;
            *error = std::filesystem::is_directory(path.parent_path(), ec)
                ? std::make_error_code(std::errc::io_error).message()
                : std::make_error_code(std::errc::no_such_file_or_directory).message();
        }
        }
    }
    return nullptr;
}

std::string FileLock::otherStation(const std::filesystem::path& path)
{
    QLockFile lock(QString::fromStdU16String(path.u16string()));
    qint64 pid = 0;
    QString host;
    QString application;
    // A lock file that is missing, unreadable or without a host name counts as no other station.
    if (!lock.getLockInfo(&pid, &host, &application) || host.isEmpty() || host == QSysInfo::machineHostName())
        return {};
    return host.toStdString();
}

}  // namespace nr4::files
