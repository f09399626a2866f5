/*
 * Locks a folder by taking flock on a descriptor opened on the folder itself, retrying every 20 ms
 * until the wait runs out. The descriptor kept in m_fd is the lock, and closing it lets go. Moves
 * hand the descriptor over, leaving -1 behind, so only one object ever closes it.
 */
#include "platform/folder_lock.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileDevice>
#include <QThread>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <utility>

namespace vtr::platform {

FolderLock FolderLock::take(const QString &folder, int waitMs)
{
    FolderLock lock;
    // The folder itself is locked, so no lock file is ever left behind.
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return lock;
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            lock.m_fd = fd;
            return lock;
        }
        // With waitMs 0, the first failed try ends the loop.
        if (waited.elapsed() >= waitMs)
            break;
        QThread::msleep(20);
    }
    ::close(fd);
    lock.m_busy = true;
    return lock;
}

FolderLock::FolderLock(FolderLock &&other) noexcept
    : m_fd(std::exchange(other.m_fd, -1))
    , m_busy(other.m_busy)
{
}

FolderLock &FolderLock::operator=(FolderLock &&other) noexcept
{
    if (this != &other) {
        release();
        m_fd = std::exchange(other.m_fd, -1);
        m_busy = other.m_busy;
    }
    return *this;
}

FolderLock::~FolderLock()
{
    release();
}

void FolderLock::release()
{
    if (m_fd >= 0)
        ::close(std::exchange(m_fd, -1)); // closing the last descriptor lets go of the lock
}

bool syncToDisk(QFileDevice &file)
{
    return file.flush() && file.handle() >= 0 && ::fsync(file.handle()) == 0;
}

} // namespace vtr::platform
