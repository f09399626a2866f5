#include "update/install_swap.h"

#include "platform/file_identity.h"
#include "platform/folder_handle.h"
#include "update/archive_install.h"
#include "update/signed_file.h"
#include "update/update_rules.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

#include <algorithm>
#include <optional>

namespace vtr {

namespace {

using platform::EntryKind;
using platform::FolderHandle;

const QString kJournalTag = QStringLiteral("Vantorclip update journal 1");
const QString kSwapping = QStringLiteral("swapping");
const QString kDone = QStringLiteral("done");     // the new version is whole
const QString kUndone = QStringLiteral("undone"); // the older version is whole
const QString kOwnNamePrefix = QStringLiteral(".VtrUpdate-");
constexpr qint64 kMaxJournalBytes = qint64(256) << 20;
// What an update can make: a path the file system takes and one name on it
// (in bytes), no more names in each list than an archive may hold.
constexpr qsizetype kMaxNameBytes = 4096;
constexpr qsizetype kMaxPartBytes = 255;
// The names of the three lists, and the journal's keys and other values.
constexpr qsizetype kMaxJournalStrings = 3 * qsizetype(kMaxArchiveEntries) + 16;
// A name as JSON writes it: each byte at most a six-byte escape.
constexpr qsizetype kMaxJournalStringBytes = 6 * kMaxNameBytes;

struct Journal {
    QString state = kSwapping;
    QString archive;
    QStringList folders; // made by the swap, parents first
    QStringList files;   // in the order of the swap
    QSet<QString> replaced;
};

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
    void remove() const
    {
        if (!held.valid()) {
            spot.folder.removeFile(spot.name);
        } else if (held.removeContents() && unchanged()) {
            spot.folder.removeEmptyFolder(spot.name);
        }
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

// A name the journal may hold: inside the install folder, and none of the
// updater's own.
bool allowedName(const QString &name)
{
    if (name.size() > kMaxNameBytes || QFile::encodeName(name).size() > kMaxNameBytes)
        return false;
    const QStringList parts = platform::insideNameParts(name);
    return !parts.isEmpty() && !parts.first().startsWith(kOwnNamePrefix)
           && std::all_of(parts.cbegin(), parts.cend(),
                          [](const QString &part) { return QFile::encodeName(part).size() <= kMaxPartBytes; });
}

// No more strings, and none longer, than a journal of an update holds: seen
// in one pass over the text before it is parsed, so that a journal of
// millions of names (which takes the parser minutes) is refused at once.
bool journalShapeFits(const QByteArray &text)
{
    const char *const begin = text.constData();
    const char *const end = begin + text.size();
    qsizetype strings = 0;
    const char *open = nullptr; // the first byte of the string being read
    for (const char *c = begin; c < end; ++c) {
        if (!open) {
            if (*c == '"') {
                open = c + 1;
                if (++strings > kMaxJournalStrings)
                    return false;
            }
            continue;
        }
        if (*c == '\\')
            ++c;
        else if (*c == '"')
            open = nullptr;
        if (open && c - open > kMaxJournalStringBytes)
            return false;
    }
    return true;
}

// Every folder the journal says the swap made lies on the way of one of its
// files. Once sorted, the files under "folder/" stand together from the
// first name not below it, so no list of every folder of every name is
// made (a deep name alone would hold thousands of long ones).
bool foldersOnTheWay(const QStringList &folders, QStringList files)
{
    std::sort(files.begin(), files.end());
    for (const QString &folder : folders) {
        const QString under = folder + u'/';
        const auto first = std::lower_bound(files.cbegin(), files.cend(), under);
        if (first == files.cend() || !first->startsWith(under))
            return false;
    }
    return true;
}

// The archive a recovery may remove: the install folder's own update archive.
bool archiveInInstall(const FolderHandle &install, const QString &archive)
{
    const QFileInfo info(archive);
    return QDir::isAbsolutePath(archive) && QDir::cleanPath(archive) == archive && info.fileName() == kUpdateArchiveName
           && install.id().has_value() && platform::fileId(info.path()) == install.id();
}

QJsonArray toArray(const QStringList &list)
{
    return QJsonArray::fromStringList(list);
}

// The strings of a JSON array; none when it is not an array of strings.
std::optional<QStringList> toList(const QJsonValue &value)
{
    if (!value.isArray() || value.toArray().size() > kMaxArchiveEntries)
        return std::nullopt;
    QStringList list;
    for (const QJsonValue &item : value.toArray()) {
        if (!item.isString() || !allowedName(item.toString()))
            return std::nullopt;
        list.append(item.toString());
    }
    return list;
}

bool writeJournal(const Places &at, const Journal &journal)
{
    const QJsonObject object{
        {QStringLiteral("journal"), kJournalTag},
        {QStringLiteral("state"), journal.state},
        {QStringLiteral("archive"), archiveInInstall(at.install, journal.archive) ? journal.archive : QString()},
        {QStringLiteral("folders"), toArray(journal.folders)},
        {QStringLiteral("files"), toArray(journal.files)},
        {QStringLiteral("replaced"), toArray(QStringList(journal.replaced.cbegin(), journal.replaced.cend()))},
    };
    return at.journal.folder.writeWhole(at.journal.name, QJsonDocument(object).toJson(QJsonDocument::Compact));
}

// The journal when it keeps every rule; none otherwise.
std::optional<Journal> readJournal(const Places &at)
{
    const std::optional<QByteArray> bytes = at.journal.folder.readOwnFile(at.journal.name, kMaxJournalBytes);
    if (!bytes || !journalShapeFits(*bytes))
        return std::nullopt;
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(*bytes, &error);
    const QJsonObject object = document.object();
    const QJsonValue state = object.value(QStringLiteral("state"));
    const QJsonValue archive = object.value(QStringLiteral("archive"));
    if (error.error != QJsonParseError::NoError || !document.isObject()
        || object.value(QStringLiteral("journal")).toString() != kJournalTag || !state.isString()
        || !archive.isString())
        return std::nullopt;
    Journal journal;
    journal.state = state.toString();
    journal.archive = archive.toString();
    const std::optional<QStringList> folders = toList(object.value(QStringLiteral("folders")));
    const std::optional<QStringList> files = toList(object.value(QStringLiteral("files")));
    const std::optional<QStringList> replaced = toList(object.value(QStringLiteral("replaced")));
    if (!folders || !files || !replaced
        || (journal.state != kSwapping && journal.state != kDone && journal.state != kUndone)
        || (!journal.archive.isEmpty() && !archiveInInstall(at.install, journal.archive)))
        return std::nullopt;
    journal.folders = *folders;
    journal.files = *files;
    journal.replaced = QSet<QString>(replaced->cbegin(), replaced->cend());
    // Only files of the swap were replaced, and only folders on their way made.
    const QSet<QString> fileSet(files->cbegin(), files->cend());
    for (const QString &name : journal.replaced) {
        if (!fileSet.contains(name))
            return std::nullopt;
    }
    if (!foldersOnTheWay(journal.folders, journal.files))
        return std::nullopt;
    return journal;
}

// A name that is there, a dangling link included; one behind a link (which
// no move can reach) counts as there, so it is never taken for gone.
bool present(const FolderHandle &folder, const QString &name)
{
    return folder.valid() && folder.kind(name) != EntryKind::Missing;
}

// rename(2) of one name, its target's folders made first: one step, replaces
// the target, never follows a link.
bool moveInto(const FolderHandle &root, const QString &name, const FolderHandle &from)
{
    return root.valid() && from.valid() && from.moveTo(name, root, name);
}

// Every new file is at hand: staged, or in place with its older file saved.
bool newVersionAtHand(const Places &at, const Journal &journal)
{
    for (const QString &name : journal.files) {
        if (present(at.staging.held, name))
            continue;
        if (!present(at.install, name) || (journal.replaced.contains(name) && !present(at.backup.held, name)))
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
    for (const QStringList *names : {&journal.files, &journal.folders}) {
        for (const QString &name : *names) {
            for (const FolderHandle *root : {&at.install, &at.staging.held, &at.backup.held}) {
                if (root->valid() && root->kind(name) == EntryKind::Blocked)
                    return false;
            }
        }
    }
    return true;
}

// One file forward: its older file saved into the backup (once), the new
// one in place. So a new file in place always has its older file saved, and
// a swap or a roll forward cut off half-way can still go back.
bool putInPlace(const Places &at, const Journal &journal, const QString &name)
{
    const bool save = journal.replaced.contains(name) && present(at.install, name) && !present(at.backup.held, name);
    return (!save || moveInto(at.backup.held, name, at.install)) && moveInto(at.install, name, at.staging.held);
}

bool rollForward(const Places &at, const Journal &journal)
{
    for (const QString &name : journal.files) {
        if (present(at.staging.held, name) && !putInPlace(at, journal, name))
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
        const QString &name = *it;
        const bool replaced = journal.replaced.contains(name);
        const bool saved = present(at.backup.held, name);
        const bool newInPlace = !present(at.staging.held, name) && present(at.install, name) && (!replaced || saved);
        if (newInPlace && !moveInto(at.staging.held, name, at.install))
            whole = false;
        if (replaced && saved && !moveInto(at.install, name, at.backup.held))
            whole = false;
    }
    for (auto it = journal.folders.crbegin(); it != journal.folders.crend(); ++it)
        at.install.removeEmptyFolder(*it); // only an empty one goes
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
    if (journal.state == kDone && !journal.archive.isEmpty())
        removeArchive(at, journal.archive, archiveGiven);
    at.journal.folder.removeFile(at.journal.name);
    return true;
}

SwapRecovery settle(const Places &at, Journal journal, bool forward, bool archiveGiven)
{
    if (forward && rollForward(at, journal))
        journal.state = kDone;
    else if (rollBack(at, journal))
        journal.state = kUndone;
    else
        return SwapRecovery::Unsettled; // the journal still says "swapping": the next start tries again
    // Marked before anything goes: the cleaning up is then safe to cut off.
    // Unmarked, everything stays for the next recovery.
    if (!at.unchanged() || (writeJournal(at, journal) && !finish(at, journal, archiveGiven)))
        return SwapRecovery::Unsettled;
    return journal.state == kDone ? SwapRecovery::RolledForward : SwapRecovery::RolledBack;
}

// The folders the swap must make for the files, parents first; none when a
// name is not one the journal may hold, a file meets a folder or a folder
// meets a file or a link.
std::optional<Journal> planSwap(const FolderHandle &install, const QStringList &files, const QString &archive)
{
    Journal journal;
    journal.archive = archive;
    journal.files = files;
    QSet<QString> seen;
    for (const QString &name : files) {
        if (!allowedName(name))
            return std::nullopt;
        const EntryKind target = install.kind(name);
        if (target == EntryKind::Folder || target == EntryKind::Blocked)
            return std::nullopt;
        if (target != EntryKind::Missing)
            journal.replaced.insert(name);
        const QStringList parts = name.split(u'/');
        QString folder;
        for (qsizetype i = 0; i + 1 < parts.size(); ++i) {
            folder += (i ? QStringLiteral("/") : QString()) + parts.at(i);
            if (seen.contains(folder))
                continue;
            seen.insert(folder);
            const EntryKind kind = install.kind(folder);
            if (kind == EntryKind::Missing)
                journal.folders.append(folder);
            else if (kind != EntryKind::Folder)
                return std::nullopt;
        }
    }
    return journal;
}

std::function<void()> &recoveryOpenedHook()
{
    static std::function<void()> hook;
    return hook;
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
    Places at(places);
    std::optional<Journal> journal =
        at.install.valid() && at.staging.held.valid() ? planSwap(at.install, files, archive) : std::nullopt;
    if (journal)
        at.backup.held = at.backup.spot.open(true);
    if (!journal || !at.backup.held.valid() || !writeJournal(at, *journal)) {
        at.journal.folder.removeFile(at.journal.name);
        return SwapOutcome::NotStarted;
    }
    for (const QString &name : files) {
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

SwapRecovery recoverInterruptedSwap(const QString &installDir)
{
    const Places at(SwapPlaces::inside(installDir));
    if (recoveryOpenedHook())
        recoveryOpenedHook()();
    if (!at.install.valid())
        return SwapRecovery::NothingLeft;
    const bool leftovers = at.staging.there() || at.backup.there();
    if (at.journal.kind() == EntryKind::Missing) {
        if (!leftovers)
            return SwapRecovery::NothingLeft;
        at.staging.remove();
        at.backup.remove();
        return SwapRecovery::LeftoversGone;
    }
    // Taken for empty, such a folder would make a roll back move nothing
    // and call the install whole.
    if (at.staging.unopenable || at.backup.unopenable)
        return SwapRecovery::Unsettled;
    const std::optional<Journal> journal = readJournal(at);
    if (!journal || (journal->state == kSwapping && !wayIsClear(at, *journal))) {
        // Nothing then tells which files were moved in already: a mix is
        // left as it is (and the journal with it) rather than made worse.
        if (leftovers)
            return SwapRecovery::Unsettled;
        at.journal.folder.removeTree(kSetAsideJournalName);
        at.journal.folder.moveTo(at.journal.name, at.journal.folder, kSetAsideJournalName);
        return SwapRecovery::JournalSetAside;
    }
    if (journal->state == kDone || journal->state == kUndone) {
        if (!finish(at, *journal, false))
            return SwapRecovery::Unsettled;
        return journal->state == kDone ? SwapRecovery::RolledForward : SwapRecovery::RolledBack;
    }
    return settle(at, *journal, newVersionAtHand(at, *journal), false);
}

void setRecoveryOpenedHook(std::function<void()> hook)
{
    recoveryOpenedHook() = std::move(hook);
}

QString journalSetAsideText(const QString &installDir)
{
    return QStringLiteral("安装目录【") + installDir + QStringLiteral("】中的更新升级记录文件不可信，已改名为【")
           + kSetAsideJournalName + QStringLiteral("】搁置，未据此做任何更改！");
}

} // namespace vtr
