#pragma once

#include "job_runner/job_step.h"
#include "job_runner/row_status.h"

#include <functional>

namespace vtr {

class JobRunner;
struct RunValues;

// A step as it ran, and how it ended.
struct AccelRun {
    JobStep step;
    StepOutcome outcome;
};

// What an accelerated run must leave to count: it went well and its main
// output has a duration (without a working accelerator the tool may end well
// and leave an empty file).
bool accelRunUsable(const StepOutcome &outcome, double mainOutputSeconds);

// Runs one step with acceleration, and again without when the accelerator
// could not do it. build(true) gives the accelerated step, build(false) the
// one without. With wantsAccel false, or once run.accelFailed is set, only
// build(false) runs. An accelerated run that was neither stopped nor refused
// but is not usable (by default accelRunUsable on the step's main output)
// sets run.accelFailed, so the rest of the run goes without, and the step
// built without acceleration runs at once.
AccelRun runWithAccelRetry(JobRunner &runner, RunValues &run, bool wantsAccel,
                           const std::function<JobStep(bool accelerate)> &build,
                           const std::function<bool(const AccelRun &)> &usable = {});

} // namespace vtr
