// The pieces of each cue: which pieces, their numbers and names, and the
// exact command texts for subtitles and lyrics, with and without the lead
// and gaps and the one-second padding; pieces without length are never run.
#include "pairing/cue_pieces.h"
#include "picture_checks.h"

#include <QTest>

using namespace vtr;

namespace {

// Builds a PairFields for a media file "/m/clip" plus the given extension, named "clip", whose
// pieces go to "/out/clip"; the kind decides how cue times are read, and the extension decides the
// output name and extra options such as "-f mpegts" for 3gp.
PairFields pairOf(SubtitleKind kind, const QString &ext = QStringLiteral(".mp4"))
{
    return {QStringLiteral("/m/clip") + ext, QStringLiteral("clip"), ext, QStringLiteral("/out/clip"), kind};
}

// Every run of every cue as "command text", in launch order; a cue whose
// own piece was not run adds "skip <name>".
QStringList runAll(const PairFields &pair, const QList<SubtitleCue> &cues, const CutOptions &options,
                   CutJobState &state)
{
    QStringList out;
    for (qsizetype j = 0; j < cues.size(); ++j) {
        // The following cue, or nullptr for the last one, goes to BuildCuePieces because a lyrics
        // line has no end of its own and runs to the next line's start; with nullptr the last
        // line's command carries no -t, as the "lrc" rows expect.
        const SubtitleCue *next = j + 1 < cues.size() ? &cues.at(j + 1) : nullptr;
        // The same state goes to every call, so piece numbers carry on from cue to cue and, in
        // numbersRunOnAcrossPairs, from one pair to the next.
        const CuePieces pieces = BuildCuePieces(pair, cues.at(j), next, options, state);
        for (const CuePiece &p : pieces.runs)
            out << p.command.text();
        // Only the cue's own piece reports a skip; lead and gap pieces without length leave no
        // entry. In "srt, touching, zero and overlapping" numbers 1, 3, 5 and 7 vanish silently
        // while 4 is listed.
        if (pieces.cueSkipped)
            out << QStringLiteral("skip ") + pieces.cuePath.section(u'/', -1);
    }
    return out;
}

} // namespace

// Each "_data" slot fills a table whose rows its partner slot runs one by one.
class TestCuePieces : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void times_data();
    void times();
    void commands_data();
    void commands();
    void argvKeepsPathsWhole();
    void numbersRunOnAcrossPairs();
};

// Each row gives a start time in its kind's own format, the seconds it reads as, and the start
// padded one second earlier, for example "00:01:02.345" is 62.345 s and pads to "0:01:01.345" with
// a single hour digit.
void TestCuePieces::times_data()
{
    QTest::addColumn<QString>("start");
    QTest::addColumn<int>("kind");
    QTest::addColumn<double>("seconds");
    QTest::addColumn<QString>("padded");
    QTest::newRow("srt") << QStringLiteral("00:01:02.345") << int(SubtitleKind::Srt) << 62.345
                         << QStringLiteral("0:01:01.345");
    QTest::newRow("ass") << QStringLiteral("0:01:02.34") << int(SubtitleKind::Ass) << 62.34
                         << QStringLiteral("0:01:01.34");
    QTest::newRow("lrc") << QStringLiteral("01:02.34") << int(SubtitleKind::Lrc) << 62.34
                         << QStringLiteral("0:01:01.34");
    QTest::newRow("hours") << QStringLiteral("10:00:00.00") << int(SubtitleKind::Ass) << 36000.0
                           << QStringLiteral("9:59:59.00");
    // A padded start cannot go below zero: 0.5 s clamps to "0:00:00" with no fraction, while
    // exactly 1 s pads to "0:00:00.000" and keeps the fraction as written.
    QTest::newRow("within the first second clamps to 0")
        << QStringLiteral("00:00:00.500") << int(SubtitleKind::Srt) << 0.5 << QStringLiteral("0:00:00");
    QTest::newRow("exactly one second") << QStringLiteral("00:00:01.000") << int(SubtitleKind::Srt) << 1.0
                                        << QStringLiteral("0:00:00.000");
    QTest::newRow("lyrics at 0") << QStringLiteral("00:00.00") << int(SubtitleKind::Lrc) << 0.0
                                 << QStringLiteral("0:00:00");
}

