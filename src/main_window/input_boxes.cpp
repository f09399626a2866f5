/*
 * Lists the input boxes that InputFilters guards. Each entry pairs a box from the main window or
 * from the split, merge, crop/trim or watermark page with the BoxKind it is checked as. Beside the
 * list, the result names four tick boxes and the start and end span boxes.
 */
#include "main_window/input_boxes.h"

#include "ui_fvantorclip.h"
#include "ui_page_crop_trim.h"
#include "ui_page_merge.h"
#include "ui_page_split.h"
#include "ui_page_watermark.h"

#include "main_window/job_controls.h"

namespace vtr {

InputBoxes guardedInputBoxes(const JobControls &controls)
{
    const Ui::FVantorclip &main = controls.main;
    const Ui::PageSplit &split = controls.split;
    const Ui::PageMerge &merge = controls.merge;
    const Ui::PageCropTrim &crop = controls.cropTrim;
    const Ui::PageWatermark &mark = controls.watermark;

    InputBoxes b;
    // In each group of four TSY boxes, the first two are offsets and the last two are extents,
    // matching left, top, width and height. The four crop margins share one kind.
    b.boxes = {
        {split.CmbSegLength, BoxKind::SegmentLength},
        {split.TDivNum, BoxKind::DivideCount},
        {split.CmbSize, BoxKind::SplitSize},
        {merge.CmbVSize, BoxKind::MergeSize},
        {merge.TMergeName, BoxKind::MergeName},
        {crop.TReCut0, BoxKind::HeadTailCut},
        {crop.TReCut1, BoxKind::HeadTailCut},
        {crop.TReCut2, BoxKind::MiddleCutStart},
        {crop.TReCut3, BoxKind::MiddleCutLength},
        {crop.TFrames, BoxKind::FrameCount},
        {main.TCutSize0, BoxKind::CropMargin},
        {main.TCutSize1, BoxKind::CropMargin},
        {main.TCutSize2, BoxKind::CropMargin},
        {main.TCutSize3, BoxKind::CropMargin},
        {mark.TSY0, BoxKind::WatermarkOffset},
        {mark.TSY1, BoxKind::WatermarkOffset},
        {mark.TSY2, BoxKind::WatermarkExtent},
        {mark.TSY3, BoxKind::WatermarkExtent},
        {mark.TSY4, BoxKind::WatermarkOffset},
        {mark.TSY5, BoxKind::WatermarkOffset},
        {mark.TSY6, BoxKind::WatermarkExtent},
        {mark.TSY7, BoxKind::WatermarkExtent},
        {mark.TSYPos0, BoxKind::TextSpan},
        {mark.TSYPos1, BoxKind::TextSpan},
        {mark.TAngle, BoxKind::TextAngle},
        {mark.TSYTxt, BoxKind::WatermarkText},
    };
    b.percentDivide = split.ChPercent;
    b.percentCrop = main.ChPercentCut;
    b.perSecond = crop.ChDrawPer;
    b.spanPercent = mark.ChPercent2;
    // TSYPos0 and TSYPos1 also appear in the list above as TextSpan entries.
    b.spanStart = mark.TSYPos0;
    b.spanEnd = mark.TSYPos1;
    return b;
}

} // namespace vtr
