#pragma once

class QLabel;

namespace Ui {
class PageFakeMtv;
class PageWatermark;
}

namespace vtr {

// RefreshFontPreview: the lyrics preview LPre takes the fake-MTV page's font
// name, size, colour, bold and italic; the text-watermark label LSY those of
// the watermark page. A size that is not a positive number leaves the size
// as it was.
void refreshFontPreview(const Ui::PageFakeMtv &mtv, const Ui::PageWatermark &watermark, QLabel *lsy);

} // namespace vtr
