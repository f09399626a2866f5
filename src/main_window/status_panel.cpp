/*
 * Implements the status-bar panel that paints its own text and gives size hints by width mode,
 * plus the numbered group of four panels. setText stores the text, asks for a new layout only when
 * a fit-text panel's width differs from the last hint, repaints, notifies an active screen reader
 * and then emits textChanged. A factory registered on the first construction gives panels an
 * accessible interface whose name is the panel text.
 */
#include "main_window/status_panel.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QEvent>
#include <QFontMetrics>
#include <QPainter>
#include <QStyle>

namespace vtr {

namespace {

constexpr int kStretchHintChars = 20; // what a stretching panel asks for when room is short

// What a screen reader finds of a panel: a piece of text named by what the
// panel shows, as it would find a label.
class StatusPanelAccessible : public QAccessibleWidget {
public:
    explicit StatusPanelAccessible(StatusPanel *panel)
        : QAccessibleWidget(panel, QAccessible::StaticText)
    {
    }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name)
            return static_cast<const StatusPanel *>(widget())->text();
        return QAccessibleWidget::text(t);
    }
};

QAccessibleInterface *statusPanelAccessible(const QString &className, QObject *object)
{
    // Matched by exact class name, so only objects whose class is StatusPanel itself get this
    // interface.
    if (object && className == QLatin1String(StatusPanel::staticMetaObject.className()))
        return new StatusPanelAccessible(static_cast<StatusPanel *>(object));
    return nullptr;
}

} // namespace

StatusPanel::StatusPanel(Width width, QWidget *parent)
    : QWidget(parent)
    , m_width(width)
{
    // The function-local static installs the factory once per process, however many panels are
    // built.
    static const bool accessible = [] {
        QAccessible::installFactory(statusPanelAccessible);
        return true;
    }();
    Q_UNUSED(accessible);
    // Ignored lets a stretching panel take whatever width the bar gives it, whatever its hints
    // say.
    setSizePolicy(width == Width::Stretch ? QSizePolicy::Ignored : QSizePolicy::Preferred, QSizePolicy::Preferred);
}

int StatusPanel::textWidth() const
{
    return fontMetrics().horizontalAdvance(m_text);
}

void StatusPanel::setText(const QString &text)
{
    if (text == m_text)
        return;
    m_text = text;
    // Example: if the last sizeHint gave 120 and the new text is also 120 pixels wide, there is no
    // new layout, only the repaint.
    if (m_width == Width::FitText && textWidth() != m_hintWidth)
        updateGeometry();
    update();
    // A screen reader reads the new text (nothing is sent while none listens).
    if (QAccessible::isActive()) {
        QAccessibleEvent changed(this, QAccessible::NameChanged);
        QAccessible::updateAccessibility(&changed);
    }
    Q_EMIT textChanged(m_text);
}

QSize StatusPanel::sizeHint() const
{
    const QFontMetrics metrics = fontMetrics();
    if (m_width == Width::FitText) {
        // Records the width handed to the layout, which setText compares against; the member is
        // mutable because this method is const.
        m_hintWidth = textWidth();
        return {m_hintWidth, metrics.height()};
    }
    // A stretching panel asks for 20 average characters, while its minimum width is zero, so the
    // bar can shrink it fully.
    return {metrics.averageCharWidth() * kStretchHintChars, metrics.height()};
}

QSize StatusPanel::minimumSizeHint() const
{
    return m_width == Width::FitText ? sizeHint() : QSize(0, fontMetrics().height());
}

void StatusPanel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QString shown =
        m_width == Width::Stretch ? fontMetrics().elidedText(m_text, Qt::ElideRight, width()) : m_text;
    style()->drawItemText(&painter, rect(), Qt::AlignLeft | Qt::AlignVCenter, palette(), isEnabled(), shown,
                          foregroundRole());
}

void StatusPanel::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::FontChange && m_width == Width::FitText)
        updateGeometry();
    QWidget::changeEvent(event);
}

void StatusPanels::setText(int panel, const QString &text)
{
    // Numbers outside 1..4 and panels not yet set are ignored.
    if (panel >= 1 && panel <= 4 && m_panels[panel - 1])
        m_panels[panel - 1]->setText(text);
}

QString StatusPanels::text(int panel) const
{
    return panel >= 1 && panel <= 4 && m_panels[panel - 1] ? m_panels[panel - 1]->text() : QString();
}

} // namespace vtr
