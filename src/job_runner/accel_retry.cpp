/*
 * Runs a step accelerated when the run still allows it, and judges the result. It falls back once
 * to the plain build when the accelerated output is not usable.
 */
#include "job_runner/accel_retry.h"

#include "job_runner/job_runner.h"
#include "job_runner/run_values.h"
#include "shared/media_probe.h"

namespace vtr {

bool accelRunUsable(const StepOutcome &outcome, double mainOutputSeconds)
{
    return rowStateFrom(outcome) == RowState::Ok && mainOutputSeconds > 0;
}

AccelRun runWithAccelRetry(JobRunner &runner, RunValues &run, bool wantsAccel,
                           const std::function<JobStep(bool accelerate)> &build,
                           const std::function<bool(const AccelRun &)> &usable)
{
    const bool accelerate = wantsAccel && !run.accelFailed;
    AccelRun ran;
    ran.step = build(accelerate);
    ran.outcome = runner.runStep(ran.step);
    // A stop or refusal is returned as it is: running again without acceleration would not help.
    if (!accelerate || ran.outcome.stopped || !ran.outcome.refusal.isEmpty())
        return ran;
    // The output is probed only after an Ok run; any other run gets 0 seconds and is unusable.
    const bool ok = usable ? usable(ran)
                           : accelRunUsable(ran.outcome, rowStateFrom(ran.outcome) == RowState::Ok
                                                             ? GetMediaDuration(mainOutput(ran.step))
                                                             : 0.0);
    if (ok)
        return ran;
    // Set before the retry, so that every later call in this run skips acceleration.
    run.accelFailed = true;
    ran.step = build(false);
    ran.outcome = runner.runStep(ran.step);
    return ran;
}

} // namespace vtr
