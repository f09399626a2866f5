#pragma once

#include <QString>

#include <optional>

namespace vtr {

// Duration in seconds; 0 when missing or unknown.
double GetMediaDuration(const QString &path);

struct VideoSize {
    QString width;  // whole-number text, "0" when the field held no number
    QString height;
    int bitrate = 0; // kb/s
};

// Video picture size and bit rate from MediaInfo's report. No value when the
// probe fails (no video, no readable report): callers keep what they had.
std::optional<VideoSize> GetVideoSizeAndBitrate(const QString &path);
std::optional<int> GetVideoBitrate(const QString &path);

} // namespace vtr
