/*
 * Builds the full path of one cut piece from a naming scheme row. BuildPieceFileName removes
 * separators from the base, the text and the extension. nameFor then joins the base, the padded
 * number and the text in the scheme's order. If the name plus extension passes the byte limit, the
 * text is shortened first and then the base. pieceNamingSchemeTexts gives the row labels, and
 * schemeUsesCueText tells which rows put the cue text into the name.
 */
#include "pairing/piece_naming.h"

#include "shared/file_names.h"

namespace vtr {

namespace {

// Empty text counts as blank as well. Only the plain space counts as a blank, so a tab or a
// full-width blank makes the text non-blank.
bool isBlank(const QString &text)
{
    for (const QChar c : text) {
        if (c != u' ')
            return false;
    }
    return true;
}

QString nameFor(int scheme, const QString &b, const QString &n, const QString &t, bool isGap)
{
    const QString u = QStringLiteral("_");
    const QString s = QStringLiteral(" ");
    if (isGap) {
        switch (scheme) {
        case 0:
        case 2:
            return b + u + n;
        case 3:
            return b + s + n;
        case 4:
            return n + s + b;
        case 5:
            return n + u + b;
        case 7:
            return t.isEmpty() ? n : n + u + t;
        default:
            return n;
        }
    }
    // Scheme 0 keeps the text even when it is blank, so an empty text gives B__N, with two
    // underscores, such as "B__0001".
    if (scheme == 0)
        return b + u + t + u + n;
    if (isBlank(t))
        return n;
    switch (scheme) {
    case 2:
        return b + u + n;
    case 3:
        return b + s + n;
    case 4:
        return n + s + b;
    case 5:
        return n + u + b;
    case 6:
        return t;
    case 7:
        return n + u + t;
    default:
        return n;
    }
}

} // namespace

QStringList pieceNamingSchemeTexts()
{
    return {
        QStringLiteral("0-默认重命名【原文件名_(字幕内容)_递增固定位数自然序号】"),
        QStringLiteral("1-递增固定位数自然序号"),
        QStringLiteral("2-原文件名_递增固定位数自然序号"),
        QStringLiteral("3-原文件名 递增固定位数自然序号"),
        QStringLiteral("4-递增固定位数自然序号 原文件名"),
        QStringLiteral("5-递增固定位数自然序号_原文件名"),
        QStringLiteral("6-仅字幕内容"),
        QStringLiteral("7-递增固定位数序号_字幕内容"),
    };
}

bool schemeUsesCueText(int scheme)
{
    return scheme == 0 || scheme == 6 || scheme == 7;
}

QString BuildPieceFileName(int scheme, const QString &base, const QString &folder, const QString &ext, int counter,
                           int digits, bool isGap, const QString &text)
{
    // rightJustified only pads, so the counter keeps all its digits: 12345 with 4 digits stays
    // 12345.
    const QString number = QString::number(counter).rightJustified(digits, u'0');
    QString b = withoutSeparators(base);
    QString t = withoutSeparators(text);
    const QString e = withoutSeparators(ext);
    // The extension's bytes are reserved first, so only the name ever gets shortened and the
    // extension stays whole.
    const qsizetype budget = kMaxFileNameBytes - fileNameBytes(e);
    QString name = nameFor(scheme, b, number, t, isGap);
    if (fileNameBytes(name) > budget) {
        // Shorten the text first, then the base; the number stays whole.
        // A text or base never shrinks to nothing: that would change which
        // form of the scheme applies.
        const auto shorten = [](const QString &s, qsizetype maxBytes) {
            QString cut = cutToUtf8Bytes(s, maxBytes);
            if (cut.isEmpty() && !s.isEmpty())
                cut = s.left(s.at(0).isHighSurrogate() && s.size() > 1 ? 2 : 1);
            return cut;
        };
        // The text loses just the excess. Example: name 300 bytes, budget 250, text 120 bytes, so
        // the text is cut to at most 70 bytes. The base is cut only if the name is still too long
        // after that.
        t = shorten(t, fileNameBytes(t) - (fileNameBytes(name) - budget));
        name = nameFor(scheme, b, number, t, isGap);
        if (fileNameBytes(name) > budget) {
            b = shorten(b, fileNameBytes(b) - (fileNameBytes(name) - budget));
            name = nameFor(scheme, b, number, t, isGap);
        }
    }
    QString path = folder;
    if (!path.endsWith(u'/'))
        path += u'/';
    return path + safeFileName(name + e);
}

} // namespace vtr
