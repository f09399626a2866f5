#pragma once

#include "job_runner/jobs/convert_job.h"

class QWidget;

namespace vtr {

struct RunValues;

// The conversion job's options as the conversion page and the output folder
// stand now; CompressArgs and PadColor are the run's values.
ConvertOptions convertOptionsFromControls(const QWidget *window, const RunValues &run);

} // namespace vtr
