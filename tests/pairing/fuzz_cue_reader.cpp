// Random-input driver for the cue reader, built with ASan and UBSan.
//
// Each round makes a random subtitle text from the characters the formats
// care about and checks, for every kind, that the reader's matches equal
// those of the formats' regular expressions (QRegularExpression as the
// reference), and that random bytes through the whole file path (every
// decoding) neither crash nor give cues with broken fields.
// Runs VTR_FUZZ_SECONDS seconds (default 3); VTR_FUZZ_SEED repeats a run.
#include "pairing/cue_reader.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QStringList>
#include <QTemporaryDir>

#include <cstdio>

using namespace vtr;

namespace {

// The reference: the formats' patterns ("." never crosses a line end; lines
// are split before matching). SRT takes a point as well as a comma.
const QRegularExpression kSrt(QStringLiteral(R"((\d{2}\:\d{2}\:\d{2}[,.]\d{3}).+?(\d{2}\:\d{2}\:\d{2}[,.]\d{3}))"));
// The greedy ".+" backs off to the last ",," that still leaves at least one character, so capture
// 3 is the text after the last double comma. The hour takes one or two digits, the fraction two or
// three.
const QRegularExpression
    kAss(QStringLiteral(R"((\d{1,2}\:\d{2}\:\d{2}\.\d{2,3})\,(\d{1,2}\:\d{2}\:\d{2}\.\d{2,3}).+\,\,(.+))"));
// The text capture eats the rest of the line, so at most one tag matches per line.
const QRegularExpression kLrc(QStringLiteral(R"(\[(\d{2}\:\d{2}\.\d{2,3})\](.+))"));

// The file-name rules as plain replacements, one after another.
QString referenceText(QString t, bool subtitle)
{
    if (subtitle) {
        // Escapes become spaces before the backslash rule runs; the other order would turn "\N"
        // into " N".
        t.replace(QStringLiteral("\\N"), QStringLiteral(" "));
        t.replace(QStringLiteral("\\n"), QStringLiteral(" "));
    }
    for (const char16_t c : {u'*', u'<', u'>', u'|', u'/', u'\\'})
        t.replace(QChar(c), QChar(u' '));
    // "?" and ":" become their full-width forms and double quotes are dropped, so "a?b:\"c\""
    // gives "a？b：c".
    t.replace(QChar(u'?'), QChar(u'？'));
    t.replace(QChar(u':'), QChar(u'：'));
    t.remove(QChar(u'"'));
    // Every control character, including tab and a stray carriage return, plus 0x7F becomes a
    // space, so no text keeps a line-end character.
    for (QChar &c : t) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            c = u' ';
    }
    return t;
}

QList<SubtitleCue> reference(const QString &text, SubtitleKind kind)
{
    QList<SubtitleCue> cues;
    static const QRegularExpression lineEnd(QStringLiteral("\r\n|\r|\n"));
    // Lines are split on CRLF, CR or LF, so each pattern runs on one line at a time, as the
    // reader's contract requires.
    const QStringList lines = text.split(lineEnd);
    qsizetype count = lines.size();
    // "a\n" splits into "a" and "", so count drops to 1.
    if (count > 0 && lines.last().isEmpty())
        --count; // a line end at the very end adds no line
    for (qsizetype i = 0; i < count; ++i) {
        const QString line = lines.at(i);
        if (kind == SubtitleKind::Srt) {
            auto it = kSrt.globalMatch(line);
            while (it.hasNext()) {
                const auto m = it.next();
                QString a = m.captured(1), b = m.captured(2);
                // Index 8 is the separator in "hh:mm:ss,mmm"; "00:00:01,000" becomes
                // "00:00:01.000", so a comma and a point compare equal.
                a[8] = u'.';
                b[8] = u'.';
                // Each match takes the line after the current i as its text, or empty text at the
                // end, then advances i. A second match on the same line therefore takes the line
                // after that text line.
                const QString t = i + 1 < count ? lines.at(i + 1) : QString();
                cues.append({a, b, referenceText(t, true)});
                ++i;
            }
        } else if (kind == SubtitleKind::Ass) {
            auto it = kAss.globalMatch(line);
            while (it.hasNext()) {
                const auto m = it.next();
                QString t = m.captured(3);
                // Style overrides end at "}", so "{\i1}hi" gives "hi"; without a brace, text after
                // a remaining ",," is kept.
                if (t.contains(u'}'))
                    t = t.mid(t.lastIndexOf(u'}') + 1);
                else if (t.contains(QStringLiteral(",,")))
                    t = t.mid(t.lastIndexOf(QStringLiteral(",,")) + 2);
                cues.append({m.captured(1), m.captured(2), referenceText(t, true)});
            }
        } else {
            auto it = kLrc.globalMatch(line);
            while (it.hasNext()) {
                const auto m = it.next();
                // LRC cues have no end time, and the subtitle escapes are not applied, so "\N"
                // becomes " N".
                cues.append({m.captured(1), QString(), referenceText(m.captured(2), false)});
            }
        }
    }
    return cues;
}

