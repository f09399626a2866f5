#include "platform/desktop_windows/desktop_windows.h"

#include "platform/desktop_windows/compound_text_linux.h"
#include "platform/process_list.h"

#include <QDir>
#include <QElapsedTimer>
#include <QThread>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include <xcb/xcb.h>
#include <xcb/xcb_ewmh.h>
#include <xcb/xtest.h>

#include <atspi/atspi.h>

#include <cstdlib>
#include <functional>

namespace vtr::platform {

namespace {

template <typename T> struct FreeReply {
    void operator()(T *p) const { std::free(p); }
};
template <typename T> using Reply = std::unique_ptr<T, FreeReply<T>>;

constexpr quint32 kIconicState = 3;
constexpr int kWindowManagerPatienceMs = 1000;
constexpr int kSettleMs = 20;
constexpr int kClickPauseMs = 30;
constexpr quint32 kSourcePager = 2; // requests on behalf of the user, not of the window's program

// --- accessibility bus helpers ---------------------------------------------

struct GObjectRef {
    explicit GObjectRef(gpointer p = nullptr)
        : ptr(p)
    {
    }
    ~GObjectRef()
    {
        if (ptr)
            g_object_unref(ptr);
    }
    GObjectRef(GObjectRef &&o) noexcept
        : ptr(o.ptr)
    {
        o.ptr = nullptr;
    }
    GObjectRef(const GObjectRef &) = delete;
    GObjectRef &operator=(const GObjectRef &) = delete;
    GObjectRef &operator=(GObjectRef &&o) noexcept
    {
        std::swap(ptr, o.ptr);
        return *this;
    }
    template <typename T> T *as() const { return static_cast<T *>(ptr); }
    explicit operator bool() const { return ptr != nullptr; }
    gpointer ptr;
};

QString takeString(gchar *s)
{
    const QString text = s ? QString::fromUtf8(s) : QString();
    g_free(s);
    return text;
}

void dropError(GError *&error)
{
    g_clear_error(&error);
}

// 0 when the bus is there; else the reason. Asked once per process, since
// the library cannot be set up twice.
const QString &accessibilityBusProblem()
{
    static const QString problem = [] {
        // Without a session bus the library would try to start one itself.
        if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")
            && qEnvironmentVariableIsEmpty("AT_SPI_BUS_ADDRESS"))
            return QStringLiteral("no session bus (DBUS_SESSION_BUS_ADDRESS is not set)");
        const int answer = atspi_init();
        if (answer != 0 && answer != 1)
            return QStringLiteral("the accessibility bus cannot be reached (at-spi-bus-launcher not running?)");
        return QString();
    }();
    return problem;
}

QString roleKind(AtspiAccessible *node)
{
    GError *error = nullptr;
    const QString role = takeString(atspi_accessible_get_role_name(node, &error));
    dropError(error);
    QString kind;
    bool upper = true;
    for (const QChar c : role) {
        if (c.isSpace()) {
            upper = true;
            continue;
        }
        kind += upper ? c.toUpper() : c;
        upper = false;
    }
    return kind;
}

std::optional<QString> nodeText(AtspiAccessible *node)
{
    GError *error = nullptr;
    GObjectRef text(atspi_accessible_get_text_iface(node));
    if (text) {
        const gint count = atspi_text_get_character_count(text.as<AtspiText>(), &error);
        dropError(error);
        if (count >= 0) {
            const QString value = takeString(atspi_text_get_text(text.as<AtspiText>(), 0, count, &error));
            const bool ok = !error;
            dropError(error);
            if (ok)
                return value;
        }
    }
    const QString name = takeString(atspi_accessible_get_name(node, &error));
    const bool ok = !error;
    dropError(error);
    return ok ? std::optional<QString>(name) : std::nullopt;
}

// The accessible window of a process whose name is the title (else the
// process's first window).
GObjectRef accessibleWindow(qint64 pid, const QString &title)
{
    GError *error = nullptr;
    GObjectRef desktop(atspi_get_desktop(0));
    if (!desktop)
        return GObjectRef();
    const gint apps = atspi_accessible_get_child_count(desktop.as<AtspiAccessible>(), &error);
    dropError(error);
    for (gint i = 0; i < apps; ++i) {
        GObjectRef app(atspi_accessible_get_child_at_index(desktop.as<AtspiAccessible>(), i, &error));
        dropError(error);
        if (!app)
            continue;
        const guint appPid = atspi_accessible_get_process_id(app.as<AtspiAccessible>(), &error);
        dropError(error);
        if (qint64(appPid) != pid)
            continue;
        atspi_accessible_clear_cache(app.as<AtspiAccessible>());
        const gint windows = atspi_accessible_get_child_count(app.as<AtspiAccessible>(), &error);
        dropError(error);
        GObjectRef first;
        for (gint w = 0; w < windows; ++w) {
            GObjectRef win(atspi_accessible_get_child_at_index(app.as<AtspiAccessible>(), w, &error));
            dropError(error);
            if (!win)
                continue;
            const QString name = takeString(atspi_accessible_get_name(win.as<AtspiAccessible>(), &error));
            dropError(error);
            if (name == title)
                return win;
            if (!first)
                first = std::move(win);
        }
        return first;
    }
    return GObjectRef();
}

// Depth-first walk over the window's controls; `visit` answers true to stop.
void walkControls(AtspiAccessible *window, const std::function<bool(AtspiAccessible *, const ControlEntry &)> &visit)
{
    qint64 ordinal = 0;
    std::function<bool(AtspiAccessible *)> walk = [&](AtspiAccessible *parent) {
        GError *error = nullptr;
        const gint n = atspi_accessible_get_child_count(parent, &error);
        dropError(error);
        for (gint i = 0; i < n; ++i) {
            GObjectRef child(atspi_accessible_get_child_at_index(parent, i, &error));
            dropError(error);
            if (!child)
                continue;
            AtspiAccessible *node = child.as<AtspiAccessible>();
            ControlEntry entry;
            entry.handle = ++ordinal;
            entry.id = i;
            entry.kind = roleKind(node);
            entry.text = nodeText(node).value_or(QString());
            if (visit(node, entry) || walk(node))
                return true;
        }
        return false;
    };
    walk(window);
}

// --- window texts ------------------------------------------------------------

QByteArray upToNul(const QByteArray &bytes)
{
    const qsizetype end = bytes.indexOf('\0');
    return end < 0 ? bytes : bytes.left(end);
}

// Well-formed UTF-8 as such, anything else as Latin-1 (where every byte is a
// character).
QString utf8OrLatin1(const QByteArray &bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8(bytes);
    return utf8.hasError() ? QString::fromLatin1(bytes) : text;
}

} // namespace

