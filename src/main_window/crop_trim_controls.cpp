/*
 * Gathers the crop page's boxes, the crop row, the acceleration choice and the output folder into
 * CropTrimOptions for its three parts: pictures, middle cut, and head and tail trim. The middle
 * cut and the trim share one precise-cut tick and one acceleration choice, read once, and all
 * three parts share one output folder.
 */
#include "main_window/crop_trim_controls.h"

#include "ui_page_crop_trim.h"

#include "job_runner/option_args.h"
#include "main_window/job_controls.h"
#include "main_window/run_controls.h"
#include "shared/numbers.h"

#include <algorithm>
#include <cmath>

namespace vtr {

namespace {

// The whole number of a box (milliseconds, a count): its leading number, 0
// when it holds none.
qint64 wholeNumberOf(const QLineEdit *box)
{
    const double value = leadingNumber(box->text());
    // Non-finite values, and values of 1e12 or more in size, read as 0. The cast drops the
    // fraction toward zero, so a value of 1500.7 gives 1500.
    return std::isfinite(value) && std::fabs(value) < 1e12 ? static_cast<qint64>(value) : 0;
}

} // namespace

CropTrimOptions cropTrimOptionsFromControls(const JobControls &controls, const QString &workDir)
{
    const Ui::PageCropTrim &page = controls.cropTrim;
    CropTrimOptions o;
    o.crop = cropRowInput(controls.main);
    // No selection (-1) counts as entry 0.
    o.crop.cutIndex = std::max(0, page.CmbCut->currentIndex());
    o.crop.forcedSizeArg = forcedSizeArg(o.crop.cutIndex, page.ChForce->isChecked());

    const bool precise = page.ChCutAcc2->isChecked();
    const AccelChoice accel = accelChoice(controls.main, AccelCount::TickedOrEnabled);
    const QString outputDir = outputFolder(controls.main);

    o.pictures = page.ChFrame->isChecked();
    o.pictureOptions.perSecond = page.ChDrawPer->isChecked();
    // The frame count is held to 0..100000 before the narrowing cast to int.
    o.pictureOptions.frames = static_cast<int>(std::clamp<qint64>(wholeNumberOf(page.TFrames), 0, 100000));
    o.pictureOptions.outputDir = outputDir;

    o.middleCut = page.ChReMid->isChecked();
    o.middle.spanStartMs = wholeNumberOf(page.TReCut2);
    o.middle.spanLengthMs = wholeNumberOf(page.TReCut3);
    o.middle.precise = precise;
    o.middle.accel = accel;
    o.middle.outputDir = outputDir;
    o.middle.workDir = workDir;

    o.trim.trimHead = page.ChReHead->isChecked();
    o.trim.headMs = wholeNumberOf(page.TReCut0);
    o.trim.trimTail = page.ChReEnd->isChecked();
    o.trim.tailMs = wholeNumberOf(page.TReCut1);
    o.trim.precise = precise;
    o.trim.accel = accel;
    o.trim.outputDir = outputDir;
    return o;
}

} // namespace vtr