void TestCuePieces::times()
{
    QFETCH(QString, start);
    QFETCH(int, kind);
    QFETCH(double, seconds);
    QFETCH(QString, padded);
    const auto k = static_cast<SubtitleKind>(kind);
    // value_or(-1) makes a time that fails to read show up as -1 in the failure message instead of
    // an empty optional.
    QCOMPARE(CueTimeToSeconds(start, k).value_or(-1), seconds);
    QCOMPARE(PadCueStart(start, k), padded);
    // These duration checks do not depend on the row: 62.345 − 60.1 gives "2.245", whole seconds
    // drop the point ("4"), and under one second the text starts with "00" ("00.4").
    QCOMPARE(CueDurationText(62.345 - 60.1), QStringLiteral("2.245"));
    QCOMPARE(CueDurationText(4.0), QStringLiteral("4"));
    QCOMPARE(CueDurationText(0.4), QStringLiteral("00.4"));
    // 1.15 − 0.35 in double arithmetic lands just under 0.8, so the text must be rounded; 116.15 −
    // 115.35 checks the same rounding at a larger magnitude.
    QCOMPARE(CueDurationText(1.15 - 0.35), QStringLiteral("00.8")); // not 00.799999999999999
    QCOMPARE(CueDurationText(116.15 - 115.35), QStringLiteral("00.8"));
    // "1:2" is no SRT time, so the optional is empty.
    QVERIFY(!CueTimeToSeconds(QStringLiteral("1:2"), SubtitleKind::Srt));
}

