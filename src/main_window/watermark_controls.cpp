/*
 * Reads the watermark page and the main window's boxes into the two values a watermark job needs:
 * the options it applies and the work functions it calls. watermarkOptionsFromControls copies
 * ticks, region numbers, text, colour and paths as they stand when it is called. watermarkWork
 * fills an ASS request from the page's font and position boxes, then binds it, along with picture
 * and colour-block helpers, into callables the job invokes later.
 */
#include "main_window/watermark_controls.h"

#include "ui_page_watermark.h"

#include "job_runner/jobs/ass_builder.h"
#include "main_window/fake_mtv_controls.h"
#include "main_window/job_controls.h"
#include "main_window/page_common.h"
#include "main_window/page_watermark.h"
#include "main_window/run_controls.h"
#include "main_window/side_lists.h"
#include "shared/app_state.h"
#include "shared/numbers.h"
#include "shared/pictures/picture_compose.h"

namespace vtr {

WatermarkOptions watermarkOptionsFromControls(const JobControls &controls)
{
    const Ui::PageWatermark &page = controls.watermark;
    // Each region reads four boxes in x, y, width, height order; region 1 comes from TSY0 to TSY3
    // and region 2 from TSY4 to TSY7.
    const auto region = [](const QLineEdit *x, const QLineEdit *y, const QLineEdit *width, const QLineEdit *height) {
        return WatermarkRegion{leadingNumber(x->text()), leadingNumber(y->text()), leadingNumber(width->text()),
                               leadingNumber(height->text())};
    };
    WatermarkOptions o;
    o.addPicture = page.ChAddSY->isChecked();
    // The second picture counts only while picture adding itself is ticked, whatever ChSY2 shows.
    o.secondPicture = o.addPicture && page.ChSY2->isChecked();
    o.picture1 = controls.sides.path(SideLists::Pick::Watermark1);
    o.picture2 = controls.sides.path(SideLists::Pick::Watermark2);
    o.region1 = region(page.TSY0, page.TSY1, page.TSY2, page.TSY3);
    o.region2 = region(page.TSY4, page.TSY5, page.TSY6, page.TSY7);
    o.addText = page.ChSYTxt->isChecked();
    // With ChTxtFrom unticked the row is 0, whatever CmbTxtFrom shows.
    o.textFrom = page.ChTxtFrom->isChecked() ? page.CmbTxtFrom->currentIndex() : 0;
    o.text = page.TSYTxt->toPlainText();
    o.colorBlock = removingLogo(page) && page.Option3->isChecked();
    // The mask drops the alpha byte of the QRgb, so an opaque red 0xFFFF0000 becomes 0xFF0000.
    o.blockRgb = boxColour(page.PColor).rgb() & 0xFFFFFF;
    o.accel = accelChoice(controls.main, AccelCount::Ticked);
    o.outputFolder = outputFolder(controls.main);
    o.workDir = appState().workDir;
    return o;
}

WatermarkWork watermarkWork(const JobControls &controls)
{
    const Ui::PageWatermark &page = controls.watermark;
    AssRequest ass;
    ass.assTemplate = appState().assTemplate;
    ass.style.fontName = page.CmbFontname2->currentText();
    ass.style.fontSize = page.CmbFontsize2->currentText();
    ass.style.bold = page.ChB2->isChecked();
    ass.style.italic = page.ChI2->isChecked();
    ass.style.colour = colourNumber(boxColour(page.LSYColor));
    ass.lineMode = page.CmbSYFrom->currentIndex();
    ass.startPos = leadingNumber(page.TSYPos0->text());
    ass.endPos = leadingNumber(page.TSYPos1->text());
    ass.inPercent = page.ChPercent2->isChecked();
    ass.angle = page.TAngle->text();

    WatermarkWork w;
    w.scalePicture = [](const QString &out, const QString &picture, QSize size) {
        return ComposePngFrame(out, picture, size);
    };
    // The pairs become PlacedPicture values in their given order, and one compose call writes them
    // all onto the canvas.
    w.composePictures = [](const QString &out, QSize canvas, const QList<QPair<QString, QRect>> &pictures) {
        QList<PlacedPicture> placed;
        for (const auto &[path, rect] : pictures)
            placed.append({path, rect});
        return ComposePngFrame(out, canvas, placed);
    };
    // The block is rebuilt from the 24-bit number and saved as BMP.
    w.colourBlock = [](const QString &out, quint32 rgb, QSize size) {
        return saveColourBlock(out, QColor::fromRgb(rgb), size, ImageFormat::Bmp);
    };
    w.buildAss = watermarkAssWriter(ass);
    return w;
}

} // namespace vtr
