#pragma once

namespace Ui {
class FVantorclip;
class PageConvert;
class PageCropTrim;
class PageFakeMtv;
class PageMerge;
class PageSplit;
class PageWatermark;
} // namespace Ui

namespace vtr {

class SideLists;

// What the option readers of the job types read: the typed controls of the
// main window and of the pages, and the side lists' paths, all const. A
// reader takes the values the user set (a text, a tick, an entry), never
// whether a control is usable at the moment: a run disables the pages
// before it reads them (a check of the build refuses isEnabled and the like
// in the readers).
struct JobControls {
    const Ui::FVantorclip &main;
    const Ui::PageSplit &split;
    const Ui::PageFakeMtv &fakeMtv;
    const Ui::PageMerge &merge;
    const Ui::PageCropTrim &cropTrim;
    const Ui::PageWatermark &watermark;
    const Ui::PageConvert &convert;
    const SideLists &sides;
};

} // namespace vtr