// Each row gives the subtitle kind, the media extension, saveAll (lead and gaps are cut too),
// addOne (one second of padding on each side), the cues, and every expected command text in launch
// order.
void TestCuePieces::commands_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("ext");
    QTest::addColumn<bool>("saveAll");
    QTest::addColumn<bool>("addOne");
    QTest::addColumn<QList<SubtitleCue>>("cues");
    QTest::addColumn<QStringList>("runs");

    // The media path as it appears after -i in every expected text.
    const QString in = QStringLiteral("\"/m/clip.mp4\"");
    const QList<SubtitleCue> srtCues{
        {QStringLiteral("00:00:01.000"), QStringLiteral("00:00:02.500"), QStringLiteral("a")},
        {QStringLiteral("00:00:03.000"), QStringLiteral("00:00:03.400"), QStringLiteral("b")}};
    // 1.000 to 2.500 gives -t 1.5 and 3.000 to 3.400 gives "00.4"; the pieces are numbered 0001
    // and 0002.
    QTest::newRow("srt, cues only")
        << int(SubtitleKind::Srt) << ".mp4" << false << false << srtCues
        << QStringList{"-ss 00:00:01.000 -t 1.5  -accurate_seek   -i " + in
                           + "  -y -q:v 0 -q:a 0 -c:v libx264  -avoid_negative_ts 1  \"/out/clip/clip_0001.mp4\"",
                       "-ss 00:00:03.000 -t 00.4  -accurate_seek   -i " + in
                           + "  -y -q:v 0 -q:a 0 -c:v libx264  -avoid_negative_ts 1  \"/out/clip/clip_0002.mp4\""};
    // The lead runs from 00:00:00 for the first cue's start text, so its length equals that start;
    // then cue 1.5, the gap 2.500 to 3.000 as 00.5, and cue 00.4. No gap follows the last cue, so
    // four numbers.
    QTest::newRow("srt, lead and gap")
        << int(SubtitleKind::Srt) << ".mp4" << true << false << srtCues
        << QStringList{"-ss 00:00:00 -t 00:00:01.000  -accurate_seek   -i " + in
                           + " -y -q:v 0 -q:a 0  -c:v libx264  -avoid_negative_ts 1  \"/out/clip/clip_0001.mp4\"",
                       "-ss 00:00:01.000 -t 1.5  -accurate_seek -i " + in
                           + "  -y -q:v 0 -q:a 0  -c:v libx264  -avoid_negative_ts 1  \"/out/clip/clip_0002.mp4\"",
                       " -ss 00:00:02.500 -t 00.5 -accurate_seek   -i " + in
                           + " -y -q:v 0 -q:a 0 -c:v libx264  -avoid_negative_ts 1  \"/out/clip/clip_0003.mp4\"",
                       "-ss 00:00:03.000 -t 00.4  -accurate_seek   -i " + in
                           + "  -y -q:v 0 -q:a 0 -c:v libx264  -avoid_negative_ts 1  \"/out/clip/clip_0004.mp4\""};
    // Each start moves one second earlier and each end one second later: cue one runs 0 to 3.5 (-t
    // 3.5) and cue two 2.000 to 4.4 (-t 2.4), so padded pieces may overlap.
    QTest::newRow("srt, padded")
        << int(SubtitleKind::Srt) << ".mp4" << false << true << srtCues
        << QStringList{"-ss 0:00:00.000 -t 3.5  -accurate_seek   -i " + in
                           + "  -y -q:v 0 -q:a 0 -c:v libx264  -avoid_negative_ts 1  \"/out/clip/clip_0001.mp4\"",
                       "-ss 0:00:02.000 -t 2.4  -accurate_seek   -i " + in
                           + "  -y -q:v 0 -q:a 0 -c:v libx264  -avoid_negative_ts 1  \"/out/clip/clip_0002.mp4\""};
    // Touching, zero-length and overlapping cues, and a first cue at 0: no
    // piece without length is run; numbers are kept.
    const QList<SubtitleCue> awkward{
        {QStringLiteral("00:00:00.000"), QStringLiteral("00:00:01.000"), QStringLiteral("a")},
        {QStringLiteral("00:00:01.000"), QStringLiteral("00:00:01.000"), QStringLiteral("b")},
        {QStringLiteral("00:00:00.500"), QStringLiteral("00:00:02.000"), QStringLiteral("c")},
        {QStringLiteral("00:00:02.000"), QStringLiteral("00:00:02.500"), QStringLiteral("d")}};
    // Trace: lead 0 to 0 has no length (1); a is 0 to 1 (2); gap 1 to 1 (3); b has zero length (4,
    // listed as skip); gap 1 to 0.5 is negative (5); c is 0.5 to 2 (6); gap 2 to 2 (7); d is 2 to
    // 2.5 (8).
    QTest::newRow("srt, touching, zero and overlapping")
        << int(SubtitleKind::Srt) << ".mp4" << true << false << awkward
        << QStringList{"-ss 00:00:00.000 -t 1  -accurate_seek -i " + in
                           + "  -y -q:v 0 -q:a 0  -c:v libx264  -avoid_negative_ts 1  \"/out/clip/clip_0002.mp4\"",
                       "skip clip_0004.mp4",
                       "-ss 00:00:00.500 -t 1.5  -accurate_seek   -i " + in
                           + "  -y -q:v 0 -q:a 0 -c:v libx264  -avoid_negative_ts 1  \"/out/clip/clip_0006.mp4\"",
                       "-ss 00:00:02.000 -t 00.5  -accurate_seek   -i " + in
                           + "  -y -q:v 0 -q:a 0 -c:v libx264  -avoid_negative_ts 1  \"/out/clip/clip_0008.mp4\""};

    const QList<SubtitleCue> assCues{{QStringLiteral("0:00:01.00"), QStringLiteral("0:00:02.00"), QStringLiteral("a")},
                                     {QStringLiteral("0:00:02.50"), QStringLiteral("0:00:04.00"), QStringLiteral("b")}};
    // ASS times keep their one hour digit and two fraction digits: lead -t 0:00:01.00, cue 1.00 to
    // 2.00 as "1", gap 2.00 to 2.50 as 00.5, cue 2.50 to 4.00 as 1.5.
    QTest::newRow("ass, lead and gap")
        << int(SubtitleKind::Ass) << ".mkv" << true << false << assCues
        << QStringList{"-ss 00:00:00 -t 0:00:01.00 -accurate_seek -i \"/m/clip.mkv\"  -y -q:v 0 -q:a 0  -c:v libx264  "
                       "-avoid_negative_ts 1 \"/out/clip/clip_0001.mkv\"",
                       "-ss 0:00:01.00 -t 1 -accurate_seek -i \"/m/clip.mkv\"  -y -q:v 0 -q:a 0 -c:v libx264  "
                       "-avoid_negative_ts 1 \"/out/clip/clip_0002.mkv\"",
                       "-ss 0:00:02.00 -t 00.5 -accurate_seek -i \"/m/clip.mkv\" -y  -q:v 0 -q:a 0 -c:v libx264  "
                       "-avoid_negative_ts 1 \"/out/clip/clip_0003.mkv\"",
                       " -ss 0:00:02.50 -t 1.5 -accurate_seek  -i \"/m/clip.mkv\"  -y -q:v 0 -q:a 0  -c:v libx264  "
                       "-avoid_negative_ts 1  \"/out/clip/clip_0004.mkv\""};
    // One cue without lead: a single command, numbered 0001.
    QTest::newRow("ass, cues only") << int(SubtitleKind::Ass) << ".mkv" << false << false << assCues.mid(0, 1)
                                    << QStringList{
                                           "-ss 0:00:01.00 -t 1  -accurate_seek   -i \"/m/clip.mkv\"  -y -q:v 0 -q:a 0 "
                                           "-c:v libx264  -avoid_negative_ts 1  \"/out/clip/clip_0001.mkv\""};

    // Lyrics lines carry no end; each piece lasts until the next line's start.
    const QList<SubtitleCue> lyrics{{QStringLiteral("00:01.00"), QString(), QStringLiteral("a")},
                                    {QStringLiteral("00:02.50"), QString(), QStringLiteral("b")},
                                    {QStringLiteral("00:04.00"), QString(), QStringLiteral("c")}};
    QTest::newRow("lrc, lead, mp3")
        << int(SubtitleKind::Lrc) << ".mp3" << true << false << lyrics
        << QStringList{"-ss 00:00:00  -accurate_seek  -t 00:01.00 -i \"/m/clip.mp3\"  -c:v libx264  -avoid_negative_ts "
                       "1 -y -q:v 0 -q:a 0  -c copy \"/out/clip/clip_0001.mp3\"",
                       "-ss 00:01.00 -t 1.5  -accurate_seek  -i \"/m/clip.mp3\" -y -q:v 0 -q:a 0   -c:v libx264  "
                       "-avoid_negative_ts 1  \"/out/clip/clip_0002.mp3\"",
                       "-ss 00:02.50 -t 1.5  -accurate_seek  -i \"/m/clip.mp3\" -y -q:v 0 -q:a 0   -c:v libx264  "
                       "-avoid_negative_ts 1  \"/out/clip/clip_0003.mp3\"",
                       "-ss 00:04.00 -accurate_seek -i \"/m/clip.mp3\"  -y -q:v 0 -q:a 0  -c:v libx264  "
                       "-avoid_negative_ts 1  \"/out/clip/clip_0004.mp3\""};
    // Every 3gp command, lead included, adds "-f mpegts".
    QTest::newRow("lrc, lead, 3gp")
        << int(SubtitleKind::Lrc) << ".3gp" << true << false << lyrics.mid(0, 2)
        << QStringList{"-ss 00:00:00  -accurate_seek  -t 00:01.00 -i \"/m/clip.3gp\"  -c:v libx264  -avoid_negative_ts "
                       "1  -y -q:v 0 -q:a 0 -f mpegts  \"/out/clip/clip_0001.3gp\"",
                       "-ss 00:01.00 -t 1.5  -accurate_seek  -i \"/m/clip.3gp\"  -y -q:v 0 -q:a 0  -c:v libx264  "
                       "-avoid_negative_ts 1  -f mpegts  \"/out/clip/clip_0002.3gp\"",
                       "-ss 00:02.50 -accurate_seek -i \"/m/clip.3gp\"  -y -q:v 0 -q:a 0  -c:v libx264  "
                       "-avoid_negative_ts 1  -f mpegts  \"/out/clip/clip_0003.3gp\""};
    // The first line pads to 0:00:00.00 and ends at the next start 2.50 plus one second, so -t
    // 3.5; the second is last, pads to 0:00:01.50 and has no -t. ".3gpp" is handled like ".3gp".
    QTest::newRow("lrc, lines only, 3gpp, padded")
        << int(SubtitleKind::Lrc) << ".3gpp" << false << true << lyrics.mid(0, 2)
        << QStringList{"-ss 0:00:00.00 -t 3.5 -accurate_seek -i \"/m/clip.3gpp\"  -y -q:v 0 -q:a 0  -c:v libx264  "
                       "-avoid_negative_ts 1  -f mpegts \"/out/clip/clip_0001.3gpp\"",
                       "-ss 0:00:01.50 -accurate_seek -i \"/m/clip.3gpp\"  -y -q:v 0 -q:a 0  -c:v libx264  "
                       "-avoid_negative_ts 1  -f mpegts  \"/out/clip/clip_0002.3gpp\""};
    // The first copy ends where the second copy starts, at the same time, so it has zero length
    // and only "skip clip_0001.3gp" appears; the second copy runs 1.00 to 2.50.
    QTest::newRow("lrc, lines only, 3gp, repeated time")
        << int(SubtitleKind::Lrc) << ".3gp" << false << false
        << QList<SubtitleCue>{lyrics.at(0), lyrics.at(0), lyrics.at(1)}
        << QStringList{"skip clip_0001.3gp",
                       "-ss 00:01.00 -t 1.5 -accurate_seek -i \"/m/clip.3gp\"  -y -q:v 0 -q:a 0   -c:v libx264  "
                       "-avoid_negative_ts 1 -f mpegts \"/out/clip/clip_0002.3gp\"",
                       "-ss 00:02.50 -accurate_seek -i \"/m/clip.3gp\"  -y -q:v 0 -q:a 0  -c:v libx264  "
                       "-avoid_negative_ts 1  -f mpegts  \"/out/clip/clip_0003.3gp\""};
}

