/*
 * A pair of auto-repeating arrow buttons that step the whole number in a buddy line edit up or
 * down, clamped to a range.
 */
#include "main_window/up_down.h"

#include "shared/numbers.h"

#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace vtr {

UpDown::UpDown(QWidget *parent)
    : QWidget(parent)
    , m_up(new QToolButton(this))
    , m_down(new QToolButton(this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    for (QToolButton *button : {m_up, m_down}) {
        button->setAutoRepeat(true);
        button->setFocusPolicy(Qt::NoFocus);
        button->setFixedSize(16, 11);
        layout->addWidget(button);
    }
    m_up->setArrowType(Qt::UpArrow);
    m_down->setArrowType(Qt::DownArrow);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(m_up, &QToolButton::clicked, this, [this] { stepBy(1); });
    connect(m_down, &QToolButton::clicked, this, [this] { stepBy(-1); });
}

void UpDown::setRange(int minimum, int maximum)
{
    m_minimum = minimum;
    // A maximum below the minimum is raised to it, so the clamp range is never inverted.
    m_maximum = std::max(minimum, maximum);
}

void UpDown::stepBy(int steps)
{
    // Without a buddy, or while disabled, a click changes nothing.
    if (!m_buddy || !isEnabled())
        return;
    // The buddy's leading number is rounded first: "7.6" becomes 8 and steps up to 9. With a
    // maximum of 10, "10" stays 10.
    const double current = std::round(leadingNumber(m_buddy->text()));
    const double next = std::clamp(current + steps, double(m_minimum), double(m_maximum));
    m_buddy->setText(QString::number(static_cast<int>(next)));
}

} // namespace vtr
