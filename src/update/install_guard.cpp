#include "update/install_guard.h"

#include "platform/folder_lock.h"
#include "shared/process_control.h"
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
    // With the lock held no updater can be inside its swap.
    KillProcessByName(kRebooterExe);
    return true;
}

QString updateStillRunningText()
{
    return QStringLiteral("程序正在更新升级，请等待更新升级完成后再启动程序！");
}

} // namespace vtr