struct DesktopWindows::State {
    xcb_connection_t *conn = nullptr;
    xcb_ewmh_connection_t ewmh{};
    bool ewmhReady = false;
    int screen = 0;
    xcb_window_t root = 0;
    QString reason;
    mutable QString accessibilityProblem;
    std::unique_ptr<CompoundTextDecoder> compoundText;
    xcb_atom_t compoundTextAtom = XCB_ATOM_NONE;

    xcb_atom_t atom(const char *name) const
    {
        Reply<xcb_intern_atom_reply_t> r(
            xcb_intern_atom_reply(conn, xcb_intern_atom(conn, 0, uint16_t(qstrlen(name)), name), nullptr));
        return r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
    }

    // A window manager that follows EWMH is running.
    bool hasWindowManager() const
    {
        xcb_window_t wm = 0;
        return xcb_ewmh_get_supporting_wm_check_reply(
                   const_cast<xcb_ewmh_connection_t *>(&ewmh),
                   xcb_ewmh_get_supporting_wm_check(const_cast<xcb_ewmh_connection_t *>(&ewmh), root), &wm, nullptr)
               && wm != 0;
    }

    // Waits until the server has handled every request sent so far.
    void sync() const
    {
        xcb_flush(conn);
        Reply<xcb_get_input_focus_reply_t>(xcb_get_input_focus_reply(conn, xcb_get_input_focus(conn), nullptr));
    }

    bool checked(xcb_void_cookie_t cookie) const
    {
        Reply<xcb_generic_error_t> error(xcb_request_check(conn, cookie));
        return !error;
    }

    bool configure(xcb_window_t w, uint16_t mask, const uint32_t *values) const
    {
        const bool ok = checked(xcb_configure_window_checked(conn, w, mask, values));
        sync();
        return ok;
    }

