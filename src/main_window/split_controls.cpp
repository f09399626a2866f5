#include "main_window/split_controls.h"

#include "job_runner/accel_options.h"
#include "main_window/control_values.h"
#include "shared/numbers.h"

namespace vtr {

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
    const AccelOptions accel = accelOptionsForEntry(textOf(w, QStringLiteral("CmbAcc")), indexOf(w, QStringLiteral("CmbAcc")));
    o.decoderOptions = accel.beforeInput;
    o.encoderOptions = accel.beforeOutput;
    o.outputFolder = textOf(w, QStringLiteral("LOutDir"));
    return o;
}

} // namespace vtr
