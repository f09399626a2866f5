/*
 * Judges a finished output against what its step expects. readOutputShape probes the file.
 * outputMediaProblem checks that it can be read, is not cut off and holds the asked streams. Its
 * lengths must fit outputLengthTolerance, stay within what the inputs hold and within a stream
 * copy's slack. h264PictureProblem checks an encoded H.264 picture's depth, chroma and sides. Each
 * check returns empty text to pass and otherwise a message ending in a path. A process-wide atomic
 * flag records whether outputs are read at all.
 */
#include "job_runner/output_check.h"

#include "shared/numbers.h"

#include <algorithm>
#include <atomic>
#include <cmath>

namespace vtr {

namespace {

// Rounds to hundredths before formatting, so 12.346 gives 12.35.
QString secondsText(double seconds)
{
    return numberText(std::round(seconds * 100.0) / 100.0);
}

// Atomic so that setting and reading it from different threads do not race.
std::atomic_bool readsSkipped{false};

// One stream's own length (0: it states none, and is as long as the file)
// against what the step asks of it (0: nothing); `stream` names it ("音频").
QString streamLengthProblem(const QString &stream, double own, double file, double asked, const QString &path)
{
    // If the stream states no length of its own, the file's length stands in. With 60 s asked and
    // 58.5 s found, the tolerance is 1.2, the floor is 58.8, and the check fails.
    const double seconds = own > 0 ? own : file;
    // `!(asked > 0)` lets a NaN request pass as well as 0.
    if (!(asked > 0) || seconds >= asked - outputLengthTolerance(asked))
        return {};
    return QStringLiteral("输出文件不完整，%1时长%2秒，应为%3秒：")
               .arg(stream, secondsText(seconds), secondsText(asked))
           + path;
}

} // namespace

double outputLengthTolerance(double seconds)
{
    // 30 s allows 1 s, and 100 s allows 2 s.
    return std::max(1.0, seconds * 0.02);
}

double streamCopyCutSlack(double removedBefore, double frameRate)
{
    const double frames = frameRate > 0 ? 4.0 / frameRate : 0.0;
    // Removing 3 s before the cut at 25 fps gives max(0.25, 0.16, 1.5) = 1.5. Removing 10 s would
    // give 5, which is capped at 2.5.
    return std::min(2.5, std::max({0.25, frames, removedBefore / 2.0}));
}

ExpectedMedia withKeptStreams(ExpectedMedia expected, const InputStreams &inputs)
{
    // It only adds: a stream already asked for stays asked whatever the inputs hold.
    expected.video = expected.video || (expected.keepPicture && inputs.video);
    expected.audio = expected.audio || (expected.keepSound && inputs.audio);
    return expected;
}

QString outputMediaProblem(const ExpectedMedia &expected, const std::optional<MediaShape> &found, const QString &path,
                           double inputsHold)
{
    // The checks run in order and the first failure is returned. An unreadable or truncated file
    // is reported before any stream or length check.
    if (!found)
        return QStringLiteral("输出文件不完整，无法读取：") + path;
    if (found->truncated)
        return QStringLiteral("输出文件不完整，文件被截断：") + path;
    if (expected.video && found->videoStreams < 1)
        return QStringLiteral("输出文件不完整，没有视频流：") + path;
    if (expected.audio && found->audioStreams < 1)
        return QStringLiteral("输出文件不完整，没有音频流：") + path;
    // `!(found->seconds > 0)` also catches a NaN length.
    if (expected.seconds > 0 && !(found->seconds > 0))
        return QStringLiteral("输出文件不完整，无法读取时长：") + path;
    if (expected.seconds > 0 && found->seconds < expected.seconds - outputLengthTolerance(expected.seconds))
        return QStringLiteral("输出文件不完整，时长%1秒，应为%2秒：")
                   .arg(secondsText(found->seconds), secondsText(expected.seconds))
               + path;
    if (QString problem = streamLengthProblem(QStringLiteral("音频"), found->audioSeconds, found->seconds,
                                              expected.audioSeconds, path);
        !problem.isEmpty())
        return problem;
    if (QString problem = streamLengthProblem(QStringLiteral("视频"), found->videoSeconds, found->seconds,
                                              expected.videoSeconds, path);
        !problem.isEmpty())
        return problem;
    // With 120 s of inputs the tolerance is 2.4, so anything over 122.4 s fails, such as
    // 4294962.944.
    if (inputsHold > 0 && found->seconds > inputsHold + outputLengthTolerance(inputsHold))
        return QStringLiteral("输出文件无效，时长%1秒，超出输入文件的%2秒：")
                   .arg(secondsText(found->seconds), secondsText(inputsHold))
               + path;
    // With 30 s asked, 3 s cut ahead and 30 fps, the slack is 1.5, so 31.2 s passes and 31.6 s
    // fails.
    if (expected.streamCopyCut && expected.seconds > 0
        && found->seconds > expected.seconds + streamCopyCutSlack(expected.cutHead, found->frameRate))
        return QStringLiteral("流复制无法在此处裁剪（时长%1秒，应为%2秒），请勾选精确裁剪：")
                   .arg(secondsText(found->seconds), secondsText(expected.seconds))
               + (expected.cutSource.isEmpty() ? path : expected.cutSource);
    return {};
}

QString h264PictureProblem(const MediaShape &found, const QString &path)
{
    // A format other than "AVC" passes without further checks.
    if (found.videoFormat != QLatin1String("AVC"))
        return {};
    // An unknown depth (0) or empty chroma is not flagged. A zero size counts as even, while
    // 853x480 fails for its odd width.
    const bool deep = found.bitDepth > 8;
    const bool chroma = !found.chromaSubsampling.isEmpty() && found.chromaSubsampling != QLatin1String("4:2:0");
    const bool odd = found.width % 2 != 0 || found.height % 2 != 0;
    if (!deep && !chroma && !odd)
        return {};
    // The depth text is empty when unknown, so the message leaves it out.
    const QString depth = found.bitDepth > 0 ? QStringLiteral("%1位").arg(found.bitDepth) : QString();
    return QStringLiteral("输出文件无效，H.264画面为%1%2、%3x%4，应为8位4:2:0且宽高为偶数：")
               .arg(depth, found.chromaSubsampling)
               .arg(found.width)
               .arg(found.height)
           + path;
}

std::optional<MediaShape> readOutputShape(const ExpectedMedia &expected, const QString &file)
{
    const std::optional<MediaShape> headers = GetMediaShapeQuickly(file);
    // The whole file is read only when the headers were read, are not truncated and state no
    // length, while a length is asked.
    if (!headers || headers->truncated || headers->seconds > 0 || !(expected.seconds > 0))
        return headers;
    return GetMediaShapeReadingItAll(file);
}

void setOutputReadsSkipped(bool skipped)
{
    readsSkipped.store(skipped);
}

bool outputReadsSkipped()
{
    return readsSkipped.load();
}

} // namespace vtr
