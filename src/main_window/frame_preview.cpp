/*
 * Grabs a still frame of a media row into the preview box and turns rectangles drawn on it into
 * crop margins or watermark region boxes, and back. A grab starts from a double click, a list
 * request or a tab change, and the callers here start one only while the watermark job or the crop
 * is in use. FrameGrab runs the tool in the work folder and reports through onGrabFinished, which
 * sizes the box. A mouse release converts the dragged shape into percent of the box size. Edits to
 * the watermark page's TSY boxes, angle and second-region tick flow back into the box's shapes,
 * direction line and drag target.
 */
#include "main_window/frame_preview.h"

#include "ui_fvantorclip.h"
#include "ui_page_crop_trim.h"
#include "ui_page_watermark.h"

#include "job_runner/job_types.h"
#include "main_window/frame_grab.h"
#include "main_window/input_filters.h"
#include "main_window/job_type_table.h"
#include "main_window/status_panel.h"
#include "main_window/page_crop_trim.h"
#include "main_window/page_watermark.h"
#include "main_window/preview_box.h"
#include "main_window/preview_region.h"
#include "shared/app_state.h"
#include "shared/numbers.h"
#include "shared/ui/dialogs.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QVBoxLayout>

namespace vtr {

namespace {

const QString kFrameFile = QStringLiteral("Bmp.bmp");
const QString kCaption = QStringLiteral("水印/裁剪预览(先加载视频在双击视频列表预览，再鼠标框选水印/裁剪区域)");

// Reads one group of four TSY boxes (group 0 is TSY0 to TSY3, group 1 is TSY4 to TSY7) as left,
// top, width and height, the order convertRectangle writes them in; each box gives its leading
// number.
RegionPercent boxesOf(const PageWatermark *page, int group)
{
    const auto value = [page, group](int k) { return leadingNumber(page->tsy(group * 4 + k)->text()); };
    return {value(0), value(1), value(2), value(3)};
}

} // namespace

FramePreview::FramePreview(QWidget &mainWindow, Ui::FVantorclip &main, PageWatermark &watermark, PageCropTrim &cropTrim,
                           StatusPanels &panels)
    : QObject(&mainWindow)
    , m_main(main)
    , m_panels(panels)
    , m_watermark(&watermark)
    , m_cropTrim(&cropTrim)
    , m_grab(new FrameGrab(this))
{
    QWidget *frame = m_main.Frame1;
    auto *layout = new QVBoxLayout(frame);
    // These layout margins of 6 enter the minimum width below: with no frame margin it is 410 + 12
    // = 422 pixels.
    layout->setContentsMargins(6, 6, 6, 6);
    // Room for the widest box (410 pixels).
    frame->setMinimumWidth(410 + 2 * 6 + 2 * frame->contentsMargins().left());
    auto *caption = new QLabel(kCaption, frame);
    caption->setWordWrap(true);
    layout->addWidget(caption);
    m_box = new PreviewBox(frame);
    layout->addWidget(m_box, 0, Qt::AlignLeft | Qt::AlignTop);
    // The text watermark's font preview, under the picture so that it never
    // hides the region being drawn.
    m_lsy = new QLabel(QStringLiteral("文字水印"), frame);
    m_lsy->setObjectName(QStringLiteral("LSY"));
    m_lsy->setVisible(false);
    layout->addWidget(m_lsy, 0, Qt::AlignHCenter | Qt::AlignTop);
    // The stretch takes the spare height, so the caption, box and label stay at the top.
    layout->addStretch(1);

    // Connections come last, because they need m_box to exist.
    setupConnections();
}

FramePreview::~FramePreview() = default;

void FramePreview::setupConnections()
{
    Ui::FVantorclip *ui = &m_main;
    connect(m_box, &PreviewBox::released, this, &FramePreview::convertRectangle);
    connect(m_grab, &FrameGrab::finished, this, &FramePreview::onGrabFinished);
    connect(ui->SSTab1, &QTabWidget::currentChanged, this, &FramePreview::onTabChanged);
    connect(ui->ChPercentCut, &QCheckBox::toggled, this, &FramePreview::onPercentCutToggled);
    connect(ui->ChSizeCut, &QCheckBox::toggled, this, &FramePreview::updateDragTarget);
    connect(m_watermark, &PageWatermark::regionBoxChanged, this, &FramePreview::onRegionBoxChanged);
    connect(m_watermark, &PageWatermark::angleChanged, this, &FramePreview::onAngleChanged);
    connect(m_watermark, &PageWatermark::secondRegionShown, this, &FramePreview::onSecondRegionShown);
}

bool FramePreview::previewInUse() const
{
    const Ui::FVantorclip *ui = &m_main;
    return jobTypeAt(ui->CmbType->currentIndex()) == JobType::Watermark || ui->ChSizeCut->isChecked();
}

void FramePreview::previewCurrentRow()
{
    // Nothing happens when no row source was set or the grid has no current row.
    if (!previewInUse() || !m_currentRow)
        return;
    if (const std::optional<MediaRow> row = m_currentRow())
        previewRow(*row);
}

void FramePreview::previewRow(const MediaRow &row)
{
    // A request during a grab is dropped, not queued, and m_row keeps the earlier row.
    if (m_grab->busy())
        return; // one grab at a time
    // Stored before the grab, so onGrabFinished and any later crop conversion use this row's width
    // and height.
    m_row = row;
    const AppState &app = appState();
    const QString tool = QDir(app.workDir).filePath(kToolExe);
    const QString frame = QDir(app.workDir).filePath(kFrameFile);
    // Only onGrabFinished restores this cursor, so it stays until FrameGrab reports finished.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    m_grab->start(tool, row.inputPath(), frame);
}

void FramePreview::onGrabFinished(const QImage &frame, const QString &problem)
{
    QApplication::restoreOverrideCursor();
    // The row's own size comes first. A frame's size is used only when the row gives no valid
    // size, and a failed grab keeps whatever size the row gave.
    QSize box = fittedPreviewSize(m_row.width, m_row.height);
    if (!box.isValid() && !frame.isNull())
        box = fittedPreviewSize(frame.width(), frame.height());
    if (frame.isNull()) {
        m_box->showEmpty(box, QStringLiteral("无法预览：") + problem);
        m_panels.setText(4, QStringLiteral("状态：无法预览；") + problem);
    } else {
        m_box->showFrame(frame, box);
    }
    // Sent on success and failure alike, with false when the box was left empty.
    Q_EMIT previewShown(!frame.isNull());
}

void FramePreview::onTabChanged(int index)
{
    m_watermark->ui()->CmbSYFrom->setCurrentIndex(1);
    // This checks the new tab's job type, where previewCurrentRow checks the CmbType choice.
    if (m_main.ChSizeCut->isChecked() || jobTypeAt(index) == JobType::Watermark) {
        if (m_currentRow)
            if (const std::optional<MediaRow> row = m_currentRow())
                previewRow(*row);
    }
}

void FramePreview::convertRectangle()
{
    // Without a picture a release writes nothing.
    if (!m_box->hasPicture())
        return;
    Ui::FVantorclip *ui = &m_main;
    const bool crop = ui->ChSizeCut->isChecked();
    // Only the watermark uses the second shape; with the crop ticked, shape 0 is always read.
    const bool second = !crop && m_watermark->ui()->ChSY2->isChecked();
    const RegionPercent r = regionPercent(m_box->shape(second ? 1 : 0), m_box->boxSize());
    if (crop) {
        const CropMargins m = cropMargins(r, ui->ChPercentCut->isChecked(), m_row.width, m_row.height);
        // The jobs read what the drag wrote: leaving a box does not cap it.
        writeUntypedValue(ui->TCutSize0, numberText(m.top));
        writeUntypedValue(ui->TCutSize1, numberText(m.bottom));
        writeUntypedValue(ui->TCutSize2, numberText(m.left));
        writeUntypedValue(ui->TCutSize3, numberText(m.right));
        return;
    }
    // The second region fills TSY4 to TSY7 and the first fills TSY0 to TSY3.
    const int first = second ? 4 : 0;
    const double values[4] = {r.left, r.top, r.width, r.height};
    for (int k = 0; k < 4; ++k)
        m_watermark->tsy(first + k)->setText(numberText(values[k]));
}

void FramePreview::onPercentCutToggled()
{
    Ui::FVantorclip *ui = &m_main;
    // On the crop/trim tab with CmbCut past its first entry, the percent crop is refused.
    // Unticking reenters this handler unticked, so the margins are rewritten once in the
    // non-percent form.
    if (jobTypeAt(ui->SSTab1->currentIndex()) == JobType::CropTrim && m_cropTrim->ui()->CmbCut->currentIndex() > 0
        && ui->ChPercentCut->isChecked()) {
        ui->ChPercentCut->setChecked(false); // runs this handler again
        ui::Dialogs::beep();
        return;
    }
    // The same rectangle is converted again, so the margins follow the new percent setting.
    convertRectangle();
}

void FramePreview::onRegionBoxChanged(int index)
{
    // For example, a change in box 5 redraws group 1 from TSY4 to TSY7.
    const int group = index < 4 ? 0 : 1;
    m_box->setShape(group, rectFromPercent(boxesOf(m_watermark, group), m_box->boxSize()));
}

void FramePreview::onAngleChanged()
{
    const double angle = leadingNumber(m_watermark->ui()->TAngle->text());
    // The flag passed is false only for an angle of 0.
    m_box->setLineEnd(directionLineEnd(angle, m_box->boxSize()), angle != 0);
}

void FramePreview::onSecondRegionShown(bool shown)
{
    m_box->setShape2Visible(shown);
    updateDragTarget();
}

// A drag sizes the rectangle that the release converts: the crop always
// reads Shape1, so only the watermark's second region drags Shape2.
void FramePreview::updateDragTarget()
{
    m_box->setDragSecond(m_watermark->ui()->ChSY2->isChecked() && !m_main.ChSizeCut->isChecked());
}

} // namespace vtr
