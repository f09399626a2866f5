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

QSize mergeSize(const QString &sizeText)
{
    const int x = sizeText.indexOf(u'x');
    const QString first = x < 0 ? sizeText : sizeText.left(x);
    const QString second = x < 0 ? QString() : sizeText.mid(x + 1);
    const auto even = [](double v) {
        qint64 n = static_cast<qint64>(v);
        if (n % 2 != 0)
            n += 1;
        return n;
    };
    qint64 w = even(leadingNumber(first));
    qint64 h = even(leadingNumber(second));
    if (w > 1920 || w < 100)
        w = 1920;
    if (h > 1920 || h < 100)
        h = 1080;
    return {static_cast<int>(w), static_cast<int>(h)};
}

} // namespace vtr
