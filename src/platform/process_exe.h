#pragma once

#include <QList>
#include <QString>

namespace vtr::platform {

// True when one of the current user's live processes runs the executable at
// this absolute path (another install's copy of the same name does not count).
bool anyProcessRunsExecutable(const QString &absolutePath);

// The current user's live processes whose executable has this file name
// (letter case ignored) and lies in `folder` itself, as the system names
// each process's executable (a program whose file was removed or moved
// meanwhile included). Another folder's copy of the same name is not one of
// them, a folder inside this one included.
QList<qint64> processesRunningFrom(const QString &folder, const QString &exeName);

// Ends this process at once with the exit code: no event handling, no
// destructors, nothing saved. Pending standard output is written first.
[[noreturn]] void endProgramNow(int exitCode);

// Makes the system end this process (at once, without cleaning up) when the
// process that started it ends, even when that one is killed or crashes.
// For helper processes that would otherwise be left running.
void endWithParentProcess();

} // namespace vtr::platform
