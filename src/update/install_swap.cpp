#include "update/install_swap.h"

#include "platform/folder_lock.h"
#include "update/signed_file.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QSet>

#include <cstdio>
#include <optional>

namespace vtr {

namespace {

const QString kJournalTag = QStringLiteral("Vantorclip update journal 1");
const QString kSwapping = QStringLiteral("swapping");
const QString kDone = QStringLiteral("done");     // the new version is whole
const QString kUndone = QStringLiteral("undone"); // the older version is whole
constexpr qint64 kMaxJournalBytes = qint64(256) << 20;

struct Journal {
    QString state = kSwapping;
    QString archive;
    QStringList folders; // made by the swap, parents first
    QStringList files;   // in the order of the swap
    QSet<QString> replaced;
};

QJsonArray toArray(const QStringList &list)
{
    return QJsonArray::fromStringList(list);
}

QStringList toList(const QJsonValue &value)
{
    QStringList list;
    for (const QJsonValue &item : value.toArray())
        list.append(item.toString());
    return list;
}

bool writeJournal(const QString &path, const Journal &journal)
{
    const QJsonObject object{
        {QStringLiteral("journal"), kJournalTag},
        {QStringLiteral("state"), journal.state},
        {QStringLiteral("archive"), journal.archive},
        {QStringLiteral("folders"), toArray(journal.folders)},
        {QStringLiteral("files"), toArray(journal.files)},
        {QStringLiteral("replaced"), toArray(QStringList(journal.replaced.cbegin(), journal.replaced.cend()))},
    };
    const QByteArray bytes = QJsonDocument(object).toJson(QJsonDocument::Compact);
    QSaveFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && platform::syncToDisk(file)
           && file.commit();
}

std::optional<Journal> readJournal(const QString &path)
{
    QFile file(path);
    if (QFileInfo(path).isSymLink() || !file.open(QIODevice::ReadOnly) || file.size() > kMaxJournalBytes)
        return std::nullopt;
    const QJsonObject object = QJsonDocument::fromJson(file.readAll()).object();
    if (object.value(QStringLiteral("journal")).toString() != kJournalTag)
        return std::nullopt;
    Journal journal;
    journal.state = object.value(QStringLiteral("state")).toString();
    journal.archive = object.value(QStringLiteral("archive")).toString();
    journal.folders = toList(object.value(QStringLiteral("folders")));
    journal.files = toList(object.value(QStringLiteral("files")));
    const QStringList replaced = toList(object.value(QStringLiteral("replaced")));
    journal.replaced = QSet<QString>(replaced.cbegin(), replaced.cend());
    return journal;
}

// A name that is there, a dangling link included.
bool present(const QString &path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

// rename(2): one step, replaces the target, never follows a link.
bool move(const QString &from, const QString &to)
{
    return std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

bool moveInto(const QDir &root, const QString &name, const QString &from)
{
    return root.mkpath(QFileInfo(name).path()) && move(from, root.filePath(name));
}

struct Places {
    QDir install;
    QDir staging;
    QDir backup;
    explicit Places(const SwapPlaces &p)
        : install(p.install)
        , staging(p.staging)
        , backup(p.backup)
    {
    }
};

// Every new file is at hand: staged, or in place with its older file saved.
bool newVersionAtHand(const Places &at, const Journal &journal)
{
    for (const QString &name : journal.files) {
        if (present(at.staging.filePath(name)))
            continue;
        if (!present(at.install.filePath(name))
            || (journal.replaced.contains(name) && !present(at.backup.filePath(name))))
            return false;
    }
    return true;
}

// One file forward: its older file saved into the backup (once), the new
// one in place. So a new file in place always has its older file saved, and
// a swap or a roll forward cut off half-way can still go back.
bool putInPlace(const Places &at, const Journal &journal, const QString &name)
{
    const QString target = at.install.filePath(name);
    const bool save = journal.replaced.contains(name) && present(target) && !present(at.backup.filePath(name));
    return (!save || moveInto(at.backup, name, target)) && moveInto(at.install, name, at.staging.filePath(name));
}

bool rollForward(const Places &at, const Journal &journal)
{
    for (const QString &name : journal.files) {
        if (present(at.staging.filePath(name)) && !putInPlace(at, journal, name))
            return false;
    }
    return true;
}

// New files go back to the staging folder (not deleted), so that a roll back
// cut off half-way can still go forward.
bool rollBack(const Places &at, const Journal &journal)
{
    bool whole = true;
    for (auto it = journal.files.crbegin(); it != journal.files.crend(); ++it) {
        const QString &name = *it;
        const QString target = at.install.filePath(name);
        const QString saved = at.backup.filePath(name);
        const bool replaced = journal.replaced.contains(name);
        const bool newInPlace = !present(at.staging.filePath(name)) && present(target) && (!replaced || present(saved));
        if (newInPlace && !moveInto(at.staging, name, target))
            whole = false;
        if (replaced && present(saved) && !move(saved, target))
            whole = false;
    }
    for (auto it = journal.folders.crbegin(); it != journal.folders.crend(); ++it)
        at.install.rmdir(*it); // only an empty one goes
    return whole;
}

// Without a readable journal only the backup tells what was replaced: every
// file in it goes back.
void restoreBackup(const Places &at)
{
    QDirIterator it(at.backup.path(), QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString saved = it.next();
        moveInto(at.install, at.backup.relativeFilePath(saved), saved);
    }
}

void removeFolder(const QString &path)
{
    if (QFileInfo(path).isSymLink())
        QFile::remove(path);
    else
        QDir(path).removeRecursively();
}

void finish(const SwapPlaces &places, const Journal &journal)
{
    removeFolder(places.backup);
    removeFolder(places.staging);
    if (journal.state == kDone && !journal.archive.isEmpty()) {
        QFile::remove(journal.archive);
        QFile::remove(journal.archive + kSignatureSuffix);
    }
    QFile::remove(places.journal);
}

SwapRecovery settle(const SwapPlaces &places, Journal journal, bool forward)
{
    const Places at(places);
    if (forward && rollForward(at, journal)) {
        journal.state = kDone;
    } else {
        rollBack(at, journal);
        journal.state = kUndone;
    }
    // Marked before anything goes: the cleaning up is then safe to cut off.
    // Unmarked, everything stays for the next recovery.
    if (writeJournal(places.journal, journal))
        finish(places, journal);
    return journal.state == kDone ? SwapRecovery::RolledForward : SwapRecovery::RolledBack;
}

// The folders the swap must make for the files, parents first; none when a
// file meets a folder or a folder meets a file.
std::optional<Journal> planSwap(const QDir &install, const QStringList &files, const QString &archive)
{
    Journal journal;
    journal.archive = archive;
    journal.files = files;
    QSet<QString> seen;
    for (const QString &name : files) {
        const QFileInfo target(install.filePath(name));
        if (target.isDir() && !target.isSymLink())
            return std::nullopt;
        if (present(target.filePath()))
            journal.replaced.insert(name);
        const QStringList parts = name.split(u'/');
        QString folder;
        for (qsizetype i = 0; i + 1 < parts.size(); ++i) {
            folder += (i ? QStringLiteral("/") : QString()) + parts.at(i);
            if (seen.contains(folder))
                continue;
            seen.insert(folder);
            const QFileInfo info(install.filePath(folder));
            if (info.isSymLink() || (info.exists() && !info.isDir()))
                return std::nullopt;
            if (!info.exists())
                journal.folders.append(folder);
        }
    }
    return journal;
}

} // namespace

SwapPlaces SwapPlaces::inside(const QString &installDir)
{
    const QDir install(installDir);
    return {installDir, install.filePath(kStagingFolderName), install.filePath(kBackupFolderName),
            install.filePath(kSwapJournalName)};
}

SwapOutcome swapIntoInstall(const SwapPlaces &places, const QStringList &files, const QString &archive)
{
    const Places at(places);
    std::optional<Journal> journal = planSwap(at.install, files, archive);
    if (!journal || !at.backup.mkpath(QStringLiteral(".")) || !writeJournal(places.journal, *journal)) {
        QFile::remove(places.journal);
        return SwapOutcome::NotStarted;
    }
    for (const QString &name : files) {
        if (!putInPlace(at, *journal, name)) {
            settle(places, *journal, false);
            return SwapOutcome::RolledBack;
        }
    }
    return settle(places, *journal, true) == SwapRecovery::RolledForward ? SwapOutcome::Swapped
                                                                         : SwapOutcome::RolledBack;
}

SwapRecovery recoverInterruptedSwap(const QString &installDir)
{
    const SwapPlaces places = SwapPlaces::inside(installDir);
    if (!present(places.journal)) {
        if (!present(places.staging) && !present(places.backup))
            return SwapRecovery::NothingLeft;
        removeFolder(places.staging);
        removeFolder(places.backup);
        return SwapRecovery::LeftoversGone;
    }
    std::optional<Journal> journal = readJournal(places.journal);
    const Places at(places);
    if (!journal) {
        restoreBackup(at);
        finish(places, Journal{kUndone, {}, {}, {}, {}});
        return SwapRecovery::RolledBack;
    }
    if (journal->state == kDone || journal->state == kUndone) {
        finish(places, *journal);
        return journal->state == kDone ? SwapRecovery::RolledForward : SwapRecovery::RolledBack;
    }
    return settle(places, *journal, newVersionAtHand(at, *journal));
}

} // namespace vtr
