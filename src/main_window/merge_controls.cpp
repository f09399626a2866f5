#include "main_window/merge_controls.h"

#include "job_runner/accel_options.h"
#include "main_window/control_values.h"

namespace vtr {

MergeOptions mergeOptionsFromControls(const QWidget *w, const QString &workDir)
{
    using namespace controls;
    MergeOptions o;
    o.sameSource = isTicked(w, QStringLiteral("ChAllSame"));
    o.mergeName = textOf(w, QStringLiteral("TMergeName"));
    o.size = mergeSize(textOf(w, QStringLiteral("CmbVSize")));
    // The merge counts acceleration only when the box is ticked.
    o.accelerate = isTicked(w, QStringLiteral("ChSpeed"));
    o.accelerator = acceleratorForEntry(textOf(w, QStringLiteral("CmbAcc")), indexOf(w, QStringLiteral("CmbAcc")));
    o.outputFolder = textOf(w, QStringLiteral("LOutDir"));
    o.workDir = workDir;
    return o;
}

} // namespace vtr
