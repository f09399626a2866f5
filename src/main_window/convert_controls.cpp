#include "main_window/convert_controls.h"

#include "job_runner/run_values.h"
#include "main_window/control_values.h"

#include <algorithm>

namespace vtr {

ConvertOptions convertOptionsFromControls(const QWidget *w, const RunValues &run)
{
    using namespace controls;
    ConvertOptions o;
    o.outputFolder = textOf(w, QStringLiteral("LOutDir"));
    o.outType = textOf(w, QStringLiteral("CmbOutType"));
    o.compressOnly = isTicked(w, QStringLiteral("ChCompOnly"));
    o.quality = textOf(w, QStringLiteral("TQ"));
    o.compressArgs = run.compressArgs;
    o.pitchLevel = isTicked(w, QStringLiteral("ChTone")) ? std::max(0, indexOf(w, QStringLiteral("CmbTone"))) : 0;
    o.extractAudio = isTicked(w, QStringLiteral("ChAudio"));
    o.extractSubtitle = isTicked(w, QStringLiteral("ChSubTitle"));
    o.subtitleType = textOf(w, QStringLiteral("CmbSub"));
    o.landscapeToPortrait = isTicked(w, QStringLiteral("ChHToV"));
    o.portrait720x960 = isTicked(w, QStringLiteral("ChSizeMe"));
    o.padColor = run.padColor;
    o.nameAfterSourceDate = isTicked(w, QStringLiteral("ChDateMod"));
    o.keepSourceDate = isTicked(w, QStringLiteral("ChModDate"));
    return o;
}

} // namespace vtr
