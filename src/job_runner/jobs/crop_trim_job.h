#pragma once

#include "job_runner/crop_args.h"
#include "job_runner/jobs/middle_cut_job.h"
#include "job_runner/jobs/trim_job.h"
#include "job_runner/media_row.h"
#include "job_runner/row_status.h"

#include <QString>

namespace vtr {

class JobRunner;
struct RunValues;

// What the crop page (job type 3) reads from the window, filled once per run:
// the crop row below the tabs, the page's modes and the acceleration boxes.
struct CropTrimOptions {
    // ChSizeCut, CmbCut, ChPercentCut, TCutSize0..3 and ForcedSizeArg; the
    // frame size comes from each row, frameMode from `pictures`.
    CropInput crop;

    bool pictures = false; // ChFrame "仅视频均匀转图片(忽略裁剪模式)"
    PictureOptions pictureOptions;
    bool middleCut = false;  // ChReMid "裁剪片中"
    MiddleCutOptions middle; // its crop, AccelFailed and sources are set for each row
    TrimOptions trim;        // ChReHead, ChReEnd; crop, AccelFailed and sources set for each row
};

// One row of the crop page, in the mode the options choose: video to
// pictures (ChFrame), else cutting out a middle span (ChReMid), else trimming
// head and tail with the row's crop. A crop that cannot be made fails the
// row with its reason. An accelerated precise cut that gives nothing usable
// is made again without acceleration, and run.accelFailed keeps the rest of
// the run unaccelerated.
RowStatus runCropTrimRow(JobRunner &runner, const MediaRow &row, const CropTrimOptions &options, RunValues &run);

} // namespace vtr
