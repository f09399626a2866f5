/*
 * Paints the preview box and turns mouse drags into region rectangles. A frame or a note from
 * showFrame or showEmpty fills the background, and the two shapes and the direction line are drawn
 * over it in red on each repaint. A press stores a rounded anchor. Moves with the left button
 * resize or move the target shape through setShape, and a release emits released so the window can
 * read the rectangle back.
 */
#include "main_window/preview_box.h"

#include "main_window/preview_region.h"

#include <QMouseEvent>
#include <QPainter>

namespace vtr {

namespace {
// Box size before any preview and whenever an invalid size is given; fittedPreviewSize gives the
// same size for a 1920x1080 frame.
constexpr QSize kEmptyBox(410, 231);
} // namespace

PreviewBox::PreviewBox(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("Picture1"));
    setFixedSize(kEmptyBox);
    setCursor(Qt::CrossCursor);
}

void PreviewBox::showFrame(const QImage &frame, QSize box)
{
    m_frame = frame;
    m_note.clear();
    m_previewed = true;
    // An invalid size, as for rows with no frame size, falls back to the default box.
    setFixedSize(box.isValid() ? box : kEmptyBox);
    update();
}

void PreviewBox::showEmpty(QSize box, const QString &note)
{
    m_frame = QImage();
    m_note = note;
    m_previewed = true;
    setFixedSize(box.isValid() ? box : kEmptyBox);
    update();
}

void PreviewBox::setShape(int index, const QRectF &rect)
{
    // Any index other than 1 sets Shape1.
    m_shapes[index == 1 ? 1 : 0] = rect;
    update();
}

void PreviewBox::setShape2Visible(bool visible)
{
    m_shape2Visible = visible;
    update();
}

void PreviewBox::setLineEnd(QPointF end, bool visible)
{
    m_lineEnd = end;
    m_lineVisible = visible;
    update();
}

void PreviewBox::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), palette().base());
    if (!m_frame.isNull()) {
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        // The whole frame is stretched over the box, which keeps the frame's proportions when it
        // was sized by fittedPreviewSize.
        p.drawImage(QRectF(rect()), m_frame, QRectF(m_frame.rect()));
    } else if (!m_note.isEmpty()) {
        p.setPen(palette().color(QPalette::Text));
        // The note is drawn only when there is no frame.
        p.drawText(rect().adjusted(8, 8, -8, -8), Qt::AlignCenter | Qt::TextWordWrap, m_note);
    }
    // With antialiasing off, the one-pixel dashed rectangles stay sharp.
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(255, 0, 0), 1, Qt::DashDotDotLine));
    // Shape1 is always drawn; Shape2 only while it is set visible.
    p.drawRect(m_shapes[0]);
    if (m_shape2Visible)
        p.drawRect(m_shapes[1]);
    if (m_lineVisible) {
        p.setPen(QPen(QColor(255, 0, 0), 2));
        p.drawLine(kDirectionLineStart, m_lineEnd);
    }
}

void PreviewBox::mousePressEvent(QMouseEvent *event)
{
    // Any button sets the anchor, but only left-button moves use it.
    m_anchor = anchorPoint(event->position());
}

void PreviewBox::mouseMoveEvent(QMouseEvent *event)
{
    // Only the left button alone: with another button also held, the move is ignored.
    if (event->buttons() != Qt::LeftButton)
        return;
    const int target = m_dragSecond ? 1 : 0;
    const QPointF pointer = event->position();
    // Ctrl with no other modifier puts the shape's top-left at the pointer and keeps its size.
    if (event->modifiers() == Qt::ControlModifier)
        setShape(target, QRectF(pointer, m_shapes[target].size()));
    else
        setShape(target, dragRectangle(m_anchor, pointer));
}

void PreviewBox::mouseReleaseEvent(QMouseEvent *)
{
    Q_EMIT released();
}

} // namespace vtr
