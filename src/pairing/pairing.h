#pragma once

#include "shared/pair_entry.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace vtr {

// A subtitle file smaller than this is not paired.
inline constexpr qint64 kMinSubtitleBytes = 100;

// The media filter of the pairing window's add dialog; a dropped file is
// taken when its lower-case extension occurs in it.
QString pairingMediaFilter();
bool isPairingMediaFile(const QString &path);

// The file name without folder and without the part from its last ".".
QString mediaBaseName(const QString &path);

// Automatic pairing of one media file: the subtitle folder is searched for
// base + ".srt", ".ass", ".ssa", ".lrc", then (with sameFolder) the media's
// own folder for ".srt", ".ssa", ".ass", ".lrc". A name is looked for as it
// is, then whatever its letter case ("Q.SRT" for "Q.mp4"; of several such,
// the first in code order). The first file that exists decides: it pairs when it holds at least kMinSubtitleBytes, otherwise the
// media gets no pair. An empty subFolder is not searched. Empty when no pair.
QString findSubtitleFor(const QString &mediaPath, const QString &subFolder, bool sameFolder);

// The pairs of a whole media list, in list order (a media listed twice pairs
// twice). perRow runs after each row that reached a decision other than
// "too small", with the pairs found so far.
QList<PairEntry> pairAutomatically(const QStringList &mediaPaths, const QString &subFolder, bool sameFolder,
                                   const std::function<void(qsizetype pairsSoFar)> &perRow = {});

// The subtitle folder text as the user chose it is usable only when it names
// an existing folder (never the label's placeholder caption).
bool isUsableSubtitleFolder(const QString &folder);

} // namespace vtr
