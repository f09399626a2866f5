#pragma once

#include "update/update_bounds.h"

#include <QString>
#include <QStringList>

class QIODevice;

namespace vtr {

// What an archive may hold: how many entries (headers), and how many bytes
// all its files take once unpacked (each file by its full size, holes of a
// sparse file included). Its names stay within the bounds of an update
// (update_bounds.h) whatever the limits.
struct ArchiveLimits {
    int maxEntries = kMaxUpdateEntries;
    qint64 maxBytes = kMaxArchiveBytes;
};

// Room left on the volume for the system and the program's own work files.
inline constexpr qint64 kUnpackKeepFreeBytes = qint64(64) << 20;

// The room an archive may take in a folder: the cap, or the folder volume's
// free space less kUnpackKeepFreeBytes when that is smaller. freeBytes < 0:
// not known.
qint64 unpackBudget(qint64 cap, qint64 freeBytes);

// An archive is read only through one open file (a link is refused), so the
// headers that are checked and the entries that are unpacked come from the
// same bytes whatever the archive's name meanwhile names.

// Whether libarchive can read the archive's headers to its end, at least one
// entry, within the limits and the bounds. The entries' data is not read; the call is meant
// for a worker thread all the same (a compressed stream is unpacked to skip).
bool archiveReadable(const QString &archivePath, const ArchiveLimits &limits = {});

struct ExtractResult {
    bool ok = false;
    QString refusedEntry; // the entry that made the archive unfit, when there was one
    // Its names go past the bounds of an update: more files and folders,
    // deeper or longer names than an update of this program holds.
    bool beyondBounds = false;
    QStringList files; // relative paths of the regular files written, in archive order
    // Its files take more bytes than limits.maxBytes: neededBytes is what
    // they take, as far as it is known (every header's size, or more when a
    // file's data ran past its header's).
    bool tooLarge = false;
    qint64 neededBytes = 0;
};

// Unpacks the archive into the staging folder (an existing one, held open:
// every file and folder is made through it, no link followed, so a link put
// at its name or inside it meanwhile leads nowhere else; a name of the
// update's bounds fits wherever the folder lies). Only regular files
// and folders with relative names are taken: an entry with an absolute name,
// a ".." part, a link (symbolic or hard), a device, a pipe or a socket, or
// one under the updater's own names makes the whole archive unfit, and so do
// more entries or bytes than the limits allow, and names past the bounds of
// an update (its files and every folder on their way counted). The headers are read through first, so an unfit archive, or one whose
// entries declare more than the limits, is refused before anything is
// written; while unpacking, the limits hold again for the data itself (a
// header can lie). Nothing is ever written outside the staging folder; on
// failure the caller removes it.
// From an open, seekable device (read from its beginning; its position
// afterwards is not defined): the updater unpacks the very copy whose bytes
// it checked.
ExtractResult extractArchive(QIODevice &archive, const platform::FolderHandle &staging,
                             const ArchiveLimits &limits = {});
// The same from an archive file into the folder stagingDir.
ExtractResult extractArchive(const QString &archivePath, const QString &stagingDir, const ArchiveLimits &limits = {});

} // namespace vtr
