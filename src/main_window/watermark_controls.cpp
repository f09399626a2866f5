#include "main_window/watermark_controls.h"

#include "ui_page_watermark.h"

#include "job_runner/jobs/ass_builder.h"
#include "main_window/fake_mtv_controls.h"
#include "main_window/fvantorclip.h"
#include "main_window/option_pages.h"
#include "main_window/page_common.h"
#include "main_window/page_watermark.h"
#include "main_window/run_controls.h"
#include "main_window/side_lists.h"
#include "shared/app_state.h"
#include "shared/numbers.h"
#include "shared/pictures/picture_compose.h"

namespace vtr {

WatermarkOptions watermarkOptionsFromControls(const FVantorclip &window)
{
    const PageWatermark &wm = *window.pages()->watermark();
    const Ui::PageWatermark &page = *wm.ui();
    const auto region = [&wm](int first) {
        return WatermarkRegion{leadingNumber(wm.tsy(first)->text()), leadingNumber(wm.tsy(first + 1)->text()),
                               leadingNumber(wm.tsy(first + 2)->text()), leadingNumber(wm.tsy(first + 3)->text())};
    };
    WatermarkOptions o;
    o.addPicture = page.ChAddSY->isChecked();
    o.secondPicture = o.addPicture && page.ChSY2->isChecked();
    o.picture1 = window.sideLists()->path(SideLists::Pick::Watermark1);
    o.picture2 = window.sideLists()->path(SideLists::Pick::Watermark2);
    o.region1 = region(0);
    o.region2 = region(4);
    o.addText = page.ChSYTxt->isChecked();
    o.textFrom = page.ChTxtFrom->isChecked() ? page.CmbTxtFrom->currentIndex() : 0;
    o.text = page.TSYTxt->toPlainText();
    o.colorBlock = wm.removingLogo() && page.Option3->isChecked();
    o.blockRgb = boxColour(page.PColor).rgb() & 0xFFFFFF;
    o.accel = accelChoice(window, AccelCount::Ticked);
    o.outputFolder = outputFolder(window);
    o.workDir = appState().workDir;
    return o;
}

WatermarkWork watermarkWork(const FVantorclip &window)
{
    const Ui::PageWatermark &page = *window.pages()->watermark()->ui();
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
    w.composePictures = [](const QString &out, QSize canvas, const QList<QPair<QString, QRect>> &pictures) {
        QList<PlacedPicture> placed;
        for (const auto &[path, rect] : pictures)
            placed.append({path, rect});
        return ComposePngFrame(out, canvas, placed);
    };
    w.colourBlock = [](const QString &out, quint32 rgb, QSize size) {
        return saveColourBlock(out, QColor::fromRgb(rgb), size, ImageFormat::Bmp);
    };
    w.buildAss = watermarkAssWriter(ass);
    return w;
}

} // namespace vtr
