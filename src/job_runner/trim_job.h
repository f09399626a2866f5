#pragma once

#include "shared/app_state.h"
#include "shared/tool_command.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace vtr {

// One run of the media tool for a row of the crop page, with what the runner
// does around it. The tool runs in the work folder.
struct CropTrimStep {
    QString toolName = kToolExe; // kToolExe or kToolExe64
    ToolCommand command;
    // Status while the tool runs. The cell shows stage + progress + "；" +
    // FileElapsed, panel 4 panelStage + progress + "；" + TotalElapsed. The
    // progress is the summed size of sizePaths in Mb; the picture steps name
    // their own progress (see PicturePlan).
    QString stage;
    QString panelStage;
    // Status when the run has ended: doneText + size + "；" + FileElapsed in
    // the cell, panelDoneText + size + "；" + TotalElapsed in panel 4.
    QString doneText;
    QString panelDoneText;
    QString outputPath;        // the file (or picture folder) the run writes
    QStringList sizePaths;     // files whose sizes show the progress
    QStringList removeBefore;  // fixed-name files removed before the run
};

// The path "<outputDir>/<name>.<extension>". When it names one of the
// protected files (the source, or files the run reads), the first of
// "<name>_1.<extension>", "<name>_2.<extension>", ... that names none of them:
// a job never writes over a file it reads.
QString cropTrimOutputPath(const QString &outputDir, const QString &name, const QString &extension,
                           const QStringList &protectedPaths);

// Head and tail trimming of one row, with the row's crop.
struct TrimOptions {
    bool trimHead = true;     // ChReHead "裁剪片头"
    qint64 headMs = 3000;     // TReCut(0)
    bool trimTail = false;    // ChReEnd "裁剪片尾"
    qint64 tailMs = 3000;     // TReCut(1)
    bool precise = false;     // ChCutAcc2 "精确裁剪": re-encode with the 64-bit tool
    bool accelerate = false;  // ChSpeed ticked, or merely enabled
    bool intelAccel = true;   // the selected accelerator is Intel (else NVIDIA)
    bool accelFailed = false; // AccelFailed of the run
    QString cropArgs;         // CropArgs of the row; blank: no crop
    double duration = 0;      // seconds, from the probe
    QString inputPath;        // the row's source file
    QString name;             // the row's name and extension: the output's name
    QString extension;
    QString outputDir;        // LOutDir
};

struct TrimPlan {
    CropTrimStep step;
    double start = 0;         // {t0}
    double length = 0;        // {len}
    bool accelerated = false; // the command uses the accelerator's options
    QString error;            // why the row cannot run; step is empty then
    bool ok() const { return error.isEmpty(); }
};

TrimPlan buildTrimPlan(const TrimOptions &options);

// After a trim run: true when it was an accelerated precise trim whose output
// has no duration. The caller then sets AccelFailed (options.accelFailed) and
// builds and runs the row once more, which now goes without acceleration.
bool trimNeedsRetry(const TrimPlan &plan, double outputDuration);

// Video to pictures for one row: JPEG pictures in a folder named after the
// video inside the output folder.
struct PictureOptions {
    bool perSecond = true; // ChDrawPer "按每秒截取": a rate per second, else a count per video
    int frames = 10;       // TFrames: pictures per second, or per video
    double duration = 0;   // seconds
    QString inputPath;
    QString name;          // the row's name: the picture folder's name
    QString outputDir;     // LOutDir
};

struct PicturePlan {
    QString folder;           // {dir}, created when missing (preparePictureFolder)
    bool perSecond = true;
    int rate = 0;             // per second: TFrames within 1 to 30
    double expectedCount = 0; // per second: duration × rate, not rounded
    double step = 0;          // per video: seconds between pictures
    QString framesText;       // TFrames as shown in the status texts
    // Per second: one step. Its cell reads "截图中..." + count + "/" +
    // expected count, where count is the number of files in the folder.
    // Per video: one step per picture; stage and panelStage carry "k/TFrames".
    // Panel 4 adds "；" + row + "/" + row count in both modes. When all
    // steps have ended the cell reads "Ok！" (per video: "Ok！" + pictures
    // taken + "/" + framesText).
    QList<CropTrimStep> steps;
    // Per video, one per step: the picture copied under the step's name when
    // the tool wrote none (the one before it; empty for the first).
    QStringList fillFrom;
    QString error;
    bool ok() const { return error.isEmpty(); }
};

PicturePlan buildPicturePlan(const PictureOptions &options);

// Creates the picture folder with all missing levels. False, with a message,
// when a file stands in its place or the folder cannot be made.
bool preparePictureFolder(const QString &folder, QString *error = nullptr);

} // namespace vtr
