#pragma once

#include <QString>

namespace vtr {

// File and folder names made from outside text: a source's base name, a cue's
// or a lyric line's text, a keyword file's entry, a typed name. Every job
// makes such a name through safeFileName, so whatever the text holds, the
// name stays one entry of the folder it is put in.

// The longest file name the file systems here take, in UTF-8 bytes.
inline constexpr int kMaxFileNameBytes = 255;

// The bytes a name takes on disk: its form as the file system gets it
// (QFile::encodeName: UTF-8, a lone surrogate as U+FFFD in 3 bytes, where
// QString::toUtf8 would give a 1-byte "?").
qsizetype fileNameBytes(const QString &name);

// "/" and control characters (NUL included) as blanks, nothing else changed.
QString withoutSeparators(const QString &text);

// The text with whole characters dropped from its end until it takes at most
// maxBytes on disk (fileNameBytes; a surrogate pair goes as one character).
QString cutToUtf8Bytes(const QString &text, qsizetype maxBytes);

// base + "." + extension (base alone when the extension is empty) as one
// entry of a folder, never empty, ".", ".." nor holding "/" or NUL:
// - "/" and control characters become blanks (withoutSeparators);
// - the base is cut at a character so that the whole name takes at most
//   255 bytes on disk, the extension kept (an extension that long is cut too);
// - a name of dots alone or an empty one gets a leading "_": "" -> "_",
//   "." -> "_.", ".." -> "_..", "..." -> "_...".
// Every other name stays as it is: a leading dot (a hidden source gives a
// hidden output), blanks, "\", Chinese text. "...mp4" is base ".." with
// extension "mp4" and stays "...mp4"; its base alone (a picture folder) is
// "_..".
QString safeFileName(const QString &base, const QString &extension = {});

} // namespace vtr
