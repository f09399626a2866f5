#pragma once

#include "platform/desktop_windows/desktop_windows.h"

#include <QRegularExpression>
#include <QString>

namespace vtr {

// Every pattern here matches with ignore-case and multi-line on, all
// matches counted; CR LF, CR and LF all end a line.
QRegularExpression windowPattern(const QString &pattern);

// Replaces every match of the pattern; "$1" in the replacement stands for
// the first group. An invalid pattern leaves the text as it is.
QString RegExpReplace(const QString &text, const QString &pattern, const QString &replacement);
// True when the pattern matches somewhere in the text (false when invalid).
bool RegExpTest(const QString &text, const QString &pattern);

// Writes the text and a line break to the file, replacing it when overwrite
// is set, else appending. False on any failure.
bool WriteTextLog(const QString &path, const QString &text, bool overwrite);

// The control dump of a window: one CR LF ended line per window, fields
// separated by TAB: handle, id ("0" for the window itself), class (the
// control's kind), text. The window's own line comes first and keeps line
// breaks of its title; a control's line breaks become blanks. When save is
// set the dump replaces "controls.txt" in the given folder.
QString ControlsInfo(platform::DesktopWindows &desk, platform::WindowId window, bool save, const QString &folder);

} // namespace vtr
