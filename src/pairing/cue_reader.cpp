#include "pairing/cue_reader.h"

#include "shared/text_file.h"

#include <QFileInfo>

namespace vtr {

namespace {

bool isDigit(QChar c)
{
    return c.unicode() >= u'0' && c.unicode() <= u'9';
}

bool digitsAt(QStringView s, qsizetype pos, qsizetype count)
{
    if (pos < 0 || pos + count > s.size())
        return false;
    for (qsizetype i = pos; i < pos + count; ++i) {
        if (!isDigit(s.at(i)))
            return false;
    }
    return true;
}

bool charAt(QStringView s, qsizetype pos, char16_t c)
{
    return pos >= 0 && pos < s.size() && s.at(pos) == c;
}

// "hh:mm:ss,mmm" (or with a point) at pos: 12 characters.
bool srtTimeAt(QStringView s, qsizetype pos)
{
    return digitsAt(s, pos, 2) && charAt(s, pos + 2, u':') && digitsAt(s, pos + 3, 2) && charAt(s, pos + 5, u':')
           && digitsAt(s, pos + 6, 2) && (charAt(s, pos + 8, u',') || charAt(s, pos + 8, u'.'))
           && digitsAt(s, pos + 9, 3);
}

constexpr qsizetype kSrtTime = 12;

QString srtTimeText(QStringView s, qsizetype pos)
{
    QString t = s.mid(pos, kSrtTime).toString();
    t[8] = u'.';
    return t;
}

// "h:mm:ss.ff" with one or two hour digits and two or three fraction digits,
// the longest forms first; the length of the time at pos that is followed by
// `next` (any character when next is 0), or 0.
qsizetype assTimeAt(QStringView s, qsizetype pos, char16_t next, bool shortFraction = false)
{
    qsizetype hours = 0;
    if (digitsAt(s, pos, 2) && charAt(s, pos + 2, u':'))
        hours = 2;
    else if (digitsAt(s, pos, 1) && charAt(s, pos + 1, u':'))
        hours = 1;
    else
        return 0;
    const qsizetype m = pos + hours + 1;
    if (!(digitsAt(s, m, 2) && charAt(s, m + 2, u':') && digitsAt(s, m + 3, 2) && charAt(s, m + 5, u'.')))
        return 0;
    const qsizetype f = m + 6;
    for (qsizetype digits = shortFraction ? 2 : 3; digits >= 2; --digits) {
        if (!digitsAt(s, f, digits))
            continue;
        const qsizetype end = f + digits;
        if (next == 0 ? end < s.size() : charAt(s, end, next))
            return end - pos;
    }
    return 0;
}

} // namespace

SubtitleKind subtitleKindOf(const QString &path)
{
    const qsizetype dot = path.lastIndexOf(u'.');
    if (dot < 0)
        return SubtitleKind::None;
    const QString ext = path.mid(dot + 1).toLower();
    if (ext == u"srt")
        return SubtitleKind::Srt;
    if (ext == u"ass" || ext == u"ssa")
        return SubtitleKind::Ass;
    if (ext == u"lrc")
        return SubtitleKind::Lrc;
    return SubtitleKind::None;
}

namespace {

bool needsChange(char16_t c)
{
    return c < 0x20 || c == 0x7F || c == u'*' || c == u'<' || c == u'>' || c == u'|' || c == u'/' || c == u'\\'
           || c == u'?' || c == u':' || c == u'"';
}

} // namespace

QString cueTextForFileName(QStringView text, bool subtitle)
{
    // Most texts need no change: one copy, no second pass.
    qsizetype first = 0;
    while (first < text.size() && !needsChange(text.at(first).unicode()))
        ++first;
    if (first == text.size())
        return text.toString();
    QString out;
    out.reserve(text.size());
    out.append(text.first(first));
    for (qsizetype i = first; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        switch (c) {
        case u'\\':
            // "\N" and "\n" are the ASS line breaks: one blank for the pair.
            if (subtitle && i + 1 < text.size() && (text.at(i + 1) == u'N' || text.at(i + 1) == u'n'))
                ++i;
            out += u' ';
            break;
        case u'*':
        case u'<':
        case u'>':
        case u'|':
        case u'/':
            out += u' ';
            break;
        case u'?':
            out += u'？';
            break;
        case u':':
            out += u'：';
            break;
        case u'"':
            break;
        default:
            out += (c < 0x20 || c == 0x7F) ? QChar(u' ') : QChar(c);
        }
    }
    return out;
}

namespace {

// The one cue an ASS line can give (the match runs to the end of the line).
bool assLineCue(QStringView line, SubtitleCue *cue)
{
    // (\d{1,2}:\d{2}:\d{2}\.\d{2,3}),(\d{1,2}:\d{2}:\d{2}\.\d{2,3}).+,,(.+)
    // The greedy ".+" before ",," makes the text start after the last ",,"
    // that still has a character after it, whatever the times' lengths.
    qsizetype lastPair = -1;
    for (qsizetype k = line.size() - 3; k >= 0; --k) {
        if (line.at(k) == u',' && line.at(k + 1) == u',') {
            lastPair = k;
            break;
        }
    }
    if (lastPair < 0)
        return false;
    const qsizetype n = line.size();
    for (qsizetype p = 0; p + 21 < n; ++p) {
        if (!isDigit(line.at(p)))
            continue;
        const qsizetype first = assTimeAt(line, p, u',');
        if (first == 0)
            continue;
        const qsizetype second = p + first + 1;
        // The second time's fraction is three digits unless only two leave
        // room for ".+,,".
        for (const bool shortFraction : {false, true}) {
            const qsizetype len = assTimeAt(line, second, 0, shortFraction);
            if (len == 0 || (shortFraction && len != assTimeAt(line, second, 0, false) - 1))
                continue;
            if (lastPair < second + len + 1)
                continue;
            // After the last ",," that has text after it; then after the
            // last "}", else after a ",," left at the very end.
            QStringView text = line.sliced(lastPair + 2);
            const qsizetype brace = text.lastIndexOf(u'}');
            if (brace >= 0) {
                text = text.sliced(brace + 1);
            } else {
                const qsizetype pair = text.lastIndexOf(u",,");
                if (pair >= 0)
                    text = text.sliced(pair + 2);
            }
            *cue = {line.mid(p, first).toString(), line.mid(second, len).toString(), cueTextForFileName(text, true)};
            return true;
        }
    }
    return false;
}

bool lrcLineCue(QStringView line, SubtitleCue *cue)
{
    // \[(\d{2}:\d{2}\.\d{2,3})\](.+)
    const qsizetype n = line.size();
    for (qsizetype p = 0; p + 10 < n; ++p) {
        if (line.at(p) != u'[')
            continue;
        if (!(digitsAt(line, p + 1, 2) && charAt(line, p + 3, u':') && digitsAt(line, p + 4, 2)
              && charAt(line, p + 6, u'.')))
            continue;
        for (qsizetype digits = 3; digits >= 2; --digits) {
            const qsizetype close = p + 7 + digits;
            if (digitsAt(line, p + 7, digits) && charAt(line, close, u']') && close + 1 < n) {
                *cue = {line.mid(p + 1, 6 + digits).toString(), QString(),
                        cueTextForFileName(line.sliced(close + 1), false)};
                return true;
            }
        }
    }
    return false;
}

} // namespace

QList<SubtitleCue> assLineCues(QStringView line)
{
    SubtitleCue cue;
    return assLineCue(line, &cue) ? QList<SubtitleCue>{cue} : QList<SubtitleCue>{};
}

QList<SubtitleCue> lrcLineCues(QStringView line)
{
    SubtitleCue cue;
    return lrcLineCue(line, &cue) ? QList<SubtitleCue>{cue} : QList<SubtitleCue>{};
}

QList<SubtitleCue> parseSubtitleText(const QString &text, SubtitleKind kind, const CueProgress &progress)
{
    QList<SubtitleCue> cues;
    if (kind == SubtitleKind::None)
        return cues;
    // Line boundaries at CR LF, LF or CR, kept as views into the text. A
    // line end at the very end leaves an empty last line, as a split does, so
    // the progress counts the lines of a file that ends with a line end as
    // every line end plus one.
    QList<QStringView> lines;
    lines.reserve(text.size() / 16 + 1);
    {
        const QStringView all(text);
        qsizetype start = 0;
        const qsizetype n = all.size();
        for (qsizetype i = 0; i < n; ++i) {
            const char16_t c = all.at(i).unicode();
            if (c != u'\r' && c != u'\n')
                continue;
            lines.append(all.sliced(start, i - start));
            if (c == u'\r' && i + 1 < n && all.at(i + 1) == u'\n')
                ++i;
            start = i + 1;
        }
        lines.append(all.sliced(start));
    }
    const qsizetype count = lines.size();
    cues.reserve(kind == SubtitleKind::Srt ? count / 4 + 1 : count);
    for (qsizetype i = 0; i < count; ++i) {
        const QStringView line = lines.at(i);
        switch (kind) {
        case SubtitleKind::Srt: {
            // Every "time .+? time" of the line takes the next line as its
            // text and steps over it.
            qsizetype pos = 0;
            const qsizetype n = line.size();
            while (pos + 2 * kSrtTime < n) {
                qsizetype p = pos;
                while (p + 2 * kSrtTime < n && !srtTimeAt(line, p))
                    ++p;
                if (p + 2 * kSrtTime >= n)
                    break;
                qsizetype q = p + kSrtTime + 1;
                while (q + kSrtTime <= n && !srtTimeAt(line, q))
                    ++q;
                if (q + kSrtTime > n)
                    break; // no later start can find an end either
                const QStringView textLine = i + 1 < count ? lines.at(i + 1) : QStringView();
                cues.append({srtTimeText(line, p), srtTimeText(line, q), cueTextForFileName(textLine, true)});
                ++i;
                pos = q + kSrtTime;
            }
            break;
        }
        case SubtitleKind::Ass:
        case SubtitleKind::Lrc: {
            SubtitleCue cue;
            if (kind == SubtitleKind::Ass ? assLineCue(line, &cue) : lrcLineCue(line, &cue))
                cues.append(std::move(cue));
            break;
        }
        case SubtitleKind::None:
            break;
        }
        if (progress)
            progress(std::min(i + 1, count), count);
    }
    return cues;
}

QString cueProgressText(qsizetype line, qsizetype lines)
{
    return QStringLiteral("状态：字幕时间段提取中...%1/%2").arg(line).arg(lines);
}

CueReading ParseSubtitleCues(const QString &path, const CueProgress &progress)
{
    CueReading reading;
    const SubtitleKind kind = subtitleKindOf(path);
    if (kind == SubtitleKind::None) {
        reading.problem = QStringLiteral("不支持的字幕类型：") + QFileInfo(path).fileName();
        return reading;
    }
    const QFileInfo info(path);
    if (!info.isFile() || !info.isReadable()) {
        reading.problem = QStringLiteral("无法读取字幕文件：") + info.fileName();
        return reading;
    }
    if (isUtf32Text(path)) {
        reading.problem = QStringLiteral("字幕") + utf32TextRefusal(info.fileName());
        return reading;
    }
    bool readOk = false;
    const QString text = ReadTextFile(path, {}, &readOk);
    if (!readOk) {
        reading.problem = QStringLiteral("无法读取字幕文件：") + info.fileName();
        return reading;
    }
    if (text.isEmpty()) {
        reading.problem = QStringLiteral("字幕文件为空：") + info.fileName();
        return reading;
    }
    reading.cues = parseSubtitleText(text, kind, progress);
    if (reading.cues.isEmpty())
        reading.problem = QStringLiteral("字幕文件中没有找到时间段：") + info.fileName();
    return reading;
}

} // namespace vtr
