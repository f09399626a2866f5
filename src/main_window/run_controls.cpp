#include "main_window/run_controls.h"

#include "ui_fvantorclip.h"

#include "shared/numbers.h"

namespace vtr {

CropInput cropRowInput(const Ui::FVantorclip &main)
{
    const Ui::FVantorclip &ui = main;
    CropInput crop;
    crop.sizeCut = ui.ChSizeCut->isChecked();
    crop.percent = ui.ChPercentCut->isChecked();
    crop.top = leadingNumber(ui.TCutSize0->text());
    crop.bottom = leadingNumber(ui.TCutSize1->text());
    crop.left = leadingNumber(ui.TCutSize2->text());
    crop.right = leadingNumber(ui.TCutSize3->text());
    return crop;
}

AccelChoice accelChoice(const Ui::FVantorclip &main, AccelCount count)
{
    const QCheckBox *speed = main.ChSpeed;
    const QComboBox *list = main.CmbAcc;
    AccelChoice choice;
    // An enabled box means an accelerator was found; the box's own setting
    // counts, not whether the window around it is usable at this moment.
    const bool found = !speed->testAttribute(Qt::WA_ForceDisabled);
    choice.use = speed->isChecked() || (count == AccelCount::TickedOrEnabled && found);
    choice.accelerator = acceleratorForEntry(list->currentText(), list->currentIndex());
    return choice;
}

QString outputFolder(const Ui::FVantorclip &main)
{
    return main.LOutDir->text();
}

} // namespace vtr
