/*
 * Gives the window code its one pattern style, writes text logs, and builds the control dump that
 * clsWindow's searches scan line by line. RegExpTest and RegExpReplace both build their patterns
 * with windowPattern, so case is ignored and each dump line counts as its own line.
 */
#include "shared/window/window_module.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

namespace vtr {

QRegularExpression windowPattern(const QString &pattern)
{
    // (*ANYCRLF): "$" stands before CR LF as well, as the dump's lines end so.
    return QRegularExpression(QStringLiteral("(*ANYCRLF)") + pattern,
                              QRegularExpression::CaseInsensitiveOption | QRegularExpression::MultilineOption);
}

QString RegExpReplace(const QString &text, const QString &pattern, const QString &replacement)
{
    // An invalid pattern returns the text unchanged instead of replacing anything.
    const QRegularExpression re = windowPattern(pattern);
    if (!re.isValid())
        return text;
    QString qtReplacement = replacement;
    // Turns each "$" followed by one digit into Qt's backslash form, so "$1" becomes "\1" before
    // the replace is done.
    qtReplacement.replace(QRegularExpression(QStringLiteral("\\$(\\d)")), QStringLiteral("\\\\1"));
    QString result = text;
    // Works on a copy, since QString::replace changes the string in place.
    return result.replace(re, qtReplacement);
}

bool RegExpTest(const QString &text, const QString &pattern)
{
    const QRegularExpression re = windowPattern(pattern);
    return re.isValid() && re.match(text).hasMatch();
}

bool WriteTextLog(const QString &path, const QString &text, bool overwrite)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | (overwrite ? QIODevice::Truncate : QIODevice::Append)))
        return false;
    // Always written as UTF-8 with one LF added.
    const QByteArray bytes = (text + QLatin1Char('\n')).toUtf8();
    // A short write counts as a failure, the same as a file that cannot be opened.
    return file.write(bytes) == bytes.size();
}

QString ControlsInfo(platform::DesktopWindows &desk, platform::WindowId window, bool save, const QString &folder)
{
    const QString tab(QLatin1Char('\t'));
    const QString crlf = QStringLiteral("\r\n");
    QString windowClass = desk.windowClass(window);
    // Blanks and NUL characters are taken out of the window's class, so it stays one word inside
    // its field.
    windowClass.remove(QLatin1Char(' '));
    windowClass.remove(QChar(0));
    QString title = desk.title(window);
    title.remove(QChar(0));
    QString dump = QString::number(window) + tab + QStringLiteral("0") + tab + windowClass + tab + title + crlf;
    for (const platform::ControlEntry &c : desk.controls(window)) {
        // Control text is cut at its first NUL character.
        QString text = c.text.section(QChar(0), 0, 0);
        // CR LF is replaced first so that each pair becomes one blank rather than two; a lone LF
        // or CR then becomes one blank each.
        text.replace(crlf, QStringLiteral(" "));
        text.replace(QLatin1Char('\n'), QLatin1Char(' '));
        text.replace(QLatin1Char('\r'), QLatin1Char(' '));
        dump += QString::number(c.handle) + tab + QString::number(c.id) + tab + c.kind + tab + text + crlf;
    }
    if (save && !folder.isEmpty()) {
        QString body = dump;
        body.chop(2); // WriteTextLog ends the file with its own line break
        WriteTextLog(QDir(folder).filePath(QStringLiteral("controls.txt")), body, true);
    }
    return dump;
}

} // namespace vtr
