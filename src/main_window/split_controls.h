#pragma once

#include "job_runner/jobs/split_job.h"

namespace vtr {

struct JobControls;

// The split job's options as the split page, the crop row, the acceleration
// boxes and the output folder stand now.
SplitOptions splitOptionsFromControls(const JobControls &controls);

} // namespace vtr
