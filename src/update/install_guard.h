#pragma once

#include <QString>

namespace vtr {

// The updater holds the install folder's update lock from the moment it
// begins to unpack until its swap is whole; the program's start-up and the
// updater's own start take it before they look at (or end) anything.

// How long a start waits for an updater that is inside its swap.
inline constexpr int kUpdateLockWaitMs = 60000;

// The updater's private copy of the archive, in the install folder: the
// prefix and six letters or digits, and nothing more (no line break after). It is nameless while the updater works,
// but an updater ended in the moment after its making leaves it behind.
inline const QString kArchiveCopyPrefix = QStringLiteral(".VtrUpdate-archive-");

// Removes such leftover copies: only plain files of exactly that name
// pattern, in the install folder itself (no link, no folder, nothing
// inside a folder). The caller holds the update lock.
void removeArchiveCopies(const QString &installDir);

enum class UpdateGuard {
    Clear,       // no update is under way; any interrupted swap is whole now
    UpdaterBusy, // an updater still holds the lock after the wait
    // A journal that broke a rule was set aside (journalSetAsideText): the
    // start says so once and goes on.
    JournalSetAside,
    // An interrupted swap that cannot be made whole safely: the start says
    // so (unsettledUpdateText) and ends, leaving everything as it is.
    Unsettled,
    // A journal that broke a rule could not be set aside: the start says so
    // (journalNotSetAsideText) and ends, leaving everything as it is.
    JournalNotSetAside,
    // Staging or backup folders of an update that never began its swap
    // could not be removed: the install is whole, the start says so
    // (stuckLeftoverText) and goes on; no update can begin until they go.
    LeftoverStuck,
};

// Run first at every start: waits (at most waitMs) for an updater inside its
// swap, then removes leftover archive copies and makes an interrupted swap
// whole (recoverInterruptedSwap). finished: set when that finished an update
// (the new version is whole).
UpdateGuard settleInterruptedUpdate(const QString &installDir, int waitMs, bool *finished = nullptr);

// The message for an install left unsettled; the start then ends. It says
// how to make the install whole by hand: with the install folder's own
// update archive when it is there, else with one downloaded again from the
// download folder (downloadBaseUrl, ending with "/").
QString unsettledUpdateText(const QString &installDir, const QString &downloadBaseUrl);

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