    // Places the window's own area, without a window manager. The window
    // system places a window by the outer corner of its border, so the
    // border comes off the position.
    bool placeDirectly(xcb_window_t w, const QRect &rect) const
    {
        Reply<xcb_get_geometry_reply_t> g(xcb_get_geometry_reply(conn, xcb_get_geometry(conn, w), nullptr));
        const int border = g ? g->border_width : 0;
        const uint32_t values[] = {uint32_t(rect.x() - border), uint32_t(rect.y() - border), uint32_t(rect.width()),
                                   uint32_t(rect.height())};
        return configure(
            w, XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, values);
    }

    // Asks the window manager to place the window: the position is that of
    // the window's own area, which stays where it is as the window manager
    // frames it (static gravity).
    void requestPlace(xcb_window_t w, const QPoint &at, const QSize &size)
    {
        const auto flags = xcb_ewmh_moveresize_window_opt_flags_t(
            XCB_EWMH_MOVERESIZE_WINDOW_X | XCB_EWMH_MOVERESIZE_WINDOW_Y | XCB_EWMH_MOVERESIZE_WINDOW_WIDTH
            | XCB_EWMH_MOVERESIZE_WINDOW_HEIGHT);
        xcb_ewmh_request_moveresize_window(&ewmh, screen, w, XCB_GRAVITY_STATIC,
                                           xcb_ewmh_client_source_type_t(kSourcePager), flags, uint32_t(at.x()),
                                           uint32_t(at.y()), uint32_t(size.width()), uint32_t(size.height()));
        sync();
    }

    void changeState(xcb_window_t w, xcb_ewmh_wm_state_action_t action, xcb_atom_t a, xcb_atom_t b = XCB_ATOM_NONE)
    {
        xcb_ewmh_request_change_wm_state(&ewmh, screen, w, action, a, b, xcb_ewmh_client_source_type_t(kSourcePager));
    }
};

DesktopWindows::DesktopWindows()
    : d(std::make_unique<State>())
{
    d->conn = xcb_connect(nullptr, &d->screen);
    if (!d->conn || xcb_connection_has_error(d->conn)) {
        d->reason = QStringLiteral("no X display (DISPLAY=\"%1\")").arg(qEnvironmentVariable("DISPLAY"));
        if (d->conn)
            xcb_disconnect(d->conn);
        d->conn = nullptr;
        return;
    }
    xcb_intern_atom_cookie_t *cookies = xcb_ewmh_init_atoms(d->conn, &d->ewmh);
    d->ewmhReady = xcb_ewmh_init_atoms_replies(&d->ewmh, cookies, nullptr);
    if (!d->ewmhReady) {
        d->reason = QStringLiteral("the window system's names could not be read");
        xcb_disconnect(d->conn);
        d->conn = nullptr;
        return;
    }
    d->root = d->ewmh.screens[d->screen]->root;
    d->compoundText = std::make_unique<CompoundTextDecoder>(qgetenv("DISPLAY"));
    d->compoundTextAtom = d->atom("COMPOUND_TEXT");
}

DesktopWindows::~DesktopWindows()
{
    if (d->conn) {
        xcb_ewmh_connection_wipe(&d->ewmh);
        xcb_disconnect(d->conn);
    }
}

bool DesktopWindows::available() const
{
    return d->conn != nullptr;
}
bool DesktopWindows::hasWindowManager() const
{
    return available() && d->hasWindowManager();
}
QString DesktopWindows::unavailableReason() const
{
    return d->reason;
}

QList<WindowId> DesktopWindows::topLevelWindows() const
{
    QList<WindowId> list;
    if (!available())
        return list;
    const bool wm = d->hasWindowManager();
    xcb_ewmh_get_windows_reply_t clients;
    if (wm
        && xcb_ewmh_get_client_list_reply(&d->ewmh, xcb_ewmh_get_client_list(&d->ewmh, d->screen), &clients, nullptr)) {
        for (uint32_t i = 0; i < clients.windows_len; ++i)
            list << clients.windows[i];
        xcb_ewmh_get_windows_reply_wipe(&clients);
    }
    // The root's children that a program made as windows: every window when
    // there is no window manager; with one, the hidden windows it let go of
    // (those with a title, which leaves out its own frames).
    Reply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(d->conn, xcb_query_tree(d->conn, d->root), nullptr));
    if (!tree)
        return list;
    const xcb_window_t *children = xcb_query_tree_children(tree.get());
    for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i) {
        if (list.contains(children[i]))
            continue;
        Reply<xcb_get_window_attributes_reply_t> a(
            xcb_get_window_attributes_reply(d->conn, xcb_get_window_attributes(d->conn, children[i]), nullptr));
        if (!a || a->_class != XCB_WINDOW_CLASS_INPUT_OUTPUT || a->override_redirect)
            continue;
        if (wm && (a->map_state != XCB_MAP_STATE_UNMAPPED || title(children[i]).isEmpty()))
            continue;
        list << children[i];
    }
    return list;
}

