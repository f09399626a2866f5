#pragma once

#include "platform/folder_handle.h"
#include "update/update_bounds.h"

#include <QByteArray>
#include <QList>
#include <QSet>
#include <QString>

#include <optional>

namespace vtr {

// The journal of a swap, as the updater writes it and a recovery reads it.

inline const QString kJournalSwapping = QStringLiteral("swapping");
inline const QString kJournalDone = QStringLiteral("done");     // the new version is whole
inline const QString kJournalUndone = QStringLiteral("undone"); // the older version is whole

// A name of the journal with its parts, split once.
struct JournalName {
    QString text;
    platform::InsideName parts;
};

struct SwapJournal {
    QString state = kJournalSwapping;
    QString archive;
    QList<JournalName> folders; // made by the swap, parents first
    QList<JournalName> files;   // in the order of the swap
    QSet<QString> replaced;
};

// A journal holds the names of an update (update_bounds.h) twice at most
// (its files, and those of them that replace an older file), and a few
// values more. As JSON writes them, a byte of a name takes six at most.
inline constexpr qsizetype kMaxJournalValues = 2 * qsizetype(kMaxUpdateEntries) + 16;
inline constexpr qsizetype kMaxJournalStringBytes = 6 * kMaxNameBytes;
inline constexpr qint64 kMaxJournalBytes =
    6 * 2 * kMaxUpdateNameBytes + 3 * kMaxJournalValues + kMaxJournalStringBytes + 1024;

// What reading a journal took: the JSON values scanned before it was parsed
// (every string, number, literal, object and array, keys included), whether
// it was parsed, and the parts of its names split.
struct JournalWork {
    qsizetype valuesScanned = 0;
    bool parsed = false;
    qsizetype partsSplit = 0;
};

// The journal in the text when it keeps every rule: within the bounds,
// every name one an update may hold (inside the install folder, none of
// the updater's own), only files of the swap replaced, every folder on the
// way of one of its files. The text is scanned before it is parsed, so a
// text beyond the bounds (in values, nesting, strings or numbers) is
// refused without a parse. The archive is not judged here.
std::optional<SwapJournal> parseSwapJournal(const QByteArray &text, JournalWork *work = nullptr);

QByteArray swapJournalText(const SwapJournal &journal);

} // namespace vtr
