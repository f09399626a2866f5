#pragma once

#include "job_runner/jobs/merge_job.h"

class QWidget;

namespace vtr {

// The merge job's options as the merge page, the acceleration boxes and the
// output folder stand now; workDir holds the list file and the intermediates.
MergeOptions mergeOptionsFromControls(const QWidget *window, const QString &workDir);

} // namespace vtr