bool DesktopWindows::exists(WindowId window) const
{
    if (!available() || window == 0)
        return false;
    return Reply<xcb_get_window_attributes_reply_t>(
               xcb_get_window_attributes_reply(d->conn, xcb_get_window_attributes(d->conn, window), nullptr))
           != nullptr;
}

QString DesktopWindows::title(WindowId window) const
{
    if (!available())
        return {};
    xcb_ewmh_get_utf8_strings_reply_t name;
    if (xcb_ewmh_get_wm_name_reply(&d->ewmh, xcb_ewmh_get_wm_name(&d->ewmh, window), &name, nullptr)) {
        const QString text = QString::fromUtf8(name.strings, name.strings_len);
        xcb_ewmh_get_utf8_strings_reply_wipe(&name);
        return text;
    }
    Reply<xcb_get_property_reply_t> p(xcb_get_property_reply(
        d->conn, xcb_get_property(d->conn, 0, window, XCB_ATOM_WM_NAME, XCB_GET_PROPERTY_TYPE_ANY, 0, 4096), nullptr));
    if (!p || p->format != 8)
        return {};
    const QByteArray bytes(static_cast<const char *>(xcb_get_property_value(p.get())),
                           xcb_get_property_value_length(p.get()));
    // WM_NAME is read by its type. STRING is Latin-1 by the rules, but
    // programs that set their title with XStoreName in a UTF-8 locale label
    // UTF-8 as STRING; Latin-1 text that is also well-formed UTF-8 needs
    // pairs such as "Ã©", so well-formed UTF-8 is taken as such. Types
    // unknown here are read the same way.
    if (p->type == d->ewmh.UTF8_STRING)
        return QString::fromUtf8(upToNul(bytes));
    if (p->type == d->compoundTextAtom) {
        if (const auto text = d->compoundText->decode(bytes))
            return *text;
    }
    return utf8OrLatin1(upToNul(bytes));
}

QString DesktopWindows::windowClass(WindowId window) const
{
    if (!available())
        return {};
    Reply<xcb_get_property_reply_t> p(xcb_get_property_reply(
        d->conn, xcb_get_property(d->conn, 0, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 0, 1024), nullptr));
    if (!p || p->format != 8)
        return {};
    // Two NUL-ended strings: the instance name, then the class.
    const QByteArray both(static_cast<const char *>(xcb_get_property_value(p.get())),
                          xcb_get_property_value_length(p.get()));
    return QString::fromLocal8Bit(both.split('\0').value(1));
}

bool DesktopWindows::setTitle(WindowId window, const QString &title)
{
    if (!exists(window))
        return false;
    const QByteArray utf8 = title.toUtf8();
    xcb_ewmh_set_wm_name(&d->ewmh, window, uint32_t(utf8.size()), utf8.constData());
    xcb_change_property(d->conn, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_NAME, d->ewmh.UTF8_STRING, 8,
                        uint32_t(utf8.size()), utf8.constData());
    d->sync();
    return true;
}

std::optional<QRect> DesktopWindows::geometry(WindowId window) const
{
    if (!available())
        return std::nullopt;
    Reply<xcb_get_geometry_reply_t> g(xcb_get_geometry_reply(d->conn, xcb_get_geometry(d->conn, window), nullptr));
    if (!g)
        return std::nullopt;
    Reply<xcb_translate_coordinates_reply_t> t(
        xcb_translate_coordinates_reply(d->conn, xcb_translate_coordinates(d->conn, window, d->root, 0, 0), nullptr));
    if (!t)
        return std::nullopt;
    return QRect(t->dst_x, t->dst_y, g->width, g->height);
}

