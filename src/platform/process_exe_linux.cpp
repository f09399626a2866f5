#include "platform/process_exe.h"

#include "platform/process_list.h"

#include <QFile>
#include <QFileInfo>

#include <csignal>
#include <cstdio>
#include <sys/prctl.h>
#include <unistd.h>

namespace vtr::platform {

bool anyProcessRunsExecutable(const QString &absolutePath)
{
    const QFileInfo wanted(absolutePath);
    const QString canonical = wanted.canonicalFilePath();
    if (canonical.isEmpty())
        return false;
    const QString name = wanted.fileName();
    return firstProcess([&](const ProcessEntry &p) {
               if (p.exeName != name)
                   return false;
               QString target = QFile::symLinkTarget(QStringLiteral("/proc/%1/exe").arg(p.pid));
               if (target.endsWith(QStringLiteral(" (deleted)")))
                   target.chop(10);
               return target == canonical;
           })
        .has_value();
}

void endProgramNow(int exitCode)
{
    std::fflush(nullptr);
    ::_exit(exitCode);
}

void endWithParentProcess()
{
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
}

} // namespace vtr::platform
