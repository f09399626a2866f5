/*
 * Builds two shared values of a run from the user's inputs: the pad colour as hex text and the
 * encoder options for compression.
 */
#include "job_runner/run_values.h"

#include "shared/numbers.h"

#include <algorithm>

namespace vtr {

QString padColorText(int red, int green, int blue)
{
    // Each part is clamped, then written as two zero-filled hex digits: (300, 0, -5) gives
    // "ff0000", which toUpper makes "FF0000".
    return QStringLiteral("%1%2%3")
        .arg(std::clamp(red, 0, 255), 2, 16, QLatin1Char('0'))
        .arg(std::clamp(green, 0, 255), 2, 16, QLatin1Char('0'))
        .arg(std::clamp(blue, 0, 255), 2, 16, QLatin1Char('0'))
        .toUpper();
}

QString compressArgs(bool compress, const QString &crfText)
{
    if (!compress)
        return {};
    const QString trimmed = crfText.trimmed();
    qint64 crf = 22;
    // Text that is not a whole number keeps 22; "  35 " trims to 35 and "80" is held to 50.
    if (isWholeNumberText(trimmed))
        crf = std::clamp<qint64>(trimmed.toLongLong(), 0, 50);
    return QStringLiteral("   -c:v libx264 -profile:v high -pix_fmt yuv420p -preset fast -crf:v   ")
           + QString::number(crf) + QStringLiteral(" ");
}

} // namespace vtr
