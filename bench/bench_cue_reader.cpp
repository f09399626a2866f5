// The cue reader on generated files of 20,000 cues (SRT with Chinese text,
// ASS with override tags): cues per second for the whole reading (file,
// decoding, lines, cues), against two baselines measured in the same run:
// reading and splitting the text alone (the floor), and the same cue rules
// through QRegularExpression.
//
// Arguments: rounds (15), cues (20000).
#include "pairing/cue_reader.h"
#include "shared/text_file.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

using namespace vtr;

namespace {

// Formats milliseconds as an SRT time with every field zero-padded; for example 3723456 ms gives
// 01:02:03,456, since 3723456 / 3600000 = 1, 3723456 / 60000 % 60 = 2, 3723456 / 1000 % 60 = 3 and
// 3723456 % 1000 = 456.
QString srtTime(qint64 ms)
{
    return QStringLiteral("%1:%2:%3,%4")
        .arg(ms / 3600000, 2, 10, QLatin1Char('0'))
        .arg(ms / 60000 % 60, 2, 10, QLatin1Char('0'))
        .arg(ms / 1000 % 60, 2, 10, QLatin1Char('0'))
        .arg(ms % 1000, 3, 10, QLatin1Char('0'));
}

// The ASS form has unpadded hours and centiseconds cut down from the milliseconds, so 3723456 ms
// gives 1:02:03.45.
QString assTime(qint64 ms)
{
    return QStringLiteral("%1:%2:%3.%4")
        .arg(ms / 3600000)
        .arg(ms / 60000 % 60, 2, 10, QLatin1Char('0'))
        .arg(ms / 1000 % 60, 2, 10, QLatin1Char('0'))
        .arg(ms % 1000 / 10, 2, 10, QLatin1Char('0'));
}

// Cue i (from 0) is numbered i + 1, starts at 1000 * i + 200 ms and lasts 800 ms, so the first cue
// runs 00:00:00,200 --> 00:00:01,000; lines end in CRLF and each cue has two text lines and a
// blank separator.
QString srtText(int cues)
{
    QString text;
    for (int i = 0; i < cues; ++i) {
        const qint64 start = 1000LL * i + 200;
        // The first arg fills both %1 places with the cue number; the two-string arg then fills %2
        // and %3.
        text += QStringLiteral("%1\r\n%2 --> %3\r\n第%1句：你好，世界？\r\nsecond line %1\r\n\r\n")
                    .arg(i + 1)
                    .arg(srtTime(start), srtTime(start + 800));
    }
    return text;
}

// A minimal script header up to the [Events] Format line, then one Dialogue line per cue with the
// same timing as the SRT text and an {\an8} tag and a \N break in its text.
QString assText(int cues)
{
    QString text =
        QStringLiteral("[Script Info]\r\nScriptType: v4.00+\r\n\r\n[V4+ Styles]\r\n"
                       "Format: Name, Fontname, Fontsize\r\nStyle: Default,Arial,20\r\n\r\n[Events]\r\n"
                       "Format: Layer, Start, End, Style, Name, MarginL, MarginR, MarginV, Effect, Text\r\n");
    for (int i = 0; i < cues; ++i) {
        const qint64 start = 1000LL * i + 200;
        // Here the two-string arg fills %1 and %2 with the times, and the next arg fills %3 with
        // the cue number.
        text += QStringLiteral("Dialogue: 0,%1,%2,Default,,0,0,0,,{\\an8}第%3句, line\\Nwith break\r\n")
                    .arg(assTime(start), assTime(start + 800))
                    .arg(i + 1);
    }
    return text;
}

// The cue rules through QRegularExpression, as a regex-engine reader would do.
qsizetype regexCues(const QString &path, SubtitleKind kind)
{
    // Matches only timing lines: two time stamps with a comma or dot before the milliseconds.
    static const QRegularExpression srt(
        QStringLiteral(R"((\d{2}\:\d{2}\:\d{2}[,.]\d{3}).+?(\d{2}\:\d{2}\:\d{2}[,.]\d{3}))"));
    // The greedy .+ makes capture 3 start after the last ",," on the line, which is the text field
    // in the generated lines.
    static const QRegularExpression ass(
        QStringLiteral(R"((\d{1,2}\:\d{2}\:\d{2}\.\d{2,3})\,(\d{1,2}\:\d{2}\:\d{2}\.\d{2,3}).+\,\,(.+))"));
    // The same reading and splitting as the text-only baseline, so the difference between the two
    // is the matching.
    const QStringList lines = splitLines(ReadTextFile(path));
    QList<SubtitleCue> cues;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        auto it = (kind == SubtitleKind::Srt ? srt : ass).globalMatch(lines.at(i));
        while (it.hasNext()) {
            const auto m = it.next();
            if (kind == SubtitleKind::Srt) {
                const QString t = i + 1 < lines.size() ? lines.at(i + 1) : QString();
                cues.append({m.captured(1), m.captured(2), cueTextForFileName(t, true)});
                // The line after the timing line is taken as the cue text and skipped, so only the
                // first text line of an SRT cue is used.
                ++i;
            } else {
                QString t = m.captured(3);
                // Drops everything up to the last '}', which removes leading override tags such as
                // {\an8}.
                if (t.contains(u'}'))
                    t = t.mid(t.lastIndexOf(u'}') + 1);
                cues.append({m.captured(1), m.captured(2), cueTextForFileName(t, true)});
            }
        }
    }
    // The count lets main check that this reader found every written cue.
    return cues.size();
}

