#include "platform/paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <sys/statvfs.h>

namespace vtr::platform {

namespace {
QString &installOverride()
{
    static QString dir;
    return dir;
}
} // namespace

void setInstallDirOverride(const QString &dir) { installOverride() = dir; }

QString installDir()
{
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

bool makePrivateDir(const QString &path)
{
    QFileInfo info(path);
    if (info.isDir())
        return true;
    if (!QDir().mkpath(path))
        return false;
    return QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                           | QFileDevice::ExeOwner);
}

QString bestTempFolder()
{
    const QStringList candidates = {
        QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation),
        QStringLiteral("/var/tmp"),
        QStringLiteral("/tmp"),
    };
    QString best;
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
        struct statvfs fs {};
        if (::statvfs(QFile::encodeName(folder).constData(), &fs) != 0)
            continue;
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
