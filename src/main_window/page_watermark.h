#pragma once

#include <QWidget>

#include <array>
#include <functional>
#include <memory>

class QLineEdit;

namespace Ui {
class PageWatermark;
}

namespace vtr {

// The watermark page ("加/去水印"): two picture watermarks with their
// rectangles (TSY0 to TSY7: left, top, width, height in percent), the text
// watermark settings (Frame3) and the logo-removal settings (Frame6).
//
// Mode rule: the logo-removal settings are usable exactly when none of
// "加水印", "第二水印坐标" and "文字水印" is ticked; the second picture only
// with the first.
class PageWatermark : public QWidget {
    Q_OBJECT
public:
    explicit PageWatermark(QWidget *parent = nullptr);
    ~PageWatermark() override;

    Ui::PageWatermark *ui() const { return m_ui.get(); }
    QLineEdit *tsy(int index) const;
    // The logo-removal settings apply (removingLogo below).
    bool removingLogo() const;

    // The signed download of the setup archive, once the program has one; it
    // returns true when the archive was saved. Without it the text
    // watermark's missing resource can only be reported. The window sets it.
    void setSetupDownload(std::function<bool()> download) { m_setupDownload = std::move(download); }

    // The text-watermark box's check for the 64-bit tool file in the install
    // folder (replaced by tests).
    void setToolFileCheck(std::function<bool()> check) { m_toolFileExists = std::move(check); }

Q_SIGNALS:
    // The range check of a box should run now (the box's own check on leaving).
    void rangeCheckRequested(QWidget *box);
    // The second rectangle of the preview is shown or hidden.
    void secondRegionShown(bool shown);
    // A TSY box (0..7) changed; its rectangle should follow.
    void regionBoxChanged(int index);
    // The angle box changed; the direction line should follow.
    void angleChanged();
    // The text watermark's font or colour changed; its preview label should follow.
    void fontPreviewChanged();
    // The program must end now (the setup archive was saved for reinstalling).
    void endRequested();

private:
    void setupConnections();
    void applyModeRule();
    void onAddPictureToggled();
    void onSecondPictureToggled();
    void onTextToggled();
    void onTextFromToggled();
    void onTextSourceChanged(int index);
    void onPositionChanged(int index);
    void onRemovalMethodChanged();
    void pickBlockColour();
    void pickTextColour();

    std::unique_ptr<Ui::PageWatermark> m_ui;
    std::array<QLineEdit *, 8> m_tsy{};
    std::function<bool()> m_toolFileExists;
    std::function<bool()> m_setupDownload;
};

// The logo-removal settings apply: none of the three boxes of the mode rule
// is ticked. Read from the boxes, so it holds while a run has the page
// disabled too.
bool removingLogo(const Ui::PageWatermark &page);

} // namespace vtr
