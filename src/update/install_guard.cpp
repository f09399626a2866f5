#include "update/install_guard.h"

#include "platform/folder_lock.h"
#include "platform/process_exe.h"
#include "platform/process_list.h"
#include "update/install_swap.h"
#include "update/update_rules.h"

namespace vtr {

UpdateGuard settleInterruptedUpdate(const QString &installDir, int waitMs)
{
    const platform::FolderLock lock = platform::FolderLock::take(installDir, waitMs);
    if (lock.busy())
        return UpdateGuard::UpdaterBusy;
    if (!lock.held())
        return UpdateGuard::Clear;
    switch (recoverInterruptedSwap(installDir)) {
    case SwapRecovery::JournalSetAside:
        return UpdateGuard::JournalSetAside;
    case SwapRecovery::Unsettled:
        return UpdateGuard::Unsettled;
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

} // namespace vtr
