#pragma once

// Checks of burnt-in pictures and replaced sound: a frame of a real output,
// the difference of two frames in an area, and the first audio stream's
// codec, channels and length. Header only; the test programs that need it
// include it.

#include "test_support.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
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

} // namespace vtr::test
