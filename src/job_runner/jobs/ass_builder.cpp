/*
 * Builds ASS subtitle text and writes it to a file. BuildAssFile picks the dialogue source by
 * mode: mode 1 reads a lyrics file whose lines start with time tags (lyricEvents, lyricDialogues);
 * mode 2 makes one watermark line (watermarkDialogue); any other mode gives no dialogues. Every
 * dialogue carries the same override block built from the request's style. fillAssTemplate puts
 * the dialogues and the frame size into the template. watermarkAssWriter wraps fixed settings into
 * a per-row callback.
 */
#include "job_runner/jobs/ass_builder.h"

#include "shared/numbers.h"
#include "shared/text_file.h"

#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <optional>

namespace vtr {

namespace {

// Closes the dialogue fields after the end time: style Default, empty name, margins 0,0,0, empty
// effect; the text follows the last comma.
const QString kDialogueTail = QStringLiteral(",Default,,0,0,0,,");

// Low byte only, as two upper-case hex digits: 0x12AB gives "AB".
QString hex2(quint32 v)
{
    return QStringLiteral("%1").arg(v & 0xFF, 2, 16, QLatin1Char('0')).toUpper();
}

// Keeps a user value (font name, size, angle) from closing the override block or starting a code
// of its own.
QString withoutTagCharacters(QString text)
{
    text.remove(u'{');
    text.remove(u'}');
    text.remove(u'\\');
    return text;
}

// Times from here on cannot be written as a dialogue time: their
// centiseconds do not fit in 64 bits.
constexpr double kTimeLimitSeconds = 9.0e16;

// One time tag's content ("01:02.50", "1:02.345", "01:02") in seconds; no
// value for a tag that is no time, also for minutes too large to write.
std::optional<double> lrcSeconds(const QString &tag)
{
    // Minutes take any number of digits, seconds one or two, and the optional fraction one to
    // three digits after '.' or ':'. The fraction is scaled by its digit count: "01:02.50" gives
    // 62.5, and "1:02.5" gives 62.5 too.
    static const QRegularExpression time(QStringLiteral("^\\s*(\\d+):(\\d{1,2})(?:[.:](\\d{1,3}))?\\s*$"));
    const QRegularExpressionMatch m = time.match(tag);
    if (!m.hasMatch())
        return std::nullopt;
    const int seconds = m.captured(2).toInt();
    if (seconds > 59)
        return std::nullopt;
    double fraction = 0;
    if (m.hasCaptured(3))
        fraction = m.captured(3).toDouble() / std::pow(10.0, m.captured(3).size());
    bool ok = false;
    // Minutes are read as a double so a very long digit run cannot overflow an int. The negated
    // test below also rejects infinity.
    const double minutes = m.captured(1).toDouble(&ok);
    const double total = minutes * 60.0 + seconds + fraction;
    if (!ok || !(total < kTimeLimitSeconds))
        return std::nullopt;
    return total;
}

struct LyricEvent {
    double time = 0;
    QString text; // the lyric
    bool endOnly; // a time tag without text: it only ends the line before it
};

// A line may start with several time tags, as in "[00:10][01:20]chorus", and each one gives an
// event with the same text. Reading stops at the first bracket that holds no time, and that
// bracket stays part of the lyric.
QList<LyricEvent> lyricEvents(const QString &lyricsText)
{
    QList<LyricEvent> events;
    for (const QString &line : splitLines(lyricsText)) {
        QList<double> times;
        int pos = 0;
        while (true) {
            while (pos < line.size() && line.at(pos).isSpace())
                ++pos;
            if (pos >= line.size() || line.at(pos) != u'[')
                break;
            const int close = line.indexOf(u']', pos + 1);
            if (close < 0)
                break;
            const std::optional<double> t = lrcSeconds(line.mid(pos + 1, close - pos - 1));
            if (!t)
                break;
            times.append(*t);
            pos = close + 1;
        }
        // Tag lines such as [ti:Song] and lines without a time are no events.
        if (times.isEmpty())
            continue;
        const QString lyric = line.mid(pos);
        const bool endOnly = lyric.trimmed().isEmpty();
        for (double t : times)
            events.append({t, endOnly ? QString() : lyric, endOnly});
    }
    // stable_sort keeps the file order of events with equal times.
    std::stable_sort(events.begin(), events.end(),
                     [](const LyricEvent &a, const LyricEvent &b) { return a.time < b.time; });
    return events;
}

} // namespace

// Writes bits 16-23, then 8-15, then 0-7 of the colour after \1c&H. \be0 turns edge blur off.
QString assOverrideBlock(const AssStyle &style)
{
    const quint32 c = style.colour;
    return QStringLiteral("{\\1a&H&\\1c&H") + hex2(c >> 16) + hex2(c >> 8) + hex2(c) + QStringLiteral("&}")
           + QStringLiteral("{\\fn") + withoutTagCharacters(style.fontName) + u'}' + QStringLiteral("{\\fs")
           + withoutTagCharacters(style.fontSize) + u'}' + QStringLiteral("{\\b") + (style.bold ? u'1' : u'0') + u'}'
           + QStringLiteral("{\\i") + (style.italic ? u'1' : u'0') + QStringLiteral("}{\\be0}");
}

// Escapes braces with a backslash and turns line breaks into spaces, so each lyric stays on one
// dialogue line.
QString assPlainText(const QString &text)
{
    QString out;
    out.reserve(text.size() + 8);
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == u'{' || c == u'}') {
            out += u'\\';
            out += c;
        } else if (c == u'\\') {
            out += c;
            // A zero-width space keeps \N, \n, \h and \{ from being read as codes.
            const QChar next = i + 1 < text.size() ? text.at(i + 1) : QChar();
            if (next == u'N' || next == u'n' || next == u'h' || next == u'{' || next == u'}' || next == u'\\')
                out += QChar(0x200B);
        } else if (c == u'\r' || c == u'\n') {
            out += u' ';
        } else {
            out += c;
        }
    }
    return out;
}

