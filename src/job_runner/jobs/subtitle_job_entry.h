#pragma once

#include <QString>

namespace vtr {

// One row of the subtitle-job list List1: a video, the subtitle to burn into
// it and, optionally, an audio to put under it. The paths are kept apart
// (a file name may hold a TAB); the job's status is a field of its own, so a
// second run still finds the audio.
struct SubtitleJobEntry {
    QString video;
    QString subtitle;
    QString audio; // empty: the video keeps its own sound
    QString status;
};

} // namespace vtr
