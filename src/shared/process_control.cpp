#include "shared/process_control.h"

#include "platform/process_list.h"

namespace vtr {

bool IsProcessRunning(const QString &exeName)
{
    // Asked at every poll of a tool wait: the walk that builds no list.
    return platform::anyProcessNamed(exeName);
}

bool KillProcessByName(const QString &exeName)
{
    // An empty name would be the beginning of every name.
    if (exeName.isEmpty())
        return false;
    const QString wanted = exeName.toLower();
    const QList<platform::ProcessEntry> list = platform::listProcesses();
    for (const platform::ProcessEntry &p : list) {
        const QString name = p.exeName.toLower();
        if (name == wanted || name.startsWith(wanted)) {
            platform::terminateProcess(p.pid);
            return true;
        }
    }
    return false;
}

} // namespace vtr
