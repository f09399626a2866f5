/*
 * Fills the font name and size lists of the fake-MTV and watermark pages and copies their current
 * choices onto two preview labels; applyFont changes only a label's font, text colour and size.
 */
#include "main_window/font_preview.h"

#include "ui_page_fake_mtv.h"
#include "ui_page_watermark.h"

#include "main_window/page_common.h"
#include "main_window/core/startup_rules.h"
#include "shared/numbers.h"

#include <QSignalBlocker>
#include <QStringList>

namespace vtr {

namespace {

// A null label is skipped, an empty family keeps the label's family, and only sizes strictly
// between 0 and 1000 apply: "20" sets 20 pt, while text read as 0 leaves the size; adjustSize fits
// the label to the new text.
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

void fillNames(QComboBox *list, const QStringList &names, int selected)
{
    {
        const QSignalBlocker block(list);
        list->clear();
        list->addItems(names);
        list->setCurrentIndex(-1);
    }
    // Runs after the blocker's scope has closed, and the list was left at -1, so this selection is
    // a real change and reaches the handlers once.
    list->setCurrentIndex(names.isEmpty() ? -1 : selected);
}

void fillSizes(QComboBox *list, int selected)
{
    {
        const QSignalBlocker block(list);
        list->clear();
        // Index i holds size 12 + i, so index 8 is 20 and 68 is 80.
        for (int size = 12; size <= 100; ++size)
            list->addItem(QString::number(size));
        list->setCurrentIndex(-1);
    }
    list->setCurrentIndex(selected);
}

} // namespace

void fillFontLists(Ui::PageFakeMtv &mtv, Ui::PageWatermark &watermark, const QStringList &names)
{
    const int preferred = preferredFontIndex(names);
    fillNames(mtv.CmbFontname, names, preferred);
    fillNames(watermark.CmbFontname2, names, preferred);
    fillSizes(mtv.CmbFontsize, 8);         // 20
    fillSizes(watermark.CmbFontsize2, 68); // 80
}

void refreshFontPreview(const Ui::PageFakeMtv &mtv, const Ui::PageWatermark &watermark, QLabel *lsy)
{
    applyFont(mtv.LPre, mtv.CmbFontname->currentText(), mtv.CmbFontsize->currentText(), boxColour(mtv.LColor),
              mtv.ChB->isChecked(), mtv.ChI->isChecked());
    applyFont(lsy, watermark.CmbFontname2->currentText(), watermark.CmbFontsize2->currentText(),
              boxColour(watermark.LSYColor), watermark.ChB2->isChecked(), watermark.ChI2->isChecked());
}

} // namespace vtr