// Pieces that make near-misses and hits likely.
const QStringList kPieces = {
    QStringLiteral("0"),
    QStringLiteral("1"),
    QStringLiteral("2"),
    QStringLiteral("9"),
    QStringLiteral("00"),
    QStringLiteral("12"),
    QStringLiteral("345"),
    QStringLiteral(":"),
    QStringLiteral(","),
    QStringLiteral(",,"),
    QStringLiteral("."),
    QStringLiteral("["),
    QStringLiteral("]"),
    QStringLiteral("{"),
    QStringLiteral("}"),
    QStringLiteral("\\N"),
    QStringLiteral("\\n"),
    QStringLiteral("\\"),
    QStringLiteral("N"),
    QStringLiteral(" --> "),
    QStringLiteral(" "),
    QStringLiteral("\t"),
    QStringLiteral("a"),
    QStringLiteral("你"),
    QStringLiteral("?"),
    QStringLiteral("\""),
    QStringLiteral("/"),
    QStringLiteral("\r\n"),
    QStringLiteral("\n"),
    QStringLiteral("\r"),
    QStringLiteral("00:00:01,000"),
    QStringLiteral("00:01:02.345"),
    QStringLiteral("0:00:01.00"),
    QStringLiteral("10:00:02.345"),
    QStringLiteral("[00:12.34]"),
    QStringLiteral("[01:02.345]"),
    QStringLiteral("Dialogue: 0,"),
    QStringLiteral(",Default,,0,0,0,,"),
    QString(QChar(0x0663)),
    QString(QChar(0xFF11)),
    QString(QChar(0xD83D)) + QChar(0xDE00),
};

QString randomText(QRandomGenerator &rng)
{
    QString text;
    // The upper bound is exclusive, so a text has 1 to 79 pieces.
    const int pieces = rng.bounded(1, 80);
    for (int i = 0; i < pieces; ++i)
        text += kPieces.at(rng.bounded(static_cast<int>(kPieces.size())));
    return text;
}

QString dump(const QList<SubtitleCue> &cues)
{
    QString out;
    for (const SubtitleCue &c : cues)
        out += c.start + u'|' + c.end + u'|' + c.text + u'\n';
    return out;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // A value that does not parse as a number gives 0 seconds, and the loop then runs no rounds.
    const double seconds =
        qEnvironmentVariableIsSet("VTR_FUZZ_SECONDS") ? qEnvironmentVariable("VTR_FUZZ_SECONDS").toDouble() : 3.0;
    // The seed appears in every message, so a failing run can be repeated by setting VTR_FUZZ_SEED
    // to it.
    const quint32 seed = qEnvironmentVariableIsSet("VTR_FUZZ_SEED") ? qEnvironmentVariable("VTR_FUZZ_SEED").toUInt()
                                                                    : QRandomGenerator::system()->generate();
    QRandomGenerator rng(seed);
    QTemporaryDir dir;
    // Exit code 2 marks a setup failure, kept apart from 1 for a mismatch or a broken cue.
    if (!dir.isValid())
        return 2;
    const QStringList names = {QStringLiteral("f.srt"), QStringLiteral("f.ass"), QStringLiteral("f.lrc")};

    QElapsedTimer timer;
    timer.start();
    long rounds = 0;
    while (timer.elapsed() < seconds * 1000) {
        ++rounds;
        const QString text = randomText(rng);
        // The same text is checked under all three kinds, so a near-miss for one format still
        // tests the other two.
        for (const SubtitleKind kind : {SubtitleKind::Srt, SubtitleKind::Ass, SubtitleKind::Lrc}) {
            const QString got = dump(parseSubtitleText(text, kind));
            const QString want = dump(reference(text, kind));
            if (got != want) {
                std::fprintf(stderr, "seed %u round %ld kind %d\ninput: %s\nreader:\n%s\nreference:\n%s\n", seed,
                             rounds, static_cast<int>(kind), qPrintable(text), qPrintable(got), qPrintable(want));
                return 1;
            }
        }
        // Random bytes through the file path: marks, UTF-16, GB18030.
        QByteArray bytes = text.toUtf8();
        // Up to seven bytes are overwritten with random values at random positions, which can
        // leave invalid UTF-8.
        const int flips = rng.bounded(0, 8);
        for (int i = 0; i < flips && !bytes.isEmpty(); ++i)
            bytes[rng.bounded(static_cast<int>(bytes.size()))] = static_cast<char>(rng.bounded(256));
        // The prefix is either no mark or the UTF-8, UTF-16 little-endian or UTF-16 big-endian
        // byte-order mark, so every decoding is tried, including one that disagrees with the
        // bytes.
        static const QByteArray marks[] = {QByteArray(), QByteArray("\xEF\xBB\xBF"), QByteArray("\xFF\xFE"),
                                           QByteArray("\xFE\xFF")};
        bytes.prepend(marks[rng.bounded(4)]);
        const QString path = dir.filePath(names.at(rng.bounded(3)));
        QFile f(path);
        // One file is reused each round, so it is truncated before writing.
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 2;
        f.write(bytes);
        f.close();
        const CueReading reading = ParseSubtitleCues(path);
        for (const SubtitleCue &c : reading.cues) {
            // The reference rules turn "/" and control characters into spaces, so any of these in
            // a cue from the file path means a field escaped them.
            if (c.start.isEmpty() || c.text.contains(u'/') || c.text.contains(u'\n') || c.text.contains(u'\r')) {
                std::fprintf(stderr, "seed %u round %ld: a broken cue from %s\n", seed, rounds, qPrintable(path));
                return 1;
            }
        }
        // Cues and ok() must agree: the check fails when no cues come back with ok() true, or when
        // cues come back with ok() false.
        if (reading.cues.isEmpty() == reading.ok()) {
            std::fprintf(stderr, "seed %u round %ld: no cues without a problem text\n", seed, rounds);
            return 1;
        }
    }
    std::printf("seed %u: %ld rounds, reader equals the reference\n", seed, rounds);
    return 0;
}
