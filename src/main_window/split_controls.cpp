#include "main_window/split_controls.h"

#include "ui_page_split.h"

#include "main_window/job_controls.h"
#include "main_window/run_controls.h"
#include "shared/numbers.h"

namespace vtr {

SplitOptions splitOptionsFromControls(const JobControls &controls)
{
    const Ui::PageSplit &page = controls.split;
    SplitOptions o;
    o.pieceSeconds = leadingNumber(page.CmbSegLength->currentText());
    o.equalParts = page.ChDivNum->isChecked();
    o.parts = leadingNumber(page.TDivNum->text());
    o.percent = page.ChPercent->isChecked();
    // The size the box shows: a list entry or a typed size (a typed text
    // selects no entry); the first entry keeps the source's size.
    if (page.CmbSize->currentText() != page.CmbSize->itemText(0))
        o.size = page.CmbSize->currentText();
    o.mute = page.ChMute->isChecked();
    o.preciseCut = page.ChCutAcc->isChecked();
    o.crop = cropRowInput(controls.main);
    o.accel = accelChoice(controls.main, AccelCount::TickedOrEnabled);
    o.outputFolder = outputFolder(controls.main);
    return o;
}

} // namespace vtr
