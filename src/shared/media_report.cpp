/*
 * Reads numbers out of MediaInfo's text reports by keyword and fixed distance. A length comes from
 * the complete report's ninth Duration. Picture size and bit rate come from the normal report's
 * video section, which videoSectionStart finds and videoSection ends at the first empty line. The
 * private helpers count characters from 1, with 0 for none, and the offsets added to positions
 * below rely on that.
 */
#include "shared/media_report.h"

#include "shared/numbers.h"

#include <QStringList>

#include <cmath>
#include <limits>

namespace vtr {

namespace {

// The cuts below count characters from 1, 0 meaning "not found", so that the
// distances read the same as the report's fixed layout.

// Position (from 1) of what in text, searching from start (from 1); 0 if none.
qsizetype findFrom(qsizetype start, const QString &text, const QString &what)
{
    // A start below 1 searches from the first character; "b" in "abc" is at 2.
    const qsizetype i = text.indexOf(what, std::max<qsizetype>(start, 1) - 1);
    return i < 0 ? 0 : i + 1;
}

// count characters from start (from 1); the rest of the text when count < 0.
QString cut(const QString &text, qsizetype start, qsizetype count = -1)
{
    return text.mid(std::max<qsizetype>(start, 1) - 1, count);
}

QString trimBlanks(const QString &text)
{
    qsizetype b = 0;
    qsizetype e = text.size();
    while (b < e && text.at(b) == u' ')
        ++b;
    while (e > b && text.at(e - 1) == u' ')
        --e;
    return text.mid(b, e - b);
}

// "Width : 1 920 " -> "1920": blanks out, the colon dropped, the number kept.
QString wholeNumberField(QString field)
{
    field.remove(u' ');
    // With the blanks gone the field starts with its colon, which mid(1) drops; a field holding no
    // number gives "0".
    return numberText(leadingNumber(field.mid(1)));
}

// Factor that turns the value of a bit-rate line into kb/s.
double unitToKilobits(const QString &valueText)
{
    qsizetype begin = 0;
    while (begin < valueText.size() && valueText.at(begin).isSpace())
        ++begin;
    qsizetype end = begin;
    while (end < valueText.size() && valueText.at(end) != u'\r' && valueText.at(end) != u'\n')
        ++end;
    const QString line = valueText.mid(begin, end - begin).toLower().remove(u' ');
    // Larger units are tested first, since "b/s" also lies inside the others; a line with no unit
    // counts as kb/s.
    if (line.contains(u"gb/s"))
        return 1e6;
    if (line.contains(u"mb/s"))
        return 1e3;
    if (line.contains(u"kb/s"))
        return 1.0;
    if (line.contains(u"b/s"))
        return 1e-3;
    return 1.0;
}

// The video section: from its opening line up to the first empty line.
std::optional<QString> videoSection(const QString &report)
{
    const qsizetype start = videoSectionStart(report);
    if (start < 0)
        return std::nullopt;
    qsizetype end = report.size();
    for (qsizetype i = start; i < report.size(); ++i) {
        if (report.at(i) != u'\n')
            continue;
        // A LF followed by LF, or by CR LF, marks the empty line. The section ends just after that
        // first LF, and without an empty line it runs to the report's end.
        qsizetype j = i + 1;
        if (j < report.size() && report.at(j) == u'\r')
            ++j;
        if (j < report.size() && report.at(j) == u'\n') {
            end = i + 1;
            break;
        }
    }
    return report.mid(start, end - start);
}

} // namespace

QString lengthTextFromMilliseconds(const QString &milliseconds)
{
    bool ok = false;
    const double ms = milliseconds.trimmed().toDouble(&ok);
    // Non-numbers, infinities, negatives and values above 1e15 give empty text; "4600.5" floors to
    // 4 s and reads "0:00:04".
    if (!ok || !std::isfinite(ms) || ms < 0 || ms > 1e15)
        return {};
    return elapsedText(static_cast<qint64>(std::floor(ms / 1000.0)));
}

std::optional<double> lengthTextSeconds(const QString &text)
{
    const QStringList parts = text.split(u':');
    if (parts.size() < 3)
        return std::nullopt;
    const QString hours = parts.at(0).trimmed();
    const QString minutes = parts.at(1).trimmed();
    if (!isWholeNumberText(hours) || !isWholeNumberText(minutes))
        return std::nullopt;
    // Parts past the third are ignored: "1:02:03.500" is 3600 + 120 + 3.5 = 3723.5.
    return hours.toDouble() * 3600 + minutes.toDouble() * 60 + leadingNumber(parts.at(2));
}

double completeReportDuration(const QString &report)
{
    const QString word = QStringLiteral("Duration");
    qsizetype pos = findFrom(1, report, word);
    if (pos == 0)
        return 0;
    // The ninth "Duration"; past the last one the search starts over.
    for (int i = 0; i < 8; ++i)
        pos = findFrom(pos + 7, report, word);
    QString text = cut(trimBlanks(cut(report, pos + 8)), 3);
    const qsizetype colon = findFrom(1, text, QStringLiteral(":"));
    if (colon > 0)
        text = cut(text, colon + 1);
    // The value ends at the next CR; with no CR left in the report the length is 0.
    const qsizetype cr = findFrom(1, text, QStringLiteral("\r"));
    if (cr == 0)
        return 0;
    text = trimBlanks(text.left(cr - 1));
    return lengthTextSeconds(text).value_or(0.0);
}

qsizetype videoSectionStart(const QString &report)
{
    const QString word = QStringLiteral("Video");
    for (qsizetype i = report.indexOf(word); i >= 0; i = report.indexOf(word, i + 1)) {
        // A hit counts only at the start of the report or of a line, and "Video #" needs at least
        // one digit. After that only spaces may follow, so "Video #2" opens a section and "Video
        // format" does not.
        if (i > 0 && report.at(i - 1) != u'\n' && report.at(i - 1) != u'\r')
            continue;
        qsizetype j = i + word.size();
        if (report.mid(j, 2) == u" #") {
            qsizetype k = j + 2;
            while (k < report.size() && report.at(k).isDigit())
                ++k;
            if (k == j + 2)
                continue;
            j = k;
        }
        while (j < report.size() && report.at(j) == u' ')
            ++j;
        if (j == report.size() || report.at(j) == u'\r' || report.at(j) == u'\n')
            return i;
    }
    return -1;
}

std::optional<VideoSize> reportVideoSize(const QString &report)
{
    const std::optional<QString> section = videoSection(report);
    if (!section)
        return std::nullopt;
    const QString &text = *section;
    const QString pixels = QStringLiteral("pixels");
    VideoSize size;

    qsizetype a = findFrom(1, text, QStringLiteral("Width"));
    qsizetype b = findFrom(1, text, pixels);
    // The width field runs from just after "Width" to the first "pixels"; a "pixels" before that
    // point gives no value.
    if (b - a - 5 < 0)
        return std::nullopt;
    size.width = wholeNumberField(cut(text, a + 5, b - a - 5));

    a = findFrom(1, text, QStringLiteral("Height"));
    if (a == 0)
        return std::nullopt;
    // Searched from the Height label on, so the width line's "pixels" is not taken again.
    b = findFrom(a, text, pixels);
    if (b - a - 5 < 0)
        return std::nullopt;
    size.height = wholeNumberField(cut(text, a + 6, b - a - 5));
    return size;
}

std::optional<int> reportVideoBitrate(const QString &report)
{
    const std::optional<QString> section = videoSection(report);
    if (!section)
        return std::nullopt;
    QString text = *section;
    qsizetype pos = findFrom(1, text.toLower(), QStringLiteral("duration"));
    // Each step keeps a window starting 15 characters past the word found, so the next search
    // skips that word; a word not found (0) starts the window at the 15th character.
    text = cut(text, pos + 15, 200);
    // Stepping past "bit rate mode" keeps that line from being read as the bit rate itself.
    pos = findFrom(1, text.toLower(), QStringLiteral("bit rate mode"));
    text = cut(text, pos + 15, 100);
    pos = findFrom(1, text.toLower(), QStringLiteral("bit rate"));
    if (pos == 0)
        return std::nullopt; // what follows would be some other line's number
    text = cut(text, pos + 15, 100);
    const qsizetype colon = findFrom(1, text, QStringLiteral(":"));
    if (colon > 0)
        text = cut(text, colon + 1);
    // After the colon, " 12.5 Mb/s" reads 12.5 times a factor of 1000, giving 12500 kb/s.
    const double kbps = leadingNumber(text) * unitToKilobits(text);
    // A rate out of int's range, or not finite, gives 0 rather than no value.
    if (!std::isfinite(kbps) || std::fabs(kbps) > std::numeric_limits<int>::max())
        return 0;
    return static_cast<int>(roundHalfEven(kbps));
}

} // namespace vtr
