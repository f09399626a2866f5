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
    // Equal to the wanted name or beginning with it, both lower-cased.
    const QString wanted = exeName.toLower();
    const std::optional<platform::ProcessEntry> first = platform::firstProcess(
        [&wanted](const platform::ProcessEntry &p) { return p.exeName.toLower().startsWith(wanted); });
    if (!first)
        return false;
    platform::terminateProcess(first->pid);
    return true;
}

} // namespace vtr
