#pragma once

#include <QString>

namespace vtr {

// What the crop of a row is worked out from: the crop row below the tabs, the
// crop page's preset list and the row's frame size.
struct CropInput {
    bool sizeCut = false;   // ChSizeCut "画面裁剪": crop wanted
    bool frameMode = false; // ChFrame: video to pictures, no crop at all
    int cutIndex = 0;       // CmbCut: 0 margins; 1 9:16, 2 16:9, 3 3:4 centred
    bool percent = false;   // ChPercentCut: margins in percent of the frame
    // TCutSize(0) to TCutSize(3): the margins cut away at the top, bottom,
    // left and right, in pixels or percent.
    double top = 0;
    double bottom = 0;
    double left = 0;
    double right = 0;
    QString forcedSizeArg; // ForcedSizeArg: "" or " -s 720:1280 " etc.
    int width = 0;         // the row's frame size in pixels
    int height = 0;
};

// The kept rectangle, in pixels of the source frame.
struct CropRect {
    int w = 0;
    int h = 0;
    int x = 0;
    int y = 0;
};

// The crop of one row.
struct CropArgs {
    // The argument text handed to the tool:
    //   ""                  crop off (not wanted, pictures mode, or refused)
    //   " "                 crop on, nothing to cut, no forced size
    //   ForcedSizeArg       a preset that keeps the whole frame, with a forced size
    //   " -vf crop=w:h:x:y " (followed by ForcedSizeArg and a blank for a preset)
    QString text;
    CropRect rect;
    bool applies = false; // ChSizeCut ticked and ChFrame not
    // Why the crop cannot be made (text is empty then). The row must not run:
    // running it without the crop would hand the user an uncropped file.
    QString refusal;

    bool refused() const { return !refusal.isEmpty(); }
    // A blank text counts as no crop for the jobs.
    bool isBlank() const { return text.trimmed().isEmpty(); }
};

// Works out the crop of a row. The centred presets keep their ratio and make
// both sizes even, always inside the frame (an odd frame side gives the even
// size below it). Margins are passed on as they are, except that margins which
// leave no picture, negative margins and an unknown frame size are refused.
CropArgs CropGeometry(const CropInput &input);

} // namespace vtr
