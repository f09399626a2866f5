/*
 * Checks and converts the special-merge window's user-entered values: number boxes, the insert
 * range, the output size and the compression choice. Each value box has a range that
 * validatedValue uses to keep, replace or clamp the leading number of its text. resetValue gives
 * the text a box gets when its check box is clicked. Output sizes go through validatedOutputSize
 * when a box is left, and parseOutputSize later turns the kept text into width and height.
 * mergeCompressArgs builds the encoder option text from the compression list position.
 */
#include "special_merge/merge_options.h"

#include "shared/numbers.h"

#include <QRegularExpression>

#include <cmath>

namespace vtr {

ValueRange valueRange(MergeValueBox box)
{
    // Step is the only box whose fallbacks are its own bounds, so it clamps (150 gives 120). The
    // others replace an out-of-range number with a fixed value (AudioKbps 12 or 5000 gives 64).
    switch (box) {
    case MergeValueBox::Bits:
        return {200, 8000, 419, 419};
    case MergeValueBox::BitRate:
        return {24, 2000, 200, 200};
    case MergeValueBox::AudioRate:
        return {5512, 176400, 44100, 44100};
    case MergeValueBox::AudioKbps:
        return {24, 1024, 64, 64};
    case MergeValueBox::Volume:
        return {0, 1000, 256, 256};
    case MergeValueBox::Step:
        return {0, 120, 0, 120};
    case MergeValueBox::Position:
        return {0, 10800, 0, 0};
    case MergeValueBox::PercentPosition:
        return {0, 98, 0, 0};
    }
    return {};
}

qint64 validatedValue(MergeValueBox box, const QString &text)
{
    const ValueRange r = valueRange(box);
    const double v = leadingNumber(text);
    // A non-finite number counts as below the range; an in-range fraction is floored, so "128.9"
    // in AudioKbps keeps 128.
    if (!std::isfinite(v) || v < static_cast<double>(r.low))
        return r.belowValue;
    if (v > static_cast<double>(r.high))
        return r.aboveValue;
    return static_cast<qint64>(std::floor(v));
}

QString resetValue(MergeValueBox box)
{
    switch (box) {
    case MergeValueBox::Bits:
        return QStringLiteral("1530");
    case MergeValueBox::BitRate:
        return QStringLiteral("200");
    case MergeValueBox::AudioRate:
        return QStringLiteral("44100");
    case MergeValueBox::AudioKbps:
        return QStringLiteral("64");
    case MergeValueBox::Volume:
        return QStringLiteral("256");
    default:
        return QStringLiteral("0");
    }
}

InsertRange keepStartBelowLimit(InsertRange range, bool startEdited)
{
    // With start 50 and limit 30, editing the start raises the limit to 50, while editing the
    // limit drops the start to 30.
    if (range.start > range.limit) {
        if (startEdited)
            range.limit = range.start;
        else
            range.start = range.limit;
    }
    return range;
}

QStringList outputSizeItems()
{
    return {QStringLiteral("640×480 "),
            QStringLiteral("480×480"),
            QStringLiteral("144×204"),
            QStringLiteral("176×112"),
            QStringLiteral("176×144"),
            QStringLiteral("216×360"),
            QStringLiteral("252×360"),
            QStringLiteral("288×432"),
            QStringLiteral("320×240"),
            QStringLiteral("352×240"),
            QStringLiteral("352×288"),
            QStringLiteral("352×480"),
            QStringLiteral("352×576"),
            QStringLiteral("360×504"),
            QStringLiteral("72×104"),
            QStringLiteral("720×480"),
            QStringLiteral("720×576"),
            QStringLiteral("792×1008"),
            QStringLiteral("800×600"),
            QStringLiteral("1024×768"),
            QStringLiteral("1280×760"),
            QStringLiteral("1280×768"),
            QStringLiteral("1360×768"),
            QStringLiteral("1366×768"),
            kScreenSizeItem};
}

SizeCheck validatedOutputSize(const QString &text, int screenWidth, int screenHeight)
{
    // The fallback is the first item with its trailing blank and asks for a beep.
    const SizeCheck fallback{outputSizeItems().first(), true};
    QString t = text;
    if (t == kScreenSizeItem)
        t = QStringLiteral("%1×%2").arg(screenWidth).arg(screenHeight);
    t = t.trimmed();
    static const QRegularExpression pattern(QStringLiteral("^([0-9]{2,4})×([0-9]{2,4})$"));
    const QRegularExpressionMatch m = pattern.match(t);
    if (!m.hasMatch())
        return fallback;
    int w = m.captured(1).toInt();
    int h = m.captured(2).toInt();
    // Odd sides are raised by one before the minimum check: "641×479" becomes "642×480", and
    // "99×200" passes as "100×200".
    w += w % 2;
    h += h % 2;
    if (w < 100 || h < 100)
        return fallback;
    return {QStringLiteral("%1×%2").arg(w).arg(h), false};
}

bool parseOutputSize(const QString &text, int *width, int *height)
{
    // Trimming first lets the first list item, with its trailing blank, parse as 640 by 480.
    const QStringList parts = text.trimmed().split(u'×');
    if (parts.size() != 2)
        return false;
    bool okW = false;
    bool okH = false;
    const int w = parts.at(0).trimmed().toInt(&okW);
    const int h = parts.at(1).trimmed().toInt(&okH);
    if (!okW || !okH || w <= 0 || h <= 0)
        return false;
    *width = w;
    *height = h;
    return true;
}

QString mergeCompressArgs(int compIndex, int compValue)
{
    // The CRF is TComp plus 20, so 3 gives "-crf:v 23"; positions other than 1 to 3 give a single
    // blank.
    const QString n = QString::number(compValue + 20);
    switch (compIndex) {
    case 1:
        return QStringLiteral(" -c:v libx264 -profile:v high -pix_fmt yuv420p -preset fast -crf:v %1 ").arg(n);
    case 2:
        return QStringLiteral("  -c:v libx264 -profile:v high -pix_fmt yuv420p  -preset placebo  -crf:v  %1  ").arg(n);
    case 3:
        return QStringLiteral(" -c:v libx264 -profile:v high -pix_fmt yuv420p -preset slower -crf:v %1 ").arg(n);
    default:
        return QStringLiteral(" ");
    }
}

int decimalDigits(qint64 n)
{
    int digits = 1;
    // 0 gives 1, and 1000 gives 4.
    for (n = n < 0 ? -n : n; n >= 10; n /= 10)
        ++digits;
    return digits;
}

} // namespace vtr
