/*
 * Holds the geometry behind the preview box. It fits a frame into the box and builds a rectangle
 * from a drag. It turns that rectangle into percentages of the box and then into crop margins, and
 * turns typed percentages back into box pixels. Percentages round to three decimals half to even,
 * and non-finite inputs count as 0.
 */
#include "main_window/preview_region.h"

#include "shared/numbers.h"

#include <algorithm>
#include <cmath>

namespace vtr {

namespace {

constexpr int kMaxWidth = 410;
constexpr int kMaxHeight = 450;

// For example 21.95121 becomes 21951 thousandths, which gives 21.951.
double round3(double v)
{
    return static_cast<double>(roundHalfEven(v * 1000.0)) / 1000.0;
}

double finiteOr0(double v)
{
    return std::isfinite(v) ? v : 0.0;
}

} // namespace

QSize fittedPreviewSize(int width, int height)
{
    if (width <= 0 || height <= 0)
        return {};
    // For 1080x1920 the width shrinks first, to 410 with height round(728.9) = 729; then the
    // height shrinks to 450 with width round(253.125) = 253.
    const double r = double(width) / double(height);
    qint64 w = width;
    qint64 h = height;
    if (w > kMaxWidth) {
        h = roundHalfEven(kMaxWidth / r);
        w = kMaxWidth;
    }
    if (h > kMaxHeight) {
        w = roundHalfEven(r * kMaxHeight);
        h = kMaxHeight;
    }
    // An extreme ratio can round a side to 0 (10000x1 gives height round(0.041) = 0), so each side
    // is kept at least 1.
    return QSize(int(std::max<qint64>(1, w)), int(std::max<qint64>(1, h)));
}

QPointF anchorPoint(QPointF pointer)
{
    return QPointF(double(roundHalfEven(pointer.x())), double(roundHalfEven(pointer.y())));
}

QRectF dragRectangle(QPointF anchor, QPointF pointer)
{
    // For example, anchor (100, 50) and pointer (40, 80) give (40, 50, 60, 30).
    return QRectF(std::min(anchor.x(), pointer.x()), std::min(anchor.y(), pointer.y()),
                  std::abs(anchor.x() - pointer.x()), std::abs(anchor.y() - pointer.y()));
}

RegionPercent regionPercent(const QRectF &rect, QSize box)
{
    if (box.width() <= 0 || box.height() <= 0)
        return {};
    const double bw = box.width();
    const double bh = box.height();
    const QRectF r = rect.normalized();
    const double left = std::clamp(finiteOr0(r.left()), 0.0, bw);
    const double top = std::clamp(finiteOr0(r.top()), 0.0, bh);
    // Right and bottom are clamped from the already clamped left and top, so width and height
    // never go negative. Box 410x231 with rect (-10, 20, 100, 300) gives 0, 8.658, 21.951 and
    // 91.342.
    const double right = std::clamp(finiteOr0(r.left() + r.width()), left, bw);
    const double bottom = std::clamp(finiteOr0(r.top() + r.height()), top, bh);
    return {round3(left * 100.0 / bw), round3(top * 100.0 / bh), round3((right - left) * 100.0 / bw),
            round3((bottom - top) * 100.0 / bh)};
}

CropMargins cropMargins(const RegionPercent &region, bool percent, int frameWidth, int frameHeight)
{
    const double top = region.top;
    const double bottom = std::max(0.0, 100.0 - region.top - region.height);
    const double left = region.left;
    const double right = std::max(0.0, 100.0 - region.left - region.width);
    // Top and left are already rounded; bottom and right are differences of rounded values, so
    // they are rounded again.
    if (percent)
        return {top, round3(bottom), left, round3(right)};
    const double vw = std::max(0, frameWidth);
    const double vh = std::max(0, frameHeight);
    // Pixel margins are not rounded, and a negative frame size counts as 0.
    return {vh * top / 100.0, vh * bottom / 100.0, vw * left / 100.0, vw * right / 100.0};
}

QRectF rectFromPercent(const RegionPercent &region, QSize box)
{
    const double sw = box.width();
    const double sh = box.height();
    // There is no clamping, so a value over 100 places the rectangle past the box edge.
    return QRectF(finiteOr0(region.left) * sw / 100.0, finiteOr0(region.top) * sh / 100.0,
                  finiteOr0(region.width) * sw / 100.0, finiteOr0(region.height) * sh / 100.0);
}

QPointF directionLineEnd(double angleDegrees, QSize box)
{
    // The angle is negated because screen y grows downward, so at 90 degrees the end lands near
    // (0, -height), straight up. x scales with the box width and y with its height.
    const double a = finiteOr0(angleDegrees) * -3.14159 / 180.0;
    return QPointF(box.width() * std::cos(a), box.height() * std::sin(a));
}

} // namespace vtr
