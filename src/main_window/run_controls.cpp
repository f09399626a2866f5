#include "main_window/run_controls.h"

#include "ui_fvantorclip.h"

#include "main_window/fvantorclip.h"
#include "shared/numbers.h"

namespace vtr {

CropInput cropRowInput(const FVantorclip &window)
{
    const Ui::FVantorclip &ui = *window.ui();
    CropInput crop;
    crop.sizeCut = ui.ChSizeCut->isChecked();
    crop.percent = ui.ChPercentCut->isChecked();
    crop.top = leadingNumber(ui.TCutSize0->text());
    crop.bottom = leadingNumber(ui.TCutSize1->text());
    crop.left = leadingNumber(ui.TCutSize2->text());
    crop.right = leadingNumber(ui.TCutSize3->text());
    return crop;
}

AccelChoice accelChoice(const FVantorclip &window, AccelCount count)
{
    const QCheckBox *speed = window.ui()->ChSpeed;
    const QComboBox *list = window.ui()->CmbAcc;
    AccelChoice choice;
    // An enabled box means an accelerator was found; the box's own setting
    // counts, not whether the window around it is usable at this moment.
    const bool found = !speed->testAttribute(Qt::WA_ForceDisabled);
    choice.use = speed->isChecked() || (count == AccelCount::TickedOrEnabled && found);
    choice.accelerator = acceleratorForEntry(list->currentText(), list->currentIndex());
    return choice;
}

QString outputFolder(const FVantorclip &window)
{
    return window.ui()->LOutDir->text();
}

} // namespace vtr
