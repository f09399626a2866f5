#pragma once

#include "job_runner/accel_options.h"
#include "job_runner/job_step.h"
#include "job_runner/media_row.h"
#include "shared/file_set.h"
#include "job_runner/row_status.h"

#include <QDateTime>
#include <QList>
#include <QRect>
#include <QSize>
#include <QString>

#include <functional>

namespace vtr {

class JobRunner;

// A watermark rectangle in percent of the video frame (TSY boxes).
struct WatermarkRegion {
    double left = 0;
    double top = 0;
    double width = 5;
    double height = 5;
};

// What the watermark job (job type 4) reads from the main window, filled once
// per run.
struct WatermarkOptions {
    bool addPicture = false;     // ChAddSY "加水印"
    bool secondPicture = false;  // ChSY2 "第二水印坐标" (only with addPicture)
    QString picture1;            // caption of LSY1
    QString picture2;            // caption of LSy2
    WatermarkRegion region1;     // TSY0..TSY3
    WatermarkRegion region2;     // TSY4..TSY7
    bool addText = false;        // ChSYTxt "文字水印"
    int textFrom = 0;            // CmbTxtFrom: 0 fixed text, 1 the file name, 2 the file's date
    QString text;                // TSYTxt
    bool colorBlock = false;     // "色块遮盖" chosen for the logo removal
    quint32 blockRgb = 0xC0FFFF; // PColor as 0xRRGGBB
    AccelChoice accel;           // ChSpeed ticked (merely enabled does not count here)
    QString outputFolder;        // caption of LOutDir
    QString workDir;             // WorkDir: Png.png, Png1.png, Png2.png, SY.bmp, ass.ass
};

// The picture and subtitle work of a row that is not a tool run. The window
// hands in the picture library (Gui) and the ASS builder with the text
// settings of its page, so this library needs neither.
struct WatermarkWork {
    // The whole picture scaled to size as a PNG; false when nothing was written.
    std::function<bool(const QString &output, const QString &picture, QSize size)> scalePicture;
    // Pictures at their rectangles on a transparent canvas, as a PNG.
    std::function<bool(const QString &output, QSize canvas, const QList<QPair<QString, QRect>> &pictures)>
        composePictures;
    // A picture of one colour (0xRRGGBB).
    std::function<bool(const QString &output, quint32 rgb, QSize size)> colourBlock;
    // Writes the text as an ASS file for the row's video (its size and
    // duration); empty when it worked, else why not.
    std::function<QString(const QString &assPath, const QString &text, const MediaRow &row)> buildAss;
};

// A region in pixels of the frame. The percentages are kept within 0..100
// first, so a rectangle dragged past the picture cannot leave the frame:
//   x = W * left / 100, y = H * top / 100 (fractions kept),
//   w = whole part of W * width / 100, at most W - x; h likewise;
//   X, Y = x, y rounded half to even (never below 0);
//   pictureW/H = whole pixels that fit from X, Y: X + pictureW <= W.
struct PixelRegion {
    double x = 0;
    double y = 0;
    double w = 0;
    double h = 0;
    int X = 0;
    int Y = 0;
    int pictureW = 0;
    int pictureH = 0;
    bool hasPicture() const { return pictureW > 0 && pictureH > 0; }
};
PixelRegion watermarkPixels(const WatermarkRegion &region, int frameWidth, int frameHeight);

// The logo rectangle for the delogo filter, kept strictly inside the frame
// (the filter refuses one that touches an edge): x, y >= 1, x + w <= W - 1,
// y + h <= H - 1. Empty (w or h 0) when the frame is too small for that.
QRect delogoRect(const PixelRegion &region, int frameWidth, int frameHeight);

// The text of the text watermark: the typed text, the file name without
// folder and extension, or the file's modification date as "2021-8-2". The
// ASS builder shows it literally (braces and backslashes never become
// override tags).
QString watermarkText(int textFrom, const QString &fixedText, const QString &fileName, const QDateTime &modified);

// Output of a row: output folder + name + "." + extension, renamed by the
// "_1" rule when that would name a protected file.
QString watermarkOutputPath(const WatermarkOptions &options, const MediaRow &row, const FileSet &protectedPaths);

// The tool runs, each with the job's template text:
//   picture pass  -i "{in}" -y  -vf "movie={png}:f=image2[watermark];[in][watermark] overlay={x}:{y}"  -q:v 0 -q:a 0 "{out}"
//   text pass     -i "{in}" -y  -vf "ass={ass}"  -sn  -q:v 0 -q:a 0 "{out}"
//   logo removal  -i "{in}"  -vf delogo=x={x}:y={y}:w={w}:h={h}  -y -q:v 0 -q:a 0  -threads 2 -preset slow -crf 32   "{out}"
// with the accelerator's options around them when acceleration is on.
// Subtitle streams of the source are dropped by the text pass (-sn), so a
// source that carries one burns too.
// The picture pass names the picture reader (f=image2) and gives it the path
// with "%" doubled, so a "%d" in the work folder's path reads literally.
ToolCommand pictureOverlayCommand(const WatermarkOptions &options, const QString &input, const QString &pngPath,
                                  QPoint at, const QString &output);
ToolCommand textOverlayCommand(const WatermarkOptions &options, const QString &input, const QString &assPath,
                               const QString &output);
ToolCommand delogoCommand(const WatermarkOptions &options, const QString &input, const QRect &logo,
                          const QString &output);

inline const QString kWatermarkPictureStage = QStringLiteral("加图片水印中...");
inline const QString kWatermarkTextStage = QStringLiteral("加文字水印中...");
inline const QString kWatermarkRemoveStage = QStringLiteral("去水印中...");
inline const QString kWatermarkDone = QStringLiteral("水印Ok");
inline const QString kWatermarkPanelDone = QStringLiteral("水印Ok！");

// Work-folder files of the job, spelt as they are written and read.
inline const QString kWatermarkPng = QStringLiteral("Png.png");
inline const QString kWatermarkPng1 = QStringLiteral("Png1.png");
inline const QString kWatermarkPng2 = QStringLiteral("Png2.png");
inline const QString kColourBlockFile = QStringLiteral("SY.bmp");
inline const QString kWatermarkAss = QStringLiteral("ass.ass");

// One row of the watermark job. Adding (pictures, colour block, text): the
// pictures are made anew for the row (a picture that cannot be read, or a
// region with no room, fails the row before any run), the picture pass
// writes the output, the text pass burns the text onto it through an
// intermediate file that replaces the output only after a good run (a failed
// text pass keeps the picture pass's output). Removal: one delogo run.
RowStatus runWatermarkRow(JobRunner &runner, const MediaRow &row, const WatermarkOptions &options,
                          const WatermarkWork &work);

} // namespace vtr
