#pragma once

#include "job_runner/jobs/crop_trim_job.h"

namespace vtr {

struct JobControls;

// The crop page's options as the page, the crop row below the tabs, the
// acceleration boxes and the output folder stand now; workDir holds the
// middle cut's parts and list file.
CropTrimOptions cropTrimOptionsFromControls(const JobControls &controls, const QString &workDir);

} // namespace vtr
