#pragma once

#include <QString>

namespace vtr {

// True when at least one process with this executable file name runs
// (letter case ignored).
bool IsProcessRunning(const QString &exeName);

// Terminates the first process whose lower-cased executable file name equals
// the given name or begins with it. True when one matched.
bool KillProcessByName(const QString &exeName);

} // namespace vtr
