#pragma once

#include "job_runner/accel_options.h"
#include "job_runner/job_step.h"
#include "job_runner/media_row.h"
#include "shared/file_set.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace vtr {

// Head and tail trimming, with the row's crop. The output takes the row's
// name and extension; the times count from the row's duration.
struct TrimOptions {
    bool trimHead = true;  // ChReHead "裁剪片头"
    qint64 headMs = 3000;  // TReCut(0)
    bool trimTail = false; // ChReEnd "裁剪片尾"
    qint64 tailMs = 3000;  // TReCut(1)
    bool precise = false;  // ChCutAcc2 "精确裁剪": re-encode with the 64-bit tool
    AccelChoice accel;     // ChSpeed ticked, or merely enabled; only the precise cut uses it
    QString cropArgs;      // CropArgs of the row, set by the crop job; blank: no crop
    QString outputDir;     // LOutDir
    // Files the output must never name (every source of the run); the output
    // then gets "_1", "_2", ... after its name.
    FileSet protectedPaths;
};

// Status texts of the crop page's cuts.
inline const QString kCutStage = QStringLiteral("裁剪中...");
inline const QString kCutDone = QStringLiteral("裁剪Ok");

struct TrimPlan {
    JobStep step;
    double start = 0;         // {t0}
    double length = 0;        // {len}
    bool accelerated = false; // the command uses the accelerator's options
    QString error;            // why the row cannot run; step is empty then
    bool ok() const { return error.isEmpty(); }
};

TrimPlan buildTrimPlan(const TrimOptions &options, const MediaRow &row);

// Video to pictures: JPEG pictures of a row in a folder named after the
// row (its name without extension) inside the output folder.
struct PictureOptions {
    bool perSecond = true; // ChDrawPer "按每秒截取": a rate per second, else a count per video
    int frames = 10;       // TFrames: pictures per second, or per video
    QString outputDir;     // LOutDir
    // Picture folders an earlier row of this run has filled: a row of the
    // same name then takes "<name>_1", "<name>_2", ... so that no picture of
    // the run is written over.
    FileSet filledFolders;
};

struct PicturePlan {
    QString folder;      // {dir}, created when missing (preparePictureFolder); "_1" ... as filledFolders asks
    QString writeFolder; // where the steps write: folder, or the staging folder given
    bool perSecond = true;
    int rate = 0;             // per second: TFrames within 1 to 30
    double expectedCount = 0; // per second: duration × rate, rounded to a whole number
    double step = 0;          // per video: seconds between pictures
    QString framesText;       // TFrames as shown in the status texts
    // Per second: one step writing a numbered sequence; its progress is the
    // number of files in the folder + "/" + the expected count (which follows
    // the count when that is higher). Per video: one step per picture with the
    // progress "k/TFrames". Both stages read "截图中..." and "转换中..." and
    // end with "Ok！" + pictures + "/" + expected count or TFrames.
    QList<JobStep> steps;
    // Per video, one per step: the picture copied under the step's name when
    // the tool wrote none (the one before it; empty for the first).
    QStringList fillFrom;
    QString error;
    bool ok() const { return error.isEmpty(); }
};

// writeFolder: where the steps write the pictures (a staging folder the job
// moves them from after a good row); empty: the picture folder itself.
PicturePlan buildPicturePlan(const PictureOptions &options, const MediaRow &row, const QString &writeFolder = {});

// The number of files in a picture folder (0 when it is not there).
qsizetype pictureCount(const QString &folder);

// Creates the picture folder with all missing levels. False, with a message,
// when a file stands in its place or the folder cannot be made.
bool preparePictureFolder(const QString &folder, QString *error = nullptr);

} // namespace vtr
