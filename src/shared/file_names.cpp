#include "shared/file_names.h"

namespace vtr {

namespace {

qsizetype utf8Size(const QString &text)
{
    return text.toUtf8().size();
}

bool dotsOnly(const QString &name)
{
    for (const QChar c : name) {
        if (c != u'.')
            return false;
    }
    return true;
}

} // namespace

QString withoutSeparators(const QString &text)
{
    QString out = text;
    for (QChar &c : out) {
        if (c == u'/' || c.unicode() < 0x20 || c.unicode() == 0x7F)
            c = u' ';
    }
    return out;
}

QString cutToUtf8Bytes(const QString &text, qsizetype maxBytes)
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

QString safeFileName(const QString &base, const QString &extension)
{
    const QString suffix = extension.isEmpty() ? QString() : u'.' + withoutSeparators(extension);
    QString name;
    if (utf8Size(suffix) < kMaxFileNameBytes)
        name = cutToUtf8Bytes(withoutSeparators(base), kMaxFileNameBytes - utf8Size(suffix)) + suffix;
    else
        name = cutToUtf8Bytes(withoutSeparators(base) + suffix, kMaxFileNameBytes);
    if (dotsOnly(name))
        name = cutToUtf8Bytes(u'_' + name, kMaxFileNameBytes);
    return name;
}

} // namespace vtr
