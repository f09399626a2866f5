#pragma once

#include "job_runner/jobs/watermark_job.h"

namespace vtr {

struct JobControls;

// The watermark job's options as the watermark page and the window's boxes
// stand now. The colour block counts only while the removal settings are
// usable (none of the adding boxes ticked).
WatermarkOptions watermarkOptionsFromControls(const JobControls &controls);

// The picture library and the ASS builder bound for the job.
WatermarkWork watermarkWork(const JobControls &controls);

} // namespace vtr
