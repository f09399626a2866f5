#include "platform/desktop/desktop_shell.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

namespace vtr::platform {

bool openFolder(const QString &folder)
{
    return QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
}

bool openUrl(const QString &url)
{
    return QDesktopServices::openUrl(QUrl(url));
}

bool showFileInFolder(const QString &file)
{
    // The freedesktop file-manager interface selects the file where it exists.
    const QString dbusSend = QStandardPaths::findExecutable(QStringLiteral("dbus-send"));
    if (!dbusSend.isEmpty()) {
        const QStringList args = {
            QStringLiteral("--session"),
            QStringLiteral("--print-reply"),
            QStringLiteral("--dest=org.freedesktop.FileManager1"),
            QStringLiteral("/org/freedesktop/FileManager1"),
            QStringLiteral("org.freedesktop.FileManager1.ShowItems"),
            QStringLiteral("array:string:") + QUrl::fromLocalFile(file).toString(),
            QStringLiteral("string:"),
        };
        if (QProcess::execute(dbusSend, args) == 0)
            return true;
    }
    return openFolder(QFileInfo(file).absolutePath());
}

} // namespace vtr::platform
