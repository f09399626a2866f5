#pragma once

#include <QString>
#include <QWidget>

#include <array>

namespace vtr {

// One text panel of the status bar. Unlike a QLabel it does not ask the
// status bar to lay itself out again when its text changes: a job writes the
// status texts at every poll of its waits, and all that should cost is the
// panel's own repaint.
//
// A panel that fits its text is as wide as the text (a new width lays the bar
// out again, a new text of the same width does not). A stretching panel takes
// the room the status bar gives it and cuts a longer text with an ellipsis;
// its text never widens the window.
class StatusPanel : public QWidget {
    Q_OBJECT
public:
    enum class Width { FitText, Stretch };

    explicit StatusPanel(Width width, QWidget *parent = nullptr);

    QString text() const { return m_text; }
    void setText(const QString &text);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

Q_SIGNALS:
    // Every new text, also one the next text replaces before a repaint.
    void textChanged(const QString &text);

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    int textWidth() const;

    Width m_width;
    QString m_text;
    mutable int m_hintWidth = 0; // FitText: the width the layout was last told
};

// The four panels of the main window's status bar (3: file count, 4: status),
// numbered from 1 as the program names them.
class StatusPanels {
public:
    void setPanel(int panel, StatusPanel *widget) { m_panels[panel - 1] = widget; }
    void setText(int panel, const QString &text);
    QString text(int panel) const;

private:
    std::array<StatusPanel *, 4> m_panels{};
};

} // namespace vtr
