#pragma once

#include <QString>

namespace vtr::platform {

// True when one of the current user's live processes runs the executable at
// this absolute path (another install's copy of the same name does not count).
bool anyProcessRunsExecutable(const QString &absolutePath);

// Ends this process at once with the exit code: no event handling, no
// destructors, nothing saved. Pending standard output is written first.
[[noreturn]] void endProgramNow(int exitCode);

// Makes the system end this process (at once, without cleaning up) when the
// process that started it ends, even when that one is killed or crashes.
// For helper processes that would otherwise be left running.
void endWithParentProcess();

} // namespace vtr::platform
