#include "job_runner/run_values.h"

#include "shared/numbers.h"

#include <algorithm>

namespace vtr {

QString padColorText(const QColor &color)
{
    const QColor c = color.isValid() ? color.toRgb() : QColor(255, 0, 255);
    return QStringLiteral("%1%2%3")
        .arg(c.red(), 2, 16, QLatin1Char('0'))
        .arg(c.green(), 2, 16, QLatin1Char('0'))
        .arg(c.blue(), 2, 16, QLatin1Char('0'))
        .toUpper();
}

QString compressArgs(bool compress, const QString &crfText)
{
    if (!compress)
        return {};
    const QString trimmed = crfText.trimmed();
    qint64 crf = 22;
    if (isWholeNumberText(trimmed))
        crf = std::clamp<qint64>(trimmed.toLongLong(), 0, 50);
    return QStringLiteral("   -c:v libx264 -profile:v high -preset fast -crf:v   ") + QString::number(crf)
         + QStringLiteral(" ");
}

} // namespace vtr
