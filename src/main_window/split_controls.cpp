#include "main_window/split_controls.h"

#include "main_window/control_values.h"
#include "shared/numbers.h"

namespace vtr {

namespace {

// The accelerator option texts for a position of CmbAcc (0: Intel Quick Sync,
// any other: NVIDIA). To be replaced by accelOptions() once that is in.
void fillAccelTexts(int accelIndex, SplitOptions &options)
{
    if (accelIndex == 0) {
        options.decoderOptions = QStringLiteral("-c:v h264_qsv  -noautorotate  ");
        options.encoderOptions = QStringLiteral("  -c:v h264_qsv ");
    } else {
        options.decoderOptions = QStringLiteral(" -c:v h264_cuvid   -noautorotate ");
        options.encoderOptions = QStringLiteral(" -c:v h264_nvenc ");
    }
}

} // namespace

SplitOptions splitOptionsFromControls(const QWidget *w)
{
    using namespace controls;
    SplitOptions o;
    o.pieceSeconds = leadingNumber(textOf(w, QStringLiteral("CmbSegLength")));
    o.equalParts = isTicked(w, QStringLiteral("ChDivNum"));
    o.parts = leadingNumber(textOf(w, QStringLiteral("TDivNum")));
    o.percent = isTicked(w, QStringLiteral("ChPercent"));
    if (indexOf(w, QStringLiteral("CmbSize")) > 0)
        o.size = textOf(w, QStringLiteral("CmbSize"));
    o.mute = isTicked(w, QStringLiteral("ChMute"));
    o.preciseCut = isTicked(w, QStringLiteral("ChCutAcc"));
    o.crop = isTicked(w, QStringLiteral("ChSizeCut"));
    o.cropMargins.percent = isTicked(w, QStringLiteral("ChPercentCut"));
    o.cropMargins.top = leadingNumber(textOf(w, QStringLiteral("TCutSize0")));
    o.cropMargins.bottom = leadingNumber(textOf(w, QStringLiteral("TCutSize1")));
    o.cropMargins.left = leadingNumber(textOf(w, QStringLiteral("TCutSize2")));
    o.cropMargins.right = leadingNumber(textOf(w, QStringLiteral("TCutSize3")));
    o.accelInUse = isTicked(w, QStringLiteral("ChSpeed")) || isEnabled(w, QStringLiteral("ChSpeed"));
    fillAccelTexts(indexOf(w, QStringLiteral("CmbAcc")), o);
    o.outputFolder = textOf(w, QStringLiteral("LOutDir"));
    return o;
}

} // namespace vtr
