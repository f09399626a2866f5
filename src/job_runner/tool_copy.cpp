/*
 * Keeps a runnable copy of a file up to date without rereading it each time. refreshRunnableCopy
 * first asks isKeptCopy, which compares size and modification time, then a process-wide cache of
 * FileStamp pairs under a mutex, and only then the bytes. Otherwise it copies to a ".part" file,
 * sets its permissions and time, renames it over the target and records the new pair in the same
 * cache.
 */
#include "job_runner/tool_copy.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>

#include <filesystem>
#include <system_error>

namespace vtr {

namespace {

// Owner-only bits: group and others get none, since setPermissions replaces whatever bits the copy
// had.
constexpr QFileDevice::Permissions kRunnable = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;

bool isRunnable(const QFileInfo &file)
{
    return file.isFile() && file.isExecutable();
}

// Pairs of files found identical in this program run.
struct KnownCopy {
    FileStamp source;
    FileStamp target;
};

QMutex &knownMutex()
{
    static QMutex mutex;
    return mutex;
}

QHash<QString, KnownCopy> &knownCopies()
{
    static QHash<QString, KnownCopy> known;
    return known;
}

QString knownKey(const QFileInfo &source, const QFileInfo &target)
{
    return source.absoluteFilePath() + u'\n' + target.absoluteFilePath();
}

bool sameBytes(const QString &a, const QString &b)
{
    QFile fa(a);
    QFile fb(b);
    if (!fa.open(QIODevice::ReadOnly) || !fb.open(QIODevice::ReadOnly) || fa.size() != fb.size())
        return false;
    constexpr qint64 kChunk = 1 << 20;
    while (!fa.atEnd()) {
        const QByteArray ca = fa.read(kChunk);
        const QByteArray cb = fb.read(kChunk);
        // An empty chunk from a before its end counts as a difference; the final check catches a b
        // that holds more than a.
        if (ca.isEmpty() || ca != cb)
            return false;
    }
    return fb.atEnd();
}

// True when the target is runnable and holds the source's bytes; reads both
// only the first time a pair is seen in this run (or after either changed).
bool isKeptCopy(const QFileInfo &source, const QFileInfo &target)
{
    // A target whose size or modification time differs from the source's is recopied without being
    // read. refreshRunnableCopy gives each copy the source's modification time, so this test can
    // pass afterwards.
    if (!isRunnable(target) || target.size() != source.size() || target.lastModified() != source.lastModified())
        return false;
    const QString key = knownKey(source, target);
    const KnownCopy now{fileStamp(source), fileStamp(target)};
    {
        const QMutexLocker lock(&knownMutex());
        const auto it = knownCopies().constFind(key);
        if (it != knownCopies().constEnd() && it->source == now.source && it->target == now.target)
            return true;
    }
    if (!sameBytes(source.absoluteFilePath(), target.absoluteFilePath()))
        return false;
    const QMutexLocker lock(&knownMutex());
    knownCopies().insert(key, now);
    return true;
}

} // namespace

FileStamp fileStamp(const QFileInfo &file)
{
    return {file.size(), file.lastModified(), file.metadataChangeTime()};
}

bool refreshRunnableCopy(const QString &from, const QString &to)
{
    const QFileInfo source(from);
    QFileInfo target(to);
    // With no source, or a target that is the source itself, nothing is copied, and the answer is
    // whether the target can already run.
    if (!source.isFile() || source.absoluteFilePath() == target.absoluteFilePath())
        return isRunnable(target);
    if (isKeptCopy(source, target))
        return true;

    const QDateTime stamp = source.lastModified();
    const QString part = to + QStringLiteral(".part");
    QFile::remove(part);
    if (!QFile::copy(from, part)) {
        QFile::remove(part);
        return isRunnable(target);
    }
    QFile::setPermissions(part, kRunnable);
    {
        QFile copy(part);
        if (copy.open(QIODevice::ReadWrite))
            copy.setFileTime(stamp, QFileDevice::FileModificationTime);
    }
    // Renaming over the old copy works even while a tool of that copy runs.
    std::error_code error;
    std::filesystem::rename(QFile::encodeName(part).toStdString(), QFile::encodeName(to).toStdString(), error);
    // When the rename fails, the .part file is removed and the old target stays as it was.
    if (error)
        QFile::remove(part);
    target.refresh();
    if (!error && isRunnable(target)) {
        // Just copied: known identical until either file changes.
        const QMutexLocker lock(&knownMutex());
        // The target is stamped after refresh(), so the cache holds its state after the rename.
        knownCopies().insert(knownKey(source, target), {fileStamp(QFileInfo(from)), fileStamp(target)});
    }
    return isRunnable(target);
}

} // namespace vtr
