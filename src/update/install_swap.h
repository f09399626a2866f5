#pragma once

#include <QString>
#include <QStringList>

namespace vtr {

// What the updater keeps inside the install folder while it works: the
// unpacked archive, the older files it replaced, and the journal of the swap.
// All three are on the install folder's own volume, so every move is a rename.
inline const QString kStagingFolderName = QStringLiteral(".VtrUpdate-staging");
inline const QString kBackupFolderName = QStringLiteral(".VtrUpdate-backup");
inline const QString kSwapJournalName = QStringLiteral(".VtrUpdate-journal");

struct SwapPlaces {
    QString install;
    QString staging;
    QString backup;
    QString journal;
    static SwapPlaces inside(const QString &installDir);
};

enum class SwapOutcome {
    Swapped,    // every staged file is in place, the leftovers are gone
    NotStarted, // a staged file meets a folder, or the journal cannot be written: nothing moved
    RolledBack, // a move failed: the older files are back
};

// Moves the staged files (relative paths, in this order) into the install
// folder, each over the older file of that path, which goes into the backup
// folder first. Before the first move a journal lists the files, which of
// them replace an older one and the folders the swap makes, written whole
// and through to the disk. When everything is in place the journal is marked
// done; then the backup and staging folders, the archive (with its
// signature) and the journal are removed, in that order. A swap that ends
// half-way, killed or cut off, is made whole by recoverInterruptedSwap.
// The caller holds the install folder's update lock.
SwapOutcome swapIntoInstall(const SwapPlaces &places, const QStringList &files, const QString &archive = {});

enum class SwapRecovery {
    NothingLeft,   // no journal, no leftover folder
    LeftoversGone, // staging or backup folders of an update that never began its swap
    RolledForward, // the new version is whole
    RolledBack,    // the older version is whole
};

// Makes an interrupted swap whole: with the journal marked done, or with
// every new file still at hand (staged or already in place), it goes
// forward to the new version; otherwise the older files come back from the
// backup. Each step can be repeated, so a recovery that is itself cut off is
// finished by the next one. Without a journal the staging and backup folders
// are leftovers of an update that changed nothing, and go. The caller holds
// the install folder's update lock.
SwapRecovery recoverInterruptedSwap(const QString &installDir);

} // namespace vtr
