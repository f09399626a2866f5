#include "main_window/page_common.h"

#include <QComboBox>
#include <QPalette>
#include <QSignalBlocker>
#include <QWidget>

namespace vtr {

void setBoxColour(QWidget *box, const QColor &colour)
{
    if (!box || !colour.isValid())
        return;
    box->setAutoFillBackground(true);
    QPalette palette = box->palette();
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        palette.setColor(group, box->backgroundRole(), colour);
    box->setPalette(palette);
}

QColor boxColour(const QWidget *box)
{
    return box ? box->palette().color(QPalette::Active, box->backgroundRole()) : QColor();
}

void startWithoutSelection(QComboBox *list)
{
    if (!list)
        return;
    const QSignalBlocker block(list);
    list->setCurrentIndex(-1);
}

} // namespace vtr
