#pragma once

#include <QString>

namespace vtr {

// One row of the media grid as the jobs see it (MediaGridRow). Numbers that
// the grid did not hold as numbers are 0.
struct MediaRow {
    QString name;      // file name without extension
    QString extension; // without the dot
    QString folder;
    int width = 0;
    int height = 0;
    double duration = 0; // seconds

    // The row's source file: folder + "/" + name + "." + extension, made
    // absolute and clean; no dot when the extension is empty. Empty when the
    // row has no folder or no name.
    QString inputPath() const;
};

} // namespace vtr
