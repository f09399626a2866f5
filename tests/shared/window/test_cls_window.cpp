#include "shared/window/cls_window.h"
#include "shared/window/cls_wt.h"
#include "test_support.h"

#include <QApplication>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <cstdlib>

#include <xcb/xcb.h>

// Xlib last: its macros (None, Bool, Status) would clash with the headers above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

using namespace vtr;

namespace {

const QString kTitle = QStringLiteral("自动化测试窗口 (a.b)");

// The window the tests drive: a program of our own (this test program in
// its window mode) with two text boxes and a button at fixed places.
int runTargetWindow(int argc, char **argv)
{
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QString::fromUtf8(argv[2]));
    window.resize(320, 200);
    auto *first = new QLineEdit(QStringLiteral("初始文字"), &window);
    first->setGeometry(10, 10, 200, 30);
    auto *second = new QLineEdit(QStringLiteral("第二个"), &window);
    second->setGeometry(10, 50, 200, 30);
    auto *button = new QPushButton(QStringLiteral("按钮"), &window);
    button->setGeometry(10, 100, 100, 40);
    int presses = 0;
    QObject::connect(button, &QPushButton::clicked, [&] {
        second->setText(QStringLiteral("已按下 %1").arg(++presses));
        QTextStream(stdout) << "pressed\n" << Qt::flush;
    });
    // Where the window's own area now is, as this program sees it: a click
    // is placed by the program's own idea of its place.
    struct MoveReporter : QObject {
        bool eventFilter(QObject *watched, QEvent *event) override
        {
            if (event->type() == QEvent::Move) {
                const QPoint at = static_cast<QWidget *>(watched)->geometry().topLeft();
                QTextStream(stdout) << "moved " << at.x() << ',' << at.y() << '\n' << Qt::flush;
            }
            return false;
        }
    } reporter;
    window.installEventFilter(&reporter);
    window.show();
    return app.exec();
}

// Whether a call let the thread's events run, as a wait does and one pass
// over the windows does not: a queued call runs only in an event loop.
template <typename F> bool letEventsRun(F call)
{
    bool ran = false;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [&ran] { ran = true; }, Qt::QueuedConnection);
    call();
    const bool during = ran;
    QCoreApplication::processEvents(); // the queued call, if still waiting
    return during;
}

// One line a helper process writes first on its output.
QString firstLine(QProcess &p, int timeoutMs = test::kHangGuardMs)
{
    QElapsedTimer clock;
    clock.start();
    // A helper that ended (or never started) writes nothing more.
    while (!p.canReadLine() && p.state() != QProcess::NotRunning && clock.elapsed() < timeoutMs)
        p.waitForReadyRead(100);
    return QString::fromUtf8(p.readLine()).trimmed();
}

// A window of no program at all, made through the window system: a border
// of the given width and a WM_NAME of the given type holding the bytes. The
// windows of one test share a connection, so that no two get the same id
// (a window manager may still hold on to an id just freed).
class BareWindow {
public:
    BareWindow(xcb_connection_t *conn, const QRect &rect, int border, const QByteArray &titleType,
               const QByteArray &titleBytes)
        : m_conn(conn)
    {
        const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(m_conn)).data;
        id = xcb_generate_id(m_conn);
        xcb_create_window(m_conn, XCB_COPY_FROM_PARENT, id, screen->root, int16_t(rect.x()), int16_t(rect.y()),
                          uint16_t(rect.width()), uint16_t(rect.height()), uint16_t(border),
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
        xcb_intern_atom_reply_t *type = xcb_intern_atom_reply(
            m_conn, xcb_intern_atom(m_conn, 0, uint16_t(titleType.size()), titleType.constData()), nullptr);
        xcb_change_property(m_conn, XCB_PROP_MODE_REPLACE, id, XCB_ATOM_WM_NAME,
                            type ? type->atom : xcb_atom_t(XCB_ATOM_STRING), 8, uint32_t(titleBytes.size()),
                            titleBytes.constData());
        std::free(type);
        xcb_map_window(m_conn, id);
        xcb_flush(m_conn);
    }
    ~BareWindow()
    {
        xcb_destroy_window(m_conn, id);
        xcb_flush(m_conn);
    }
    BareWindow(const BareWindow &) = delete;
    BareWindow &operator=(const BareWindow &) = delete;

