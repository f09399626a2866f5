/*
 * Holds helpers shared by the option pages: painting label and frame boxes in a colour through
 * their palette, starting a list with no selection, sending left clicks on widgets that have no
 * click signal to a function, and choosing a box colour in a dialog. onClick and onDoubleClick
 * install a MouseFilter that the widget owns as its parent.
 */
#include "main_window/page_common.h"

#include "shared/ui/dialogs.h"

#include <QComboBox>
#include <QEvent>
#include <QMouseEvent>
#include <QPalette>
#include <QSignalBlocker>
#include <QWidget>

namespace vtr {

namespace {

class MouseFilter : public QObject {
public:
    MouseFilter(QObject *parent, QEvent::Type type, std::function<void()> handler)
        : QObject(parent)
        , m_type(type)
        , m_handler(std::move(handler))
    {
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Only a left-button event of the chosen type is consumed; right clicks and every other
        // event pass on to the widget.
        if (event->type() == m_type && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
            m_handler();
            return true;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QEvent::Type m_type;
    std::function<void()> m_handler;
};

} // namespace

void setBoxColour(QWidget *box, const QColor &colour)
{
    if (!box || !colour.isValid())
        return;
    // Without auto-fill the palette's background is not painted. Setting all three colour groups
    // keeps the colour while the window is inactive or the box is disabled.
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

void onClick(QWidget *widget, std::function<void()> handler)
{
    widget->installEventFilter(new MouseFilter(widget, QEvent::MouseButtonRelease, std::move(handler)));
}

void onDoubleClick(QWidget *widget, std::function<void()> handler)
{
    widget->installEventFilter(new MouseFilter(widget, QEvent::MouseButtonDblClick, std::move(handler)));
}

bool pickBoxColour(QWidget *box)
{
    const QColor colour = ui::Dialogs::color(box->window(), boxColour(box));
    if (!colour.isValid())
        return false;
    setBoxColour(box, colour);
    return true;
}

} // namespace vtr
