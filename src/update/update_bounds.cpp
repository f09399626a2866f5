/*
 * Checks the names of an update against the bounds. split turns one name into its parts and
 * refuses empty, absolute, NUL-holding, dot or own-prefixed names. count adds an entry's parts and
 * bytes to the running totals only when all three totals still fit. add counts each name as given,
 * while addWithFolders also counts each folder on its way once, through m_seen. m_last and
 * m_lastBytes carry split's result into the counting step.
 */
#include "update/update_bounds.h"

#include <QFile>

namespace vtr {

// Split part by part, so that a name past the levels costs no more than
// the levels: "a/a/…/a" of 4096 bytes stops at its 33rd part.
UpdateNames::Verdict UpdateNames::split(const QString &name)
{
    if (name.isEmpty() || name.startsWith(u'/') || name.contains(QChar(0)))
        return Verdict::Refused;
    // The bounds apply to the file system's encoding, so the byte size of a name can exceed its
    // character count.
    const QByteArray bytes = QFile::encodeName(name);
    if (bytes.size() > kMaxNameBytes)
        return Verdict::BeyondBounds;
    QList<QByteArray> parts;
    for (qsizetype from = 0;;) {
        // Checked before each part, so the 33rd part returns BeyondBounds before it is copied.
        if (parts.size() == kMaxNameLevels)
            return Verdict::BeyondBounds;
        const qsizetype slash = bytes.indexOf('/', from);
        const qsizetype end = slash < 0 ? bytes.size() : slash;
        // Counted even for a part that is refused below, so partsSplit reflects the work done.
        ++m_partsSplit;
        const QByteArray part = bytes.mid(from, end - from);
        if (part.isEmpty() || part == "." || part == "..")
            return Verdict::Refused;
        if (part.size() > kMaxPartBytes)
            return Verdict::BeyondBounds;
        parts.append(part);
        if (slash < 0)
            break;
        from = slash + 1;
    }
    // Only the first part is tested against the prefix; a deeper part may carry it.
    if (parts.first().startsWith(QFile::encodeName(kOwnNamePrefix)))
        return Verdict::Refused;
    m_last = platform::InsideName(std::move(parts));
    m_lastBytes = bytes;
    return Verdict::Fits;
}

UpdateNames::Verdict UpdateNames::count(qsizetype parts, qsizetype bytes)
{
    // Nothing is added when any total would pass its bound, so a refused entry leaves all totals
    // unchanged.
    if (m_entries + 1 > kMaxUpdateEntries || m_parts + parts > kMaxUpdateNameParts
        || m_bytes + bytes > kMaxUpdateNameBytes)
        return Verdict::BeyondBounds;
    ++m_entries;
    m_parts += parts;
    m_bytes += bytes;
    return Verdict::Fits;
}

UpdateNames::Verdict UpdateNames::add(const QString &name)
{
    const Verdict verdict = split(name);
    return verdict == Verdict::Fits ? count(m_last.parts().size(), m_lastBytes.size()) : verdict;
}

UpdateNames::Verdict UpdateNames::addWithFolders(const QString &name)
{
    const Verdict verdict = split(name);
    if (verdict != Verdict::Fits)
        return verdict;
    // The name, then its folders from the nearest: once one was counted,
    // so were those above it.
    const QList<QByteArray> &parts = m_last.parts();
    qsizetype end = m_lastBytes.size();
    // Example: "a/bc/d" (6 bytes) counts itself with 3 parts, then end becomes 6-2=4 and "a/bc"
    // counts with 2, then end becomes 4-3=1 and "a" counts with 1. A later "a/bc/e" counts only
    // itself and stops at the seen "a/bc".
    for (qsizetype levels = parts.size(); levels > 0; --levels) {
        const QByteArray prefix = m_lastBytes.left(end);
        if (m_seen.contains(prefix))
            break;
        // Folders counted before this failure stay counted and stay in m_seen.
        if (count(levels, prefix.size()) != Verdict::Fits)
            return Verdict::BeyondBounds;
        m_seen.insert(prefix);
        end -= parts.at(levels - 1).size() + 1;
    }
    return Verdict::Fits;
}

QString beyondBoundsText()
{
    return QStringLiteral("更新升级文件包超出了本程序更新升级的上限（最多") + QString::number(kMaxUpdateEntries)
           + QStringLiteral("个文件和目录，每个路径最多") + QString::number(kMaxNameLevels) + QStringLiteral("层、")
           + QString::number(kMaxNameBytes) + QStringLiteral("字节，所有路径合计最多")
           + QString::number(kMaxUpdateNameParts) + QStringLiteral("层、") + QString::number(kMaxUpdateNameBytes >> 10)
           + QStringLiteral("KB），未做任何更改！");
}

} // namespace vtr
