#pragma once

#include "job_runner/accel_options.h"
#include "job_runner/crop_args.h"

#include <QString>

namespace Ui {
class FVantorclip;
}

namespace vtr {

// Controls outside the option pages that several job types read; each is
// read here and nowhere else.

// The crop row below the tabs: ChSizeCut, ChPercentCut and TCutSize0..3 (a
// box without a leading number reads 0). The preset, the forced size and the
// frame size are left for the job type to fill.
CropInput cropRowInput(const Ui::FVantorclip &main);

// How a job counts the acceleration box ChSpeed.
enum class AccelCount {
    TickedOrEnabled, // the jobs that cut precisely: ticked, or merely enabled
    Ticked,          // the merge: only when ticked
};
// ChSpeed as the job counts it, with the accelerator of the CmbAcc entry
// (acceleratorForEntry).
AccelChoice accelChoice(const Ui::FVantorclip &main, AccelCount count);

// LOutDir's caption.
QString outputFolder(const Ui::FVantorclip &main);

} // namespace vtr
