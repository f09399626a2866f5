#pragma once

#include <QPointF>
#include <QRectF>
#include <QSize>

namespace vtr {

// The preview box Picture1 and the rectangles drawn on it: sizes, drags and
// the conversion of a rectangle into crop margins or watermark boxes.

// The box size for a frame: at most 410 pixels wide and 450 high, never
// enlarged; each shrink rounds half to even (1920x1080 gives 410x231, 640x480
// gives 410x308). An invalid size for a row with no frame size (audio).
QSize fittedPreviewSize(int width, int height);

// A point of the pointer as the box stores it: rounded half to even.
QPointF anchorPoint(QPointF pointer);

// The rectangle between the drag's anchor and the pointer, in any direction.
QRectF dragRectangle(QPointF anchor, QPointF pointer);

// A rectangle in percent of the box (TSY order: left, top, width, height),
// each rounded to three decimals half to even. The rectangle is first cut to
// the box, so no value leaves 0..100. All zero for an empty box.
struct RegionPercent {
    double left = 0;
    double top = 0;
    double width = 0;
    double height = 0;
};
RegionPercent regionPercent(const QRectF &rect, QSize box);

// The crop margins TCutSize(0..3) (top, bottom, left, right) for the kept
// region: in percent of the frame, or in pixels of a frame of the given size.
// Never below 0 (a rounding can make 100 - T - H come out as -0.001); a row
// with no frame size gives pixel margins of 0.
struct CropMargins {
    double top = 0;
    double bottom = 0;
    double left = 0;
    double right = 0;
};
CropMargins cropMargins(const RegionPercent &region, bool percent, int frameWidth, int frameHeight);

// The rectangle of typed watermark boxes in the box's pixels.
QRectF rectFromPercent(const RegionPercent &region, QSize box);

// End point of the text watermark's direction line for an angle in degrees
// (counter-clockwise positive); it starts at (-8, 0).
QPointF directionLineEnd(double angleDegrees, QSize box);
inline constexpr QPointF kDirectionLineStart{-8, 0};

} // namespace vtr
