#pragma once

#include "shared/file_set.h"

#include <QString>
#include <QStringList>

namespace vtr {

// Fixed names of the work files that the subtitle and fake-MTV jobs make in
// the work folder. One spelling each, written and read alike.
inline const QString kSrtWorkName = QStringLiteral("srt.srt");
inline const QString kAssWorkName = QStringLiteral("ass.ass");
inline const QString kSsaWorkName = QStringLiteral("ass.ssa");
inline const QString kConcatListName = QStringLiteral("List.txt");

// Removes the fixed-name work files of the work folder (srt.srt, ass.*,
// Tmp.*, List.txt) before a row, so nothing of an earlier row is taken for
// this one. A protected file (a source of the run) is never removed.
// False with the names when one could not be removed.
bool clearWorkFiles(const QString &workDir, const FileSet &protectedInputs, QString *error = nullptr);

// A file extension that may go into a work file name: letters and digits,
// at most 8; anything else gives `fallback`.
QString safeExtension(const QString &extension, const QString &fallback);

// The extension of a path's file name (after its last "."), or empty.
QString extensionOf(const QString &path);

} // namespace vtr
