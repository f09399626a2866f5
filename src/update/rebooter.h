#pragma once

#include "shared/app_state.h"
#include "update/archive_install.h"
#include "update/install_guard.h"
#include "update/signed_file.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace vtr {

// The updater's work (the program VtrRebooter.exe): it is started by the
// program with the downloaded update archive just before the program ends.

struct RebooterRequest {
    QString archive;      // full path of the archive
    bool restart = false; // "1": start the program again afterwards
    QString title;        // the program title
    QString caption;      // the main window's caption
};

// The four arguments, or one argument holding the four fields joined by TAB.
std::optional<RebooterRequest> parseRebooterArguments(const QStringList &args);

struct RebooterContext {
    QString installDir;                   // the updater's own folder
    SignatureVerifier verifier;           // the built-in keys, in the shipped updater
    std::function<bool()> programRunning; // the program of this install still runs
    qint64 waitForExitMs = 30000;         // how long to wait for it to end
    int pollMs = 100;
    // Starts a program detached; false when it could not be started.
    std::function<bool(const QString &program, const QString &workDir)> startProgram;
    qint64 maxUnpackBytes = kMaxArchiveBytes;   // the archive's files together, at most
    int lockWaitMs = kUpdateLockWaitMs;         // how long to wait for another update to end
    QString installedVersion = kBuiltinVersion; // an archive signed for an older one is refused
    QString downloadBaseUrl{};                  // where the messages say the update can be got again
    // Called once the archive's copy is checked, before it is unpacked (tests
    // change the archive there).
    std::function<void()> archiveChecked{};
    // Called by each recovery of an interrupted swap right after it opened
    // the staging and backup folders (tests change them there).
    std::function<void()> recoveryOpened{};
    // Called right after the staging folder is made and opened, before
    // anything is unpacked into it (tests change it there).
    std::function<void()> stagingMade{};
    // Asked before each file the swap moves in: true cuts the swap off there
    // (tests cut it, and change its folders there).
    std::function<bool()> swapCut{};
};

enum class RebootOutcome {
    Updated,
    ProgramStillRunning,
    UpdateUnderWay,     // another updater holds the install folder
    ArchiveRefused,     // missing, unsigned or not the signed file
    OlderArchive,       // signed for a release older than the installed one
    UnsafeArchive,      // unreadable, past the cap, or an entry that could reach outside the folder
    NoRoom,             // the install folder's volume is too full for the archive's copy or its files
    InstallNotWritable, // a system-wide install: the package manager updates it
    SwapFailed,         // the older files were put back
    SwapNotStarted,     // a name of the updater's own folders was taken by something else, or a file of the
                        // archive meets a folder of the install: nothing moved
    InstallUnsettled,   // an interrupted swap that cannot be made whole safely: nothing changed
    SwapFoldersChanged, // a swap cut off whose staging or backup folder was no longer the one it made: neither
                        // was used, the install may be a mix of old and new files
    LeftoverStuck,      // folders of an earlier update that never began its swap cannot be removed
};

struct RebootResult {
    RebootOutcome outcome = RebootOutcome::ArchiveRefused;
    // For the user; after an update empty, unless an update journal that
    // broke a rule was set aside on the way (said first, whatever follows).
    QString message;
};

// Waits (bounded) for the program to end, then, holding the install
// folder's update lock: removes the archive copies that earlier runs cut
// off left behind, makes an earlier interrupted swap whole (when that
// finishes an update of this very archive, which the finished swap removes,
// the update is done: no second check of an archive that is gone); checks
// the archive's signature (archive + ".sig", signed for "Vantorclip.rar")
// again and refuses one signed for a release older than the installed
// program; copies the archive into a nameless file of the install folder,
// checking the copy's bytes against the signature, and unpacks that copy,
// never the archive's name again, into a staging folder inside the install
// folder (refused before anything is written when its files would not fit
// the cap or the volume's free space; a volume too full for the copy or
// the unpacked files is named); swaps the files in through a journal
// (putting the older ones back when a step fails; a swap cut off is made
// whole only through the staging and backup folders it made), removes the
// archive and restarts the program when asked. Never asks for more rights
// than the user has: an install folder the user cannot write is left alone
// with a message.
RebootResult runRebooter(const RebooterRequest &request, const RebooterContext &context);

} // namespace vtr
