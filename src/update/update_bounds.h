#pragma once

#include "platform/folder_handle.h"

#include <QSet>
#include <QString>

namespace vtr {

// What an update of this program can hold, stated once. The program's
// install is a few dozen files (a few hundred with libraries of its own),
// a few folders deep; the bounds leave many times that room. The archive
// check refuses an archive beyond them and a recovery refuses a journal
// beyond them: a journal names only the archive's files and the folders on
// their way, so every journal an update writes is one its recovery reads,
// and what a recovery does for any journal is bounded by them.
//
// Files and folders of an update, every folder on the way of a file counted.
inline constexpr int kMaxUpdateEntries = 4096;
// Parts of one name: its folders and itself.
inline constexpr int kMaxNameLevels = 32;
// Parts of all the names of files and folders together.
inline constexpr qsizetype kMaxUpdateNameParts = 16384;
// Bytes of all those names together, as the file system spells them.
inline constexpr qsizetype kMaxUpdateNameBytes = qsizetype(512) << 10;
// One name, and one part of it, as the file system takes them.
inline constexpr qsizetype kMaxNameBytes = 4096;
inline constexpr qsizetype kMaxPartBytes = 255;
// The files' bytes together, unpacked (each file by its full size).
inline constexpr qint64 kMaxArchiveBytes = qint64(8) << 30;

// The first part of the updater's own names in the install folder, which no
// file of an update may take.
inline const QString kOwnNamePrefix = QStringLiteral(".VtrUpdate-");

// The names of an update (its files and folders) taken one by one and
// counted against the bounds, each split into its parts once.
class UpdateNames {
public:
    enum class Verdict {
        Fits,
        Refused,      // not inside its folder, or under one of the updater's own names
        BeyondBounds, // too long or too deep, or past the bounds with the names before it
    };

    // One name of a file or a folder, counted whether or not it came before.
    Verdict add(const QString &name);
    // A name with every folder on its way, each counted once however often
    // it comes.
    Verdict addWithFolders(const QString &name);
    // The parts of the name last added (when it fits).
    const platform::InsideName &lastParts() const { return m_last; }
    // Every part split so far: the work the names took.
    qsizetype partsSplit() const { return m_partsSplit; }

private:
    Verdict split(const QString &name);
    Verdict count(qsizetype parts, qsizetype bytes);

    platform::InsideName m_last;
    QByteArray m_lastBytes;
    QSet<QByteArray> m_seen; // addWithFolders: every name counted
    qsizetype m_entries = 0;
    qsizetype m_parts = 0;
    qsizetype m_bytes = 0;
    qsizetype m_partsSplit = 0;
};

// The updater's message for an archive beyond the bounds.
QString beyondBoundsText();

} // namespace vtr
