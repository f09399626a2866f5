/*
 * Holds the rules for the window's typed boxes. While the user types, a box's kind maps to a key
 * family that decides each key and filters pasted or input-method text. When the user leaves the
 * box, correctedValue rewrites its text to a value in range, either stopping at the nearer bound
 * or falling back to a fixed value, depending on the kind. CheckContext carries the neighbouring
 * ticks and the combo position that some kinds depend on.
 */
#include "main_window/core/input_rules.h"

#include "shared/numbers.h"

#include <QStringList>

#include <algorithm>
#include <cmath>

namespace vtr {

namespace {

// Below lo gives lo, above hi gives hi.
double clamped(double v, double lo, double hi)
{
    if (v < lo)
        return lo;
    if (v > hi)
        return hi;
    return v;
}

// A size part of CmbSize: out of 100..1920 it stops at the nearer bound,
// inside it keeps the text as typed.
QString splitSizePart(const QString &part)
{
    const double v = leadingNumber(part);
    if (v < 100)
        return QStringLiteral("100");
    if (v > 1920)
        return QStringLiteral("1920");
    return part;
}

QString splitSizeText(const QString &text)
{
    // Only the first two parts count, so "640x480x2" keeps 640 and 480; a missing part reads as an
    // empty string.
    const QStringList parts = text.split(u'x');
    const QString width = parts.value(0);
    const QString height = parts.value(1);
    return splitSizePart(width) + u'x' + splitSizePart(height);
}

// A size part of CmbVSize: a whole number, odd numbers raised to the next
// even one, then out of 100..1920 replaced by the fallback.
double mergeSizePart(const QString &part, double fallback)
{
    // Values beyond 1920 or non-finite values take the fallback before any raise to even, so the
    // raise can reach at most 1920 (1919 gives 1920). A part reading 721 becomes 722; 99 becomes
    // 100 and passes, while 98 takes the fallback.
    double v = std::nearbyint(leadingNumber(part));
    if (!std::isfinite(v) || v < 0 || v > 1920)
        return fallback;
    if (std::fmod(v, 2.0) == 1.0)
        v += 1;
    if (v < 100 || v > 1920)
        return fallback;
    return v;
}

QString mergeSizeText(const QString &text)
{
    if (!text.contains(u'x'))
        return kMergeSizeDefault;
    const QStringList parts = text.split(u'x');
    // Width and height fall back separately: "50x721" gives "1920x722".
    const double w = mergeSizePart(parts.value(0), 1920);
    const double h = mergeSizePart(parts.value(1), 1080);
    return numberText(w) + u'x' + numberText(h);
}

QString mergeNameText(const QString &text)
{
    static const QString kRefused = QStringLiteral("?:*<>\\/\"|-");
    // Trimming happens before refused characters go, so spaces beside a removed character stay
    // inside the name: " a - b " gives "a  b".
    QString name = text.trimmed();
    if (name.isEmpty())
        return kMergeNameDefault;
    QString kept;
    kept.reserve(name.size());
    for (const QChar c : name)
        if (!kRefused.contains(c))
            kept += c;
    // A name made only of refused characters would leave the output nameless.
    if (kept.trimmed().isEmpty())
        return kMergeNameDefault;
    return kept;
}

} // namespace

int typedLength(BoxKind kind)
{
    // Only crop margins have a typing limit, of three characters; every other kind gives 0.
    return kind == BoxKind::CropMargin ? 3 : 0;
}

KeyFamily keyFamily(BoxKind kind)
{
    switch (kind) {
    case BoxKind::SegmentLength:
    case BoxKind::DivideCount:
    case BoxKind::HeadTailCut:
    case BoxKind::MiddleCutStart:
    case BoxKind::MiddleCutLength:
    case BoxKind::FrameCount:
    case BoxKind::CropMargin:
        return KeyFamily::Digits;
    case BoxKind::SplitSize:
        return KeyFamily::DigitsAndX;
    case BoxKind::WatermarkOffset:
    case BoxKind::WatermarkExtent:
    case BoxKind::TextSpan:
        return KeyFamily::DigitsAndPoint;
    case BoxKind::TextAngle:
        return KeyFamily::DigitsAndMinus;
    case BoxKind::MergeSize:
    case BoxKind::MergeName:
    case BoxKind::WatermarkText:
        break;
    }
    return KeyFamily::Any;
}

bool acceptKey(KeyFamily family, QChar key)
{
    if (family == KeyFamily::Any)
        return true;
    if (key.unicode() == kBackspace)
        return true;
    if (key >= u'0' && key <= u'9')
        return true;
    switch (family) {
    case KeyFamily::DigitsAndX:
        return key == u'x';
    case KeyFamily::DigitsAndMinus:
        return key == u'-';
    case KeyFamily::DigitsAndPoint:
        return key == u'.';
    case KeyFamily::Digits:
    case KeyFamily::Any:
        break;
    }
    return false;
}

QString keepAllowedInsertion(KeyFamily family, const QString &before, const QString &after, int *cursor)
{
    if (family == KeyFamily::Any)
        return after;
    // Finds the changed stretch: the longest common prefix, then the longest common suffix within
    // what the prefix left of the shorter text, so the two never overlap. Example with Digits,
    // before "12" and after "1x92": prefix 1, suffix 1, and the middle "x9" keeps only "9", giving
    // "192".
    const int shorter = std::min(before.size(), after.size());
    int prefix = 0;
    while (prefix < shorter && before.at(prefix) == after.at(prefix))
        ++prefix;
    int suffix = 0;
    while (suffix < shorter - prefix && before.at(before.size() - 1 - suffix) == after.at(after.size() - 1 - suffix))
        ++suffix;

    QString result = after.left(prefix);
    // Each refused character before the cursor moves it back by one. In the example, a cursor at 3
    // (after "1x9") lands at 2, behind "19".
    int movedCursor = cursor ? *cursor : 0;
    for (int i = prefix; i < after.size() - suffix; ++i) {
        const QChar c = after.at(i);
        // Backspace is a key, never a character of the text.
        if (c.unicode() != kBackspace && acceptKey(family, c))
            result += c;
        else if (cursor && i < *cursor)
            --movedCursor;
    }
    result += after.right(suffix);
    if (cursor)
        *cursor = std::clamp(movedCursor, 0, int(result.size()));
    return result;
}

bool splitSizeRefused(const QString &text, int listPosition)
{
    // Entry 0 is never refused, whatever its text.
    if (listPosition == 0)
        return false;
    return !text.contains(u'x') || leadingNumber(text) == 0;
}

QString correctedValue(BoxKind kind, const QString &text, const CheckContext &context)
{
    const double v = leadingNumber(text);
    double result = v;
    switch (kind) {
    case BoxKind::SegmentLength:
        // Example: 2 gives 5, and 4000 gives 3600.
        result = clamped(v, 5, 3600);
        break;
    case BoxKind::DivideCount:
        // As a percentage the count stops at 1..50. As a number of parts, anything outside
        // 2..10800 becomes 2, so 1 gives 2 rather than stopping at a bound.
        if (context.percentDivide)
            result = clamped(v, 1, 50);
        else if (v < 2 || v > 10800)
            result = 2;
        break;
    case BoxKind::SplitSize:
        // A selected list entry keeps its text as it is, with no number rewriting.
        if (context.listPosition == 0)
            return text;
        if (splitSizeRefused(text, context.listPosition))
            return kKeepSourceSize;
        return splitSizeText(text);
    case BoxKind::MergeSize:
        return mergeSizeText(text);
    case BoxKind::MergeName:
        return mergeNameText(text);
    case BoxKind::HeadTailCut:
        if (v < 0)
            result = 0;
        else if (v > 120000)
            result = 3000;
        break;
    case BoxKind::MiddleCutStart:
        if (v < 0)
            result = 0;
        else if (v > 10800000)
            result = 3000;
        break;
    case BoxKind::MiddleCutLength:
        if (v < 1000)
            result = 1000;
        else if (v > 3600000)
            result = 3000;
        break;
    case BoxKind::FrameCount:
        if (context.perSecond)
            result = clamped(v, 1, 30);
        else if (v < 10 || v > 500)
            result = 10;
        break;
    case BoxKind::CropMargin:
        // The limit follows the crop row's own unit box: percent margins up
        // to 400 would leave a negative picture size. A negative margin (a
        // rectangle dragged beyond the picture) would crop outside the frame.
        result = clamped(v, 0, context.percentCrop ? 25 : 400);
        break;
    case BoxKind::WatermarkOffset:
        result = clamped(v, 0, 95);
        break;
    case BoxKind::WatermarkExtent:
        result = clamped(v, 5, 100);
        break;
    case BoxKind::TextSpan:
        result = clamped(v, 0, context.spanPercent ? 100 : 10800);
        break;
    case BoxKind::TextAngle:
        // Out-of-range angles reset to 0; angles inside the range are rewritten in plain decimal
        // form.
        if (v < -180 || v > 180)
            result = 0;
        break;
    case BoxKind::WatermarkText:
        // Blank or whitespace-only text gives the default lines; any other text is kept as typed,
        // surrounding spaces included.
        return text.trimmed().isEmpty() ? kWatermarkTextDefault : text;
    }
    return numberText(result);
}

std::pair<QString, QString> orderedSpan(const QString &start, const QString &end)
{
    const double a = leadingNumber(start);
    const double b = leadingNumber(end);
    // Compares values, not texts: "20" and "5" come back as "5" and "20". Equal values stay in the
    // given order and form.
    if (a > b)
        return {numberText(b), numberText(a)};
    return {start, end};
}

} // namespace vtr
