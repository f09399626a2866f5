#pragma once

#include "shared/media_probe.h"

#include <QString>

#include <optional>

namespace vtr {

// Reading of MediaInfo's text reports (lines end with CR LF) and of the
// length text h:mm:ss. Pure text in, numbers out; the probe does the I/O.

// Length text for a duration in milliseconds as the file details show it:
// h:mm:ss in whole seconds, the fraction cut off. Empty when the text holds no
// duration.
QString lengthTextFromMilliseconds(const QString &milliseconds);

// Seconds of a length text h:mm:ss[.fff]. No value when it has fewer than
// three parts or the hours or minutes are not whole numbers.
std::optional<double> lengthTextSeconds(const QString &text);

// Duration from the complete report: the value after the ninth "Duration",
// read as h:mm:ss. 0 when it cannot be read that way.
double completeReportDuration(const QString &report);

// Position of the line that opens the video section ("Video" or "Video #n"),
// or -1 when the report has none.
qsizetype videoSectionStart(const QString &report);

// Width and height texts from the video section of the normal report (from
// its opening line to the first empty line); the bit rate is left 0. No value
// when the report has no video section or the fields cannot be cut out.
std::optional<VideoSize> reportVideoSize(const QString &report);

// Video bit rate in kb/s from the video section of the normal report, rounded
// half to even; Mb/s, Gb/s and b/s values are converted. No value when the
// report has no video section or the section shows no bit rate.
std::optional<int> reportVideoBitrate(const QString &report);

} // namespace vtr
