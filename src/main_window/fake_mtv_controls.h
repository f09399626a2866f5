#pragma once

#include "job_runner/jobs/fake_mtv_job.h"

#include <QColor>

namespace vtr {

struct JobControls;
struct RunValues;

// The fake-MTV page's options (with the side lists, the lyrics font and
// colour, the watermark page's angle and the run's keyword lists), read once
// per run.
FakeMtvOptions fakeMtvOptionsFromControls(const JobControls &controls, const RunValues &run);

// A colour as the platform's colour number: red in the lowest byte.
quint32 colourNumber(const QColor &colour);

} // namespace vtr
