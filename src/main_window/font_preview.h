#pragma once

#include <QStringList>

class QLabel;

namespace Ui {
class PageFakeMtv;
class PageWatermark;
} // namespace Ui

namespace vtr {

// RefreshFontPreview: the lyrics preview LPre takes the fake-MTV page's font
// name, size, colour, bold and italic; the text-watermark label LSY those of
// the watermark page. A size that is not a positive number leaves the size
// as it was.
void refreshFontPreview(const Ui::PageFakeMtv &mtv, const Ui::PageWatermark &watermark, QLabel *lsy);

// The font lists of both pages: the names (see fontListNames) in
// CmbFontname and CmbFontname2 with the preferred one selected, the sizes 12
// to 100 in CmbFontsize ("20" selected) and CmbFontsize2 ("80"). Each list
// is filled with its signals blocked and starts without a selection, so the
// selection made last runs the list's handlers once.
void fillFontLists(Ui::PageFakeMtv &mtv, Ui::PageWatermark &watermark, const QStringList &names);

} // namespace vtr
