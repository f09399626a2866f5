/*
 * Copies the conversion page's current control states into a ConvertOptions value for the
 * conversion job. The output folder comes from the main controls, and the compression arguments
 * and pad colour come from the RunValues the caller filled before the run.
 */
#include "main_window/convert_controls.h"

#include "ui_page_convert.h"

#include "job_runner/run_values.h"
#include "main_window/job_controls.h"
#include "main_window/run_controls.h"

#include <algorithm>

namespace vtr {

ConvertOptions convertOptionsFromControls(const JobControls &controls, const RunValues &run)
{
    const Ui::PageConvert &page = controls.convert;
    ConvertOptions o;
    o.outputFolder = outputFolder(controls.main);
    o.outType = page.CmbOutType->currentText();
    o.compressOnly = page.ChCompOnly->isChecked();
    o.quality = page.TQ->text();
    o.compressArgs = run.compressArgs;
    // The pitch level is 0 when its box is unticked, and also when it is ticked with no entry
    // selected (index -1).
    o.pitchLevel = page.ChTone->isChecked() ? std::max(0, page.CmbTone->currentIndex()) : 0;
    o.extractAudio = page.ChAudio->isChecked();
    o.extractSubtitle = page.ChSubTitle->isChecked();
    o.subtitleType = page.CmbSub->currentText();
    o.landscapeToPortrait = page.ChHToV->isChecked();
    o.portrait720x960 = page.ChSizeMe->isChecked();
    o.padColor = run.padColor;
    o.nameAfterSourceDate = page.ChDateMod->isChecked();
    o.keepSourceDate = page.ChModDate->isChecked();
    return o;
}

} // namespace vtr
