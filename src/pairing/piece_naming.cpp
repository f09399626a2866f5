#include "pairing/piece_naming.h"

namespace vtr {

namespace {

bool isBlank(const QString &text)
{
    for (const QChar c : text) {
        if (c != u' ')
            return false;
    }
    return true;
}

qsizetype utf8Size(const QString &text)
{
    return text.toUtf8().size();
}

// Drops whole characters from the end until the text takes at most maxBytes.
QString cutToBytes(const QString &text, qsizetype maxBytes)
{
    if (maxBytes <= 0)
        return {};
    QString out = text;
    qsizetype bytes = utf8Size(out);
    while (bytes > maxBytes && !out.isEmpty()) {
        qsizetype drop = 1;
        if (out.size() >= 2 && out.at(out.size() - 1).isLowSurrogate() && out.at(out.size() - 2).isHighSurrogate())
            drop = 2;
        bytes -= utf8Size(out.right(drop));
        out.chop(drop);
    }
    return out;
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

QString withoutSeparators(const QString &text)
{
    QString out = text;
    for (QChar &c : out) {
        if (c == u'/' || c.unicode() < 0x20 || c.unicode() == 0x7F)
            c = u' ';
    }
    return out;
}

QString safeFileNameComponent(const QString &name, int maxBytes)
{
    QString out = withoutSeparators(name);
    bool dotsOnly = true;
    for (const QChar c : std::as_const(out)) {
        if (c != u'.') {
            dotsOnly = false;
            break;
        }
    }
    if (dotsOnly)
        out.prepend(u'_');
    return cutToBytes(out, maxBytes);
}

QString BuildPieceFileName(int scheme, const QString &base, const QString &folder, const QString &ext, int counter,
                           int digits, bool isGap, const QString &text)
{
    const QString number = QString::number(counter).rightJustified(digits, u'0');
    QString b = withoutSeparators(base);
    QString t = withoutSeparators(text);
    const QString e = withoutSeparators(ext);
    const qsizetype budget = kMaxFileNameBytes - utf8Size(e);
    QString name = nameFor(scheme, b, number, t, isGap);
    if (utf8Size(name) > budget) {
        // Shorten the text first, then the base; the number stays whole.
        // A text or base never shrinks to nothing: that would change which
        // form of the scheme applies.
        const auto shorten = [](const QString &s, qsizetype maxBytes) {
            QString cut = cutToBytes(s, maxBytes);
            if (cut.isEmpty() && !s.isEmpty())
                cut = s.left(s.at(0).isHighSurrogate() && s.size() > 1 ? 2 : 1);
            return cut;
        };
        t = shorten(t, utf8Size(t) - (utf8Size(name) - budget));
        name = nameFor(scheme, b, number, t, isGap);
        if (utf8Size(name) > budget) {
            b = shorten(b, utf8Size(b) - (utf8Size(name) - budget));
            name = nameFor(scheme, b, number, t, isGap);
        }
    }
    QString path = folder;
    if (!path.endsWith(u'/'))
        path += u'/';
    return path + safeFileNameComponent(name + e);
}

} // namespace vtr
