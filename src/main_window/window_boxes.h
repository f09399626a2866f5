#pragma once

#include <QObject>

#include <functional>

class QWidget;

namespace Ui {
class FVantorclip;
}

namespace vtr {

// The main window's boxes outside the pages: hardware acceleration ChSpeed,
// the special merge ChSpMerge and the batch box ChBat.
class WindowBoxes : public QObject {
    Q_OBJECT
public:
    WindowBoxes(QWidget &window, Ui::FVantorclip &ui);

    // Empties the media list (set by the window).
    void setClearList(std::function<void()> clear) { m_clearList = std::move(clear); }

    // The hand-over to the special-merge window: shows it modeless beside the
    // main window, its right edge at the screen's right edge. Wired by the
    // window; without it the box only locks the main window.
    void setShowSpecialMergeWindow(std::function<void()> show) { m_showSpecialMerge = std::move(show); }
    // Copies the batch box into the special-merge window's own.
    void setSpecialMergeBatch(std::function<void(bool)> copy) { m_specialMergeBatch = std::move(copy); }

    // What ticking ChSpMerge does, in one place: the main window's job
    // controls locked, the special-merge mode set, the list emptied, the
    // window moved to the left edge and the special-merge window shown.
    void enterSpecialMerge();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void onSpeedToggled(bool on);
    void onSpecialMergeToggled(bool on);
    void onBatchToggled(bool on);

    QWidget &m_window;
    Ui::FVantorclip &m_ui;
    std::function<void()> m_clearList;
    std::function<void()> m_showSpecialMerge;
    std::function<void(bool)> m_specialMergeBatch;
    bool m_speedWarned = false; // the warning shows once per run
};

} // namespace vtr
