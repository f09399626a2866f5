#pragma once

#include "job_runner/job_step.h"
#include "shared/media_probe.h"

#include <QString>

#include <optional>

namespace vtr {

// How much shorter than asked an output may be and still count as whole: one
// second, or 2 % of a longer length. Real outputs end a frame or a sound
// packet away from the time asked, and a stream copy cuts at key frames.
double outputLengthTolerance(double seconds);

// Empty when an output the probe read as `found` (no value: no media file
// the probe can read) is what the step expects, else why not, naming the
// output by its own path ("输出文件不完整…：<path>"). An output shorter than
// asked fails, and one whose sound stream (picture) alone is shorter than the
// step asks of its sound (picture). A longer one is what a stream copy from an earlier key
// frame, or a sound longer than its picture, gives; but none is longer than
// what its inputs hold (inputsHold, their lengths together; 0: unknown):
// such a length is no length (a piece cut past its source's end reads
// 4294962.944 s). An output that shows no length where the step asks for one
// fails as well (a piece without a frame, a sound whose length nothing in it
// tells). A cut by stream copy that holds more of what precedes its start
// than streamCopyCutSlack() allows fails with the advice to cut precisely,
// naming the source it was cut from.
QString outputMediaProblem(const ExpectedMedia &expected, const std::optional<MediaShape> &found, const QString &path,
                           double inputsHold = 0);

// Empty when an output whose picture the command encoded is no H.264 or is
// H.264 as every player plays it: 8-bit 4:2:0 with even width and height;
// else why not, naming the output by its own path. A picture the headers
// tell nothing of passes. (A stream copy keeps the source's picture as it is
// and is not asked.)
QString h264PictureProblem(const MediaShape &found, const QString &path);

// How much longer than asked a stream copy's cut may be. It begins at the key
// frame before its start, so what it holds beyond the asked length lies at
// its head (an MP4's or a MOV's edit list hides it, and the length read is
// what plays; a Matroska file shows it). It may hold half of what the step
// asks it to leave out there (`removedBefore`), and never more than 2.5 s,
// however long it is: a phone's key frames a second or two apart pass, a
// cut that kept the head it was asked to remove does not. Four frames (of
// `frameRate`; 0.25 s at least) are no landing: a copy runs over by the
// frames a decoder shows late and by its last frame.
double streamCopyCutSlack(double removedBefore, double frameRate);

// What the inputs of an output's command hold together.
struct InputStreams {
    bool video = false;
    bool audio = false;
};
// The rule with the streams it keeps asked for where its inputs hold them.
ExpectedMedia withKeptStreams(ExpectedMedia expected, const InputStreams &inputs);

// An output as the check reads it: its headers (GetMediaShapeQuickly), and
// the whole file when they state no length and the step asks for one
// (GetMediaShapeReadingItAll), so that a raw AAC stream is judged by its frames.
std::optional<MediaShape> readOutputShape(const ExpectedMedia &expected, const QString &file);

// For measurements only: with true, the runner puts outputs in place without
// reading them (the benchmark's figure without the check). The program never
// sets it.
void setOutputReadsSkipped(bool skipped);
bool outputReadsSkipped();

} // namespace vtr
