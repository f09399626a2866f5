#pragma once

#include <QList>
#include <QString>

namespace vtr::platform {

struct ProcessEntry {
    qint64 pid = 0;
    QString exeName; // file name of the executable, e.g. "VtrMediaTool.exe"
};

// The current user's live processes (zombies left out), in the order the
// system lists them.
QList<ProcessEntry> listProcesses();

// Requests the termination of one process. False when the request was refused.
bool terminateProcess(qint64 pid);

} // namespace vtr::platform
