#pragma once

#include <QWidget>

class QLineEdit;
class QToolButton;

namespace vtr {

// A small up-down spinner beside a text box (its buddy). Each step reads the
// box's number (so a typed value counts), moves it by one within the range
// and writes it back; writing the box runs the box's own change handling.
class UpDown : public QWidget {
    Q_OBJECT
    Q_PROPERTY(int minimum READ minimum WRITE setMinimum)
    Q_PROPERTY(int maximum READ maximum WRITE setMaximum)
public:
    explicit UpDown(QWidget *parent = nullptr);

    int minimum() const { return m_minimum; }
    int maximum() const { return m_maximum; }
    void setMinimum(int value) { m_minimum = value; }
    void setMaximum(int value) { m_maximum = value; }
    void setRange(int minimum, int maximum);

    void setBuddy(QLineEdit *box) { m_buddy = box; }
    QLineEdit *buddy() const { return m_buddy; }

    // One step up (+1) or down (-1).
    void stepBy(int steps);

private:
    QToolButton *m_up = nullptr;
    QToolButton *m_down = nullptr;
    QLineEdit *m_buddy = nullptr;
    int m_minimum = 0;
    int m_maximum = 100;
};

} // namespace vtr
