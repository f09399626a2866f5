#pragma once

#include <QImage>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QWidget>

#include <array>

namespace vtr {

// The preview box Picture1: a grabbed frame drawn fitted into the box, the
// region rectangles Shape1 and Shape2 (red, dash-dot-dot) and the text
// watermark's direction line Line1. Dragging with the left button sizes the
// target rectangle (Ctrl alone moves it); releasing any button reports the
// rectangle so the window can turn it into box values.
class PreviewBox : public QWidget {
    Q_OBJECT
public:
    explicit PreviewBox(QWidget *parent = nullptr);

    // A frame drawn into a box of the given size.
    void showFrame(const QImage &frame, QSize box);
    // An empty box of the given size with a note (no frame could be had).
    void showEmpty(QSize box, const QString &note);
    // True from the first preview on (also when it showed nothing).
    bool hasPicture() const { return m_previewed; }
    QSize boxSize() const { return size(); }
    const QString &note() const { return m_note; }
    const QImage &frame() const { return m_frame; }

    // Shape1 (index 0) and Shape2 (index 1), in the box's pixels.
    QRectF shape(int index) const { return m_shapes.at(index == 1 ? 1 : 0); }
    void setShape(int index, const QRectF &rect);
    void setShape2Visible(bool visible);
    bool shape2Visible() const { return m_shape2Visible; }
    // Drags size Shape2 while true (the second watermark), else Shape1.
    void setDragSecond(bool second) { m_dragSecond = second; }

    void setLineEnd(QPointF end, bool visible);
    QPointF lineEnd() const { return m_lineEnd; }
    bool lineVisible() const { return m_lineVisible; }

Q_SIGNALS:
    // A mouse button was released over the box.
    void released();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QImage m_frame;
    QString m_note;
    bool m_previewed = false;
    std::array<QRectF, 2> m_shapes{};
    bool m_shape2Visible = false;
    bool m_dragSecond = false;
    QPointF m_anchor;
    QPointF m_lineEnd{144, 0};
    bool m_lineVisible = true;
};

} // namespace vtr
