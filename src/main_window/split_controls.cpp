#include "main_window/split_controls.h"

#include "ui_page_split.h"

#include "main_window/fvantorclip.h"
#include "main_window/option_pages.h"
#include "main_window/page_split.h"
#include "main_window/run_controls.h"
#include "shared/numbers.h"

namespace vtr {

SplitOptions splitOptionsFromControls(const FVantorclip &window)
{
    const Ui::PageSplit &page = *window.pages()->split()->ui();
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
    o.crop = cropRowInput(window);
    o.accel = accelChoice(window, AccelCount::TickedOrEnabled);
    o.outputFolder = outputFolder(window);
    return o;
}

} // namespace vtr
