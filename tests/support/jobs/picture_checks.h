#pragma once

// Checks of burnt-in pictures and replaced sound: a frame of a real output,
// the difference of two frames in an area, and the first audio stream's
// codec, channels and length. Header only; the test programs that need it
// include it.

#include "job_runner/option_args.h"
#include "test_support.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>

#include <cmath>

namespace vtr::test {

// A clip of one flat colour (so that encoding leaves the picture nearly
// unchanged) with a tone of the given channels (0: no sound).
inline QString makeFlatClip(const QString &dir, const QString &fileName, double seconds, int width = 160,
                            int height = 120, int channels = 2, const QStringList &extra = {})
{
    const QString path = QDir(dir).filePath(fileName);
    const QString secs = QString::number(seconds);
    QStringList args = {
        "-v",
        "error",
        "-y",
        "-f",
        "lavfi",
        "-i",
        QStringLiteral("color=c=0x204060:size=%1x%2:rate=25:duration=%3").arg(width).arg(height).arg(secs)};
    if (channels > 0)
        args << "-f"
             << "lavfi"
             << "-i" << QStringLiteral("sine=frequency=440:sample_rate=44100:duration=%1").arg(secs);
    args << "-pix_fmt"
         << "yuv420p";
    if (channels > 0)
        args << "-ac" << QString::number(channels);
    args << extra << "-shortest" << path;
    return runProgram(ffmpegPath(), args) == 0 && QFileInfo::exists(path) ? path : QString();
}

// An audio file made from a tone (the extension picks the format).
inline QString makeTone(const QString &dir, const QString &fileName, double seconds, int frequency = 660,
                        int channels = 2)
{
    const QString path = QDir(dir).filePath(fileName);
    const QStringList args = {
        "-v",
        "error",
        "-y",
        "-f",
        "lavfi",
        "-i",
        QStringLiteral("sine=frequency=%1:sample_rate=44100:duration=%2").arg(frequency).arg(seconds),
        "-ac",
        QString::number(channels),
        path};
    return runProgram(ffmpegPath(), args) == 0 && QFileInfo::exists(path) ? path : QString();
}

// The frame shown at the given time.
inline QImage frameAt(const QString &path, double seconds)
{
    QTemporaryDir dir;
    const QString png = dir.filePath(QStringLiteral("frame.png"));
    const QStringList args = {"-v", "error",   "-y", "-ss", QString::number(seconds), "-i", path, "-frames:v",
                              "1",  "-update", "1",  png};
    if (runProgram(ffmpegPath(), args) != 0)
        return {};
    return QImage(png).convertToFormat(QImage::Format_RGB32);
}

// Mean absolute difference of the colour channels (0..255) of two frames
// in an area; 255 when the frames cannot be compared.
inline double meanDifference(const QImage &a, const QImage &b, QRect area)
{
    if (a.isNull() || b.isNull() || a.size() != b.size())
        return 255;
    area = area.intersected(a.rect());
    if (area.isEmpty())
        return 255;
    double sum = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            sum += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q));
        }
    }
    return sum / (3.0 * area.width() * area.height());
}

struct AudioFacts {
    QString codec;
    int channels = 0;
    double duration = 0; // of the stream, seconds
    int audioStreams = 0;
    int subtitleStreams = 0;
    double videoDuration = 0; // of the first video stream, seconds
    QString pixelFormat;      // of the first video stream ("yuv420p")
    int videoStreams = 0;     // cover pictures included
};

