#pragma once

#include "job_runner/accel_options.h"
#include "job_runner/crop_args.h"
#include "job_runner/media_row.h"
#include "job_runner/row_status.h"

#include <QString>

namespace vtr {

class JobRunner;
struct RunValues;

// What the crop page (job type 3) reads from the window for a row: the crop
// row below the tabs, the page's modes and the acceleration boxes.
struct CropTrimOptions {
    // ChSizeCut, CmbCut, ChPercentCut, TCutSize0..3 and ForcedSizeArg; the
    // frame size comes from each row, frameMode from `pictures`.
    CropInput crop;

    bool pictures = false;     // ChFrame "仅视频均匀转图片(忽略裁剪模式)"
    bool perSecond = true;     // ChDrawPer "按每秒截取"
    int frames = 10;           // TFrames

    bool middleCut = false;    // ChReMid "裁剪片中"
    qint64 spanStartMs = 3000; // TReCut(2)
    qint64 spanLengthMs = 3000; // TReCut(3)

    bool trimHead = false;     // ChReHead "裁剪片头"
    qint64 headMs = 3000;      // TReCut(0)
    bool trimTail = false;     // ChReEnd "裁剪片尾"
    qint64 tailMs = 3000;      // TReCut(1)

    bool precise = false;      // ChCutAcc2 "精确裁剪"
    bool accelerate = false;   // ChSpeed ticked, or merely enabled
    Accelerator accelerator = Accelerator::Intel; // the CmbAcc entry's accelerator

    QString outputDir;         // LOutDir
    QString workDir;           // WorkDir: the middle cut's parts and list file
};

// One row of the crop page, in the mode the options choose: video to
// pictures (ChFrame), else cutting out a middle span (ChReMid), else trimming
// head and tail with the row's crop. A crop that cannot be made fails the
// row with its reason. An accelerated precise cut that gives nothing usable
// is made again without acceleration, and run.accelFailed keeps the rest of
// the run unaccelerated.
RowStatus runCropTrimRow(JobRunner &runner, const MediaRow &row, const CropTrimOptions &options, RunValues &run);

} // namespace vtr
