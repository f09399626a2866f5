#pragma once

#include "platform/desktop_windows/desktop_windows.h"

#include <QString>

#include <optional>

namespace vtr {

// Drives a top-level window of another program from outside: finds it by
// its title, moves, sizes, stacks, shows and hides it, reads the owning
// process, finds a control inside it by kind or text, reads and sets the
// control's text, presses it, closes the window or ends its program, and
// clicks points on the screen.
//
// Searches are strict: a search that finds nothing leaves no window held,
// and a control index beyond the matches finds nothing. Text given for a
// control search is matched literally unless a pattern is asked for.
// Traces (DEBUG.txt, controls.txt) go to the trace folder given at
// construction, normally the work folder, and only while DebugMe is set.
class clsWindow {
public:
    explicit clsWindow(const QString &traceFolder = QString());

    qint64 MainHwnd = 0; // the window the members act on; 0 or less: none
    bool DebugMe = false;

    // Why the desktop or its controls cannot be driven (empty when they can).
    QString unavailableReason() const;

    // Moves and sizes the window; a left-out value keeps the current one.
    int Move(std::optional<int> x = {}, std::optional<int> y = {}, std::optional<int> nWidth = {},
             std::optional<int> nHeight = {});
    int Left() const; // -1 without a window
    int top() const;
    int Width() const;
    int Height() const;
    void setLeft(int lngLeft);
    void setTop(int lngTop);
    void setWidth(int lngWidth);
    void setHeight(int lngHeight);

    // 1 when done, 0 without a window or when refused.
    int SetPosFront();
    int SetPosBottom();
    int SetPosNormal();
    int Minimized();
    int Maximized();
    int Hide();
    int Show();
    int Normal();
    bool Focus();

    qint64 processID() const;
    QString AppPath() const;
    QString AppName() const;
    // The command lines of every process running AppName, each + CR LF.
    QString AppCommandLine() const;

    qint64 GetWindowHwndByTitle(const QString &strTitle, int intWaitSeconds);
    // intWaitSeconds counts half-second passes here: passes 0 .. intWaitSeconds.
    qint64 GetWindowHwndByTitleEx(const QString &strTitle, int intWaitSeconds, const QString &checkPid = QString());
    qint64 GetWindowHwndByTitleRegExp(const QString &strTitle, int intWaitSeconds, const QString &checkPid = QString());

    bool SetElementTextByClassName(const QString &strClassName, const QString &strNewText, int intIndex = 1,
                                   bool UseRegExp = false);
    QString GetElementTextByClassName(const QString &strClassName, int intIndex = 1, bool UseRegExp = false);
    QString GetElementTextByText(const QString &strText, int intIndex = 1, bool UseRegExp = false);
    qint64 GetElementHwndByClassName(const QString &strClassName, int intIndex = 1, bool UseRegExp = false);
    qint64 GetElementHwndByText(const QString &strText, int intIndex = 1, bool UseRegExp = false);
    bool SetElementTextByText(const QString &strText, const QString &strNewText, int intIndex = 1,
                              bool UseRegExp = false);

    QString Caption() const;
    void setCaption(const QString &strNewText);

    int ClickElementByClassName(const QString &strClassName, int intIndex = 1, bool UseRegExp = false);
    int ClickElementByText(const QString &strText, int intIndex = 1, bool UseRegExp = false);

    // Asks the window to close; true when the request went out.
    bool CloseWindow();
    // Ends the owning program; true when the request was taken.
    bool CloseApp();
    void WAIT(int MilliSeconds);
    bool ClickPoint(int X1, int Y1, int clickTimes = 1);

    // The line patterns built for a literal search (exposed for tests).
    static QString classLinePattern(const QString &className);
    static QString textLinePattern(const QString &text);

private:
    bool hasWindow() const { return MainHwnd > 0; }
    platform::WindowId window() const { return platform::WindowId(MainHwnd); }
    qint64 getMatchHwndFromWindow(const QString &Pattern, int intIndex, bool useRegExp, bool byClass);
    qint64 findByTitle(const QString &strTitle, int passes, const QString &checkPid, bool useRegExp);
    void trace(const QString &text) const;

    mutable platform::DesktopWindows m_desk;
    QString m_traceFolder;
};

} // namespace vtr
