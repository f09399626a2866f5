#pragma once

#include <QColor>
#include <QImage>
#include <QList>
#include <QRect>
#include <QSize>
#include <QString>

namespace vtr {

// Picture formats SaveImageAs writes (the codes the watermark pictures use).
enum class ImageFormat { Bmp = 1, Jpeg = 2, Png = 3 };

// Writes a picture to a path in the given format; an existing file is
// replaced only by a complete new one. JPEG takes the quality (kept within
// 0..100); the other formats ignore it. False for an empty picture or when
// the file could not be written.
bool SaveImageAs(const QImage &image, const QString &path, ImageFormat format, int quality = 80);

// The size of a picture file in pixels; an invalid size when it cannot be read.
QSize pictureSize(const QString &path);

// A picture placed on a canvas: drawn at rect's top-left corner, in its own
// size, cut at rect's right and bottom edges and at the canvas.
struct PlacedPicture {
    QString path;
    QRect rect;
};

// The watermark pictures laid over a video. Both forms remove the output
// first, so a failure never leaves an earlier picture at that path, and
// return false when the output was not written.
//
// One picture: the whole picture scaled onto a transparent canvas of the
// given size, its transparency kept. Any picture the platform reads will do
// (PNG, BMP, JPEG, GIF); the output is always a PNG.
bool ComposePngFrame(const QString &outputPath, const QString &picture, QSize canvas);
// Several pictures, already at their sizes, on one transparent canvas (the
// video frame); whatever falls outside the canvas is clipped. A picture that
// cannot be read fails the whole composition.
bool ComposePngFrame(const QString &outputPath, QSize canvas, const QList<PlacedPicture> &pictures);

// The colour block of the logo removal: a picture of one colour.
bool saveColourBlock(const QString &path, const QColor &colour, QSize size, ImageFormat format);

} // namespace vtr
