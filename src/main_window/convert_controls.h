#pragma once

#include "job_runner/jobs/convert_job.h"

namespace vtr {

struct JobControls;
struct RunValues;

// The conversion job's options as the conversion page and the output folder
// stand now; CompressArgs and PadColor are the run's values.
ConvertOptions convertOptionsFromControls(const JobControls &controls, const RunValues &run);

} // namespace vtr
