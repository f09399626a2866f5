/*
 * Reads the merge page and the main window's shared controls into one MergeOptions value for the
 * merge job, as the controls stand at the moment of the call.
 */
#include "main_window/merge_controls.h"

#include "ui_page_merge.h"

#include "main_window/job_controls.h"
#include "main_window/run_controls.h"

namespace vtr {

MergeOptions mergeOptionsFromControls(const JobControls &controls, const QString &workDir)
{
    const Ui::PageMerge &page = controls.merge;
    MergeOptions o;
    o.sameSource = page.ChAllSame->isChecked();
    o.mergeName = page.TMergeName->text();
    // mergeSize is given the list's text, not its index.
    o.size = mergeSize(page.CmbVSize->currentText());
    // The merge counts acceleration only when the box is ticked.
    o.accel = accelChoice(controls.main, AccelCount::Ticked);
    o.outputFolder = outputFolder(controls.main);
    o.workDir = workDir;
    return o;
}

} // namespace vtr
