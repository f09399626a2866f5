#pragma once

#include "job_runner/accel_options.h"
#include "job_runner/job_step.h"
#include "job_runner/media_row.h"
#include "job_runner/jobs/trim_job.h"

#include <QString>
#include <QStringList>

namespace vtr {

// Cutting one span out of the middle of a row's video: the part before the
// span and the part after it go into the work folder ("Head.<ext>",
// "End.<ext>"), the list file names them, and a stream-copy join writes the
// output under the row's name into the output folder.
struct MiddleCutOptions {
    qint64 spanStartMs = 3000;  // TReCut(2): start of the span
    qint64 spanLengthMs = 3000; // TReCut(3): length of the span
    bool precise = false;       // ChCutAcc2 "精确裁剪"
    AccelChoice accel;          // ChSpeed ticked, or merely enabled; only the precise cut uses it
    QString cropArgs;           // CropArgs of the row, set by the crop job: empty or not chooses the commands
    QString outputDir;          // LOutDir
    QString workDir;            // WorkDir: the parts and the list file
    FileSet protectedPaths;     // every source of the run: never a part or the output
};

struct MiddleCutPlan {
    // The commands of the parts: 'A' stream copy, 'B' sound copied and picture
    // re-encoded, 'C' both re-encoded, 'D' Intel, 'E' NVIDIA.
    QChar pair;
    QString spanStart; // {s}
    QString partEnd;   // {e}: where the part after the span begins
    // The parts: one step whose commands start back to back and are waited
    // for together; its progress is the summed size of the parts. A part of
    // no length is left out: the span starting at 0 needs no head part, a
    // span reaching the known end of the video no end part.
    JobStep parts;
    // The join; its concat list (the parts, in order) is written before it runs.
    JobStep join;
    QString error; // why the row cannot run; nothing to run then
    bool ok() const { return error.isEmpty(); }
};

// The row's duration (0 when unknown) bounds the span.
MiddleCutPlan buildMiddleCutPlan(const MiddleCutOptions &options, const MediaRow &row);

} // namespace vtr
