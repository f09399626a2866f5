#pragma once

#include "job_runner/media_row.h"

#include <QImage>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

class QLabel;

namespace Ui {
class FVantorclip;
}

namespace vtr {

class FrameGrab;
class StatusPanels;
class PageCropTrim;
class PageWatermark;
class PreviewBox;

// The preview frame Frame1 of the main window: a double click on a row (or a
// switch to the watermark tab) grabs that video's frame into the box
// Picture1; a dragged rectangle becomes the crop margins TCutSize (crop
// ticked) or the watermark boxes TSY; typed TSY values move their rectangle
// and TAngle turns the direction line.
class FramePreview : public QObject {
    Q_OBJECT
public:
    FramePreview(QWidget &mainWindow, Ui::FVantorclip &main, PageWatermark &watermark, PageCropTrim &cropTrim,
                 StatusPanels &panels);
    ~FramePreview() override;

    // The grid's current row, when there is one.
    void setCurrentRowSource(std::function<std::optional<MediaRow>()> source) { m_currentRow = std::move(source); }

    // MSF DblClick: the current row's frame, when the watermark job or the
    // crop is in use. Ignored while a grab runs.
    void previewCurrentRow();
    // Grabs and shows the frame of this row.
    void previewRow(const MediaRow &row);

    // Picture1 MouseUp: the rectangle into the crop margins or the TSY boxes.
    void convertRectangle();

    PreviewBox *box() const { return m_box; }
    QLabel *textLabel() const { return m_lsy; }
    FrameGrab *grab() const { return m_grab; }

Q_SIGNALS:
    // A preview ended: the frame is shown, or the box is empty with a note.
    void previewShown(bool hasFrame);

private:
    void setupConnections();
    void onTabChanged(int index);
    void onPercentCutToggled();
    void onRegionBoxChanged(int index);
    void onAngleChanged();
    void onSecondRegionShown(bool shown);
    void updateDragTarget();
    void onGrabFinished(const QImage &frame, const QString &problem);
    bool previewInUse() const;

    Ui::FVantorclip &m_main;
    StatusPanels &m_panels;
    PageWatermark *m_watermark;
    PageCropTrim *m_cropTrim;
    PreviewBox *m_box = nullptr;
    QLabel *m_lsy = nullptr;
    FrameGrab *m_grab = nullptr;
    std::function<std::optional<MediaRow>()> m_currentRow;
    MediaRow m_row; // the row being (or last) previewed
};

} // namespace vtr
