/*
 * Drives one top-level window of another program, held as a handle in MainHwnd, through the
 * DesktopWindows member m_desk. The title searches walk the desk's top-level windows and set
 * MainHwnd to the first match, or to 0 when none matches, so they come before the calls that act
 * on a window. Geometry, stacking and show calls check for a held window first and turn the desk's
 * answer into 1 or 0. Control calls rebuild the held window's control dump with ControlsInfo, take
 * the intIndex-th matching line and act on the handle in its first field. Pauses between search
 * passes go through clsWT, so events keep running while a search waits.
 */
#include "shared/window/cls_window.h"

#include "platform/process_list.h"
#include "shared/window/cls_wt.h"
#include "shared/window/window_module.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QLocale>

namespace vtr {

namespace {

// Length of one pause in a title search: GetWindowHwndByTitle counts it against intWaitSeconds *
// 1000, while findByTitle sleeps it between passes.
constexpr int kPassMs = 500;

// Separates the values in the trace lines.
const QString kTab = QStringLiteral("\t");

} // namespace

// An empty folder turns tracing off whatever DebugMe says, since trace returns early on it.
clsWindow::clsWindow(const QString &traceFolder)
    : m_traceFolder(traceFolder)
{
}

QString clsWindow::unavailableReason() const
{
    // A desktop that cannot be reached at all is reported first; only when it can be reached does
    // the accessibility check decide the answer.
    if (!m_desk.available())
        return m_desk.unavailableReason();
    return m_desk.accessibilityProblem();
}

void clsWindow::trace(const QString &text) const
{
    // Both conditions must hold before anything is written, so a clsWindow built without a folder
    // never touches the disk.
    if (!DebugMe || m_traceFolder.isEmpty())
        return;
    // The stamp is the system locale's short date and time, put directly in front of the text; the
    // callers' texts start with a blank to separate the two.
    const QString stamp = QLocale::system().toString(QDateTime::currentDateTime(), QLocale::ShortFormat);
    // Appends (overwrite false), so DEBUG.txt grows over every traced call.
    WriteTextLog(QDir(m_traceFolder).filePath(QStringLiteral("DEBUG.txt")), stamp + text, false);
}

// --- geometry ----------------------------------------------------------------

int clsWindow::Move(std::optional<int> x, std::optional<int> y, std::optional<int> nWidth, std::optional<int> nHeight)
{
    // No held window or an unreadable geometry gives 0 before anything is moved.
    const auto current = hasWindow() ? m_desk.geometry(window()) : std::nullopt;
    if (!current)
        return 0;
    // Each left-out value is taken from the current geometry: a window at (10, 20, 300×200) given
    // Move(std::nullopt, 50) goes to (10, 50, 300×200).
    const QRect rect(x.value_or(current->x()), y.value_or(current->y()), nWidth.value_or(current->width()),
                     nHeight.value_or(current->height()));
    return m_desk.setGeometry(window(), rect) ? 1 : 0;
}

int clsWindow::Left() const
{
    // Each getter reads the geometry afresh from the desk, so it follows moves made by the other
    // program; no window or an unreadable geometry gives -1.
    const auto g = hasWindow() ? m_desk.geometry(window()) : std::nullopt;
    return g ? g->x() : -1;
}

int clsWindow::top() const
{
    const auto g = hasWindow() ? m_desk.geometry(window()) : std::nullopt;
    return g ? g->y() : -1;
}

int clsWindow::Width() const
{
    const auto g = hasWindow() ? m_desk.geometry(window()) : std::nullopt;
    return g ? g->width() : -1;
}

int clsWindow::Height() const
{
    const auto g = hasWindow() ? m_desk.geometry(window()) : std::nullopt;
    return g ? g->height() : -1;
}

void clsWindow::setLeft(int lngLeft)
{
    // The setters drop Move's result, so a refused move goes unreported.
    Move(lngLeft);
}
void clsWindow::setTop(int lngTop)
{
    Move(std::nullopt, lngTop);
}
void clsWindow::setWidth(int lngWidth)
{
    Move(std::nullopt, std::nullopt, lngWidth);
}
void clsWindow::setHeight(int lngHeight)
{
    Move(std::nullopt, std::nullopt, std::nullopt, lngHeight);
}

// --- stacking and showing ------------------------------------------------------

int clsWindow::SetPosFront()
{
    // The && stops before the desk is called when no window is held.
    return hasWindow() && m_desk.setStacking(window(), platform::WindowStacking::Topmost) ? 1 : 0;
}

int clsWindow::SetPosBottom()
{
    return hasWindow() && m_desk.setStacking(window(), platform::WindowStacking::Bottom) ? 1 : 0;
}

int clsWindow::SetPosNormal()
{
    return hasWindow() && m_desk.setStacking(window(), platform::WindowStacking::NotTopmost) ? 1 : 0;
}

int clsWindow::Minimized()
{
    return hasWindow() && m_desk.show(window(), platform::WindowShow::Minimized) ? 1 : 0;
}
int clsWindow::Maximized()
{
    return hasWindow() && m_desk.show(window(), platform::WindowShow::Maximized) ? 1 : 0;
}
int clsWindow::Hide()
{
    return hasWindow() && m_desk.show(window(), platform::WindowShow::Hidden) ? 1 : 0;
}
int clsWindow::Show()
{
    return hasWindow() && m_desk.show(window(), platform::WindowShow::Shown) ? 1 : 0;
}
int clsWindow::Normal()
{
    return hasWindow() && m_desk.show(window(), platform::WindowShow::Normal) ? 1 : 0;
}

bool clsWindow::Focus()
{
    // Shown, lifted over every window for a moment, then given the focus.
    m_desk.show(window(), platform::WindowShow::Shown);
    // Going to topmost and straight back to not-topmost lifts the window over the others without
    // leaving it always on top; only the activation's result is returned.
    m_desk.setStacking(window(), platform::WindowStacking::Topmost);
    m_desk.setStacking(window(), platform::WindowStacking::NotTopmost);
    return m_desk.activate(window());
}

// --- the owning process ------------------------------------------------------------

qint64 clsWindow::processID() const
{
    // The process is asked of the desk for the held handle each time; nothing is cached.
    return m_desk.processId(window());
}

QString clsWindow::AppPath() const
{
    // Without a held window the path is empty, and so are AppName and the search by name that
    // AppCommandLine makes.
    return hasWindow() ? platform::processExecutable(processID()) : QString();
}

QString clsWindow::AppName() const
{
    return QFileInfo(AppPath()).fileName();
}

QString clsWindow::AppCommandLine() const
{
    QString lines;
    // The processes are found by executable name, not by the window's own process id.
    for (const QString &line : platform::commandLinesOf(AppName()))
        lines += line + QStringLiteral("\r\n");
    return lines;
}

// --- title searches -------------------------------------------------------------

qint64 clsWindow::GetWindowHwndByTitle(const QString &strTitle, int intWaitSeconds)
{
    // Cleared before searching, so a search that fails leaves no window held.
    MainHwnd = 0;
    trace(QStringLiteral(" 函数GetWindowHwndByTitle被调用\n参数为 strTitle：") + strTitle + kTab
          + QStringLiteral(" intWaitSeconds：") + QString::number(intWaitSeconds));
    int waited = 0;
    for (;;) {
        // The title must equal strTitle exactly and with the same case; the first window in the
        // desk's order wins.
        for (const platform::WindowId w : m_desk.topLevelWindows()) {
            if (m_desk.title(w) == strTitle) {
                MainHwnd = w;
                return MainHwnd;
            }
        }
        // Worked case: intWaitSeconds 2 makes four passes, with waited at 500, 1000 and 1500 after
        // the first three and 2000 after the fourth, which ends the search; that is three pauses.
        // 0 or less makes one pass and no pause.
        waited += kPassMs;
        if (waited >= intWaitSeconds * 1000)
            return 0;
        WAIT(kPassMs);
    }
}

qint64 clsWindow::findByTitle(const QString &strTitle, int passes, const QString &checkPid, bool useRegExp)
{
    // passes + 1 searches with a pause between each two: passes 3 gives 4 searches and 1.5 s of
    // pauses; a negative passes makes no search and returns 0.
    for (int pass = 0; pass <= passes; ++pass) {
        // Reset on every pass, so a failed pass never leaves an older match behind.
        MainHwnd = 0;
        for (const platform::WindowId w : m_desk.topLevelWindows()) {
            const QString title = m_desk.title(w);
            // A literal title only has to be contained in the window title, with case counted; a
            // pattern goes through windowPattern and so ignores case.
            const bool matches = useRegExp ? RegExpTest(title, strTitle) : title.contains(strTitle, Qt::CaseSensitive);
            if (!matches)
                continue;
            // checkPid is compared with the window's process id written as decimal; a window whose
            // title matches but whose process differs is passed over, and the search goes on
            // through the later windows.
            if (checkPid.isEmpty() || checkPid == QString::number(m_desk.processId(w))) {
                MainHwnd = w;
                return MainHwnd;
            }
        }
        // There is no pause after the last pass.
        if (pass < passes)
            WAIT(kPassMs);
    }
    // A window that matched by title but not by process is not held.
    MainHwnd = 0;
    return 0;
}

qint64 clsWindow::GetWindowHwndByTitleEx(const QString &strTitle, int intWaitSeconds, const QString &checkPid)
{
    return findByTitle(strTitle, intWaitSeconds, checkPid, false);
}

qint64 clsWindow::GetWindowHwndByTitleRegExp(const QString &strTitle, int intWaitSeconds, const QString &checkPid)
{
    return findByTitle(strTitle, intWaitSeconds, checkPid, true);
}

// --- controls ---------------------------------------------------------------------

QString clsWindow::classLinePattern(const QString &className)
{
    // Matches a whole dump line whose third field is exactly the class, with the handle captured:
    // "Button" matches "1234\t5\tButton\tOK" and, since windowPattern ignores case, "button" does
    // too. Only one whitespace character may stand between the id and the class.
    return QStringLiteral("^(\\d+)\\s+\\d+\\s") + QRegularExpression::escape(className) + QStringLiteral("\\s.*?$");
}

QString clsWindow::textLinePattern(const QString &text)
{
    // The text only has to end the line after some whitespace: on "1234\t5\tButton\tClick OK" the
    // lazy ".*?" takes "Button\tClick", and so the text "OK" matches.
    return QStringLiteral("^(\\d+)\\s+\\d+\\s.*?\\s") + QRegularExpression::escape(text) + QStringLiteral("$");
}

qint64 clsWindow::getMatchHwndFromWindow(const QString &Pattern, int intIndex, bool useRegExp, bool byClass)
{
    trace(QStringLiteral(" 函数getMatchHwndFromWindow被调用\n参数为 Pattern：") + Pattern + kTab
          + QStringLiteral(" intIndex：") + QString::number(intIndex));
    trace(QStringLiteral(" 函数getMatchHwndFromWindow中调用函数ControlsInfo，参数为 MainHwnd：")
          + QString::number(MainHwnd));
    // An index below 1 or no held window gives 0 before any dump is made.
    if (!hasWindow() || intIndex < 1)
        return 0;
    // The dump is rebuilt on every call, so the handles found are the controls present now; with
    // DebugMe set this also rewrites controls.txt.
    const QString dump = ControlsInfo(m_desk, window(), DebugMe, m_traceFolder);
    qint64 result = 0;
    int count = 0;
    if (!useRegExp) {
        // In literal mode Pattern is already a full line pattern from classLinePattern or
        // textLinePattern. The window's own line, with id 0, is counted like any control when it
        // matches.
        auto it = windowPattern(Pattern).globalMatch(dump);
        while (it.hasNext()) {
            const auto m = it.next();
            if (++count == intIndex) {
                result = m.captured(1).toLongLong();
                break;
            }
        }
    } else {
        // In pattern mode each line is split into its handle (group 1) and a single field (group
        // 2): the class when byClass is set, else the text. The caller's pattern is then tried
        // against that field alone.
        const QString line = byClass ? QStringLiteral("^(\\d+)\\s+\\d+\\s+([^\\s]*?)\\s[^\\r\\n]*?$")
                                     : QStringLiteral("^(\\d+)\\s+\\d+\\s+[^\\s]*?\\s([^\\r\\n]*?)$");
        auto it = windowPattern(line).globalMatch(dump);
        while (it.hasNext()) {
            const auto m = it.next();
            // RegExpTest searches anywhere in the field and fails on an invalid pattern, so an
            // invalid pattern finds nothing.
            if (!RegExpTest(m.captured(2), Pattern))
                continue;
            if (++count == intIndex) {
                result = m.captured(1).toLongLong();
                break;
            }
        }
    }
    // When a control was found, count equals intIndex; otherwise it is the number of all matching
    // lines.
    trace(QStringLiteral(" 函数getMatchHwndFromWindow执行完毕\n匹配数量为：") + QString::number(count));
    return result;
}

qint64 clsWindow::GetElementHwndByClassName(const QString &strClassName, int intIndex, bool UseRegExp)
{
    trace(QStringLiteral(" 函数GetElementHwndByClassName被调用\n参数为 strClassName：") + strClassName + kTab
          + QStringLiteral(" intIndex：") + QString::number(intIndex));
    trace(QStringLiteral(" 函数GetElementHwndByClassName中调用函数getMatchHwndFromWindow"));
    // A literal class name is first wrapped into a line pattern; a pattern is passed on unchanged
    // and tested against the class field only.
    return getMatchHwndFromWindow(UseRegExp ? strClassName : classLinePattern(strClassName), intIndex, UseRegExp, true);
}

qint64 clsWindow::GetElementHwndByText(const QString &strText, int intIndex, bool UseRegExp)
{
    return getMatchHwndFromWindow(UseRegExp ? strText : textLinePattern(strText), intIndex, UseRegExp, false);
}

bool clsWindow::SetElementTextByClassName(const QString &strClassName, const QString &strNewText, int intIndex,
                                          bool UseRegExp)
{
    const qint64 h =
        getMatchHwndFromWindow(UseRegExp ? strClassName : classLinePattern(strClassName), intIndex, UseRegExp, true);
    // A miss (0) never reaches the desk, so no text is set.
    return h > 0 && m_desk.setControlText(window(), h, strNewText);
}

bool clsWindow::SetElementTextByText(const QString &strText, const QString &strNewText, int intIndex, bool UseRegExp)
{
    const qint64 h = GetElementHwndByText(strText, intIndex, UseRegExp);
    return h > 0 && m_desk.setControlText(window(), h, strNewText);
}

QString clsWindow::GetElementTextByClassName(const QString &strClassName, int intIndex, bool UseRegExp)
{
    trace(QStringLiteral(" 函数GetElementTextByClassName被调用\n参数为 strClassName：") + strClassName + kTab
          + QStringLiteral(" intIndex：") + QString::number(intIndex));
    trace(QStringLiteral(" 函数GetElementTextByClassName中调用函数getMatchHwndFromWindow"));
    const qint64 h =
        getMatchHwndFromWindow(UseRegExp ? strClassName : classLinePattern(strClassName), intIndex, UseRegExp, true);
    // A text the desk cannot read comes back empty, the same as a miss.
    return h > 0 ? m_desk.controlText(window(), h).value_or(QString()) : QString();
}

QString clsWindow::GetElementTextByText(const QString &strText, int intIndex, bool UseRegExp)
{
    const qint64 h = GetElementHwndByText(strText, intIndex, UseRegExp);
    return h > 0 ? m_desk.controlText(window(), h).value_or(QString()) : QString();
}

int clsWindow::ClickElementByClassName(const QString &strClassName, int intIndex, bool UseRegExp)
{
    const qint64 h =
        getMatchHwndFromWindow(UseRegExp ? strClassName : classLinePattern(strClassName), intIndex, UseRegExp, true);
    return h > 0 && m_desk.pressControl(window(), h) ? 1 : 0;
}

int clsWindow::ClickElementByText(const QString &strText, int intIndex, bool UseRegExp)
{
    const qint64 h = GetElementHwndByText(strText, intIndex, UseRegExp);
    return h > 0 && m_desk.pressControl(window(), h) ? 1 : 0;
}

// --- title, closing, waiting, clicking ------------------------------------------------

QString clsWindow::Caption() const
{
    // The title is read afresh from the desk on each call.
    return m_desk.title(window());
}

void clsWindow::setCaption(const QString &strNewText)
{
    // The desk's result is not passed back.
    if (hasWindow())
        m_desk.setTitle(window(), strNewText);
}

bool clsWindow::CloseWindow()
{
    // MainHwnd stays held after the request, so the trace can still name the handle.
    const bool sent = m_desk.close(window());
    trace(QStringLiteral(" 函数closeWindow执行完毕\n关闭窗口，句柄为：") + QString::number(MainHwnd));
    return sent;
}

bool clsWindow::CloseApp()
{
    const qint64 pid = processID();
    // A process id of 0 or less ends nothing and gives false.
    return pid > 0 && platform::terminateProcess(pid);
}

void clsWindow::WAIT(int MilliSeconds)
{
    // clsWT holds no state, so a new one for each wait is enough.
    clsWT().WAIT(MilliSeconds);
}

bool clsWindow::ClickPoint(int X1, int Y1, int clickTimes)
{
    // The point is in screen coordinates and does not depend on the held window.
    return m_desk.clickPoint(X1, Y1, clickTimes);
}

} // namespace vtr
