/*
 * Sets a file's access and modification times on Linux with utimensat(2), following a link at the
 * path.
 */
#include "platform/file_times.h"

#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>

namespace vtr::platform {

bool setFileTimes(const QString &path, const QDateTime &time)
{
    if (!time.isValid())
        return false;
    struct timespec times[2];
    const qint64 secs = time.toSecsSinceEpoch();
    times[0].tv_sec = secs;
    // Whole seconds only: any milliseconds of the time are dropped.
    times[0].tv_nsec = 0;
    times[1] = times[0];
    return ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0) == 0;
}

} // namespace vtr::platform
