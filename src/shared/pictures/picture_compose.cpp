/*
 * Reads picture files, draws them onto transparent premultiplied-ARGB canvases and writes each
 * result through SaveImageAs, where every writer here ends. Canvas sizes pass a pixel cap before
 * anything is allocated. The writers remove their output path first, so a failure leaves no
 * earlier file there. Non-PNG output is flattened to opaque RGB32 before it is saved.
 */
#include "shared/pictures/picture_compose.h"

#include <QFile>
#include <QImageReader>
#include <QPainter>
#include <QSaveFile>

#include <algorithm>

namespace vtr {

namespace {

// Larger canvases than this are refused rather than allocated (a frame size
// read from a broken file).
constexpr qint64 kMaxCanvasPixels = qint64(16384) * 16384;

bool usableCanvas(QSize canvas)
{
    // Both sides must be positive. The product is taken in 64 bits, so a 100000 x 100000 frame is
    // refused rather than overflowing int before the comparison.
    return canvas.width() > 0 && canvas.height() > 0 && qint64(canvas.width()) * canvas.height() <= kMaxCanvasPixels;
}

QImage transparentCanvas(QSize canvas)
{
    QImage image(canvas, QImage::Format_ARGB32_Premultiplied);
    // Allocation can fail and yield a null image; only a real one is filled, and callers test
    // isNull.
    if (!image.isNull())
        image.fill(Qt::transparent);
    return image;
}

QImage readPicture(const QString &path)
{
    QImageReader reader(path);
    // Pixels stay in stored orientation, the same orientation that QImageReader::size reports in
    // pictureSize.
    reader.setAutoTransform(false);
    return reader.read();
}

const char *formatName(ImageFormat format)
{
    switch (format) {
    case ImageFormat::Bmp:
        return "BMP";
    case ImageFormat::Jpeg:
        return "JPEG";
    case ImageFormat::Png:
        // Png, and any value outside the enum, falls through to "PNG".
        break;
    }
    return "PNG";
}

} // namespace

bool SaveImageAs(const QImage &image, const QString &path, ImageFormat format, int quality)
{
    if (image.isNull() || path.isEmpty())
        return false;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // -1 leaves BMP and PNG at the writer's default; a JPEG quality of 150 becomes 100.
    const int q = format == ImageFormat::Jpeg ? std::clamp(quality, 0, 100) : -1;
    // BMP and JPEG carry no transparency.
    const QImage written = format == ImageFormat::Png ? image : image.convertToFormat(QImage::Format_RGB32);
    if (!written.save(&file, formatName(format), q)) {
        // Drops the temporary file, so a file already at path is left untouched.
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

QSize pictureSize(const QString &path)
{
    QImageReader reader(path);
    const QSize size = reader.size();
    if (size.isValid())
        return size;
    // Used when the header alone gives no size; this decodes the whole picture.
    return readPicture(path).size();
}

bool ComposePngFrame(const QString &outputPath, const QString &picture, QSize canvas)
{
    QFile::remove(outputPath);
    if (!usableCanvas(canvas))
        return false;
    const QImage base = readPicture(picture);
    if (base.isNull())
        return false;
    QImage out = transparentCanvas(canvas);
    if (out.isNull())
        return false;
    {
        QPainter painter(&out);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        // Stretches the whole picture to the canvas without keeping its aspect: 200x100 onto
        // 1920x1080 is scaled 9.6 x 10.8.
        painter.drawImage(QRect(QPoint(0, 0), canvas), base, base.rect());
    }
    return SaveImageAs(out, outputPath, ImageFormat::Png);
}

bool ComposePngFrame(const QString &outputPath, QSize canvas, const QList<PlacedPicture> &pictures)
{
    QFile::remove(outputPath);
    if (!usableCanvas(canvas))
        return false;
    QImage out = transparentCanvas(canvas);
    if (out.isNull())
        return false;
    {
        QPainter painter(&out);
        for (const PlacedPicture &placed : pictures) {
            const QImage picture = readPicture(placed.path);
            // One unreadable picture fails everything; the output was already removed.
            if (picture.isNull())
                return false;
            // Same size: a larger picture is cut at the rectangle's edges.
            const QRect source(QPoint(0, 0), placed.rect.size());
            // Takes the picture's top-left part in the rectangle's size. A 300x200 picture in a
            // 100x50 rect draws 100x50; a 50x20 one draws whole.
            painter.drawImage(placed.rect.topLeft(), picture, source.intersected(picture.rect()));
        }
    }
    return SaveImageAs(out, outputPath, ImageFormat::Png);
}

bool saveColourBlock(const QString &path, const QColor &colour, QSize size, ImageFormat format)
{
    QFile::remove(path);
    if (!usableCanvas(size) || !colour.isValid())
        return false;
    QImage block(size, QImage::Format_RGB32);
    // rgb() drops the colour's alpha, matching the opaque RGB32 block.
    block.fill(colour.rgb());
    return SaveImageAs(block, path, format);
}

} // namespace vtr
