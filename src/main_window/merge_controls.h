#pragma once

#include "job_runner/jobs/merge_job.h"

namespace vtr {

class FVantorclip;

// The merge job's options as the merge page, the acceleration boxes and the
// output folder stand now; workDir holds the list file and the intermediates.
MergeOptions mergeOptionsFromControls(const FVantorclip &window, const QString &workDir);

} // namespace vtr
