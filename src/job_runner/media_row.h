#pragma once

#include "shared/media_probe.h"

#include <QString>

namespace vtr {

// One file of the media list: what the probe found when it was added. The
// media list owns the rows and draws its grid from them; the jobs read them.
// Numbers the probe did not find are 0.
struct MediaRow {
    QString name;      // file name without its extension
    QString extension; // without the dot, case kept; empty when the name has none
    QString folder;    // no trailing separator except for the root
    int width = 0;     // pixels; 0 when the probe found no picture
    int height = 0;
    double duration = 0; // seconds, fractions kept; 0 when unknown
    // The probe found the file ending before its own headers say (a partial
    // download): no job works on it.
    bool truncated = false;

    // The row's source file: folder + "/" + name + "." + extension, made
    // absolute and clean; no dot when the extension is empty. Empty when the
    // row has no folder or no name. The only way from a row to its path.
    QString inputPath() const;
};

// The row with what the probe found when its file was added: the exact
// duration (the jobs cut by the millisecond), the picture size, the cut-off.
MediaRow withProbeFacts(MediaRow row, const DurationAndSize &facts);

} // namespace vtr
