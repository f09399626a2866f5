#include "main_window/crop_trim_controls.h"

#include "job_runner/option_args.h"
#include "main_window/control_values.h"
#include "shared/numbers.h"

#include <algorithm>
#include <cmath>

namespace vtr {

namespace {

// The whole number of a box (milliseconds, a count): its leading number, 0
// when it holds none.
qint64 wholeNumberOf(const QWidget *w, const QString &name)
{
    const double value = leadingNumber(controls::textOf(w, name));
    return std::isfinite(value) && std::fabs(value) < 1e12 ? static_cast<qint64>(value) : 0;
}

} // namespace

CropTrimOptions cropTrimOptionsFromControls(const QWidget *w, const QString &workDir)
{
    using namespace controls;
    CropTrimOptions o;
    CropInput &crop = o.crop;
    crop.sizeCut = isTicked(w, QStringLiteral("ChSizeCut"));
    crop.cutIndex = std::max(0, indexOf(w, QStringLiteral("CmbCut")));
    crop.percent = isTicked(w, QStringLiteral("ChPercentCut"));
    crop.top = leadingNumber(textOf(w, QStringLiteral("TCutSize0")));
    crop.bottom = leadingNumber(textOf(w, QStringLiteral("TCutSize1")));
    crop.left = leadingNumber(textOf(w, QStringLiteral("TCutSize2")));
    crop.right = leadingNumber(textOf(w, QStringLiteral("TCutSize3")));
    crop.forcedSizeArg = forcedSizeArg(crop.cutIndex, isTicked(w, QStringLiteral("ChForce")));

    o.pictures = isTicked(w, QStringLiteral("ChFrame"));
    o.perSecond = isTicked(w, QStringLiteral("ChDrawPer"));
    o.frames = static_cast<int>(std::clamp<qint64>(wholeNumberOf(w, QStringLiteral("TFrames")), 0, 100000));
    o.middleCut = isTicked(w, QStringLiteral("ChReMid"));
    o.spanStartMs = wholeNumberOf(w, QStringLiteral("TReCut2"));
    o.spanLengthMs = wholeNumberOf(w, QStringLiteral("TReCut3"));
    o.trimHead = isTicked(w, QStringLiteral("ChReHead"));
    o.headMs = wholeNumberOf(w, QStringLiteral("TReCut0"));
    o.trimTail = isTicked(w, QStringLiteral("ChReEnd"));
    o.tailMs = wholeNumberOf(w, QStringLiteral("TReCut1"));

    o.precise = isTicked(w, QStringLiteral("ChCutAcc2"));
    o.accelerate = isTicked(w, QStringLiteral("ChSpeed")) || isEnabled(w, QStringLiteral("ChSpeed"));
    o.accelerator = acceleratorForEntry(textOf(w, QStringLiteral("CmbAcc")), indexOf(w, QStringLiteral("CmbAcc")));
    o.outputDir = textOf(w, QStringLiteral("LOutDir"));
    o.workDir = workDir;
    return o;
}

} // namespace vtr
