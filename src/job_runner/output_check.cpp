#include "job_runner/output_check.h"

#include "shared/numbers.h"

#include <algorithm>
#include <atomic>
#include <cmath>

namespace vtr {

namespace {

QString secondsText(double seconds)
{
    return numberText(std::round(seconds * 100.0) / 100.0);
}

std::atomic_bool readsSkipped{false};

} // namespace

double outputLengthTolerance(double seconds)
{
    return std::max(1.0, seconds * 0.02);
}

QString outputMediaProblem(const ExpectedMedia &expected, const std::optional<MediaShape> &found, const QString &path,
                           double inputsHold)
{
    if (!found)
        return QStringLiteral("输出文件不完整，无法读取：") + path;
    if (found->truncated)
        return QStringLiteral("输出文件不完整，文件被截断：") + path;
    if (expected.video && found->videoStreams < 1)
        return QStringLiteral("输出文件不完整，没有视频流：") + path;
    if (expected.audio && found->audioStreams < 1)
        return QStringLiteral("输出文件不完整，没有音频流：") + path;
    if (expected.seconds > 0 && !(found->seconds > 0))
        return QStringLiteral("输出文件不完整，无法读取时长：") + path;
    if (expected.seconds > 0 && found->seconds < expected.seconds - outputLengthTolerance(expected.seconds))
        return QStringLiteral("输出文件不完整，时长%1秒，应为%2秒：")
                   .arg(secondsText(found->seconds), secondsText(expected.seconds))
               + path;
    if (expected.audioSeconds > 0) {
        // A sound stream that states no length of its own is as long as the file.
        const double sound = found->audioSeconds > 0 ? found->audioSeconds : found->seconds;
        if (sound < expected.audioSeconds - outputLengthTolerance(expected.audioSeconds))
            return QStringLiteral("输出文件不完整，音频时长%1秒，应为%2秒：")
                       .arg(secondsText(sound), secondsText(expected.audioSeconds))
                   + path;
    }
    if (inputsHold > 0 && found->seconds > inputsHold + outputLengthTolerance(inputsHold))
        return QStringLiteral("输出文件无效，时长%1秒，超出输入文件的%2秒：")
                   .arg(secondsText(found->seconds), secondsText(inputsHold))
               + path;
    return {};
}

std::optional<MediaShape> readOutputShape(const ExpectedMedia &expected, const QString &file)
{
    const std::optional<MediaShape> headers = GetMediaShapeQuickly(file);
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
