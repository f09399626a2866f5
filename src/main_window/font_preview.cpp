#include "main_window/font_preview.h"

#include "ui_page_fake_mtv.h"
#include "ui_page_watermark.h"

#include "main_window/page_common.h"
#include "shared/numbers.h"

namespace vtr {

namespace {

void applyFont(QLabel *label, const QString &family, const QString &sizeText, const QColor &colour, bool bold,
               bool italic)
{
    if (!label)
        return;
    QFont font = label->font();
    if (!family.isEmpty())
        font.setFamily(family);
    const double size = leadingNumber(sizeText);
    if (size > 0 && size < 1000)
        font.setPointSizeF(size);
    font.setBold(bold);
    font.setItalic(italic);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
    label->adjustSize();
}

} // namespace

void refreshFontPreview(const Ui::PageFakeMtv &mtv, const Ui::PageWatermark &watermark, QLabel *lsy)
{
    applyFont(mtv.LPre, mtv.CmbFontname->currentText(), mtv.CmbFontsize->currentText(), boxColour(mtv.LColor),
              mtv.ChB->isChecked(), mtv.ChI->isChecked());
    applyFont(lsy, watermark.CmbFontname2->currentText(), watermark.CmbFontsize2->currentText(),
              boxColour(watermark.LSYColor), watermark.ChB2->isChecked(), watermark.ChI2->isChecked());
}

} // namespace vtr
