#pragma once

#include <QList>
#include <QObject>
#include <QString>

#include <utility>

namespace Ui {
class FVantorclip;
}

class QCheckBox;
class QMainWindow;
class QWidget;

namespace vtr {

class PageAd;
class PageConvert;
class PageCropTrim;
class PageFakeMtv;
class PageMerge;
class PageSplit;
class PageSubtitle;
class PageWatermark;

// The option pages of the main window's tab control SSTab1, one page per job
// type, and the handlers that tie them to the job-type list CmbType and to the
// crop row below the tabs. It also keeps the argument texts that the handlers
// work out for the jobs.
class OptionPages : public QObject {
    Q_OBJECT
public:
    // Window widths in twips: the narrow window, and the wide one that
    // uncovers the preview frame Frame1.
    static constexpr int kNarrowTwips = 9765;
    static constexpr int kWideTwips = 16245;

    // window: the main window, made wide or narrow; main: its controls.
    OptionPages(QMainWindow &window, Ui::FVantorclip &main);
    ~OptionPages() override;

    PageSplit *split() const { return m_split; }
    PageFakeMtv *fakeMtv() const { return m_fakeMtv; }
    PageMerge *merge() const { return m_merge; }
    PageCropTrim *cropTrim() const { return m_cropTrim; }
    PageWatermark *watermark() const { return m_watermark; }
    PageSubtitle *subtitle() const { return m_subtitle; }
    PageConvert *convert() const { return m_convert; }
    PageAd *ad() const { return m_ad; }

    // Puts the pages of the tabs not shown at start into their tabs' layouts.
    // The window runs it after its first paint: laying out (and polishing)
    // every page's controls before the window first shows held it up. A tab
    // brought up earlier gets its page laid out at once.
    void layOutAllPages();

    // The option lists' first selections of the start-up, in start-up order;
    // each selection runs its list's handler. Ends with job type 0 and the
    // margin crop selected.
    void applyStartupDefaults();

    // The picture-size option of the chosen crop preset ("" when none).
    const QString &forcedSizeArg() const { return m_forcedSizeArg; }
    // The pitch filter as shown for 44100 Hz sources, and the chosen level;
    // the jobs build the filter for each source's rate with pitchFilterArg().
    QString pitchFilterArg() const;
    int pitchLevel() const;

    // The text watermark's label LSY on the preview, shown for job type 4.
    void setTextWatermarkLabel(QWidget *label) { m_lsy = label; }

    // True while the window is wide (job type 4, or the picture crop ticked).
    bool isWide() const { return m_wide; }

Q_SIGNALS:
    // A box's range check should run now, as when the box is left.
    void rangeCheckRequested(QWidget *box);
    // The preview rectangle of watermark box TSY<index> should follow the box.
    void tsyChangeRequested(int index);

private:
    void placePages();
    void layOutPage(QWidget *tabPage);
    void sizeByCurrentPage();
    void setupConnections();
    void onJobTypeChanged(int index);
    void onSizeCutToggled();
    void onPercentToggled();
    void onFrameToggled();
    void onCutPresetChanged(int index);
    void onForceToggled();
    static void untick(QCheckBox *box, bool enabled);
    void updateWindowWidth();

    QMainWindow *m_window = nullptr;
    Ui::FVantorclip *m_main = nullptr;
    PageSplit *m_split = nullptr;
    PageFakeMtv *m_fakeMtv = nullptr;
    PageMerge *m_merge = nullptr;
    PageCropTrim *m_cropTrim = nullptr;
    PageWatermark *m_watermark = nullptr;
    PageSubtitle *m_subtitle = nullptr;
    PageConvert *m_convert = nullptr;
    PageAd *m_ad = nullptr;
    QWidget *m_lsy = nullptr;
    QString m_forcedSizeArg;
    // Tab pages whose option page is not in their layout yet, with that page.
    QList<std::pair<QWidget *, QWidget *>> m_notLaidOut;
    bool m_wide = false;
};

} // namespace vtr