    // Shown on the screen: with a window manager, once it has framed the window.
    bool viewable() const
    {
        xcb_get_window_attributes_reply_t *a =
            xcb_get_window_attributes_reply(m_conn, xcb_get_window_attributes(m_conn, id), nullptr);
        const bool shown = a && a->map_state == XCB_MAP_STATE_VIEWABLE;
        std::free(a);
        return shown;
    }

    // Where the window's own area (inside its border) lies on the screen,
    // as the window system itself says.
    QPoint ownAreaOnScreen() const
    {
        const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(m_conn)).data;
        xcb_translate_coordinates_reply_t *t =
            xcb_translate_coordinates_reply(m_conn, xcb_translate_coordinates(m_conn, id, screen->root, 0, 0), nullptr);
        const QPoint at = t ? QPoint(t->dst_x, t->dst_y) : QPoint(-1, -1);
        std::free(t);
        return at;
    }

    xcb_window_t id = 0;

private:
    xcb_connection_t *m_conn;
};

// The title in compound text, as Xlib makes it for a program that asks for
// that style (empty when Xlib cannot).
QByteArray compoundText(const QString &title)
{
    Display *display = XOpenDisplay(nullptr);
    if (!display)
        return {};
    QByteArray utf8 = title.toUtf8();
    char *list[] = {utf8.data()};
    XTextProperty property{};
    QByteArray bytes;
    if (Xutf8TextListToTextProperty(display, list, 1, XCompoundTextStyle, &property) == Success
        && property.encoding == XInternAtom(display, "COMPOUND_TEXT", False))
        bytes = QByteArray(reinterpret_cast<const char *>(property.value), int(property.nitems));
    if (property.value)
        XFree(property.value);
    XCloseDisplay(display);
    return bytes;
}

// A display and a session bus of the test's own, shared by both runs (a
// process joins one accessibility bus for its life); the accessibility bus is
// started by the session bus when the target asks for it.
class Session {
public:
    bool start()
    {
        m_display.start("Xvfb", {"-displayfd", "1", "-screen", "0", "1024x768x24", "-nolisten", "tcp"});
        const QString number = firstLine(m_display);
        if (number.isEmpty())
            return false;
        qputenv("DISPLAY", (":" + number).toUtf8());
        m_bus.start("dbus-daemon", {"--session", "--nofork", "--print-address=1"});
        const QString address = firstLine(m_bus);
        if (address.isEmpty())
            return false;
        qputenv("DBUS_SESSION_BUS_ADDRESS", address.toUtf8());
        qunsetenv("AT_SPI_BUS_ADDRESS");
        return true;
    }

    ~Session()
    {
        for (QProcess *p : {&m_bus, &m_display}) {
            if (p->state() != QProcess::NotRunning) {
                p->terminate();
                if (!p->waitForFinished(test::kHangGuardMs))
                    p->kill();
                p->waitForFinished(test::kHangGuardMs);
            }
        }
    }

private:
    QProcess m_display;
    QProcess m_bus;
};

} // namespace

// The whole set runs twice: on a bare display, where the class talks to the
// window system directly, and with a window manager (Openbox), where it goes
// through the window manager's conventions.
class TestClsWindow : public QObject {
    Q_OBJECT

public:
    explicit TestClsWindow(bool withWindowManager)
        : m_withWindowManager(withWindowManager)
    {
    }

private:
    const bool m_withWindowManager;
    QProcess m_windowManager;
    QProcess m_target;
    QTemporaryDir m_traces;
    xcb_connection_t *m_bareWindows = nullptr; // the connection of the windows of no program

