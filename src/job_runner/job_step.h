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

// What a media output must be, as the probe reads it, to count as made: a
// media file the probe can read to its end, holding the streams the step
// makes, lasting about as long as the step asks and no longer than what its
// inputs hold. A tool can end well and leave a file that is none of this (a
// damaged source, a source replaced while the job runs, a failing volume).
// There is no default: a step states what it makes, and where it knows no
// length it says so with noLength() and a comment why.
class ExpectedMedia {
public:
    // Lasts about `seconds` (0 or less: as noLength()).
    static ExpectedMedia lasting(bool video, bool audio, double seconds)
    {
        return ExpectedMedia(video, audio, seconds);
    }
    // A length the step cannot know.
    static ExpectedMedia noLength(bool video, bool audio) { return ExpectedMedia(video, audio, 0); }
    // Its sound stream alone lasts about this long too (a container as long
    // as asked can hold a sound that ends early).
    ExpectedMedia &soundLasting(double seconds)
    {
        audioSeconds = seconds;
        return *this;
    }
    // The same of its picture (a picture that ends early under a sound as
    // long as asked).
    ExpectedMedia &pictureLasting(double seconds)
    {
        videoSeconds = seconds;
        return *this;
    }
    // It passes on the sound (the picture) its command's inputs hold: a
    // sound (picture) is asked for when one of them holds one, as the runner
    // reads them, so a tool that drops the stream fails the step whatever the
    // row says of its source.
    ExpectedMedia &keepsSound(bool keeps = true)
    {
        keepSound = keeps;
        return *this;
    }
    ExpectedMedia &keepsPicture(bool keeps = true)
    {
        keepPicture = keeps;
        return *this;
    }
    // Cut out of `source` by a stream copy, which can only begin at a key
    // frame: the output starts at the key frame before the asked start and so
    // holds some of what comes before it. `removedBefore` is what it must not
    // hold there: the trimmed head, the span cut out, the piece before (0 for
    // a cut from the source's start). Holding much of it is a cut that landed
    // far from where it was asked (key frames far apart), which only a
    // precise cut makes; the check names `source` then.
    ExpectedMedia &cutByStreamCopy(bool copy, const QString &source, double removedBefore)
    {
        streamCopyCut = copy;
        cutSource = source;
        cutHead = removedBefore > 0 ? removedBefore : 0;
        return *this;
    }

    bool video = false;         // holds a video stream
    bool audio = false;         // holds an audio stream
    double seconds = 0;         // lasts about this long; 0: a length the step cannot know
    double audioSeconds = 0;    // its sound stream lasts about this long; 0: not asked
    double videoSeconds = 0;    // its picture lasts about this long; 0: not asked
    bool keepSound = false;     // holds a sound when its command's inputs hold one
    bool keepPicture = false;   // holds a picture when its command's inputs hold one
    bool streamCopyCut = false; // holding little of what precedes its start
    QString cutSource;          // the file a stream-copy cut comes from
    double cutHead = 0;         // what precedes a stream-copy cut's start and must stay out

private:
    ExpectedMedia(bool v, bool a, double s)
        : video(v)
        , audio(a)
        , seconds(s > 0 ? s : 0)
    {
    }
};

// What one output of a step must be. Every output a step's commands write
// has one: the runner refuses a step that names an output it says nothing of.
struct OutputRule {
    enum class Kind {
        Media, // read by the probe and judged (ExpectedMedia)
        File,  // no media file the probe reads (a picture, a subtitle file): there and not empty
    };
    QString path; // as the command names it
    Kind kind = Kind::File;
    std::optional<ExpectedMedia> media; // for Kind::Media
    // An output smaller than this is left out: not put in place, nothing it
    // would replace touched, the step not failed (StepOutcome::leftOut).
    qint64 leftOutBelowBytes = 0;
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
    // Where status panel 4 shows the row counter given to
    // JobRunner::beginRow(); the status cell never shows it.
    RowCounter rowCounter = RowCounter::None;

    // Fixed-name files the step makes anew: removed before the step runs, so
    // nothing stale is taken for its result. Those in the work folder are the
    // job's intermediates, removed when the job ends; every output of a step
    // that must go with the job is named here.
    QStringList tempFiles;

    // When concatListPath is set, concatEntries are written there as a concat
    // list before the run; a list that cannot be written fails the step.
    QString concatListPath;
    QStringList concatEntries;

    // What each output of the commands must be (see OutputRule): a media
    // output by its ExpectedMedia, another file by expectFile(). A picture
    // sequence's pattern is a value, no output.
    QList<OutputRule> outputRules;
    JobStep &expect(const QString &output, const ExpectedMedia &media)
    {
        outputRules.append({output, OutputRule::Kind::Media, media, 0});
        return *this;
    }
    JobStep &expectFile(const QString &output)
    {
        outputRules.append({output, OutputRule::Kind::File, std::nullopt, 0});
        return *this;
    }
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
