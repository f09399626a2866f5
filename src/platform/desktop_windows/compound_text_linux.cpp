#include "platform/desktop_windows/compound_text_linux.h"

// Xlib last: its macros (None, Bool, Status) would clash with the headers above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace vtr::platform {

CompoundTextDecoder::CompoundTextDecoder(const QByteArray &displayName)
    : m_displayName(displayName)
{
}

CompoundTextDecoder::~CompoundTextDecoder()
{
    if (m_display)
        XCloseDisplay(m_display);
}

std::optional<QString> CompoundTextDecoder::decode(const QByteArray &bytes)
{
    if (!m_tried) {
        m_tried = true;
        m_display = XOpenDisplay(m_displayName.isEmpty() ? nullptr : m_displayName.constData());
    }
    if (!m_display)
        return std::nullopt;
    QByteArray value = bytes; // Xlib takes the text by a pointer to non-const
    XTextProperty property{};
    property.value = reinterpret_cast<unsigned char *>(value.data());
    property.encoding = XInternAtom(m_display, "COMPOUND_TEXT", False);
    property.format = 8;
    property.nitems = static_cast<unsigned long>(value.size());
    char **list = nullptr;
    int count = 0;
    // A positive answer counts characters without a UTF-8 form; the rest is
    // still there.
    const int answer = Xutf8TextPropertyToTextList(m_display, &property, &list, &count);
    std::optional<QString> text;
    if (answer >= 0)
        text = count > 0 ? QString::fromUtf8(list[0]) : QString();
    if (list)
        XFreeStringList(list);
    return text;
}

} // namespace vtr::platform