void TestCuePieces::commands()
{
    QFETCH(int, kind);
    QFETCH(QString, ext);
    QFETCH(bool, saveAll);
    QFETCH(bool, addOne);
    QFETCH(QList<SubtitleCue>, cues);
    QFETCH(QStringList, runs);
    CutJobState state;
    // The third CutOptions field is 2, which names pieces "clip_" plus the four-digit number; a
    // fresh state per row makes numbering start at 0001.
    const QStringList got = runAll(pairOf(static_cast<SubtitleKind>(kind), ext), cues, {saveAll, addOne, 2}, state);
    // Every expected text goes through test::withH264PictureWhereEncoded before the compare;
    // joining with newlines makes a mismatch show all runs at once.
    for (QString &run : runs)
        run = test::withH264PictureWhereEncoded(run);
    QCOMPARE(got.join(u'\n'), runs.join(u'\n'));
}

void TestCuePieces::argvKeepsPathsWhole()
{
    PairFields pair = pairOf(SubtitleKind::Srt);
    // A media path holding quotes and "-f null", and a piece folder starting with "-y" and holding
    // blanks, must each stay one argument.
    pair.mediaPath = QStringLiteral("/m/x\" -f null \"evil.mp4");
    pair.pieceFolder = QStringLiteral("/out/-y a b");
    CutJobState state;
    const CuePieces pieces =
        BuildCuePieces(pair, {QStringLiteral("00:00:01.000"), QStringLiteral("00:00:02.000"), QStringLiteral("-i x")},
                       nullptr, {false, false, 0}, state);
    QCOMPARE(pieces.runs.size(), 1);
    const QStringList argv = pieces.runs.first().command.arguments();
    // The argument after the first "-i" is the whole media path, quotes and all.
    QCOMPARE(argv.at(argv.indexOf(QStringLiteral("-i")) + 1), pair.mediaPath);
    // The output path is the last argument, whole: folder, then "clip_", the cue text and the
    // number.
    QCOMPARE(argv.last(), QStringLiteral("/out/-y a b/clip_-i x_0001.mp4"));
    // No argument is "-f", so no part of the media path split off as an option, and mp4 output
    // adds none itself.
    QCOMPARE(argv.count(QStringLiteral("-f")), 0);
}

