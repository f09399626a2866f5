#include "update/install_swap.h"

#include "platform/file_identity.h"
#include "platform/folder_handle.h"
#include "update/signed_file.h"
#include "update/swap_journal.h"
#include "update/update_rules.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <optional>

namespace vtr {

namespace {

using platform::EntryKind;
using platform::FolderHandle;
using platform::InsideName;
using Journal = SwapJournal;

// A name in an open folder.
struct Spot {
    FolderHandle folder;
    QString name;
    explicit Spot(const QString &path)
        : folder(FolderHandle::open(QFileInfo(path).path()))
        , name(QFileInfo(path).fileName())
    {
    }
    EntryKind kind() const { return folder.kind(name); }
    FolderHandle open(bool make = false) const { return folder.folder(name, make); }
};

// The staging or backup folder as it was found: held open, or not there.
// A name that is there but cannot be opened as a folder (a link, a folder
// the user may not read) is neither: nothing tells what it holds.
struct Leftover {
    Spot spot;
    FolderHandle held;
    bool unopenable = false;
    explicit Leftover(const QString &path)
        : spot(path)
        , held(spot.open())
        , unopenable(!held.valid() && spot.kind() != EntryKind::Missing)
    {
    }
    bool there() const { return held.valid() || unopenable; }
    // The name still leads to what was found: the held folder, or nothing.
    bool unchanged() const
    {
        if (!held.valid())
            return spot.kind() == EntryKind::Missing;
        const FolderHandle now = spot.open();
        return now.valid() && now.id() == held.id();
    }
    // What was found goes, never what the name leads to meanwhile: the held
    // folder is emptied, and its name removed only while it still leads to
    // it (and only an empty folder). A link or file found at the name goes.
    // False when something of what was found stays: a folder that could not
    // be opened or emptied, or that could not go once empty.
    bool remove() const
    {
        if (!held.valid())
            return !unopenable || spot.folder.removeFile(spot.name);
        return spot.folder.removeHeldFolder(spot.name, held);
    }
};

// The install, staging and backup folders, each opened once.
struct Places {
    FolderHandle install;
    Leftover staging;
    Leftover backup;
    Spot journal;
    explicit Places(const SwapPlaces &p)
        : install(FolderHandle::open(p.install))
        , staging(p.staging)
        , backup(p.backup)
        , journal(p.journal)
    {
    }
    bool unchanged() const { return staging.unchanged() && backup.unchanged(); }
};

// The archive a recovery may remove: the install folder's own update archive.
bool archiveInInstall(const FolderHandle &install, const QString &archive)
{
    const QFileInfo info(archive);
    return QDir::isAbsolutePath(archive) && QDir::cleanPath(archive) == archive && info.fileName() == kUpdateArchiveName
           && install.id().has_value() && platform::fileId(info.path()) == install.id();
}

bool writeJournal(const Places &at, Journal journal)
{
    if (!archiveInInstall(at.install, journal.archive))
        journal.archive.clear();
    return at.journal.folder.writeWhole(at.journal.name, swapJournalText(journal));
}

// The journal when it keeps every rule; none otherwise.
std::optional<Journal> readJournal(const Places &at)
{
    const std::optional<QByteArray> bytes = at.journal.folder.readOwnFile(at.journal.name, kMaxJournalBytes);
    std::optional<Journal> journal = bytes ? parseSwapJournal(*bytes) : std::nullopt;
    if (!journal || (!journal->archive.isEmpty() && !archiveInInstall(at.install, journal->archive)))
        return std::nullopt;
    return journal;
}

// A name that is there, a dangling link included; one behind a link (which
// no move can reach) counts as there, so it is never taken for gone.
bool present(const FolderHandle &folder, const InsideName &name)
{
    return folder.valid() && folder.kind(name) != EntryKind::Missing;
}

// rename(2) of one name, its target's folders made first: one step, replaces
// the target, never follows a link.
bool moveInto(const FolderHandle &root, const InsideName &name, const FolderHandle &from)
{
    return root.valid() && from.valid() && from.moveTo(name, root, name);
}

// Every new file is at hand: staged, or in place with its older file saved.
bool newVersionAtHand(const Places &at, const Journal &journal)
{
    for (const JournalName &name : journal.files) {
        if (present(at.staging.held, name.parts))
            continue;
        if (!present(at.install, name.parts)
            || (journal.replaced.contains(name.text) && !present(at.backup.held, name.parts)))
            return false;
    }
    return true;
}

// No link (or file) on the way of any name of the journal, in any of the
// three folders, and the staging and backup folders are folders: a move
// then never leaves them.
bool wayIsClear(const Places &at, const Journal &journal)
{
    if (!at.unchanged())
        return false;
    for (const QList<JournalName> *names : {&journal.files, &journal.folders}) {
        for (const JournalName &name : *names) {
            for (const FolderHandle *root : {&at.install, &at.staging.held, &at.backup.held}) {
                if (root->valid() && root->kind(name.parts) == EntryKind::Blocked)
                    return false;
            }
        }
    }
    return true;
}

// One file forward: its older file saved into the backup (once), the new
// one in place. So a new file in place always has its older file saved, and
// a swap or a roll forward cut off half-way can still go back.
bool putInPlace(const Places &at, const Journal &journal, const JournalName &name)
{
    const bool save =
        journal.replaced.contains(name.text) && present(at.install, name.parts) && !present(at.backup.held, name.parts);
    return (!save || moveInto(at.backup.held, name.parts, at.install))
           && moveInto(at.install, name.parts, at.staging.held);
}

bool rollForward(const Places &at, const Journal &journal)
{
    for (const JournalName &name : journal.files) {
        if (present(at.staging.held, name.parts) && !putInPlace(at, journal, name))
            return false;
    }
    return true;
}

// New files go back to the staging folder (not deleted), so that a roll back
// cut off half-way can still go forward. False when a file could not move.
bool rollBack(const Places &at, const Journal &journal)
{
    bool whole = true;
    for (auto it = journal.files.crbegin(); it != journal.files.crend(); ++it) {
        const InsideName &name = it->parts;
        const bool replaced = journal.replaced.contains(it->text);
        const bool saved = present(at.backup.held, name);
        const bool newInPlace = !present(at.staging.held, name) && present(at.install, name) && (!replaced || saved);
        if (newInPlace && !moveInto(at.staging.held, name, at.install))
            whole = false;
        if (replaced && saved && !moveInto(at.install, name, at.backup.held))
            whole = false;
    }
    for (auto it = journal.folders.crbegin(); it != journal.folders.crend(); ++it)
        at.install.removeEmptyFolder(it->parts); // only an empty one goes
    return whole;
}

// The archive goes only when it is the install folder's own (what a journal
// read from disk may name) or the one the swap was given.
void removeArchive(const Places &at, const QString &archive, bool given)
{
    if (archiveInInstall(at.install, archive)) {
        at.install.removeFile(kUpdateArchiveName);
        at.install.removeFile(kUpdateArchiveName + kSignatureSuffix);
    } else if (given) {
        QFile::remove(archive);
        QFile::remove(archive + kSignatureSuffix);
    }
}

// False, with nothing removed, when the staging or backup folder is no longer
// what was found: the journal then stays for the next recovery.
bool finish(const Places &at, const Journal &journal, bool archiveGiven)
{
    if (!at.unchanged())
        return false;
    at.backup.remove();
    at.staging.remove();
    if (journal.state == kJournalDone && !journal.archive.isEmpty())
        removeArchive(at, journal.archive, archiveGiven);
    at.journal.folder.removeFile(at.journal.name);
    return true;
}

SwapRecovery settle(const Places &at, Journal journal, bool forward, bool archiveGiven)
{
    if (forward && rollForward(at, journal))
        journal.state = kJournalDone;
    else if (rollBack(at, journal))
        journal.state = kJournalUndone;
    else
        return SwapRecovery::Unsettled; // the journal still says "swapping": the next start tries again
    // Marked before anything goes: the cleaning up is then safe to cut off.
    // Unmarked, everything stays for the next recovery.
    if (!at.unchanged() || (writeJournal(at, journal) && !finish(at, journal, archiveGiven)))
        return SwapRecovery::Unsettled;
    return journal.state == kJournalDone ? SwapRecovery::RolledForward : SwapRecovery::RolledBack;
}

// The folders the swap must make for the files, parents first; none when a
// name is not one an update may hold, the names go past the bounds (the
// journal would be one no recovery reads), a file meets a folder or a
// folder meets a file or a link.
std::optional<Journal> planSwap(const FolderHandle &install, const QStringList &files, const QString &archive)
{
    Journal journal;
    journal.archive = archive;
    UpdateNames names;
    QSet<QString> seen;
    for (const QString &name : files) {
        if (names.add(name) != UpdateNames::Verdict::Fits)
            return std::nullopt;
        journal.files.append({name, names.lastParts()});
        const EntryKind target = install.kind(names.lastParts());
        if (target == EntryKind::Folder || target == EntryKind::Blocked)
            return std::nullopt;
        if (target != EntryKind::Missing)
            journal.replaced.insert(name);
        for (qsizetype slash = name.indexOf(u'/'); slash >= 0; slash = name.indexOf(u'/', slash + 1)) {
            const QString folder = name.left(slash);
            if (seen.contains(folder))
                continue;
            seen.insert(folder);
            if (names.add(folder) != UpdateNames::Verdict::Fits)
                return std::nullopt;
            const EntryKind kind = install.kind(names.lastParts());
            if (kind == EntryKind::Missing)
                journal.folders.append({folder, names.lastParts()});
            else if (kind != EntryKind::Folder)
                return std::nullopt;
        }
    }
    return journal;
}

QString leftoverName(const QString &name)
{
    return QStringLiteral("【") + name + QStringLiteral("】");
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
    return swapIntoInstall(places, FolderHandle::open(places.staging, true), files, archive);
}

SwapOutcome swapIntoInstall(const SwapPlaces &places, const FolderHandle &staging, const QStringList &files,
                            const QString &archive, SwapFolders *made, const std::function<bool()> &cut)
{
    Places at(places);
    at.staging.held = staging.folder(QStringLiteral("."));
    std::optional<Journal> journal = at.install.valid() && at.staging.held.valid() && at.staging.unchanged()
                                         ? planSwap(at.install, files, archive)
                                         : std::nullopt;
    // The backup folder is made afresh: older files go only into a folder
    // the swap made, never into one found at its name (whose files a roll
    // back would take for the older ones).
    if (journal)
        at.backup.held = at.backup.spot.folder.makeFolder(at.backup.spot.name);
    if (!journal || !at.backup.held.valid() || !writeJournal(at, *journal)) {
        at.journal.folder.removeFile(at.journal.name);
        if (at.backup.held.valid())
            at.backup.remove(); // the empty folder it made
        return SwapOutcome::NotStarted;
    }
    if (made)
        *made = {at.staging.held.id(), at.backup.held.id()};
    for (const JournalName &name : journal->files) {
        if (cut && cut())
            return SwapOutcome::Unsettled;
        if (!putInPlace(at, *journal, name)) {
            return settle(at, *journal, false, true) == SwapRecovery::Unsettled ? SwapOutcome::Unsettled
                                                                                : SwapOutcome::RolledBack;
        }
    }
    switch (settle(at, *journal, true, true)) {
    case SwapRecovery::RolledForward:
        return SwapOutcome::Swapped;
    case SwapRecovery::Unsettled:
        return SwapOutcome::Unsettled;
    default:
        return SwapOutcome::RolledBack;
    }
}

SwapRecovery recoverInterruptedSwap(const QString &installDir, const std::function<void()> &opened,
                                    const SwapFolders *made)
{
    const Places at(SwapPlaces::inside(installDir));
    if (opened)
        opened();
    if (!at.install.valid())
        return SwapRecovery::NothingLeft;
    const bool leftovers = at.staging.there() || at.backup.there();
    if (at.journal.kind() == EntryKind::Missing) {
        if (!leftovers)
            return SwapRecovery::NothingLeft;
        // Both are tried: one that cannot go leaves the other no reason to stay.
        const bool stagingGone = at.staging.remove();
        const bool backupGone = at.backup.remove();
        return stagingGone && backupGone ? SwapRecovery::LeftoversGone : SwapRecovery::LeftoverStuck;
    }
    const auto setAside = [&] {
        at.journal.folder.removeTree(kSetAsideJournalName);
        return at.journal.folder.moveTo(at.journal.name, at.journal.folder, kSetAsideJournalName);
    };
    // Another folder at a name than the swap made, or none: what it holds
    // is no file of this update, so neither it nor the journal (which would
    // lead a later recovery to it) is acted on.
    if (made
        && (!made->staging || !made->backup || at.staging.held.id() != made->staging
            || at.backup.held.id() != made->backup))
        return setAside() ? SwapRecovery::FoldersNotMade : SwapRecovery::Unsettled;
    // Taken for empty, such a folder would make a roll back move nothing
    // and call the install whole.
    if (at.staging.unopenable || at.backup.unopenable)
        return SwapRecovery::Unsettled;
    const std::optional<Journal> journal = readJournal(at);
    if (!journal || (journal->state == kJournalSwapping && !wayIsClear(at, *journal))) {
        // Nothing then tells which files were moved in already: a mix is
        // left as it is (and the journal with it) rather than made worse.
        if (leftovers)
            return SwapRecovery::Unsettled;
        return setAside() ? SwapRecovery::JournalSetAside : SwapRecovery::JournalNotSetAside;
    }
    if (journal->state == kJournalDone || journal->state == kJournalUndone) {
        if (!finish(at, *journal, false))
            return SwapRecovery::Unsettled;
        return journal->state == kJournalDone ? SwapRecovery::RolledForward : SwapRecovery::RolledBack;
    }
    return settle(at, *journal, newVersionAtHand(at, *journal), false);
}

QString journalSetAsideText(const QString &installDir)
{
    return QStringLiteral("安装目录【") + installDir + QStringLiteral("】中的更新升级记录文件不可信，已改名为【")
           + kSetAsideJournalName + QStringLiteral("】搁置，未据此做任何更改！");
}

QString journalNotSetAsideText(const QString &installDir)
{
    return QStringLiteral("安装目录【") + installDir + QStringLiteral("】中的更新升级记录文件【") + kSwapJournalName
           + QStringLiteral("】不可信，且无法改名为【") + kSetAsideJournalName
           + QStringLiteral("】搁置（该名称已被占用且无法删除），未据此做任何更改，程序不能启动！")
           + QStringLiteral("\r\n") + QStringLiteral("请删除该目录中的") + kSwapJournalName + QStringLiteral("和")
           + kSetAsideJournalName + QStringLiteral("，然后重新启动程序。");
}

QString stuckLeftoverText(const QString &installDir)
{
    const QDir install(installDir);
    const FolderHandle installFolder = FolderHandle::open(installDir);
    QStringList stuck;
    QStringList tooDeep;  // deeper than the program can hold folders open
    QStringList noRights; // a folder it may not open or change
    for (const QString &name : {kStagingFolderName, kBackupFolderName}) {
        if (!QFileInfo(install.filePath(name)).exists() && !QFileInfo(install.filePath(name)).isSymLink())
            continue;
        stuck.append(leftoverName(name));
        (installFolder.folder(name).deeperThanOpenFiles() ? tooDeep : noRights).append(leftoverName(name));
    }
    // "该目录" when one reason holds for all of them.
    const auto which = [&](const QStringList &names) {
        return tooDeep.isEmpty() || noRights.isEmpty() ? QStringLiteral("该目录") : names.join(QStringLiteral("和"));
    };
    QString text = QStringLiteral("安装目录【") + installDir + QStringLiteral("】中有无法删除的更新升级临时目录")
                   + stuck.join(QStringLiteral("和"))
                   + QStringLiteral("（一次未开始替换文件的更新升级所留，其中没有需要保留的文件），更新升级无法进行。");
    if (!tooDeep.isEmpty())
        text += QStringLiteral("\r\n") + which(tooDeep)
                + QStringLiteral("的子目录层级过深（超出了程序能同时打开的文件数），程序无法将它删除，"
                                 "请人工将它删除后，再进行更新升级。");
    if (!noRights.isEmpty() || tooDeep.isEmpty())
        text += QStringLiteral("\r\n") + QStringLiteral("请恢复") + which(noRights)
                + QStringLiteral("的读写权限（或以有权限的用户）将它删除后，再进行更新升级。");
    return text;
}

} // namespace vtr
