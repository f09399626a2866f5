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
// output by its own path ("输出文件不完整…：<path>"). Only an output shorter
// than asked fails: a longer one is what a stream copy from an earlier key
// frame, or a sound longer than its picture, gives. An output whose length
// the probe cannot find is judged by its streams alone.
QString outputMediaProblem(const ExpectedMedia &expected, const std::optional<MediaShape> &found, const QString &path);

} // namespace vtr
