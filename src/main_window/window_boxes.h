#pragma once

#include <QObject>

#include <functional>

namespace vtr {

class FVantorclip;

// The main window's boxes outside the pages: hardware acceleration ChSpeed,
// the special merge ChSpMerge and the batch box ChBat.
class WindowBoxes : public QObject {
    Q_OBJECT
public:
    explicit WindowBoxes(FVantorclip *window);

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

private:
    void onSpeedToggled(bool on);
    void onSpecialMergeToggled(bool on);
    void onBatchToggled(bool on);

    FVantorclip *m_window;
    std::function<void()> m_clearList;
    std::function<void()> m_showSpecialMerge;
    std::function<void(bool)> m_specialMergeBatch;
    bool m_speedWarned = false; // the warning shows once per run
};

} // namespace vtr
