#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

struct _XDisplay; // Xlib's Display, kept opaque so that Xlib's macros stay out of this header

namespace vtr::platform {

// Text in the window system's compound text (ISO 2022: escape sequences
// switch between Latin-1, the Chinese, Japanese and Korean sets and others),
// the type older programs give their titles. Xlib converts it; it needs a
// connection of its own to the display, opened at the first text and held.
class CompoundTextDecoder {
public:
    explicit CompoundTextDecoder(const QByteArray &displayName);
    ~CompoundTextDecoder();
    CompoundTextDecoder(const CompoundTextDecoder &) = delete;
    CompoundTextDecoder &operator=(const CompoundTextDecoder &) = delete;

    // The text up to its first NUL; none when Xlib cannot read it.
    std::optional<QString> decode(const QByteArray &bytes);

private:
    QByteArray m_displayName;
    _XDisplay *m_display = nullptr;
    bool m_tried = false;
};

} // namespace vtr::platform
