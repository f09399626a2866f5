#pragma once

#include "job_runner/jobs/convert_job.h"

namespace vtr {

class FVantorclip;
struct RunValues;

// The conversion job's options as the conversion page and the output folder
// stand now; CompressArgs and PadColor are the run's values.
ConvertOptions convertOptionsFromControls(const FVantorclip &window, const RunValues &run);

} // namespace vtr
