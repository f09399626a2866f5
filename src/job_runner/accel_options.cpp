/*
 * Maps accelerators to and from their list captions, and to the option texts their jobs add. It
 * builds and judges the test encode that compares the two accelerators. It also stores and reads
 * the list of working accelerators and integer settings. A list entry goes from caption to
 * accelerator, then to options.
 */
#include "job_runner/accel_options.h"

namespace vtr {

QString acceleratorCaption(Accelerator accelerator)
{
    return accelerator == Accelerator::Intel ? QStringLiteral("Intel显卡硬件加速")
                                             : QStringLiteral("NVIDIA显卡硬件加速");
}

std::optional<Accelerator> acceleratorFromCaption(const QString &caption)
{
    // Only an exact caption matches, so extra blanks or other text give no accelerator.
    for (const Accelerator a : {Accelerator::Intel, Accelerator::Nvidia})
        if (caption == acceleratorCaption(a))
            return a;
    return std::nullopt;
}

AccelOptions accelOptions(Accelerator accelerator)
{
    if (accelerator == Accelerator::Intel)
        return {QStringLiteral("-c:v h264_qsv  -noautorotate  "), QStringLiteral("  -c:v h264_qsv ")};
    return {QStringLiteral(" -c:v h264_cuvid   -noautorotate "), QStringLiteral(" -c:v h264_nvenc ")};
}

Accelerator acceleratorForEntry(const QString &caption, int position)
{
    if (const std::optional<Accelerator> a = acceleratorFromCaption(caption))
        return *a;
    // An empty caption at position 0 gives Intel and at position 1 gives NVIDIA; a known caption
    // ignores the position.
    return position == 0 ? Accelerator::Intel : Accelerator::Nvidia;
}

AccelOptions accelOptionsForEntry(const QString &caption, int position)
{
    return accelOptions(acceleratorForEntry(caption, position));
}

bool acceleratorWorks(int exitCode, bool started, qint64 outputSize)
{
    return started && exitCode == 0 && outputSize > 0;
}

int chooseBestAccelIndex(qint64 intelTime, qint64 nvidiaTime, int current)
{
    // A zero time marks a test that did not work, so (0, 500, 1) keeps 1.
    if (intelTime == 0 || nvidiaTime == 0)
        return current;
    // Intel 800 and NVIDIA 900 give 0, and equal times give 1 (NVIDIA).
    return nvidiaTime > intelTime ? 0 : 1;
}

ToolCommand accelTestCommand(Accelerator accelerator, const QString &clipPath, const QString &outputPath)
{
    const QString templ =
        accelerator == Accelerator::Intel
            ? QStringLiteral("-c:v h264_qsv  -noautorotate   -i \"{clip}\" -vf \"transpose=1\" -s 720:1280 -r 25 "
                             "-b:v 10000k -an -q:v 0   -c:v h264_qsv  -y \"{out}\"")
            : QStringLiteral(" -c:v h264_cuvid   -noautorotate  -i \"{clip}\" -vf \"transpose=1\" -s 720:1280 -r 25 "
                             "-b:v 10000k -an -q:v 0  -c:v h264_nvenc  -y \"{out}\"");
    ToolCommand command(templ);
    // Fills the {clip} and {out} placeholders, marking them as the command's input and output.
    command.input(QStringLiteral("clip"), clipPath).output(QStringLiteral("out"), outputPath);
    return command;
}

QString accsText(const QStringList &entries)
{
    QString text;
    for (const QString &entry : entries)
        text += entry + QStringLiteral("\r\n");
    return text;
}

QStringList parseAccs(const QString &text)
{
    QStringList entries;
    // The CR LF that accsText puts after the last entry leaves an empty final piece, which is
    // dropped.
    for (const QString &piece : text.split(QStringLiteral("\r\n")))
        if (!piece.isEmpty())
            entries << piece;
    return entries;
}

std::optional<int> storedInteger(const QString &text, int fallback)
{
    const QString t = text.trimmed();
    // A blank or all-space text gives the fallback; " 7 " gives 7 and "7a" gives no value.
    if (t.isEmpty())
        return fallback;
    bool ok = false;
    const int value = t.toInt(&ok);
    if (!ok)
        return std::nullopt;
    return value;
}

} // namespace vtr
