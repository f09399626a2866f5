/*
 * Tells where the program's folders lie, using an optional test override, Qt's standard locations
 * and the ProgramData variable. It checks folders with lstat for their owner and write bits.
 * makePrivateDir creates a folder with mkdir and then judges it with the same check.
 * bestTempFolder picks among candidate folders by the free space statvfs reports.
 */
#include "platform/paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <cerrno>

#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace vtr::platform {

namespace {
QString &installOverride()
{
    static QString dir;
    return dir;
}
} // namespace

void setInstallDirOverride(const QString &dir)
{
    installOverride() = dir;
}

QString installDir()
{
    // An empty override means none, so setting empty text goes back to the executable's folder.
    return installOverride().isEmpty() ? QCoreApplication::applicationDirPath() : installOverride();
}

QString programFilesDir()
{
    QDir dir(installDir());
    dir.cdUp();
    return dir.absolutePath();
}

bool programDataFromEnvironment()
{
    return !qEnvironmentVariable("ProgramData").isEmpty();
}

QString programDataDir()
{
    const QString env = qEnvironmentVariable("ProgramData");
    if (!env.isEmpty())
        return env;
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
}

QString desktopDir()
{
    return QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
}

uint currentUserId()
{
    return ::geteuid();
}

FolderCheck checkPrivateDir(const QString &path, uint owner)
{
    if (path.isEmpty())
        return FolderCheck::Missing;
    struct stat st { };
    // Any lstat failure counts as Missing, not only a folder that does not exist.
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return FolderCheck::Missing;
    // The checks run in this order, so a link is reported as Link before its type, owner or mode
    // is looked at.
    if (S_ISLNK(st.st_mode))
        return FolderCheck::Link;
    if (!S_ISDIR(st.st_mode))
        return FolderCheck::NotAFolder;
    if (st.st_uid != owner)
        return FolderCheck::OtherOwner;
    if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0)
        return FolderCheck::OpenToOthers;
    return FolderCheck::Private;
}

FolderCheck makePrivateDir(const QString &path, uint owner)
{
    if (path.isEmpty())
        return FolderCheck::CannotCreate;
    // Cleaning makes a trailing slash harmless: "/home/u/.cache/x/" becomes "/home/u/.cache/x",
    // whose parent is "/home/u/.cache".
    const QString clean = QDir::cleanPath(path);
    if (checkPrivateDir(clean, owner) == FolderCheck::Missing) {
        const QString parent = QFileInfo(clean).path();
        // mkdir makes the folder with mode 0700 at once (never wider for a
        // moment); one that appeared meanwhile is checked like any other.
        if (!QDir().mkpath(parent) || (::mkdir(QFile::encodeName(clean).constData(), S_IRWXU) != 0 && errno != EEXIST))
            return FolderCheck::CannotCreate;
    }
    // A folder that was just made is judged by the same check as one that already existed. The
    // umask can only narrow the 0700 mode.
    return checkPrivateDir(clean, owner);
}

QString bestTempFolder()
{
    const QStringList candidates = {
        QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation),
        QStringLiteral("/var/tmp"),
        QStringLiteral("/tmp"),
    };
    QString best;
    // Because the count starts at 0 and the comparison is strict, a folder with no free space is
    // never picked.
    qint64 bestFree = 0;
    for (const QString &folder : candidates) {
        if (folder.isEmpty())
            continue;
        QFileInfo info(folder);
        if (!info.isDir() && !QDir().mkpath(folder))
            continue;
        if (!QFileInfo(folder).isWritable())
            continue;
        // statvfs answers for any folder, also where the mount table is not
        // visible (containers, chroots), which QStorageInfo relies on.
        struct statvfs fs { };
        if (::statvfs(QFile::encodeName(folder).constData(), &fs) != 0)
            continue;
        // f_bavail counts the blocks free to unprivileged users, and multiplying by the fragment
        // size gives bytes: 1000 blocks of 4096 give 4096000.
        const qint64 free = static_cast<qint64>(fs.f_bavail) * static_cast<qint64>(fs.f_frsize);
        if (free > bestFree) { // the first one wins on a tie
            bestFree = free;
            best = QDir(folder).absolutePath();
        }
    }
    return best;
}

QString programFileName()
{
    return QFileInfo(QCoreApplication::applicationFilePath()).fileName();
}

} // namespace vtr::platform