// Rounds to centiseconds half-even and clamps negatives to 0. For example, 62.5 gives 6250 cs and
// then "0:01:02.50". The hours have no padding.
QString assTime(double seconds)
{
    const qint64 cs = std::max<qint64>(0, roundHalfEven(seconds * 100.0));
    return QStringLiteral("%1:%2:%3.%4")
        .arg(cs / 360000)
        .arg(cs / 6000 % 60, 2, 10, QLatin1Char('0'))
        .arg(cs / 100 % 60, 2, 10, QLatin1Char('0'))
        .arg(cs % 100, 2, 10, QLatin1Char('0'));
}

// Each lyric ends at the next event with a strictly later time, which may be an end-only tag.
// Lyrics that share a time therefore share an end. The last lyric runs to mediaEnd when that is
// later; otherwise it starts and ends at once. End-only events make no dialogue.
QString lyricDialogues(const QString &lyricsText, const AssStyle &style, double mediaEnd)
{
    const QList<LyricEvent> events = lyricEvents(lyricsText);
    const QString block = assOverrideBlock(style);
    QString out;
    for (int i = 0; i < events.size(); ++i) {
        const LyricEvent &e = events.at(i);
        if (e.endOnly)
            continue;
        double end = e.time;
        bool found = false;
        for (int j = i + 1; j < events.size() && !found; ++j) {
            if (events.at(j).time > e.time) {
                end = events.at(j).time;
                found = true;
            }
        }
        if (!found && mediaEnd > e.time)
            end = mediaEnd;
        out += QStringLiteral("Dialogue: 0,") + assTime(e.time) + u',' + assTime(end) + kDialogueTail + block
               + assPlainText(e.text) + QStringLiteral("\r\n");
    }
    return out;
}

// Works in whole seconds and always writes ".00". The hours are "0" when zero, otherwise two
// digits. The minutes come from the rounded remainder after the hours. For example, 3725.4 gives
// "01:02:05.00".
QString watermarkTime(double value)
{
    const qint64 s = roundHalfEven(value);
    const qint64 h = s / 3600;
    const qint64 m = roundHalfEven(value - 3600.0 * static_cast<double>(h)) / 60;
    const QString hours = h == 0 ? QStringLiteral("0") : QStringLiteral("%1").arg(h, 2, 10, QLatin1Char('0'));
    return hours + QStringLiteral(":%1:%2.00").arg(m, 2, 10, QLatin1Char('0')).arg(s % 60, 2, 10, QLatin1Char('0'));
}

