#include "main_window/merge_controls.h"

#include "ui_page_merge.h"

#include "main_window/fvantorclip.h"
#include "main_window/option_pages.h"
#include "main_window/page_merge.h"
#include "main_window/run_controls.h"

namespace vtr {

MergeOptions mergeOptionsFromControls(const FVantorclip &window, const QString &workDir)
{
    const Ui::PageMerge &page = *window.pages()->merge()->ui();
    MergeOptions o;
    o.sameSource = page.ChAllSame->isChecked();
    o.mergeName = page.TMergeName->text();
    o.size = mergeSize(page.CmbVSize->currentText());
    // The merge counts acceleration only when the box is ticked.
    o.accel = accelChoice(window, AccelCount::Ticked);
    o.outputFolder = outputFolder(window);
    o.workDir = workDir;
    return o;
}

} // namespace vtr