// The first audio stream (and the first video stream's length) as ffprobe
// (beside ffmpeg) reports it.
inline AudioFacts audioFacts(const QString &path)
{
    AudioFacts facts;
    const QString probe = QFileInfo(ffmpegPath()).dir().filePath(QStringLiteral("ffprobe"));
    QProcess p;
    p.start(probe, {"-v", "error", "-show_entries", "stream=codec_type,codec_name,channels,duration,pix_fmt", "-of",
                    "compact=p=0:nk=0", path});
    if (!p.waitForFinished(kHangGuardMs))
        return facts;
    const QStringList lines = QString::fromUtf8(p.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    for (const QString &line : lines) {
        QMap<QString, QString> f;
        for (const QString &kv : line.split(u'|')) {
            const int eq = kv.indexOf(u'=');
            if (eq > 0)
                f.insert(kv.left(eq), kv.mid(eq + 1));
        }
        if (f.value("codec_type") == QLatin1String("video") && facts.videoStreams++ == 0) {
            facts.videoDuration = f.value("duration").toDouble();
            facts.pixelFormat = f.value("pix_fmt");
        }
        if (f.value("codec_type") == QLatin1String("subtitle"))
            ++facts.subtitleStreams;
        if (f.value("codec_type") != QLatin1String("audio"))
            continue;
        if (facts.audioStreams++ == 0) {
            facts.codec = f.value("codec_name");
            facts.channels = f.value("channels").toInt();
            facts.duration = f.value("duration").toDouble();
        }
    }
    return facts;
}

// Sources H.264 cannot take as they are, as people have them today, each 1 s
// with sound: a VP9 WebM of an odd size (171x97, as a download of 853x480),
// and a phone's 10-bit HEVC MOV (160x90) shown upright at 90x160 by its
// rotation. The file's path, or an empty text on failure.
inline QString makeOddVp9(const QString &dir, const QString &fileName = QStringLiteral("odd.webm"))
{
    ClipSpec odd;
    odd.seconds = 1;
    odd.width = 171;
    odd.height = 97;
    odd.extra = {"-c:v", "libvpx-vp9", "-deadline", "realtime", "-c:a", "libopus"};
    return makeClip(dir, fileName, odd);
}

inline QString makePhoneHevc(const QString &dir, const QString &fileName = QStringLiteral("phone.mov"))
{
    ClipSpec phone;
    phone.seconds = 1;
    phone.width = 160;
    phone.height = 90;
    phone.extra = {"-c:v", "libx265", "-pix_fmt", "yuv420p10le", "-x265-params", "log-level=error", "-tag:v", "hvc1"};
    const QString flat = makeClip(dir, QStringLiteral("unturned_") + fileName, phone);
    if (flat.isEmpty())
        return {};
    // The tool writes a rotation into a copy only.
    const QString path = QDir(dir).filePath(fileName);
    if (runProgram(ffmpegPath(), {"-v", "error", "-y", "-i", flat, "-c", "copy", "-metadata:s:v:0", "rotate=90", path})
        != 0)
        return {};
    QFile::remove(flat);
    return path;
}

// A screen recorder's 1 s of 4:4:4 H.264 of an odd size (171x97), with sound.
inline QString makeScreenRecording(const QString &dir, const QString &fileName = QStringLiteral("screen.mp4"))
{
    ClipSpec screen;
    screen.seconds = 1;
    screen.width = 171;
    screen.height = 97;
    screen.extra = {"-c:v", "libx264", "-pix_fmt", "yuv444p"};
    return makeClip(dir, fileName, screen);
}

// The first video stream as ffprobe sees it: codec, pixel format, stored
// size, and the aspect it is shown at (the pixels' aspect and the rotation
// applied).
struct PictureShape {
    QString codec;
    QString pixelFormat;
    int width = 0;
    int height = 0;
    double shownAspect = 0;
};

inline PictureShape pictureShape(const QString &path)
{
    PictureShape shape;
    const QString probe = QFileInfo(ffmpegPath()).dir().filePath(QStringLiteral("ffprobe"));
    QProcess p;
    p.start(probe, {"-v", "error", "-select_streams", "v:0", "-show_entries",
                    "stream=codec_name,width,height,pix_fmt,sample_aspect_ratio:stream_side_data=rotation", "-of",
                    "default=nw=1", path});
    if (!p.waitForFinished(30000))
        return shape;
    QMap<QString, QString> f;
    for (const QString &line : QString::fromUtf8(p.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts)) {
        const int eq = line.indexOf(u'=');
        if (eq > 0 && !f.contains(line.left(eq)))
            f.insert(line.left(eq), line.mid(eq + 1).trimmed());
    }
    shape.codec = f.value("codec_name");
    shape.pixelFormat = f.value("pix_fmt");
    shape.width = f.value("width").toInt();
    shape.height = f.value("height").toInt();
    double pixel = 1;
    const QStringList sar = f.value("sample_aspect_ratio").split(u':');
    if (sar.size() == 2 && sar.at(0).toDouble() > 0 && sar.at(1).toDouble() > 0)
        pixel = sar.at(0).toDouble() / sar.at(1).toDouble();
    if (shape.height > 0)
        shape.shownAspect = shape.width * pixel / shape.height;
    if (std::abs(std::fmod(std::abs(f.value("rotation").toDouble()), 180.0) - 90.0) < 1 && shape.shownAspect > 0)
        shape.shownAspect = 1 / shape.shownAspect;
    return shape;
}

// Empty when the file's picture is H.264 as every player plays it (8-bit
// 4:2:0, even sides) and is shown at the aspect of `source`'s; else what it is.
inline QString playableH264Problem(const QString &path, const QString &source)
{
    const PictureShape made = pictureShape(path);
    const PictureShape was = pictureShape(source);
    const bool ok = made.codec == QLatin1String("h264") && made.pixelFormat == QLatin1String("yuv420p")
                    && made.width > 0 && made.height > 0 && made.width % 2 == 0 && made.height % 2 == 0
                    && was.shownAspect > 0 && std::abs(made.shownAspect / was.shownAspect - 1) < 0.001;
    if (ok)
        return {};
    return QStringLiteral("%1 %2 %3x%4 shown at %5 (the source at %6): %7")
        .arg(made.codec, made.pixelFormat)
        .arg(made.width)
        .arg(made.height)
        .arg(made.shownAspect)
        .arg(was.shownAspect)
        .arg(path);
}

// A command text as the job writes it: the template's text with the H.264
// picture filter where the command encodes H.264 pictures (its output is
// its last argument). Other texts ("skip ...") and a text that names the
// filter already (before a pad) stay as they are.
inline QString withH264PictureWhereEncoded(const QString &commandText)
{
    if (!commandText.contains(QLatin1String("-i ")) || commandText.contains(h264PictureFilter()))
        return commandText;
    const QString trimmed = commandText.trimmed();
    QString out;
    if (trimmed.endsWith(u'"'))
        out = trimmed.mid(trimmed.lastIndexOf(u'"', trimmed.size() - 2) + 1).chopped(1);
    else
        out = trimmed.mid(trimmed.lastIndexOf(u' ') + 1);
    return encodesH264(commandText, out) ? withH264Picture(commandText) : commandText;
}

} // namespace vtr::test
