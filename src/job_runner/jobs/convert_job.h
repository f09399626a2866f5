#pragma once

#include "job_runner/job_step.h"
#include "job_runner/media_row.h"
#include "shared/file_set.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

namespace vtr {

class JobRunner;

// What the conversion job reads from the main window: filled once per run,
// before the first row, by convertOptionsFromControls.
struct ConvertOptions {
    QString outputFolder;                         // caption of LOutDir
    QString outType = QStringLiteral("*.mp4");    // CmbOutType text; the extension from its second character on
    bool compressOnly = false;                    // ChCompOnly: keep the source's own extension
    QString quality = QStringLiteral("0");        // TQ text: the video quality value
    QString compressArgs;                         // CompressArgs: encoder options, empty when ChComp is off
    int pitchLevel = 0;                           // CmbTone entry with ChTone ticked; 0 keeps the pitch
    bool extractAudio = false;                    // ChAudio: the sound as MP3
    bool extractSubtitle = false;                 // ChSubTitle: the subtitle stream
    QString subtitleType = QStringLiteral("srt"); // CmbSub text: "ass", "srt" or "txt"
    bool landscapeToPortrait = false;             // ChHToV
    bool portrait720x960 = true;                  // ChSizeMe: scale the portrait result to 720x960
    QString padColor = QStringLiteral("FF00FF");  // PadColor: six hex digits
    bool nameAfterSourceDate = false;             // ChDateMod: output named after the source's modification time
    bool keepSourceDate = false;                  // ChModDate: the source's date copied onto the output
    FileSet protectedPaths;                       // every source of the run: never written over
};

// What the conversion probes of a row's source before its run, only where
// the command needs it.
struct ConvertFacts {
    QDateTime sourceModified; // the source's modification time; invalid when unknown
    int videoBitrate = 0;     // kb/s; only landscape rows of a portrait conversion use it
    int audioSampleRate = 0;  // Hz, 0 when unknown; the pitch filter is built for it
    QString audioFormat;      // the source's sound format ("PCM", "AAC"); only a command that copies sound asks
};

// Status texts of the conversion. A subtitle extraction from a source without
// a subtitle stream ends as done with kConvertNoSubtitle and no size.
inline const QString kConvertStage = QStringLiteral("转换/压缩/提取中...");
inline const QString kConvertDone = QStringLiteral("转换/压缩/提取OK！");
inline const QString kConvertNoSubtitle = QStringLiteral("转换/压缩/提取OK！无字幕");
// An audio extraction from a source without sound fails with this reason.
inline const QString kConvertNoSound = QStringLiteral("源文件没有音频");

// True when the row is turned from landscape into portrait (a landscape row
// converted to a type that holds pictures): the job then probes the input's
// video bit rate into ConvertFacts::videoBitrate.
bool convertNeedsBitrate(const ConvertOptions &options, const MediaRow &row);

// What a row's output must hold (not for a subtitle extraction, whose file
// the probe does not read): the source's length; sound when sound is
// extracted, a picture when a landscape row is padded into the portrait
// frame. Any other conversion keeps whatever streams its format holds, so it
// asks only for a readable media file.
ExpectedMedia convertExpectedMedia(const ConvertOptions &options, const MediaRow &row);

// True when the row's command may copy the source's sound (the portrait
// command, or no extraction and no pitch filter): the job then probes the
// source's sound format into ConvertFacts::audioFormat, by which the output
// type's row (output_types.h) copies the sound or makes it anew.
bool convertCopiesSound(const ConvertOptions &options, const MediaRow &row);

// True when the row's command carries the pitch filter: the job then
// probes the input's sample rate into ConvertFacts::audioSampleRate.
bool convertNeedsSampleRate(const ConvertOptions &options);

// Name of the output file: name + extension by the first ticked mode.
QString convertOutputName(const ConvertOptions &options, const MediaRow &row);

// The output name after the source's modification time (yyyyMMddHHmmss),
// keeping the extension of outputName; outputName itself when the time is unknown.
QString dateOutputName(const QString &outputName, const QDateTime &sourceModified);

// Full output path: output folder, the name (after the date when asked), never
// the input or another protected source.
QString convertOutputPath(const ConvertOptions &options, const MediaRow &row, const ConvertFacts &facts = {});

// The one tool run of a row.
StepPlan convertSteps(const ConvertOptions &options, const MediaRow &row, const ConvertFacts &facts = {});

// Converts one row: probes what the command needs (modification time,
// bit rate, sample rate), runs the step and returns the row's status. A
// subtitle extraction from a source without subtitles ends as done with
// kConvertNoSubtitle.
RowStatus runConvertRow(JobRunner &runner, const MediaRow &row, const ConvertOptions &options);

} // namespace vtr
