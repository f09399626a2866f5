#pragma once

#include <QDateTime>
#include <QString>

class QFileInfo;

namespace vtr {

// What tells a file from its earlier state without reading it: any write or
// rename over it moves the status-change time.
struct FileStamp {
    qint64 size = -1;
    QDateTime modified;
    QDateTime changed;
    bool operator==(const FileStamp &) const = default;
};
FileStamp fileStamp(const QFileInfo &file);

// Makes `to` a runnable copy of `from` (owner read, write, execute). The copy
// is made beside the target and renamed over it, so a copy that fails leaves
// an older one as it was, and a tool of the older copy may still be running.
// The copy gets the source's modification time. A target that already has
// the source's size and modification time and can be run is compared with
// the source byte for byte once per program run and kept when identical;
// later calls keep it without reading it again while neither file changed
// (size, modification and status-change times). False when no runnable copy
// is there afterwards. Safe to call from any thread.
bool refreshRunnableCopy(const QString &from, const QString &to);

} // namespace vtr
