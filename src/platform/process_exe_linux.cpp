/*
 * Matches running processes to executables by reading /proc/PID/exe. The process list narrows the
 * search by file name first, so only candidates' links are read. It also ends this process at
 * once, or when its parent ends.
 */
#include "platform/process_exe.h"

#include "platform/process_list.h"

#include <QFile>
#include <QFileInfo>

#include <csignal>
#include <cstdio>
#include <sys/prctl.h>
#include <unistd.h>

namespace vtr::platform {

namespace {

// The path of the process's executable; " (deleted)" is dropped from a
// removed one.
QString executablePath(qint64 pid)
{
    QString target = QFile::symLinkTarget(QStringLiteral("/proc/%1/exe").arg(pid));
    if (target.endsWith(QStringLiteral(" (deleted)")))
        target.chop(10);
    return target;
}

} // namespace

bool anyProcessRunsExecutable(const QString &absolutePath)
{
    const QFileInfo wanted(absolutePath);
    const QString canonical = wanted.canonicalFilePath();
    // canonicalFilePath is empty for a path that does not exist, so such a path never matches.
    if (canonical.isEmpty())
        return false;
    const QString name = wanted.fileName();
    return firstProcess([&](const ProcessEntry &p) {
               if (p.exeName != name)
                   return false;
               return executablePath(p.pid) == canonical;
           })
        .has_value();
}

QList<qint64> processesRunningFrom(const QString &folder, const QString &exeName)
{
    const QString canonical = QFileInfo(folder).canonicalFilePath();
    QList<qint64> pids;
    if (canonical.isEmpty() || exeName.isEmpty())
        return pids;
    for (const ProcessEntry &p : listProcesses()) {
        if (p.exeName.compare(exeName, Qt::CaseInsensitive) != 0)
            continue;
        // The folder the executable lies in, exactly: a program of a folder
        // inside this one belongs to another install.
        const QString exe = executablePath(p.pid);
        const qsizetype slash = exe.lastIndexOf(u'/');
        // qMax keeps the root's slash: for "/tool" the slash is at 0, so the left part is "/",
        // which matches a canonical folder of "/".
        if (slash >= 0 && QStringView(exe).left(qMax<qsizetype>(slash, 1)) == canonical)
            pids.append(p.pid);
    }
    return pids;
}

void endProgramNow(int exitCode)
{
    // _exit skips atexit handlers and stdio flushing, so every C stream is flushed here first.
    std::fflush(nullptr);
    ::_exit(exitCode);
}

void endWithParentProcess()
{
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
}

} // namespace vtr::platform
