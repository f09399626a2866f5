#pragma once

#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace vtr::platform {

struct ProcessEntry {
    qint64 pid = 0;
    QString exeName; // file name of the executable, e.g. "VtrMediaTool.exe"
};

// The current user's live processes (zombies left out), in the order the
// system lists them.
QList<ProcessEntry> listProcesses();

// True when one of the current user's live processes runs an executable with
// this file name (letter case ignored, the whole name, however long). The
// same test as searching listProcesses(), without building the list: cheap
// enough to be asked at every poll of a wait.
// Each process's executable is read once (again for a short time after the
// process appears, when it may still replace its program, and every few
// seconds after that), so a poll pays for the processes that are new.
bool anyProcessNamed(const QString &exeName);

// How many executable links the last anyProcessNamed() walk read (for tests
// and benchmarks).
int lastNameTestLinkReads();

// The first of the current user's live processes, in the order the system
// lists them, that `pick` accepts: the same as the first such entry of
// listProcesses(), but only the processes `pick` accepts are checked for
// their owner and state. No value when there is none.
std::optional<ProcessEntry> firstProcess(const std::function<bool(const ProcessEntry &)> &pick);

// Requests the termination of one process. False when the request was refused.
bool terminateProcess(qint64 pid);

} // namespace vtr::platform