// Runs f `rounds` times and sorts the times; index size / 2 is the middle for odd counts and the
// upper middle for even ones (4 rounds gives the third smallest), and main keeps rounds at 1 or
// more.
template <typename F> double medianSeconds(int rounds, F &&f)
{
    QList<double> times;
    for (int i = 0; i < rounds; ++i) {
        QElapsedTimer clock;
        clock.start();
        f();
        times += clock.nsecsElapsed() / 1e9;
    }
    std::sort(times.begin(), times.end());
    return times.at(times.size() / 2);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int rounds = std::max(1, argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 15);
    const int count = std::max(1, argc > 2 ? QString::fromLocal8Bit(argv[2]).toInt() : 20000);
    QTemporaryDir dir;
    // The texts are built before any timing, so generating them is never measured.
    const struct {
        const char *name;
        QString file;
        QString text;
        SubtitleKind kind;
    } cases[] = {{"SRT", dir.filePath(QStringLiteral("cues.srt")), srtText(count), SubtitleKind::Srt},
                 {"ASS", dir.filePath(QStringLiteral("cues.ass")), assText(count), SubtitleKind::Ass}};
    std::printf("%d cues per file, %d rounds, medians\n", count, rounds);
    std::printf("%-4s %12s %14s %12s %14s %10s\n", "", "reader ms", "cues/s", "text only ms", "regex ms", "regex/ours");
    for (const auto &c : cases) {
        QFile f(c.file);
        if (!f.open(QIODevice::WriteOnly) || f.write(c.text.toUtf8()) < 0)
            return 1;
        f.close();
        qsizetype found = 0;
        const double reader = medianSeconds(rounds, [&] { found = ParseSubtitleCues(c.file).cues.size(); });
        // Adding zero times the line count uses the split result while found keeps the reader's
        // count.
        const double textOnly = medianSeconds(rounds, [&] { found += 0 * splitLines(ReadTextFile(c.file)).size(); });
        qsizetype regexFound = 0;
        const double regex = medianSeconds(rounds, [&] { regexFound = regexCues(c.file, c.kind); });
        // A count mismatch only warns; the times are still printed.
        if (found != count || regexFound != count)
            std::fprintf(stderr, "%s: %lld cues read, %lld by the regex reader (%d written)\n", c.name,
                         static_cast<long long>(found), static_cast<long long>(regexFound), count);
        // cues/s is count divided by the reader's seconds (20000 cues in 0.05 s gives 400000);
        // regex/ours above 1 means the regex reader is slower.
        std::printf("%-4s %12.2f %14.0f %12.2f %14.2f %10.2f\n", c.name, reader * 1000, count / reader, textOnly * 1000,
                    regex * 1000, regex / reader);
    }
    return 0;
}
