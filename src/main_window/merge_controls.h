#pragma once

#include "job_runner/jobs/merge_job.h"

namespace vtr {

struct JobControls;

// The merge job's options as the merge page, the acceleration boxes and the
// output folder stand now; workDir holds the list file and the intermediates.
MergeOptions mergeOptionsFromControls(const JobControls &controls, const QString &workDir);

} // namespace vtr
