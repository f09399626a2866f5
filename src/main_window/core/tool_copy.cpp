/*
 * Keeps a runnable copy of a tool up to date by copying the tool to a side file, then renaming
 * that file over the target.
 */
#include "main_window/core/tool_copy.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

#include <filesystem>
#include <system_error>

namespace vtr {

namespace {

constexpr QFileDevice::Permissions kRunnable =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;

bool isRunnable(const QFileInfo &file)
{
    return file.isFile() && file.isExecutable();
}

} // namespace

bool refreshRunnableCopy(const QString &from, const QString &to)
{
    const QFileInfo source(from);
    QFileInfo target(to);
    if (!source.isFile() || source.absoluteFilePath() == target.absoluteFilePath())
        return isRunnable(target);
    const QDateTime stamp = source.lastModified();
    if (isRunnable(target) && target.size() == source.size() && target.lastModified() == stamp)
        return true;

    const QString part = to + QStringLiteral(".part");
    // A leftover part file is removed first, because QFile::copy does not overwrite an existing
    // file.
    QFile::remove(part);
    if (!QFile::copy(from, part)) {
        QFile::remove(part);
        return isRunnable(target);
    }
    QFile::setPermissions(part, kRunnable);
    {
        QFile copy(part);
        // Setting the source's modification time lets the next call's size-and-time check see this
        // copy as current.
        if (copy.open(QIODevice::ReadWrite))
            copy.setFileTime(stamp, QFileDevice::FileModificationTime);
    }
    // Renaming over the old copy works even while a tool of that copy runs.
    std::error_code error;
    std::filesystem::rename(QFile::encodeName(part).toStdString(), QFile::encodeName(to).toStdString(), error);
    if (error)
        QFile::remove(part);
    // QFileInfo caches what it read, so it is refreshed before the final check.
    target.refresh();
    return isRunnable(target);
}

} // namespace vtr
