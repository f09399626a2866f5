#pragma once

#include "job_runner/media_row.h"
#include "shared/media_probe.h"

#include <QString>
#include <QStringList>

namespace vtr {

// Why a source cannot be worked on, for a failed row's cell; empty when it
// can: "没有源文件" (no path), "文件不存在" (nothing there, or no plain
// file), "文件无法读取", "没有媒体流" (an empty file, or one in which the
// probe finds neither picture nor sound), kPictureSource (a still picture),
// cutOffSourceText() (the probe finds the file ending before its headers say). probeStreams: ask the probe
// (one opening of the file); without it only the file itself is looked at.
QString sourceFileProblem(const QString &path, bool probeStreams = true);

// The same for a row of the media list, which carries what the probe found
// when the file was added: a row found cut off then fails without another
// probe; the probe is asked only of a row that was added without duration
// and picture size, the others held media then.
QString rowSourceProblem(const MediaRow &row);

// A still picture (a PNG, a JPEG) in a list of videos: no job makes a video
// of it.
inline const QString kPictureSource = QStringLiteral("图片不是视频文件");
// The reason for a file the probe finds no video or sound stream in.
QString noMediaProblem(const SourceFacts &facts);

// A source that ends before its own headers say (a partial download) gives
// a cut-off output or none, whatever the job: the reason and the path
// ("源文件不完整（文件被截断）：/v/a.mkv").
inline const QString kCutOffSource = QStringLiteral("源文件不完整（文件被截断）");
QString cutOffSourceText(const QString &path);

// After a failed tool run: the first of its inputs that is not there, cannot
// be read or is empty, as the reason and the file's name
// ("文件不存在：a.mp4"); empty when every input is there.
QString inputFilesProblem(const QStringList &inputs);

} // namespace vtr
