/*
 * Runs at program start to settle the install folder's update state before the program goes on. It
 * takes the folder's update lock, waiting for an updater that is inside its swap. It then removes
 * leftover archive copies and hands an interrupted swap to recoverInterruptedSwap, mapping that
 * result onto UpdateGuard. endLeftoverUpdater ends this install's rebooter processes after the
 * same lock wait. Two functions build the messages the start shows when it has to stop.
 */
#include "update/install_guard.h"

#include "platform/folder_handle.h"
#include "platform/folder_lock.h"
#include "platform/process_exe.h"
#include "platform/process_list.h"
#include "update/install_swap.h"
#include "update/update_rules.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace vtr {

void removeArchiveCopies(const QString &installDir)
{
    // The anchored pattern needs exactly six letters or digits after the prefix, so a name the
    // wildcard listing returns, such as the prefix plus "abc", or one with a seventh character, is
    // skipped.
    static const QRegularExpression copyName(
        QRegularExpression::anchoredPattern(QRegularExpression::escape(kArchiveCopyPrefix) + "[A-Za-z0-9]{6}"));
    // Removal goes through the opened folder handle and its entry kind, so a link or folder
    // bearing a matching name stays; when the folder cannot be opened nothing is removed.
    const platform::FolderHandle folder = platform::FolderHandle::open(installDir);
    if (!folder.valid())
        return;
    const QStringList names =
        QDir(installDir)
            .entryList({kArchiveCopyPrefix + QStringLiteral("*")}, QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &name : names) {
        if (copyName.match(name).hasMatch() && folder.kind(name) == platform::EntryKind::File)
            folder.removeFile(name);
    }
}

UpdateGuard settleInterruptedUpdate(const QString &installDir, int waitMs, bool *finished)
{
    const platform::FolderLock lock = platform::FolderLock::take(installDir, waitMs);
    if (lock.busy())
        return UpdateGuard::UpdaterBusy;
    // A lock that is neither busy nor held yields Clear, with nothing removed or recovered.
    if (!lock.held())
        return UpdateGuard::Clear;
    removeArchiveCopies(installDir);
    const SwapRecovery recovered = recoverInterruptedSwap(installDir);
    // Set true only for RolledForward; a roll back and every other outcome set it false.
    if (finished)
        *finished = recovered == SwapRecovery::RolledForward;
    switch (recovered) {
    case SwapRecovery::JournalSetAside:
        return UpdateGuard::JournalSetAside;
    case SwapRecovery::Unsettled:
        return UpdateGuard::Unsettled;
    case SwapRecovery::JournalNotSetAside:
        return UpdateGuard::JournalNotSetAside;
    case SwapRecovery::LeftoverStuck:
        return UpdateGuard::LeftoverStuck;
    // Every other recovery result, a completed roll back included, counts as Clear.
    default:
        return UpdateGuard::Clear;
    }
}

bool endLeftoverUpdater(const QString &installDir, int waitMs)
{
    const platform::FolderLock lock = platform::FolderLock::take(installDir, waitMs);
    if (lock.busy())
        return false;
    // With the lock held no updater of this install can be inside its swap.
    // Only this install's updaters go: another install's updater may be in
    // the middle of its own swap under its own lock.
    for (const qint64 pid : platform::processesRunningFrom(installDir, kRebooterExe))
        platform::terminateProcess(pid);
    return true;
}

QString updateStillRunningText()
{
    return QStringLiteral("程序正在更新升级，请等待更新升级完成后再启动程序！");
}

QString unsettledUpdateText(const QString &installDir, const QString &downloadBaseUrl)
{
    const QString leftovers = QStringLiteral("，再删除该目录中的") + kSwapJournalName + QStringLiteral("、")
                              + kStagingFolderName + QStringLiteral("和") + kBackupFolderName
                              + QStringLiteral("，然后重新启动程序。");
    QString text = QStringLiteral("安装目录【") + installDir
                   + QStringLiteral("】中的更新升级未完成，且无法安全地自动恢复，程序不能启动！")
                   + QStringLiteral("\r\n");
    // The archive's presence picks the advice: unpack the local archive, or else download again
    // from downloadBaseUrl, which is joined directly to the archive name.
    if (QFileInfo(QDir(installDir).filePath(kUpdateArchiveName)).isFile())
        return text + QStringLiteral("请人工解压更新升级文件包【") + kUpdateArchiveName
               + QStringLiteral("】到该目录覆盖所有文件") + leftovers;
    return text + QStringLiteral("该目录中已没有更新升级文件包，请重新下载更新升级文件包【") + downloadBaseUrl
           + kUpdateArchiveName + QStringLiteral("】，解压到该目录覆盖所有文件（或重新下载安装包【") + downloadBaseUrl
           + kSetupArchiveName + QStringLiteral("】覆盖安装）") + leftovers;
}

} // namespace vtr
