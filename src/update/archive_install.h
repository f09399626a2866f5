#pragma once

#include <QString>
#include <QStringList>

namespace vtr {

// Whether libarchive can read the archive to its end: every header and every
// entry's data, at least one entry.
bool archiveReadable(const QString &archivePath);

struct ExtractResult {
    bool ok = false;
    QString refusedEntry; // the entry that made the archive unfit, when there was one
    QStringList files;    // relative paths of the regular files written, in archive order
};

// Unpacks the archive into stagingDir (an existing folder). Only regular files
// and folders with relative names are taken: an entry with an absolute name,
// a ".." part, a link (symbolic or hard), a device, a pipe or a socket makes
// the whole archive unfit, and so do more than kMaxArchiveEntries entries or
// more than kMaxArchiveBytes of content. Nothing is ever written outside
// stagingDir; on failure the caller removes it.
ExtractResult extractArchive(const QString &archivePath, const QString &stagingDir);

inline constexpr int kMaxArchiveEntries = 100000;
inline constexpr qint64 kMaxArchiveBytes = qint64(8) << 30;

// Moves the staged files (relative paths) into installDir, each over the
// older file of that path. Every older file is first moved into backupDir
// (an existing, empty folder on the same file system); when a move fails,
// everything done so far is undone. True when all files are in place.
bool swapIntoInstall(const QString &stagingDir, const QStringList &files, const QString &installDir,
                     const QString &backupDir);

} // namespace vtr
