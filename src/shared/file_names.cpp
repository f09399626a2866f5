/*
 * Makes folder-entry names from any text. Separators and control characters become blanks, the
 * name is cut by whole characters to the on-disk byte limit with the extension kept, and a name of
 * dots alone gains a leading underscore.
 */
#include "shared/file_names.h"

#include <QFile>

namespace vtr {

namespace {

bool dotsOnly(const QString &name)
{
    for (const QChar c : name) {
        if (c != u'.')
            return false;
    }
    return true;
}

} // namespace

qsizetype fileNameBytes(const QString &name)
{
    return QFile::encodeName(name).size();
}

QString withoutSeparators(const QString &text)
{
    QString out = text;
    for (QChar &c : out) {
        // DEL (0x7F) is blanked too.
        if (c == u'/' || c.unicode() < 0x20 || c.unicode() == 0x7F)
            c = u' ';
    }
    return out;
}

QString cutToUtf8Bytes(const QString &text, qsizetype maxBytes)
{
    // A limit of zero or less gives an empty string.
    if (maxBytes <= 0)
        return {};
    QString out = text;
    qsizetype bytes = fileNameBytes(out);
    while (bytes > maxBytes && !out.isEmpty()) {
        qsizetype drop = 1;
        // A surrogate pair is dropped whole, so no lone high surrogate is left at the end.
        if (out.size() >= 2 && out.at(out.size() - 1).isLowSurrogate() && out.at(out.size() - 2).isHighSurrogate())
            drop = 2;
        // Only the dropped character is encoded, not the whole name again.
        bytes -= fileNameBytes(out.right(drop));
        out.chop(drop);
    }
    return out;
}

QString safeFileName(const QString &base, const QString &extension)
{
    const QString suffix = extension.isEmpty() ? QString() : u'.' + withoutSeparators(extension);
    QString name;
    // For extension "mp4" the suffix ".mp4" takes 4 bytes, so the base is cut to 251 bytes. A
    // suffix of 255 bytes or more is cut together with the base.
    if (fileNameBytes(suffix) < kMaxFileNameBytes)
        name = cutToUtf8Bytes(withoutSeparators(base), kMaxFileNameBytes - fileNameBytes(suffix)) + suffix;
    else
        name = cutToUtf8Bytes(withoutSeparators(base) + suffix, kMaxFileNameBytes);
    // An empty name counts as dots only and becomes "_".
    if (dotsOnly(name))
        name = cutToUtf8Bytes(u'_' + name, kMaxFileNameBytes);
    return name;
}

} // namespace vtr
