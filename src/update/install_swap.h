#pragma once

#include "platform/file_identity.h"
#include "platform/folder_handle.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace vtr {

// What the updater keeps inside the install folder while it works: the
// unpacked archive, the older files it replaced, and the journal of the swap.
// All three are on the install folder's own volume, so every move is a rename.
inline const QString kStagingFolderName = QStringLiteral(".VtrUpdate-staging");
inline const QString kBackupFolderName = QStringLiteral(".VtrUpdate-backup");
inline const QString kSwapJournalName = QStringLiteral(".VtrUpdate-journal");
// Where a journal that breaks a rule is put aside, unread and not acted on.
inline const QString kSetAsideJournalName = QStringLiteral(".VtrUpdate-journal-rejected");

struct SwapPlaces {
    QString install;
    QString staging;
    QString backup;
    QString journal;
    static SwapPlaces inside(const QString &installDir);
};

enum class SwapOutcome {
    Swapped,    // every staged file is in place, the leftovers are gone
    NotStarted, // a staged file meets a folder, something is at the backup's name, or no journal: nothing moved
    RolledBack, // a move failed: the older files are back
    Unsettled,  // a move failed and so did a move back: everything stays for the next recovery
};

// Moves the staged files (relative paths inside the folder, in this order;
// none under the updater's own ".VtrUpdate-" names) into the install folder, each over the older file of that path, which goes into the backup
// folder first. The backup folder is one the swap makes: with anything at its
// name already, nothing moves. Before the first move a journal lists the files, which of
// them replace an older one and the folders the swap makes, written whole
// and through to the disk. When everything is in place the journal is marked
// done; then the backup and staging folders, the archive (with its
// signature) and the journal are removed, in that order. The journal names
// the archive only when it is the install folder's own "Vantorclip.rar"
// (where the program puts it): no other file is ever removed by a
// recovery. No link is followed inside the install folder. A swap that ends
// half-way, killed or cut off, is made whole by recoverInterruptedSwap.
// The caller holds the install folder's update lock.
SwapOutcome swapIntoInstall(const SwapPlaces &places, const QStringList &files, const QString &archive = {});
// The staging and backup folders a swap used (the one it moved from, the
// one it made for the older files), as their identities: what a recovery
// right after it may use.
struct SwapFolders {
    std::optional<platform::FileId> staging;
    std::optional<platform::FileId> backup;
};

// The same from the staging folder the updater made and holds open, which
// is what the swap moves from: NotStarted when its name no longer leads to
// it (what a recovery would look at is then another folder).
// made: set to the folders once the swap made its backup folder.
// cut: asked before each file moves; true ends the swap there, Unsettled,
// as a swap cut off at that moment (the updater's tests cut it).
SwapOutcome swapIntoInstall(const SwapPlaces &places, const platform::FolderHandle &staging, const QStringList &files,
                            const QString &archive, SwapFolders *made = nullptr, const std::function<bool()> &cut = {});

enum class SwapRecovery {
    NothingLeft,   // no journal, no leftover folder
    LeftoversGone, // staging or backup folders of an update that never began its swap
    RolledForward, // the new version is whole
    RolledBack,    // the older version is whole
    // The journal broke a rule (below) and nothing of a swap was left
    // beside it: it was renamed kSetAsideJournalName, nothing else changed.
    JournalSetAside,
    // No journal, and a staging or backup folder of an update that never
    // began its swap could not be removed (one the user may not open or
    // change, or one deeper than the program can hold folders open):
    // nothing of the install changed, but no update can begin
    // until it is gone (stuckLeftoverText).
    LeftoverStuck,
    // A journal that broke a rule could not be set aside (its new name is
    // taken by something that cannot go): it stays, nothing else changed,
    // and the install stays unsettled until it is gone
    // (journalNotSetAsideText).
    JournalNotSetAside,
    // Asked to use only the folders a swap made (a recovery right after
    // it), the staging or backup folder found is another one, or is not
    // there: none of its files is used, nothing moves, and the journal is
    // set aside (kSetAsideJournalName) so that no later recovery uses
    // them either. The install may be a mix of old and new files.
    FoldersNotMade,
    // The install may be a mix of old and new files that cannot be made
    // whole safely: a journal that breaks a rule beside the staging or
    // backup folder, a staging or backup folder that cannot be opened (or
    // whose name meanwhile leads elsewhere), a link on the way of a file, a
    // move back that failed. Everything is left as it is, the journal
    // included.
    Unsettled,
};

// Makes an interrupted swap whole: with the journal marked done, or with
// every new file still at hand (staged or already in place), it goes
// forward to the new version; otherwise the older files come back from the
// backup. Each step can be repeated, so a recovery that is itself cut off is
// finished by the next one. Without a journal the staging and backup folders
// are leftovers of an update that changed nothing, and go. The caller holds
// the install folder's update lock.
//
// The journal is data read from disk: it is read only when it is a plain
// file of the user's own of bounded size (a pipe is never waited on), and
// acted on only when it keeps the rules of parseSwapJournal and its archive
// is empty or the install folder's "Vantorclip.rar". It holds no more than
// an update can make (update_bounds.h), and its text is scanned and refused
// before it is parsed when it holds more: the work of a recovery is bounded
// by the bounds, whatever the journal's bytes. Without such a journal
// nothing tells which files were already moved in, so nothing is moved:
// see JournalSetAside and Unsettled. No link is followed at any step, in
// the install, staging or backup folder. The staging and backup folders are
// opened once; what goes at the end is the folder that was opened, and
// only while its name still leads to it.
//
// opened: run right after the staging and backup folders were opened (the
// updater's tests change them there). made: the folders of the swap that
// was just cut off, when the recovery may use only those (FoldersNotMade).
SwapRecovery recoverInterruptedSwap(const QString &installDir, const std::function<void()> &opened = {},
                                    const SwapFolders *made = nullptr);

// The start's message for a journal set aside (said once: the next start
// finds no journal).
QString journalSetAsideText(const QString &installDir);
// The message for a journal that could not be set aside.
QString journalNotSetAsideText(const QString &installDir);
// The message for the leftover folders still in the install folder after
// a recovery found them stuck: which of them, what holds them (their
// rights, or their depth), and what to do.
QString stuckLeftoverText(const QString &installDir);

} // namespace vtr
