#pragma once

#include "job_runner/row_status.h"
#include "shared/app_state.h"
#include "shared/tool_command.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace vtr {

// Something the runner does once a step's tool runs have ended well.
struct PostAction {
    enum class Kind {
        CopyFileDate, // CopyFileDate(from, to): the source's date onto the output
    };
    Kind kind = Kind::CopyFileDate;
    QString from;
    QString to;
};

// What a step's main output must be, as the probe reads it, to count as
// made: a media file the probe can read to its end, holding the streams the
// step makes and lasting about as long as the step asks. A tool can end well
// and leave a file that is none of this (a damaged source, a failing volume).
struct ExpectedMedia {
    bool video = false; // holds a video stream
    bool audio = false; // holds an audio stream
    double seconds = 0; // lasts about this long; 0: a length the step cannot know
};

// One step of a job: one or more runs of the same tool, started back to back
// in the work folder and waited for together (most steps have one command),
// with what the runner does around them. Relative paths count from the work
// folder.
struct JobStep {
    QString toolName = kToolExe; // VtrMediaTool.exe, or VtrMediaTool64.exe for precise cuts
    QList<ToolCommand> commands;

    // Status texts: the cell shows stage + progress + "；" + FileElapsed while
    // the tool runs, doneText + progress + "；" + FileElapsed after a good run.
    QString stage;
    QString doneText;

    // Progress shown after the stage, first that applies: progressText as it
    // is (a piece number); progressOf() at each poll (a picture count); the
    // summed size of sizePaths in sizeUnit; the size of the first output of
    // the last command.
    QString progressText;
    std::function<QString()> progressOf;
    QStringList sizePaths;
    SizeUnit sizeUnit = SizeUnit::Mb;

    // Fixed-name files the step makes anew: removed before the step runs, so
    // nothing stale is taken for its result. Those in the work folder are the
    // job's intermediates, removed when the job ends; every output of a step
    // that must go with the job is named here.
    QStringList tempFiles;

    // When concatListPath is set, concatEntries are written there as a concat
    // list before the run; a list that cannot be written fails the step.
    QString concatListPath;
    QStringList concatEntries;

    // After a run that went well every output must exist and hold data; off
    // for outputs that are patterns (picture sequences).
    bool expectOutputs = true;
    // When set, the main output is read by the probe before it is put in
    // place, and the step fails unless it is what this says (output_check.h);
    // none for outputs that are no media file the probe reads (pictures,
    // subtitle files).
    std::optional<ExpectedMedia> expectMedia;
    // Where a step whose outputs are patterns writes (a picture sequence's
    // folder): what its messages name, a full disk's among them.
    QString writesInto;

    QList<PostAction> postActions; // run after a good run, in order
};

// The step's main output: the first output of its last command (empty when
// it names none). Its size is the default progress.
inline QString mainOutput(const JobStep &step)
{
    if (step.commands.isEmpty() || step.commands.last().outputs().isEmpty())
        return {};
    return step.commands.last().outputs().first();
}

// The steps of one row (or of one join), or why nothing can run.
struct StepPlan {
    QList<JobStep> steps;
    QString error; // a message for the user; steps is empty when set
    bool ok() const { return error.isEmpty(); }
};

} // namespace vtr
