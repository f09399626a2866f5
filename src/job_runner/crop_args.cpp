#include "job_runner/crop_args.h"

#include "shared/numbers.h"

namespace vtr {

QString cropArgs(const CropSettings &crop)
{
    if (crop.top == 0 && crop.bottom == 0 && crop.left == 0 && crop.right == 0)
        return QStringLiteral(" ");
    const double w = crop.frameWidth;
    const double h = crop.frameHeight;
    qint64 cw, ch, cx, cy;
    if (crop.percent) {
        cw = roundHalfEven(w * (100.0 - crop.left - crop.right) / 100.0);
        ch = roundHalfEven(h * (100.0 - crop.top - crop.bottom) / 100.0);
        cx = roundHalfEven(w * crop.left / 100.0);
        cy = roundHalfEven(h * crop.top / 100.0);
    } else {
        cw = roundHalfEven(w - crop.left - crop.right);
        ch = roundHalfEven(h - crop.top - crop.bottom);
        cx = roundHalfEven(crop.left);
        cy = roundHalfEven(crop.top);
    }
    return QStringLiteral(" -vf crop=%1:%2:%3:%4 ").arg(cw).arg(ch).arg(cx).arg(cy);
}

} // namespace vtr