namespace {

// Waits, a little, for the window manager to carry out a request: until the
// window's own area is the rectangle asked for, or it has changed from where
// it was before and kept still for a moment. Answers where it is then.
std::optional<QRect> awaitPlace(const DesktopWindows &desk, WindowId window, const QRect &rect,
                                const std::optional<QRect> &before)
{
    QElapsedTimer clock;
    QElapsedTimer still;
    clock.start();
    still.start();
    std::optional<QRect> now = desk.geometry(window);
    while (now != rect && clock.elapsed() < kWindowManagerPatienceMs) {
        if (now != before && still.elapsed() >= kSettleMs)
            break;
        QThread::msleep(5);
        const auto next = desk.geometry(window);
        if (next != now) {
            now = next;
            still.restart();
        }
    }
    return now;
}

} // namespace

bool DesktopWindows::setGeometry(WindowId window, const QRect &rect)
{
    if (!exists(window) || rect.width() <= 0 || rect.height() <= 0)
        return false;
    if (!d->hasWindowManager())
        return d->placeDirectly(window, rect);
    // The window manager moves the window in its own time; wait a little for
    // it, so that a read (or a move of one edge) right after this one sees
    // the new place. It may also adjust the request; that is its say.
    const auto before = geometry(window);
    d->requestPlace(window, rect.topLeft(), rect.size());
    const auto placed = awaitPlace(*this, window, rect, before);
    // A window manager may take the position of a window that had an X
    // border before it was framed as that of the border's outer corner
    // (Openbox does), which puts the own area off by the border: then it is
    // asked once more, with the amount off taken away. Only when it did move
    // the window: a request it has not carried out yet (or refuses) says
    // nothing about how it places.
    if (placed && placed != before && placed->topLeft() != rect.topLeft()) {
        d->requestPlace(window, rect.topLeft() - (placed->topLeft() - rect.topLeft()), rect.size());
        awaitPlace(*this, window, rect, placed);
    }
    return true;
}

bool DesktopWindows::setStacking(WindowId window, WindowStacking stacking)
{
    if (!exists(window))
        return false;
    const bool wm = d->hasWindowManager();
    switch (stacking) {
    case WindowStacking::Topmost: {
        if (wm)
            d->changeState(window, XCB_EWMH_WM_STATE_ADD, d->ewmh._NET_WM_STATE_ABOVE);
        const uint32_t above[] = {XCB_STACK_MODE_ABOVE};
        return d->configure(window, XCB_CONFIG_WINDOW_STACK_MODE, above);
    }
    case WindowStacking::Bottom: {
        if (wm)
            d->changeState(window, XCB_EWMH_WM_STATE_REMOVE, d->ewmh._NET_WM_STATE_ABOVE);
        const uint32_t below[] = {XCB_STACK_MODE_BELOW};
        return d->configure(window, XCB_CONFIG_WINDOW_STACK_MODE, below);
    }
    case WindowStacking::NotTopmost:
        if (wm)
            d->changeState(window, XCB_EWMH_WM_STATE_REMOVE, d->ewmh._NET_WM_STATE_ABOVE);
        d->sync();
        return true;
    }
    return false;
}

bool DesktopWindows::show(WindowId window, WindowShow how)
{
    if (!exists(window))
        return false;
    const bool wm = d->hasWindowManager();
    bool ok = true;
    switch (how) {
    case WindowShow::Minimized:
        if (wm) {
            // The ICCCM request to iconify.
            xcb_client_message_event_t ev{};
            ev.response_type = XCB_CLIENT_MESSAGE;
            ev.format = 32;
            ev.window = window;
            ev.type = d->atom("WM_CHANGE_STATE");
            ev.data.data32[0] = kIconicState;
            xcb_send_event(d->conn, 0, d->root,
                           XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                           reinterpret_cast<const char *>(&ev));
        } else {
            ok = d->checked(xcb_unmap_window_checked(d->conn, window)); // nothing else shows a window as an icon
        }
        break;
    case WindowShow::Maximized:
        ok = d->checked(xcb_map_window_checked(d->conn, window));
        if (wm) {
            d->changeState(window, XCB_EWMH_WM_STATE_ADD, d->ewmh._NET_WM_STATE_MAXIMIZED_VERT,
                           d->ewmh._NET_WM_STATE_MAXIMIZED_HORZ);
        } else {
            const xcb_screen_t *s = d->ewmh.screens[d->screen];
            ok = d->placeDirectly(window, QRect(0, 0, s->width_in_pixels, s->height_in_pixels)) && ok;
        }
        break;
    case WindowShow::Hidden:
        ok = d->checked(xcb_unmap_window_checked(d->conn, window));
        break;
    case WindowShow::Shown:
        ok = d->checked(xcb_map_window_checked(d->conn, window));
        break;
    case WindowShow::Normal:
        if (wm)
            d->changeState(window, XCB_EWMH_WM_STATE_REMOVE, d->ewmh._NET_WM_STATE_MAXIMIZED_VERT,
                           d->ewmh._NET_WM_STATE_MAXIMIZED_HORZ);
        ok = d->checked(xcb_map_window_checked(d->conn, window));
        d->sync();
        return activate(window) && ok;
    }
    d->sync();
    return ok;
}

