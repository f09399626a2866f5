#include "platform/process_list.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <csignal>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

namespace vtr::platform {

namespace {

// Process state letter from /proc/PID/stat ("Z" for a zombie).
QChar processState(const QString &pidDir)
{
    QFile stat(pidDir + QStringLiteral("/stat"));
    if (!stat.open(QIODevice::ReadOnly))
        return {};
    const QByteArray line = stat.readAll();
    const int close = line.lastIndexOf(')'); // the command name may hold blanks and ")"
    if (close < 0 || close + 2 >= line.size())
        return {};
    return QChar::fromLatin1(line.at(close + 2));
}

} // namespace

QList<ProcessEntry> listProcesses()
{
    QList<ProcessEntry> list;
    const uid_t me = getuid();
    QDir proc(QStringLiteral("/proc"));
    const QStringList names = proc.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::NoSort);
    for (const QString &name : names) {
        bool ok = false;
        const qint64 pid = name.toLongLong(&ok);
        if (!ok)
            continue;
        const QString dir = QStringLiteral("/proc/") + name;
        struct stat st {};
        if (::stat(QFile::encodeName(dir).constData(), &st) != 0 || st.st_uid != me)
            continue;
        if (processState(dir) == u'Z')
            continue;
        // The short name in "comm" is cut at 15 characters; the link is whole.
        QString exe = QFile::symLinkTarget(dir + QStringLiteral("/exe"));
        if (exe.isEmpty())
            continue;
        if (exe.endsWith(QLatin1String(" (deleted)")))
            exe.chop(10);
        list.append({pid, QFileInfo(exe).fileName()});
    }
    return list;
}

bool terminateProcess(qint64 pid)
{
    return pid > 0 && ::kill(static_cast<pid_t>(pid), SIGTERM) == 0;
}

} // namespace vtr::platform