    // The windows the window manager lists as its own (_NET_CLIENT_LIST).
    QList<xcb_window_t> managedWindows() const
    {
        static const char name[] = "_NET_CLIENT_LIST";
        xcb_intern_atom_reply_t *atom = xcb_intern_atom_reply(
            m_bareWindows, xcb_intern_atom(m_bareWindows, 1, uint16_t(sizeof name - 1), name), nullptr);
        QList<xcb_window_t> list;
        if (atom && atom->atom != XCB_ATOM_NONE) {
            const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(m_bareWindows)).data;
            xcb_get_property_reply_t *p = xcb_get_property_reply(
                m_bareWindows, xcb_get_property(m_bareWindows, 0, screen->root, atom->atom, XCB_ATOM_WINDOW, 0, 4096),
                nullptr);
            if (p && p->format == 32) {
                const auto *ids = static_cast<const xcb_window_t *>(xcb_get_property_value(p));
                list = QList<xcb_window_t>(ids, ids + xcb_get_property_value_length(p) / 4);
            }
            std::free(p);
        }
        std::free(atom);
        return list;
    }

    // Polls until the condition holds, with events running; false only when
    // it has not after a time no busy machine takes (a guard against a hang).
    template <typename F> bool eventually(F condition, int ms = test::kHangGuardMs)
    {
        QElapsedTimer clock;
        clock.start();
        while (!condition()) {
            if (clock.elapsed() > ms)
                return false;
            clsWT().WAIT(50);
        }
        return true;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(qEnvironmentVariableIsSet("DISPLAY") && qEnvironmentVariableIsSet("DBUS_SESSION_BUS_ADDRESS"),
                 "no display or session bus of our own");
        m_bareWindows = xcb_connect(nullptr, nullptr);
        QVERIFY(!xcb_connection_has_error(m_bareWindows));
        if (m_withWindowManager) {
            m_windowManager.start("openbox", {"--sm-disable"});
            QVERIFY2(m_windowManager.waitForStarted(), "openbox did not start");
            QVERIFY2(eventually([] { return platform::DesktopWindows().hasWindowManager(); }),
                     "openbox did not take the display");
        }

        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "xcb");
        env.insert("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
        m_target.setProcessEnvironment(env);
        m_target.start(QCoreApplication::applicationFilePath(), {"--target", kTitle});
        QVERIFY(m_target.waitForStarted());
        clsWindow w;
        QVERIFY2(w.GetWindowHwndByTitle(kTitle, test::kHangGuardMs / 1000) > 0, qPrintable(w.unavailableReason()));
        // A window manager takes the window from the root before it lists it
        // as its own; a search in between finds no window by that title at all.
        if (m_withWindowManager) {
            const xcb_window_t target = xcb_window_t(w.MainHwnd);
            QVERIFY2(eventually([&] { return managedWindows().contains(target); }), "openbox did not take the window");
        }
    }

    void cleanupTestCase()
    {
        if (m_bareWindows)
            xcb_disconnect(m_bareWindows);
        for (QProcess *p : {&m_target, &m_windowManager}) {
            if (p->state() != QProcess::NotRunning) {
                p->terminate();
                if (!p->waitForFinished(test::kHangGuardMs))
                    p->kill();
                p->waitForFinished(test::kHangGuardMs);
            }
        }
    }

    void titleSearches()
    {
        clsWindow w;
        const qint64 exact = w.GetWindowHwndByTitle(kTitle, 0);
        QVERIFY(exact > 0);
        QCOMPARE(w.MainHwnd, exact);

        // One try, no wait.
        QVERIFY(!letEventsRun([&] { QCOMPARE(w.GetWindowHwndByTitle(QStringLiteral("自动化测试窗口"), 0), 0); }));
        QCOMPARE(w.MainHwnd, 0);

        QCOMPARE(w.GetWindowHwndByTitleEx(QStringLiteral("测试窗口 (a"), 0), exact);
        QCOMPARE(w.GetWindowHwndByTitleEx(QStringLiteral("测试窗口 (a"), 0, QString::number(m_target.processId())),
                 exact);
        QCOMPARE(w.GetWindowHwndByTitleEx(QStringLiteral("测试窗口 (A"), 0), 0); // case counts
        QCOMPARE(w.GetWindowHwndByTitleRegExp(QStringLiteral("^自动化.*\\(A\\.B\\)$"), 0), exact);
        QCOMPARE(w.GetWindowHwndByTitleRegExp(QStringLiteral("\\(a\\.c\\)"), 0), 0);

        // The title matches but the process does not: nothing is held, and
        // two waits of half a second lie between the three passes (a busy
        // machine only makes them longer).
        w.MainHwnd = exact;
        QElapsedTimer clock;
        clock.start();
        QCOMPARE(w.GetWindowHwndByTitleEx(kTitle, 2, QStringLiteral("1")), 0);
        const qint64 took = clock.elapsed();
        QVERIFY2(took >= 950, qPrintable(QString::number(took)));
        QCOMPARE(w.MainHwnd, 0);
        QCOMPARE(w.Left(), -1);
    }

    void geometry()
    {
        clsWindow w;
        QCOMPARE(w.Left(), -1);
        QCOMPARE(w.Width(), -1);
        QCOMPARE(w.Move(1, 2, 3, 4), 0);
        QCOMPARE(w.SetPosFront(), 0);
        QCOMPARE(w.Hide(), 0);

        QVERIFY(w.GetWindowHwndByTitle(kTitle, 2) > 0);
        QCOMPARE(w.Move(100, 120, 400, 300), 1);
        QVERIFY(eventually([&] { return w.Left() == 100 && w.top() == 120; }));
        QCOMPARE(w.Width(), 400);
        QCOMPARE(w.Height(), 300);
        w.setLeft(150);
        w.setHeight(260);
        QVERIFY(eventually([&] { return w.Left() == 150 && w.Height() == 260; }));
        QCOMPARE(w.top(), 120);
        QCOMPARE(w.Width(), 400);
        QCOMPARE(w.SetPosFront(), 1);
        QCOMPARE(w.SetPosBottom(), 1);
        QCOMPARE(w.SetPosNormal(), 1);
        QVERIFY(w.Focus());
    }

    void owningProcess()
    {
        clsWindow w;
        QCOMPARE(w.AppPath(), QString());
        QCOMPARE(w.AppCommandLine(), QString());
        QVERIFY(w.GetWindowHwndByTitle(kTitle, 2) > 0);
        QCOMPARE(w.processID(), m_target.processId());
        QCOMPARE(w.AppPath(), QFileInfo(QCoreApplication::applicationFilePath()).canonicalFilePath());
        QCOMPARE(w.AppName(), QFileInfo(QCoreApplication::applicationFilePath()).fileName());
        // This test program and the window's program are two copies of one program.
        const QStringList lines = w.AppCommandLine().split("\r\n", Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 2);
        QVERIFY(w.AppCommandLine().endsWith("\r\n"));
        QVERIFY(lines.contains(QCoreApplication::applicationFilePath() + " --target \"" + kTitle + "\"")
                || lines.contains(QFileInfo(QCoreApplication::applicationFilePath()).canonicalFilePath()
                                  + " --target \"" + kTitle + "\""));
    }

    void controls()
    {
        clsWindow w(m_traces.path());
        QVERIFY(w.GetWindowHwndByTitle(kTitle, 2) > 0);
        // The accessibility bus may need a moment after the window appears.
        QVERIFY2(eventually([&] { return !w.GetElementTextByClassName("Text", 1).isEmpty(); }),
                 qPrintable(w.unavailableReason()));
        QCOMPARE(w.GetElementTextByClassName("Text", 1), QStringLiteral("初始文字"));
        QCOMPARE(w.GetElementTextByClassName("text", 2), QStringLiteral("第二个"));
        QCOMPARE(w.GetElementTextByClassName("Text", 3), QString()); // beyond the matches
        QCOMPARE(w.GetElementHwndByClassName("^t.xt$", 3, true), 0);
        QCOMPARE(w.GetElementHwndByClassName("^t.xt$", 2, true), w.GetElementHwndByClassName("Text", 2));
        QCOMPARE(w.GetElementHwndByClassName("T.xt", 1), 0); // literal unless asked for a pattern

        QVERIFY(w.SetElementTextByClassName("Text", QStringLiteral("1+1=2 (a.b)*"), 1));
        QVERIFY(eventually([&] { return w.GetElementTextByClassName("Text", 1) == QStringLiteral("1+1=2 (a.b)*"); }));
        QCOMPARE(w.GetElementTextByText(QStringLiteral("1+1=2 (a.b)*")), QStringLiteral("1+1=2 (a.b)*"));
        QCOMPARE(w.GetElementHwndByText(QStringLiteral("1+1=2 (axb)*")), 0);
        QVERIFY(w.SetElementTextByText(QStringLiteral("第二个"), QStringLiteral("改过的")));
        QVERIFY(eventually([&] { return w.GetElementTextByClassName("Text", 2) == QStringLiteral("改过的"); }));

        QCOMPARE(w.ClickElementByText(QStringLiteral("按钮")), 1);
        QVERIFY(eventually([&] { return w.GetElementTextByClassName("Text", 2) == QStringLiteral("已按下 1"); }));
        QCOMPARE(w.ClickElementByClassName("PushButton", 1), 1);
        QVERIFY(eventually([&] { return w.GetElementTextByClassName("Text", 2) == QStringLiteral("已按下 2"); }));
        QCOMPARE(w.ClickElementByText(QStringLiteral("没有这个按钮")), 0);
        QCOMPARE(w.SetElementTextByClassName("PushButton", "x", 1), false); // a button's text is not editable
    }

    void tracesGoToTheTraceFolder()
    {
        clsWindow w(m_traces.path());
        w.DebugMe = true;
        QVERIFY(w.GetWindowHwndByTitle(kTitle, 2) > 0);
        w.GetElementHwndByClassName("PushButton", 1);
        QFile debug(QDir(m_traces.path()).filePath("DEBUG.txt"));
        QVERIFY(debug.open(QIODevice::ReadOnly));
        const QString log = QString::fromUtf8(debug.readAll());
        QVERIFY(log.contains(QStringLiteral(" 函数GetWindowHwndByTitle被调用\n参数为 strTitle：") + kTitle));
        QVERIFY(log.contains(QStringLiteral(" 函数GetElementHwndByClassName中调用函数getMatchHwndFromWindow")));
        QVERIFY(log.contains(QStringLiteral("匹配数量为：1")));
        QFile dump(QDir(m_traces.path()).filePath("controls.txt"));
        QVERIFY(dump.open(QIODevice::ReadOnly));
        const QStringList lines = QString::fromUtf8(dump.readAll()).split("\r\n");
        QCOMPARE(lines.first().section('\t', 0, 0).toLongLong(), w.MainHwnd);
        QCOMPARE(lines.first().section('\t', 3), kTitle);
        QVERIFY(lines.filter(QRegularExpression("^\\d+\\t\\d+\\tPushButton\\t按钮$")).size() == 1);
        QVERIFY(!QFileInfo::exists(QDir::current().filePath("DEBUG.txt")));
    }

    // XTest: a click on the button's place on the screen presses it.
    void clickPoint()
    {
        clsWindow w;
        QVERIFY(w.GetWindowHwndByTitle(kTitle, 2) > 0);
        QCOMPARE(w.Move(200, 150, 320, 200), 1);
        QVERIFY(eventually([&] { return w.Left() == 200 && w.top() == 150; }));
        QVERIFY(w.SetPosFront());
        // The target must have taken in its new place before the clicks, or
        // it would place them by its old one. Presses of earlier tests are
        // written before their effect is seen, so they are counted by then.
        QVERIFY(eventually([&] {
            m_target.waitForReadyRead(50);
            presses();
            return m_buffer.contains(QStringLiteral("moved %1,%2\n").arg(w.Left()).arg(w.top()));
        }));
        const int before = presses();
        // The button's middle, inside the window's own area.
        QVERIFY(w.ClickPoint(w.Left() + 60, w.top() + 120, 2));
        QVERIFY2(eventually([&] {
                     m_target.waitForReadyRead(50);
                     return presses() == before + 2;
                 }),
                 qPrintable(QStringLiteral("window manager %1, presses before %2, now %3, window at %4,%5")
                                .arg(m_withWindowManager)
                                .arg(before)
                                .arg(presses())
                                .arg(w.Left())
                                .arg(w.top())));
    }

    void showAndHide()
    {
        clsWindow w;
        const qint64 id = w.GetWindowHwndByTitle(kTitle, 2);
        QVERIFY(id > 0);
        QCOMPARE(w.Hide(), 1);
        QVERIFY(eventually([&] { return w.GetWindowHwndByTitle(kTitle, 0) == id; })); // hidden windows are found too
        QCOMPARE(w.Show(), 1);
        QCOMPARE(w.Maximized(), 1);
        QCOMPARE(w.Normal(), 1);
        QCOMPARE(w.GetWindowHwndByTitle(kTitle, 2), id);
    }

    void caption()
    {
        clsWindow w;
        QVERIFY(w.GetWindowHwndByTitle(kTitle, 2) > 0);
        QCOMPARE(w.Caption(), kTitle);
        w.setCaption(QStringLiteral("新标题"));
        QCOMPARE(w.Caption(), QStringLiteral("新标题"));
        const qint64 id = w.MainHwnd;
        QCOMPARE(w.GetWindowHwndByTitle(QStringLiteral("新标题"), 2), id);
        w.setCaption(kTitle);
        QCOMPARE(w.GetWindowHwndByTitle(kTitle, 2), id);
        w.MainHwnd = 0;
        w.setCaption(QStringLiteral("不改"));
        QCOMPARE(w.GetWindowHwndByTitle(kTitle, 2), id);
    }

    // Programs set WM_NAME in any of the text types; each is read by its
    // type, so the window is found by its title as a person reads it.
    void titleOfEachType_data()
    {
        QTest::addColumn<QByteArray>("type");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("title");
        const QString cafe = QStringLiteral("Xmsg café");
        const QString chinese = QStringLiteral("中文标题窗口");
        const QString mixed = QStringLiteral("Xmsg café 咖啡馆");
        QTest::newRow("Latin-1 STRING") << QByteArray("STRING") << cafe.toLatin1() << cafe;
        // Programs that set their title with XStoreName in a UTF-8 locale.
        QTest::newRow("STRING holding UTF-8") << QByteArray("STRING") << mixed.toUtf8() << mixed;
        QTest::newRow("UTF8_STRING") << QByteArray("UTF8_STRING") << mixed.toUtf8() << mixed;
        QTest::newRow("Chinese COMPOUND_TEXT") << QByteArray("COMPOUND_TEXT") << compoundText(chinese) << chinese;
        QTest::newRow("Latin-1 COMPOUND_TEXT") << QByteArray("COMPOUND_TEXT") << compoundText(cafe) << cafe;
        QTest::newRow("mixed COMPOUND_TEXT") << QByteArray("COMPOUND_TEXT") << compoundText(mixed) << mixed;
        QTest::newRow("unknown type holding UTF-8") << QByteArray("XMSG_TEXT") << mixed.toUtf8() << mixed;
        QTest::newRow("unknown type holding Latin-1") << QByteArray("XMSG_TEXT") << cafe.toLatin1() << cafe;
    }

    void titleOfEachType()
    {
        QFETCH(QByteArray, type);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, title);
        QVERIFY2(!bytes.isEmpty(), "Xlib made no compound text");
        // The fixture is what it claims: compound text is neither UTF-8 nor Latin-1.
        if (type == "COMPOUND_TEXT" && title != QString::fromLatin1(title.toLatin1()))
            QVERIFY(bytes.contains('\x1b') && bytes != title.toUtf8());
        BareWindow bare(m_bareWindows, QRect(0, 0, 60, 40), 0, type, bytes);
        QVERIFY(eventually([&] { return bare.viewable(); }));

        clsWindow w;
        QCOMPARE(w.GetWindowHwndByTitle(title, 4), qint64(bare.id));
        QCOMPARE(w.Caption(), title);
        QCOMPARE(w.GetWindowHwndByTitleEx(title.right(3), 0), qint64(bare.id));
    }

    // Position and size are those of the window's own area, inside its X
    // border and outside any window manager's frame: a move puts that area
    // where asked, and reading it back answers the same.
    void borderedWindowMoves_data()
    {
        QTest::addColumn<int>("border");
        QTest::newRow("no border") << 0;
        QTest::newRow("1-pixel border") << 1;
        QTest::newRow("5-pixel border") << 5;
    }

    void borderedWindowMoves()
    {
        QFETCH(int, border);
        const QString title = QStringLiteral("有边框的窗口 %1").arg(border);
        BareWindow bare(m_bareWindows, QRect(10, 10, 120, 80), border, "UTF8_STRING", title.toUtf8());
        QVERIFY(eventually([&] { return bare.viewable(); }));

        clsWindow w;
        QCOMPARE(w.GetWindowHwndByTitle(title, 4), qint64(bare.id));
        const auto at = [&] {
            return QStringLiteral("read back %1,%2 %3x%4, own area at %5,%6")
                .arg(w.Left())
                .arg(w.top())
                .arg(w.Width())
                .arg(w.Height())
                .arg(bare.ownAreaOnScreen().x())
                .arg(bare.ownAreaOnScreen().y());
        };
        QCOMPARE(w.Move(50, 60), 1);
        QVERIFY2(eventually([&] { return w.Left() == 50 && w.top() == 60; }), qPrintable(at()));
        QCOMPARE(bare.ownAreaOnScreen(), QPoint(50, 60));
        QCOMPARE(w.Width(), 120);
        QCOMPARE(w.Height(), 80);

        // One edge at a time keeps the others.
        w.setLeft(70);
        QVERIFY2(eventually([&] { return w.Left() == 70; }), qPrintable(at()));
        QCOMPARE(w.top(), 60);
        w.setWidth(200);
        QVERIFY2(eventually([&] { return w.Width() == 200; }), qPrintable(at()));
        QCOMPARE(QRect(w.Left(), w.top(), w.Width(), w.Height()), QRect(70, 60, 200, 80));
        QCOMPARE(bare.ownAreaOnScreen(), QPoint(70, 60));

        // Maximised without a window manager: the own area is the screen.
        if (!m_withWindowManager) {
            QCOMPARE(w.Maximized(), 1);
            QCOMPARE(QRect(w.Left(), w.top(), w.Width(), w.Height()), QRect(0, 0, 1024, 768));
        }
    }

    // A window of a program that offers nothing on the accessibility bus:
    // the control members find nothing and say why.
    void windowWithoutControls()
    {
        const BareWindow bare(m_bareWindows, QRect(0, 0, 50, 50), 0, "STRING", "裸窗口");

        clsWindow w;
        QCOMPARE(w.GetWindowHwndByTitle(QStringLiteral("裸窗口"), 4), qint64(bare.id));
        QCOMPARE(w.processID(), 0);
        QCOMPARE(w.AppPath(), QString());
        QCOMPARE(w.GetElementHwndByClassName("Text", 1), 0);
        QVERIFY(!w.unavailableReason().isEmpty());
        if (!m_withWindowManager)
            QCOMPARE(w.CloseWindow(), false); // it takes no close request
    }

    void noDisplay()
    {
        const QByteArray display = qgetenv("DISPLAY");
        qputenv("DISPLAY", ":4711");
        clsWindow w;
        qputenv("DISPLAY", display);
        QVERIFY(w.unavailableReason().contains("DISPLAY"));
        QVERIFY(!letEventsRun([&] { QCOMPARE(w.GetWindowHwndByTitle(kTitle, 0), 0); }));
        w.MainHwnd = 12345;
        QCOMPARE(w.Left(), -1);
        QCOMPARE(w.Show(), 0);
        QCOMPARE(w.GetElementTextByClassName("Text"), QString());
        QCOMPARE(w.ClickPoint(1, 1, 1), false);
    }

    // Last: closing the window ends the target program.
    void closeWindow()
    {
        clsWindow w(m_traces.path());
        w.DebugMe = true;
        QVERIFY(w.GetWindowHwndByTitle(kTitle, 2) > 0);
        QVERIFY(w.CloseWindow());
        QVERIFY(m_target.waitForFinished(test::kHangGuardMs));
        QCOMPARE(m_target.exitCode(), 0);
        QCOMPARE(w.GetWindowHwndByTitle(kTitle, 0), 0);
        QFile debug(QDir(m_traces.path()).filePath("DEBUG.txt"));
        QVERIFY(debug.open(QIODevice::ReadOnly));
        QVERIFY(QString::fromUtf8(debug.readAll()).contains(QStringLiteral("关闭窗口，句柄为：")));
    }

private:
    // Presses the target has reported on its output so far.
    int presses()
    {
        m_buffer += QString::fromUtf8(m_target.readAllStandardOutput());
        return int(m_buffer.count(QStringLiteral("pressed")));
    }

    QString m_buffer;
};

int main(int argc, char **argv)
{
    if (argc == 3 && QByteArray(argv[1]) == "--target")
        return runTargetWindow(argc, argv);
    QCoreApplication app(argc, argv);
    Session session;
    if (!session.start())
        qWarning("Xvfb or dbus-daemon did not start");
    TestClsWindow bare(false);
    int failures = QTest::qExec(&bare, argc, argv);
    TestClsWindow managed(true);
    failures += QTest::qExec(&managed, argc, argv);
    return failures;
}

#include "test_cls_window.moc"
