/*
 * Works out a row's crop rectangle and its filter text from the frame size and the crop settings.
 * CropGeometry skips the crop when it is off or in frame mode. It picks a fixed-ratio preset for
 * cutIndex 1 to 3 and margins for any other value. Both paths refuse when no picture would remain.
 */
#include "job_runner/crop_args.h"

#include "shared/numbers.h"

#include <algorithm>

namespace vtr {

namespace {

const QString kNegativeMargin = QStringLiteral("画面裁剪的边距不能为负数！");
const QString kUnknownSize = QStringLiteral("无法读取视频的画面尺寸，不能裁剪画面！");
const QString kNothingLeft = QStringLiteral("画面裁剪的边距过大，裁剪后没有剩余画面！");

int rounded(double value)
{
    return static_cast<int>(roundHalfEven(value));
}

QString rectText(const CropRect &r)
{
    return QStringLiteral(" -vf crop=%1:%2:%3:%4 ").arg(r.w).arg(r.h).arg(r.x).arg(r.y);
}

CropArgs refuse(CropArgs result, const QString &reason)
{
    result.text.clear();
    result.refusal = reason;
    return result;
}

// An odd size is made even: one pixel more when the frame has room for it,
// else one pixel less, so the rectangle never leaves the frame.
int evenWithin(int size, int frameSize)
{
    if (size <= 0 || size % 2 == 0)
        return size;
    // In a 1920-wide frame, 607 becomes 608; in a 1080-high frame, 1081 becomes 1080.
    return size + 1 <= frameSize ? size + 1 : size - 1;
}

CropArgs presetCrop(const CropInput &in, CropArgs result)
{
    const int W = in.width;
    const int H = in.height;
    if (W <= 0 || H <= 0)
        return refuse(result, kUnknownSize);

    // The ratio is width over height: cutIndex 1 keeps 9:16, 2 keeps 16:9 and 3 keeps 3:4.
    double ratio = 0.5625; // 9:16
    if (in.cutIndex == 2)
        ratio = 16.0 / 9.0;
    else if (in.cutIndex == 3)
        ratio = 0.75;

    CropRect &r = result.rect;
    r.w = W;
    // For 1920x1080 at 9:16, the height is 3413, which is too tall, so the height becomes 1080 and
    // the width rounded(607.5) = 608. The rectangle is then centred at x 656, giving " -vf
    // crop=608:1080:656:0 ".
    r.h = rounded(r.w / ratio);
    if (r.h > H) {
        r.h = H;
        r.w = rounded(r.h * ratio);
        if (r.w > W) {
            r.w = W;
            r.h = rounded(r.w / ratio);
        }
    }
    // Rounding can leave one side a pixel over the frame; keep it inside.
    r.w = std::min(r.w, W);
    r.h = std::min(r.h, H);
    r.w = evenWithin(r.w, W);
    r.h = evenWithin(r.h, H);
    if (r.w <= 0 || r.h <= 0)
        return refuse(result, kNothingLeft);
    r.x = rounded((W - r.w) / 2.0);
    r.y = rounded((H - r.h) / 2.0);

    // A preset that keeps the whole frame adds no crop filter, only the forced size or one blank.
    if (r.x == 0 && r.y == 0 && r.w == W && r.h == H) {
        result.text = in.forcedSizeArg.trimmed().isEmpty() ? QStringLiteral(" ") : in.forcedSizeArg;
        return result;
    }
    result.text = rectText(r) + in.forcedSizeArg + QStringLiteral(" ");
    return result;
}

CropArgs marginCrop(const CropInput &in, CropArgs result)
{
    const double T = in.top, B = in.bottom, L = in.left, R = in.right;
    // All-zero margins are accepted before the sign and size checks, so an unknown frame size
    // still gives " ".
    if (T == 0 && B == 0 && L == 0 && R == 0) {
        result.rect = {in.width, in.height, 0, 0};
        result.text = QStringLiteral(" ");
        return result;
    }
    if (T < 0 || B < 0 || L < 0 || R < 0)
        return refuse(result, kNegativeMargin);
    if (in.width <= 0 || in.height <= 0)
        return refuse(result, kUnknownSize);

    const double W = in.width;
    const double H = in.height;
    CropRect &r = result.rect;
    if (in.percent) {
        // For a 1920 width with 10% left and 10% right, the width is 1536 and x is 192.
        r.w = rounded(W * (100 - L - R) / 100);
        r.h = rounded(H * (100 - T - B) / 100);
        r.x = rounded(W * L / 100);
        r.y = rounded(H * T / 100);
        // Rounding both the size and the offset up can pass the frame's edge.
        r.x = std::min(r.x, in.width - r.w);
        r.y = std::min(r.y, in.height - r.h);
    } else {
        // Fractional pixel margins are rounded only after subtracting, so 1920 - 10.5 - 10.5 gives
        // 1899.
        r.w = rounded(W - L - R);
        r.h = rounded(H - T - B);
        r.x = rounded(L);
        r.y = rounded(T);
    }
    if (r.w <= 0 || r.h <= 0)
        return refuse(result, kNothingLeft);
    result.text = rectText(r);
    return result;
}

} // namespace

CropArgs CropGeometry(const CropInput &input)
{
    CropArgs result;
    // The result keeps applies false and empty text, so callers add no crop.
    if (!input.sizeCut || input.frameMode)
        return result;
    result.applies = true;
    if (input.cutIndex >= 1 && input.cutIndex <= 3)
        return presetCrop(input, result);
    return marginCrop(input, result);
}

} // namespace vtr
