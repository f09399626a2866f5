#pragma once

#include <QString>

class QFileDevice;

namespace vtr::platform {

// An exclusive lock on a folder, shared by every process that asks for the
// same folder and released when the holder ends, however it ends (a killed
// holder leaves no stale lock behind). It guards nothing by itself: the
// processes that change the folder agree to hold it.
class FolderLock {
public:
    // Takes the lock, waiting at most waitMs for another holder to let go
    // (0: one try). held() tells whether it was taken, busy() whether another
    // holder kept it (a folder that cannot be opened is neither).
    static FolderLock take(const QString &folder, int waitMs);

    FolderLock() = default;
    FolderLock(FolderLock &&other) noexcept;
    FolderLock &operator=(FolderLock &&other) noexcept;
    FolderLock(const FolderLock &) = delete;
    FolderLock &operator=(const FolderLock &) = delete;
    ~FolderLock();

    bool held() const { return m_fd >= 0; }
    bool busy() const { return m_busy; }
    void release();

private:
    int m_fd = -1;
    bool m_busy = false;
};

// Writes what the system holds of an open file through to the disk.
bool syncToDisk(QFileDevice &file);

} // namespace vtr::platform
