/*
 * Gives a path's identity on Linux from stat(2), which follows links: the device and inode numbers
 * of the file the path finally names.
 */
#include "platform/file_identity.h"

#include <QFile>

#include <sys/stat.h>

namespace vtr::platform {

std::optional<FileId> fileId(const QString &path)
{
    if (path.isEmpty())
        return std::nullopt;
    struct stat st { };
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return std::nullopt;
    return FileId{static_cast<quint64>(st.st_dev), static_cast<quint64>(st.st_ino)};
}

} // namespace vtr::platform
