#include "shared/numbers.h"

#include <cmath>

namespace vtr {

namespace {

// One character rule for the whole number, exponent included: only these
// four blanks are skipped and only ASCII digits count (a full-width or
// Arabic-Indic digit, a vertical tab or a no-break space ends the number).
bool isSkippedBlank(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r';
}

bool isAsciiDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

} // namespace

double leadingNumber(const QString &text)
{
    QString digits;
    bool seenPoint = false;
    bool seenDigit = false;
    bool seenExponent = false;
    const qsizetype n = text.size();
    const auto skipBlanks = [&](qsizetype j) {
        while (j < n && isSkippedBlank(text.at(j)))
            ++j;
        return j;
    };
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        if (isSkippedBlank(c))
            continue;
        if (isAsciiDigit(c)) {
            digits += c;
            seenDigit = true;
        } else if ((c == u'+' || c == u'-') && digits.isEmpty()) {
            digits += c;
        } else if (c == u'.' && !seenPoint && !seenExponent) {
            digits += c;
            seenPoint = true;
        } else if ((c == u'e' || c == u'E') && seenDigit && !seenExponent) {
            // Only an exponent when a digit follows (after an optional sign).
            qsizetype j = skipBlanks(i + 1);
            const bool hasSign = j < n && (text.at(j) == u'+' || text.at(j) == u'-');
            const qsizetype digitAt = skipBlanks(hasSign ? j + 1 : j);
            if (digitAt >= n || !isAsciiDigit(text.at(digitAt)))
                break;
            digits += u'e';
            if (hasSign)
                digits += text.at(j);
            seenExponent = true;
            i = digitAt - 1;
        } else {
            break;
        }
    }
    if (!seenDigit)
        return 0.0;
    bool ok = false;
    const double v = digits.toDouble(&ok);
    return ok ? v : 0.0;
}

QString numberText(double value)
{
    if (!std::isfinite(value))
        return QStringLiteral("0");
    if (value == 0.0)
        return QStringLiteral("0");
    QString s = QString::number(value, 'g', 15);
    if (s.contains(u'e')) {
        // Write plain decimals, as the tool and the user expect them.
        const int exponent = static_cast<int>(std::floor(std::log10(std::fabs(value))));
        const int decimals = std::max(0, 14 - exponent);
        s = QString::number(value, 'f', std::min(decimals, 30));
        if (s.contains(u'.')) {
            while (s.endsWith(u'0'))
                s.chop(1);
            if (s.endsWith(u'.'))
                s.chop(1);
        }
        if (s == u"-0")
            s = QStringLiteral("0"); // a value too small for the decimals shown
    }
    return s;
}

qint64 roundHalfEven(double value)
{
    return static_cast<qint64>(std::nearbyint(value)); // default rounding mode: to nearest, ties to even
}

QString elapsedText(qint64 seconds)
{
    if (seconds < 0)
        seconds = 0;
    const qint64 h = seconds / 3600;
    const qint64 m = (seconds % 3600) / 60;
    const qint64 s = seconds % 60;
    return QStringLiteral("%1:%2:%3").arg(h).arg(m, 2, 10, QLatin1Char('0')).arg(s, 2, 10, QLatin1Char('0'));
}

bool isWholeNumberText(const QString &text)
{
    int i = 0;
    if (i < text.size() && (text.at(i) == u'-' || text.at(i) == u'+'))
        ++i;
    if (i >= text.size())
        return false;
    for (; i < text.size(); ++i)
        if (!(text.at(i).isDigit() && text.at(i).unicode() < 128))
            return false;
    return true;
}

} // namespace vtr
