#pragma once

#include <QString>

namespace vtr {

// The updater holds the install folder's update lock from the moment it
// begins to unpack until its swap is whole; the program's start-up and the
// updater's own start take it before they look at (or end) anything.

// How long a start waits for an updater that is inside its swap.
inline constexpr int kUpdateLockWaitMs = 60000;

enum class UpdateGuard {
    Clear,       // no update is under way; any interrupted swap is whole now
    UpdaterBusy, // an updater still holds the lock after the wait
    // A journal that broke a rule was set aside (journalSetAsideText): the
    // start says so once and goes on.
    JournalSetAside,
    // An interrupted swap that cannot be made whole safely: the start says
    // so (unsettledUpdateText) and ends, leaving everything as it is.
    Unsettled,
};

// Run first at every start: waits (at most waitMs) for an updater inside its
// swap, then makes an interrupted swap whole (recoverInterruptedSwap).
UpdateGuard settleInterruptedUpdate(const QString &installDir, int waitMs);

// The start-up's end of a leftover updater: every VtrRebooter.exe whose
// executable lies in this install folder (never one of another install, nor
// any process by its name alone), with the lock held, so that an updater
// inside its swap is waited for (at most waitMs) and never ended half-way.
// False when the wait ran out; the updater is then left alone, and the
// start must not go on (updateStillRunningText()).
bool endLeftoverUpdater(const QString &installDir, int waitMs);

// The start-up's message when the wait ran out.
QString updateStillRunningText();

} // namespace vtr