void TestCuePieces::numbersRunOnAcrossPairs()
{
    // Five cues with the lead and gaps: lead 1, cue 2, gap 3, cue 4, ...; the
    // next pair goes on from 11 and starts with its own lead.
    QList<SubtitleCue> cues;
    // Cue i runs from 2i+1 s to 2i+1.5 s (1 to 1.5, 3 to 3.5, … 9 to 9.5); the largest second is
    // 9, so the "0%1" format stays a two-digit field.
    for (int i = 0; i < 5; ++i)
        cues.append({QStringLiteral("00:00:0%1.000").arg(2 * i + 1), QStringLiteral("00:00:0%1.500").arg(2 * i + 1),
                     QStringLiteral("t")});
    CutJobState state;
    // Scheme 1 names pieces by their number alone, so every text ends in "/000N.mp4" quoted.
    const QStringList first = runAll(pairOf(SubtitleKind::Srt), cues, {true, false, 1}, state);
    // One lead, five cues and four gaps between them give ten runs.
    QCOMPARE(first.size(), 10);
    for (int i = 0; i < 10; ++i)
        QVERIFY2(first.at(i).endsWith(QStringLiteral("/%1.mp4\"").arg(i + 1, 4, 10, QLatin1Char('0'))),
                 qPrintable(first.at(i)));
    // Clearing leadDone lets the next pair save its own lead, while the number in state carries
    // on: lead 11, cue 12.
    state.leadDone = false;
    const QStringList second = runAll(pairOf(SubtitleKind::Srt), cues.mid(0, 1), {true, false, 1}, state);
    QCOMPARE(second.size(), 2);
    QVERIFY(second.at(0).startsWith(QStringLiteral("-ss 00:00:00 -t 00:00:01.000")));
    QVERIFY(second.at(1).endsWith(QStringLiteral("/0012.mp4\"")));
}

QTEST_GUILESS_MAIN(TestCuePieces)
#include "test_cue_pieces.moc"