bool DesktopWindows::activate(WindowId window)
{
    if (!exists(window))
        return false;
    if (d->hasWindowManager()) {
        xcb_ewmh_request_change_active_window(&d->ewmh, d->screen, window, xcb_ewmh_client_source_type_t(kSourcePager),
                                              XCB_CURRENT_TIME, 0);
        d->sync();
        return true;
    }
    const uint32_t above[] = {XCB_STACK_MODE_ABOVE};
    const bool raised = d->configure(window, XCB_CONFIG_WINDOW_STACK_MODE, above);
    const bool focused =
        d->checked(xcb_set_input_focus_checked(d->conn, XCB_INPUT_FOCUS_PARENT, window, XCB_CURRENT_TIME));
    return raised && focused;
}

bool DesktopWindows::close(WindowId window)
{
    if (!exists(window))
        return false;
    if (d->hasWindowManager()) {
        xcb_ewmh_request_close_window(&d->ewmh, d->screen, window, XCB_CURRENT_TIME,
                                      xcb_ewmh_client_source_type_t(kSourcePager));
        d->sync();
        return true;
    }
    // No window manager to ask: the close request goes to the window itself
    // when it takes one.
    const xcb_atom_t protocols = d->atom("WM_PROTOCOLS");
    const xcb_atom_t deleteWindow = d->atom("WM_DELETE_WINDOW");
    Reply<xcb_get_property_reply_t> p(xcb_get_property_reply(
        d->conn, xcb_get_property(d->conn, 0, window, protocols, XCB_ATOM_ATOM, 0, 64), nullptr));
    bool takesIt = false;
    if (p && p->format == 32) {
        const auto *atoms = static_cast<const xcb_atom_t *>(xcb_get_property_value(p.get()));
        for (int i = 0; i < xcb_get_property_value_length(p.get()) / 4; ++i)
            takesIt = takesIt || atoms[i] == deleteWindow;
    }
    if (!takesIt)
        return false;
    xcb_client_message_event_t ev{};
    ev.response_type = XCB_CLIENT_MESSAGE;
    ev.format = 32;
    ev.window = window;
    ev.type = protocols;
    ev.data.data32[0] = deleteWindow;
    ev.data.data32[1] = XCB_CURRENT_TIME;
    xcb_send_event(d->conn, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char *>(&ev));
    d->sync();
    return true;
}

qint64 DesktopWindows::processId(WindowId window) const
{
    uint32_t pid = 0;
    if (!available() || !xcb_ewmh_get_wm_pid_reply(&d->ewmh, xcb_ewmh_get_wm_pid(&d->ewmh, window), &pid, nullptr))
        return 0;
    return pid;
}

bool DesktopWindows::clickPoint(int x, int y, int times)
{
    if (!available())
        return false;
    const xcb_query_extension_reply_t *ext = xcb_get_extension_data(d->conn, &xcb_test_id);
    if (!ext || !ext->present)
        return false;
    bool ok = d->checked(xcb_test_fake_input_checked(d->conn, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, d->root,
                                                     int16_t(x), int16_t(y), 0));
    for (int i = 0; i < times && ok; ++i) {
        // A short pause before each click, as a hand would make, so that the
        // program under the pointer has seen the move and the previous click.
        d->sync();
        QThread::msleep(kClickPauseMs);
        ok = d->checked(xcb_test_fake_input_checked(d->conn, XCB_BUTTON_PRESS, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0))
             && d->checked(
                 xcb_test_fake_input_checked(d->conn, XCB_BUTTON_RELEASE, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0));
    }
    d->sync();
    return ok;
}

QString DesktopWindows::accessibilityProblem() const
{
    return d->accessibilityProblem;
}

