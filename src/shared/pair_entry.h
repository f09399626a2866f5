#pragma once

#include <QString>

namespace vtr {

// One row of the paired list List2: a media file and the subtitle or lyrics
// file whose cues cut it. The two paths are kept apart, since a file name
// may hold any character (a TAB too).
struct PairEntry {
    QString media;
    QString subtitle;

    friend bool operator==(const PairEntry &, const PairEntry &) = default;
};

} // namespace vtr
