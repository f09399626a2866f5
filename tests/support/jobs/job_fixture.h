#pragma once

// For the tests of the job runner and everything above it: a step run the way
// a job runs it, and media rows as the media list makes them.

#include "job_runner/job_step.h"
#include "job_runner/media_row.h"
#include "job_runner/row_status.h"
#include "test_support.h"

#include <QString>
#include <QStringList>

namespace vtr::test {

// Runs one job step through JobRunner with the work folder as the tool's
// working folder; the runnable tool copies are put there first when missing.
// protectedInputs: the files no output may name.
StepOutcome runJobStep(const JobStep &step, const QString &workDir, const QStringList &protectedInputs = {});

// A media row for a file: name, extension and folder from the path, the
// numbers as given (as the media list would have probed them).
MediaRow mediaRow(const QString &path, double duration = 0, int width = 0, int height = 0);
// The row the media list makes for a file it adds, with what the probe finds.
MediaRow probedRow(const QString &path);

} // namespace vtr::test