QList<ControlEntry> DesktopWindows::controls(WindowId window) const
{
    QList<ControlEntry> list;
    d->accessibilityProblem = accessibilityBusProblem();
    if (!d->accessibilityProblem.isEmpty())
        return list;
    const qint64 pid = processId(window);
    GObjectRef win = pid > 0 ? accessibleWindow(pid, title(window)) : GObjectRef();
    if (!win) {
        d->accessibilityProblem = QStringLiteral("the window's program offers no controls on the accessibility bus");
        return list;
    }
    walkControls(win.as<AtspiAccessible>(), [&](AtspiAccessible *, const ControlEntry &entry) {
        list << entry;
        return false;
    });
    return list;
}

namespace {

// Runs `act` on the control with the handle; false when there is none.
bool withControl(const DesktopWindows &desk, WindowId window, qint64 handle,
                 const std::function<bool(AtspiAccessible *)> &act)
{
    if (handle <= 0 || !accessibilityBusProblem().isEmpty())
        return false;
    const qint64 pid = desk.processId(window);
    GObjectRef win = pid > 0 ? accessibleWindow(pid, desk.title(window)) : GObjectRef();
    if (!win)
        return false;
    bool done = false;
    walkControls(win.as<AtspiAccessible>(), [&](AtspiAccessible *node, const ControlEntry &entry) {
        if (entry.handle != handle)
            return false;
        done = act(node);
        return true;
    });
    return done;
}

} // namespace

std::optional<QString> DesktopWindows::controlText(WindowId window, qint64 handle) const
{
    std::optional<QString> text;
    withControl(*this, window, handle, [&](AtspiAccessible *node) {
        text = nodeText(node);
        return text.has_value();
    });
    return text;
}

bool DesktopWindows::setControlText(WindowId window, qint64 handle, const QString &text)
{
    return withControl(*this, window, handle, [&](AtspiAccessible *node) {
        GObjectRef editable(atspi_accessible_get_editable_text_iface(node));
        if (!editable)
            return false;
        GError *error = nullptr;
        const gboolean ok =
            atspi_editable_text_set_text_contents(editable.as<AtspiEditableText>(), text.toUtf8().constData(), &error);
        const bool failed = error != nullptr;
        dropError(error);
        return ok && !failed;
    });
}

bool DesktopWindows::pressControl(WindowId window, qint64 handle)
{
    return withControl(*this, window, handle, [&](AtspiAccessible *node) {
        GObjectRef action(atspi_accessible_get_action_iface(node));
        if (!action)
            return false;
        GError *error = nullptr;
        const gint n = atspi_action_get_n_actions(action.as<AtspiAction>(), &error);
        dropError(error);
        if (n <= 0)
            return false;
        // The press action where the control names one, else its first.
        gint pick = 0;
        for (gint i = 0; i < n; ++i) {
            const QString name = takeString(atspi_action_get_action_name(action.as<AtspiAction>(), i, &error));
            dropError(error);
            if (name.compare(QLatin1String("press"), Qt::CaseInsensitive) == 0
                || name.compare(QLatin1String("click"), Qt::CaseInsensitive) == 0) {
                pick = i;
                break;
            }
        }
        const gboolean ok = atspi_action_do_action(action.as<AtspiAction>(), pick, &error);
        const bool failed = error != nullptr;
        dropError(error);
        return ok && !failed;
    });
}

QString processExecutable(qint64 pid)
{
    if (pid <= 0)
        return {};
    return QFile::symLinkTarget(QStringLiteral("/proc/%1/exe").arg(pid));
}

QStringList commandLinesOf(const QString &exeName)
{
    QStringList lines;
    if (exeName.isEmpty())
        return lines;
    for (const ProcessEntry &p : listProcesses()) {
        if (p.exeName != exeName)
            continue;
        QFile f(QStringLiteral("/proc/%1/cmdline").arg(p.pid));
        if (!f.open(QIODevice::ReadOnly))
            continue;
        QByteArray raw = f.readAll();
        if (raw.endsWith('\0'))
            raw.chop(1);
        QStringList args;
        for (const QByteArray &arg : raw.split('\0')) {
            const QString a = QString::fromLocal8Bit(arg);
            args << (a.contains(QLatin1Char(' ')) || a.isEmpty() ? QLatin1Char('"') + a + QLatin1Char('"') : a);
        }
        lines << args.join(QLatin1Char(' '));
    }
    return lines;
}

} // namespace vtr::platform
