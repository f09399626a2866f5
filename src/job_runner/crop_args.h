#pragma once

#include <QString>

namespace vtr {

// The picture crop of a row: the four margins cut away, in pixels of the
// frame or in percent of it, and the row's frame size.
struct CropSettings {
    int frameWidth = 0;
    int frameHeight = 0;
    double top = 0;
    double bottom = 0;
    double left = 0;
    double right = 0;
    bool percent = false; // margins in percent of the frame
};

// CropArgs: " -vf crop=W:H:X:Y " for the kept rectangle, or " " (one blank)
// when all four margins are 0. Percent margins are rounded half to even:
// W = w*(100-l-r)/100, H = h*(100-t-b)/100, X = w*l/100, Y = h*t/100;
// pixel margins: W = w-l-r, H = h-t-b, X = l, Y = t.
QString cropArgs(const CropSettings &crop);

} // namespace vtr
