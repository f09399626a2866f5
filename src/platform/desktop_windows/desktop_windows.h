#pragma once

#include <QList>
#include <QRect>
#include <QString>

#include <memory>
#include <optional>

namespace vtr::platform {

// A top-level window of any program on the desktop, by the window system's id.
using WindowId = quint32;

enum class WindowShow { Minimized, Maximized, Hidden, Shown, Normal };
enum class WindowStacking { Topmost, Bottom, NotTopmost };

// One control inside a window, as the accessibility bus describes it.
struct ControlEntry {
    qint64 handle = 0; // 1, 2, ... in the order of a depth-first walk; stable while the window's controls stay
    int id = 0;        // its place among its parent's children
    QString kind;      // the control's role without blanks: "PushButton", "Text", "Label", ...
    QString text;      // the text of a text control, else its name
};

// Top-level windows of the desktop session, driven from outside: through the
// window manager's conventions (EWMH) when a window manager offers them,
// else directly through the window system. Controls inside a window come
// from the accessibility bus. Every call answers a neutral value (empty,
// false, none) when the desktop or the window is not there.
class DesktopWindows {
public:
    // Connects to the desktop named by $DISPLAY; unavailable() says why not.
    DesktopWindows();
    ~DesktopWindows();
    DesktopWindows(const DesktopWindows &) = delete;
    DesktopWindows &operator=(const DesktopWindows &) = delete;

    bool available() const;
    QString unavailableReason() const;
    // A window manager that follows the EWMH conventions runs.
    bool hasWindowManager() const;

    // Top-level windows in the window manager's list order (oldest first), or
    // the stacking order from the bottom when there is no window manager.
    QList<WindowId> topLevelWindows() const;
    bool exists(WindowId window) const;
    QString title(WindowId window) const;
    // The class part of the window's WM_CLASS ("Vantorclip", "firefox", ...).
    QString windowClass(WindowId window) const;
    bool setTitle(WindowId window, const QString &title);

    // Position on the screen and size of the window's own area.
    std::optional<QRect> geometry(WindowId window) const;
    bool setGeometry(WindowId window, const QRect &rect);
    bool setStacking(WindowId window, WindowStacking stacking);
    bool show(WindowId window, WindowShow how);
    // Raises the window and gives it the keyboard focus.
    bool activate(WindowId window);
    // Asks the window to close, as its close button would.
    bool close(WindowId window);

    // Id of the process that owns the window (0 when it does not say).
    qint64 processId(WindowId window) const;

    // Moves the pointer to the screen point and clicks the left button.
    bool clickPoint(int x, int y, int times);

    // Controls of the window, through the accessibility bus. Empty when the
    // bus cannot be reached or the owning program offers no controls there;
    // accessibilityProblem() then says which.
    QList<ControlEntry> controls(WindowId window) const;
    QString accessibilityProblem() const;
    std::optional<QString> controlText(WindowId window, qint64 handle) const;
    bool setControlText(WindowId window, qint64 handle, const QString &text);
    // Runs the control's first action (a button's press).
    bool pressControl(WindowId window, qint64 handle);

    struct State;

private:
    std::unique_ptr<State> d;
};

// The executable of a process, and the command lines of every process of
// the current user whose executable has the given file name (arguments
// joined by blanks, an argument with blanks in double quotes).
QString processExecutable(qint64 pid);
QStringList commandLinesOf(const QString &exeName);

} // namespace vtr::platform