// With inPercent the positions are percentages of duration, rounded to whole seconds: duration 200
// and start 25 give 50.
QString watermarkDialogue(const QString &text, const AssStyle &style, double duration, int lineMode, double startPos,
                          double endPos, bool inPercent)
{
    if (inPercent) {
        startPos = static_cast<double>(roundHalfEven(duration * startPos / 100.0));
        endPos = static_cast<double>(roundHalfEven(duration * endPos / 100.0));
    }
    const QString head = QStringLiteral("Dialogue: 0,") + watermarkTime(startPos) + u',' + watermarkTime(endPos)
                         + kDialogueTail + assOverrideBlock(style);
    const QStringList lines = splitLines(text);
    // Mode 0 shows only the first line. Mode 1 shows every line, joined by the ASS line break \N.
    // Any other mode returns an empty string, so no dialogue is written.
    switch (lineMode) {
    case 0:
        return head + assPlainText(lines.value(0));
    case 1: {
        QStringList shown;
        for (const QString &line : lines)
            shown += assPlainText(line);
        return head + shown.join(QStringLiteral("\\N"));
    }
    default:
        return {};
    }
}

// Replaces every occurrence of each placeholder. The dialogues go in last, so a lyric that
// contains "MoveWid" or "{Angle}" is left as it is.
QString fillAssTemplate(const QString &assTemplate, const QString &dialogues, int width, int height,
                        const QString &angle)
{
    QString out = assTemplate;
    out.replace(QStringLiteral("MoveWid"), QString::number(width));
    out.replace(QStringLiteral("MoveHeight"), QString::number(height));
    // Commas are removed because they separate the fields of an ASS line.
    out.replace(QStringLiteral("{Angle}"), withoutTagCharacters(angle).remove(u',').trimmed());
    out.replace(QStringLiteral("{subtitletext}"), dialogues);
    return out;
}

// Returns true once the file is written. On failure it returns false and sets *error only when
// error is non-null.
bool BuildAssFile(const AssRequest &request, const QString &path, QString *error)
{
    const auto fail = [error](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    // The old file is removed before anything else is checked, so any failure after this leaves no
    // file at path.
    if (QFile::exists(path) && !QFile::remove(path))
        return fail(QStringLiteral("无法替换字幕文件：") + path);
    if (request.assTemplate.trimmed().isEmpty())
        return fail(QStringLiteral("缺少ASS字幕模板"));
    QString dialogues;
    // In mode 1, request.text is the lyrics file's path. The file is opened once only to test that
    // it can be read.
    if (request.mode == 1) {
        const QFileInfo lyrics(request.text);
        QFile probe(request.text);
        if (!lyrics.isFile() || !probe.open(QIODevice::ReadOnly))
            return fail(QStringLiteral("歌词文件无法读取：") + request.text);
        probe.close();
        dialogues = lyricDialogues(ReadTextFile(request.text), request.style, request.duration);
    } else if (request.mode == 2) {
        dialogues = watermarkDialogue(request.text, request.style, request.duration, request.lineMode, request.startPos,
                                      request.endPos, request.inPercent);
    }
    const QString text = fillAssTemplate(request.assTemplate, dialogues, request.width, request.height, request.angle);
    if (!WriteTextFile(path, text, QStringLiteral("UTF-8")))
        return fail(QStringLiteral("无法写入字幕文件：") + path);
    return true;
}

// settings is captured by value with mode forced to 2. Each call takes the text, duration and
// frame size from the row. The callback returns an empty string on success and the error message
// otherwise.
std::function<QString(const QString &, const QString &, const MediaRow &)> watermarkAssWriter(AssRequest settings)
{
    settings.mode = 2;
    return [settings](const QString &assPath, const QString &text, const MediaRow &row) {
        AssRequest request = settings;
        request.text = text;
        request.duration = row.duration;
        request.width = row.width;
        request.height = row.height;
        QString error;
        if (BuildAssFile(request, assPath, &error))
            return QString();
        return error.isEmpty() ? QStringLiteral("字幕文件无法写入") : error;
    };
}

} // namespace vtr
