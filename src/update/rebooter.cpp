#include "update/rebooter.h"

#include "platform/folder_handle.h"
#include "platform/folder_lock.h"
#include "update/archive_install.h"
#include "update/install_swap.h"
#include "update/update_rules.h"
#include "update/version_check.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>
#include <QTemporaryFile>
#include <QThread>

#include <memory>

namespace vtr {

namespace {

QByteArray readSmallFile(const QString &path, qint64 limit)
{
    QFile file(path);
    if (QFileInfo(path).isSymLink() || !file.open(QIODevice::ReadOnly) || file.size() > limit)
        return {};
    return file.readAll();
}

// The staging folder made afresh in the install folder and opened (whatever
// was at its name removed first, never followed); invalid when it cannot be.
platform::FolderHandle freshStagingFolder(const platform::FolderHandle &install)
{
    if (!install.removeTree(kStagingFolderName))
        return {};
    return install.makeFolder(kStagingFolderName);
}

// What is at the name of one of the updater's own folders when it is not
// the folder `ours`: "一个链接", "一个文件" or "另一个目录". Empty when nothing
// is there, or `ours` is.
QString takenBy(const platform::FolderHandle &install, const QString &name, const std::optional<platform::FileId> &ours)
{
    switch (install.kind(name)) {
    case platform::EntryKind::Link:
        return QStringLiteral("一个链接");
    case platform::EntryKind::File:
    case platform::EntryKind::Other:
        return QStringLiteral("一个文件");
    case platform::EntryKind::Folder:
        if (!ours || install.folder(name).id() != ours)
            return QStringLiteral("另一个目录");
        return {};
    default:
        return {};
    }
}

// What took the name of one of the updater's own folders before its swap
// began: a link or a file, or another folder than the one it unpacked into
// (at the staging folder's name) or than the one the swap would have made
// (at the backup folder's name: a swap not begun leaves none of its own).
// Empty when nothing did.
QString inTheWayText(const QString &installDir, const platform::FolderHandle &install,
                     const platform::FolderHandle &staging)
{
    for (const QString &name : {kStagingFolderName, kBackupFolderName}) {
        const QString what = takenBy(install, name, name == kStagingFolderName ? staging.id() : std::nullopt);
        if (!what.isEmpty())
            return QStringLiteral("安装目录【") + installDir + QStringLiteral("】中更新升级自用的【") + name
                   + QStringLiteral("】被") + what + QStringLiteral("占用，未开始替换文件，未做任何更改！请重新更新。");
    }
    return {};
}

// A swap cut off whose staging or backup folder is no longer the one it
// made: what is at their names now, that none of it was used, and what to do.
QString foldersNotMadeText(const QString &installDir, const platform::FolderHandle &install, const SwapFolders &made,
                           const QString &archive)
{
    QStringList found;
    for (const auto &[name, id] :
         {std::pair{kStagingFolderName, made.staging}, std::pair{kBackupFolderName, made.backup}}) {
        const QString taken = takenBy(install, name, id);
        if (install.kind(name) == platform::EntryKind::Missing)
            found.append(QStringLiteral("【") + name + QStringLiteral("】已不存在"));
        else if (!taken.isEmpty())
            found.append(QStringLiteral("【") + name + QStringLiteral("】现为") + taken);
    }
    if (found.isEmpty()) // changed back since the recovery looked
        found.append(QStringLiteral("【") + kStagingFolderName + QStringLiteral("】或【") + kBackupFolderName
                     + QStringLiteral("】已被改动"));
    return QStringLiteral("更新升级替换文件时中断，安装目录【") + installDir
           + QStringLiteral("】中更新升级自用的目录已不是本次更新升级所建的目录：") + found.join(QStringLiteral("，"))
           + QStringLiteral("。未使用其中的文件，原文件未能恢复，部分文件可能已被替换为新版本！")
           + QStringLiteral("\r\n") + QStringLiteral("更新升级记录文件已改名为【") + kSetAsideJournalName
           + QStringLiteral("】搁置。如需保留上述目录中的文件，请先将它移出安装目录，然后人工解压【") + archive
           + QStringLiteral("】覆盖原文件。");
}

// Whether a write into the folder that failed ran out of room: its
// volume is (all but) full now.
bool volumeFull(const QString &folder)
{
    const qint64 room = QStorageInfo(folder).bytesAvailable();
    return room >= 0 && room < (qint64(1) << 20);
}

struct CheckedCopy {
    std::unique_ptr<QTemporaryFile> file;
    bool noRoom = false; // the copy did not fit on the folder's volume
};

// The archive copied into a nameless file of `folder` (the install folder)
// while its bytes are counted and hashed: no file unless the copy is exactly
// the file the signed facts describe. The copy is what is checked and what
// is unpacked, so an archive replaced or changed after this point (or while
// the updater waited for the lock) changes nothing.
CheckedCopy checkedCopy(const QString &archive, const SignedFacts &facts, const QString &folder)
{
    QFile source(archive);
    const QFileInfo info(archive);
    if (info.isSymLink() || !info.isFile() || !source.open(QIODevice::ReadOnly))
        return {};
    auto copy = std::make_unique<QTemporaryFile>(QDir(folder).filePath(kArchiveCopyPrefix + QStringLiteral("XXXXXX")));
    if (!copy->open())
        return {};
    // Nameless from here on: nothing else opens it. Should the updater be
    // ended before this, its next run removes the empty file.
    QFile::remove(copy->fileName());
    const auto writeFailed = [&] { return CheckedCopy{{}, volumeFull(folder)}; };
    Sha256 hash;
    qint64 total = 0;
    QByteArray buffer(1 << 20, Qt::Uninitialized);
    for (;;) {
        // One byte past the signed size is enough to tell a longer file.
        const qint64 n = source.read(buffer.data(), qMin<qint64>(buffer.size(), facts.size + 1 - total));
        if (n < 0)
            return {};
        if (n == 0)
            break;
        total += n;
        if (total > facts.size)
            return {};
        if (copy->write(buffer.constData(), n) != n)
            return writeFailed();
        hash.add(buffer.constData(), n);
    }
    if (total != facts.size || hash.result() != facts.sha256)
        return {};
    if (!copy->flush())
        return writeFailed();
    return {std::move(copy), false};
}

// Whole megabytes, rounded up.
qint64 megabytes(qint64 bytes)
{
    constexpr qint64 mib = qint64(1) << 20;
    return (qMax<qint64>(bytes, 0) + mib - 1) / mib;
}

// The volume of the install folder is too full to copy ("复制") or unpack
// ("解压") the archive; freeMore: how much more room it takes, when known.
QString noRoomText(const QString &installDir, const QString &step, qint64 freeMore = -1)
{
    const QString room = freeMore > 0
                             ? QStringLiteral("至少") + QString::number(megabytes(freeMore)) + QStringLiteral("MB的")
                             : QString();
    return QStringLiteral("安装目录【") + installDir + QStringLiteral("】所在磁盘空间不足，无法") + step
           + QStringLiteral("更新升级文件包，未做任何更改！") + QStringLiteral("\r\n") + QStringLiteral("请释放该磁盘")
           + room + QStringLiteral("空间后重新更新。");
}

// Why the archive (checked and copied) could not be unpacked.
// freeBytes: the volume's free room it was given (< 0: not known).
RebootResult unpackFailed(const ExtractResult &unpacked, const RebooterContext &context, qint64 freeBytes)
{
    const auto unfit = [](const QString &why) { return RebootResult{RebootOutcome::UnsafeArchive, why}; };
    const auto noRoom = [&](qint64 freeMore) {
        return RebootResult{RebootOutcome::NoRoom, noRoomText(context.installDir, QStringLiteral("解压"), freeMore)};
    };
    if (!unpacked.refusedEntry.isEmpty())
        return unfit(QStringLiteral("更新升级文件包含有不安全的条目【") + unpacked.refusedEntry
                     + QStringLiteral("】，未做任何更改！"));
    if (unpacked.beyondBounds)
        return unfit(beyondBoundsText());
    if (unpacked.tooLarge && unpacked.neededBytes > context.maxUnpackBytes)
        return unfit(QStringLiteral("更新升级文件包解压后的文件共") + QString::number(megabytes(unpacked.neededBytes))
                     + QStringLiteral("MB，超过") + QString::number(megabytes(context.maxUnpackBytes))
                     + QStringLiteral("MB的上限，未做任何更改！"));
    // Within the cap, the volume's free room was the limit.
    if (unpacked.tooLarge)
        return noRoom(unpacked.neededBytes + kUnpackKeepFreeBytes - freeBytes);
    if (volumeFull(context.installDir))
        return noRoom(-1);
    return unfit(QStringLiteral("更新升级文件包无法解压，未做任何更改！"));
}

QString notWritableText(const QString &installDir)
{
    return QStringLiteral("安装目录【") + installDir + QStringLiteral("】不可写，本程序不能自行更新。")
           + QStringLiteral("\r\n") + QStringLiteral("请通过系统的软件包管理器更新本程序！");
}

QString olderArchiveText(const QString &archiveVersion, const QString &installedVersion)
{
    return QStringLiteral("更新升级文件包的版本【") + archiveVersion + QStringLiteral("】早于已安装的版本【")
           + installedVersion + QStringLiteral("】，未做任何更改！");
}

// A recovery that leaves no way for an update: the install unsettled, or
// leftover folders in the way.
std::optional<RebootResult> recoveryRefusal(SwapRecovery recovered, const RebooterContext &context)
{
    switch (recovered) {
    case SwapRecovery::Unsettled:
        return RebootResult{RebootOutcome::InstallUnsettled,
                            unsettledUpdateText(context.installDir, context.downloadBaseUrl)};
    case SwapRecovery::JournalNotSetAside:
        return RebootResult{RebootOutcome::InstallUnsettled, journalNotSetAsideText(context.installDir)};
    case SwapRecovery::LeftoverStuck:
        return RebootResult{RebootOutcome::LeftoverStuck, stuckLeftoverText(context.installDir)};
    default:
        return std::nullopt;
    }
}

} // namespace

std::optional<RebooterRequest> parseRebooterArguments(const QStringList &args)
{
    QStringList fields = args;
    if (fields.size() == 1)
        fields = fields.first().split(u'\t');
    if (fields.size() != 4 || fields.at(0).isEmpty())
        return std::nullopt;
    RebooterRequest request;
    request.archive = fields.at(0);
    request.restart = fields.at(1) == u"1";
    request.title = fields.at(2);
    request.caption = fields.at(3);
    return request;
}

RebootResult runRebooter(const RebooterRequest &request, const RebooterContext &context)
{
    // What the user is told on the way, before the outcome's own message.
    QString toldFirst;
    const auto result = [&toldFirst](RebootOutcome outcome, const QString &message) {
        QStringList lines{toldFirst, message};
        lines.removeAll(QString());
        return RebootResult{outcome, lines.join(QStringLiteral("\r\n"))};
    };

    QElapsedTimer waited;
    waited.start();
    while (context.programRunning && context.programRunning()) {
        if (waited.elapsed() >= context.waitForExitMs)
            return result(RebootOutcome::ProgramStillRunning,
                          QStringLiteral("程序仍在运行，无法完成更新升级！请关闭程序后，人工解压【") + request.archive
                              + QStringLiteral("】覆盖原文件。"));
        QThread::msleep(static_cast<unsigned long>(qMax(1, context.pollMs)));
    }

    const QString archive = QFileInfo(request.archive).absoluteFilePath();
    const QString refusedText = QStringLiteral("更新升级文件包校验失败，未做任何更改！请稍后重新更新。");
    const QDir install(context.installDir);
    const QFileInfo installInfo(context.installDir);
    if (!installInfo.isDir() || !installInfo.isWritable())
        return result(RebootOutcome::InstallNotWritable, notWritableText(context.installDir));

    // Held until the swap is whole: a start of the program waits for it
    // instead of ending the updater half-way. Everything about the archive
    // is looked at from here on, so nothing can change it between its check
    // and its unpacking.
    platform::FolderLock lock = platform::FolderLock::take(context.installDir, context.lockWaitMs);
    if (!lock.held())
        return result(RebootOutcome::UpdateUnderWay, QStringLiteral("另一个更新升级正在进行，未做任何更改！"));
    // An earlier run with this archive that was cut off inside its swap is
    // finished here, and the finished swap removes its archive: that update
    // is then whole, not refused for a missing archive.
    const auto updated = [&] {
        lock.release(); // the restarted program takes it first thing
        if (request.restart && context.startProgram)
            context.startProgram(install.filePath(kProgramExe), context.installDir);
        return result(RebootOutcome::Updated, {});
    };
    removeArchiveCopies(context.installDir);
    const bool archiveWasThere = QFileInfo::exists(archive);
    const SwapRecovery recovered = recoverInterruptedSwap(context.installDir, context.recoveryOpened);
    if (const std::optional<RebootResult> refused = recoveryRefusal(recovered, context))
        return result(refused->outcome, refused->message);
    // Said once: the next run finds no journal.
    if (recovered == SwapRecovery::JournalSetAside)
        toldFirst = journalSetAsideText(context.installDir);
    if (recovered == SwapRecovery::RolledForward && archiveWasThere && !QFileInfo::exists(archive))
        return updated();

    const std::optional<SignedFacts> facts =
        context.verifier.verify(readSmallFile(archive + kSignatureSuffix, kMaxSignatureFileBytes), kUpdateArchiveName);
    if (!facts)
        return result(RebootOutcome::ArchiveRefused, refusedText);
    // A genuine but older release (one replayed in place of its fix) is no update.
    if (compareVersions(facts->version, context.installedVersion) < 0)
        return result(RebootOutcome::OlderArchive, olderArchiveText(facts->version, context.installedVersion));
    const CheckedCopy checked = checkedCopy(archive, *facts, context.installDir);
    if (checked.noRoom)
        return result(RebootOutcome::NoRoom, noRoomText(context.installDir, QStringLiteral("复制")));
    if (!checked.file)
        return result(RebootOutcome::ArchiveRefused, refusedText);
    QTemporaryFile &copy = *checked.file;
    if (context.archiveChecked)
        context.archiveChecked();

    // Made once and held open: the archive is unpacked into this folder, the
    // swap moves from it and what goes is what it holds, whatever its name
    // leads to meanwhile.
    const SwapPlaces places = SwapPlaces::inside(context.installDir);
    const platform::FolderHandle installFolder = platform::FolderHandle::open(context.installDir);
    const platform::FolderHandle staging = freshStagingFolder(installFolder);
    if (!staging.valid())
        return result(RebootOutcome::InstallNotWritable, notWritableText(context.installDir));
    if (context.stagingMade)
        context.stagingMade();
    ArchiveLimits limits;
    const qint64 freeBytes = QStorageInfo(context.installDir).bytesAvailable();
    limits.maxBytes = unpackBudget(context.maxUnpackBytes, freeBytes);
    const ExtractResult unpacked = extractArchive(copy, staging, limits);
    if (!unpacked.ok) {
        // Judged before the staging folder goes: its files may be what filled the volume.
        const RebootResult failed = unpackFailed(unpacked, context, freeBytes);
        installFolder.removeHeldFolder(kStagingFolderName, staging);
        return result(failed.outcome, failed.message);
    }
    // The swap removes the archive once the new files are in place.
    SwapFolders made;
    const SwapOutcome swapped = swapIntoInstall(places, staging, unpacked.files, archive, &made, context.swapCut);
    if (swapped != SwapOutcome::Swapped) {
        QString inTheWay;
        if (swapped == SwapOutcome::NotStarted) {
            inTheWay = inTheWayText(context.installDir, installFolder, staging);
            installFolder.removeHeldFolder(kStagingFolderName, staging);
        }
        // Whatever the swap could not clean up. A swap cut off is made whole
        // only through the folders it made: what the older files are put
        // back from is its own backup folder.
        const SwapRecovery recovered = recoverInterruptedSwap(context.installDir, context.recoveryOpened,
                                                              swapped == SwapOutcome::Unsettled ? &made : nullptr);
        if (const std::optional<RebootResult> refused = recoveryRefusal(recovered, context))
            return result(refused->outcome, refused->message);
        if (recovered == SwapRecovery::FoldersNotMade)
            return result(RebootOutcome::SwapFoldersChanged,
                          foldersNotMadeText(context.installDir, installFolder, made, request.archive));
        // The new files are all in place: the update is done.
        if (swapped == SwapOutcome::Unsettled && recovered == SwapRecovery::RolledForward) {
            QFile::remove(archive);
            QFile::remove(archive + kSignatureSuffix);
            return updated();
        }
        if (!inTheWay.isEmpty())
            return result(RebootOutcome::SwapNotStarted, inTheWay);
        // Only a swap that went back through the folders it made has put
        // the older files back; one that never began changed nothing.
        if (swapped == SwapOutcome::NotStarted)
            return result(RebootOutcome::SwapNotStarted,
                          QStringLiteral("更新升级未能开始替换文件，未做任何更改！请人工解压【") + request.archive
                              + QStringLiteral("】覆盖原文件。"));
        return result(RebootOutcome::SwapFailed, QStringLiteral("更新升级失败，原文件已恢复！请人工解压【")
                                                     + request.archive + QStringLiteral("】覆盖原文件。"));
    }

    return updated();
}

} // namespace vtr
