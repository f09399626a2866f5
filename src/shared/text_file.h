#pragma once

#include <QString>
#include <QStringList>

namespace vtr {

// 0: no mark (or unreadable), 1: FF FE, 2: FE FF, 3: EF BB.
int DetectTextEncoding(const QString &path);

// Whole text of a file. An empty charset lets the byte-order mark decide:
// FF FE UTF-16LE, FE FF UTF-16BE, EF BB UTF-8; no mark: valid UTF-8 reads as
// UTF-8, anything else as GB18030 (which covers GB2312). Named sets: "GB2312"
// (decoded as GB18030), "Unicode" (UTF-16LE), "UTF-8"/"Utf-8". The mark is not
// part of the result. A last character cut off by the end of the file reads
// as U+FFFD, never silently dropped.
// Empty text on failure; *ok (when given) tells a failure (the file cannot be
// opened or read, the set is unknown) from an empty file. A caller that
// copies or rewrites the text must check it, or it would write an empty file
// over one it could not read.
QString ReadTextFile(const QString &path, const QString &charset = {}, bool *ok = nullptr);

// Whether the file holds UTF-32 text, which this program does not read
// (ReadTextFile would take its mark FF FE 00 00 for UTF-16's): its mark
// (FF FE 00 00 or 00 00 FE FF), or without one the pattern of its first
// groups of four bytes, each a character whose two high bytes are NUL and
// the next below 0x11 (no UTF-8, GB18030 or UTF-16 text looks like that).
bool isUtf32Text(const QString &path);
// The message for such a file.
QString utf32TextRefusal(const QString &name);

// Writes the text as the whole content of the file in the named set:
// "UTF-8" without a mark, "Unicode" as UTF-16LE after FF FE, "GB2312" as
// GB18030. The file is replaced only once the new content is complete; false
// (and the old file untouched) when the set is unknown, the text cannot be
// encoded in it exactly (a lone surrogate, a character the set lacks), or
// the write fails.
bool WriteTextFile(const QString &path, const QString &text, const QString &charset);

// Splits text into lines at CR LF, LF or CR. A line end at the very end of
// the text adds no empty line; an empty text has no lines.
QStringList splitLines(const QString &text);
// Splits text at every CR LF, LF or CR, as a split by a separator does: a
// line end at the very end leaves an empty last part, an empty text is one
// empty part. Any UTF-16 content splits, also a lone surrogate.
QStringList splitAtLineEnds(const QString &text);

// The concat list's bytes: one line "file '<path>'" per input, CR LF ends,
// UTF-8 (the media tool reads list paths as UTF-8). False, with a message,
// for an empty path or a path with a line break.
bool concatListBytes(const QStringList &inputs, QByteArray *bytes, QString *error = nullptr);

// Writes the concat list anew (through a temporary file, renamed when complete).
bool writeConcatList(const QString &path, const QStringList &inputs, QString *error = nullptr);

} // namespace vtr
