// The cue reader over small subtitle and lyrics files written from the
// formats' rules: SRT line ends and marks, ASS override blocks and commas,
// LRC tags, and files that give no cues.
#include "pairing/cue_reader.h"
#include "test_support.h"

#include <QDir>
#include <QFile>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

using namespace vtr;

namespace {

using Cues = QList<SubtitleCue>;

// Builds a SubtitleCue from UTF-8 start and end texts and a cue text.
SubtitleCue cue(const char *start, const char *end, const QString &text)
{
    return {QString::fromUtf8(start), QString::fromUtf8(end), text};
}

// One "start|end|text" line per cue, joined, so a failed compare shows every cue and its text side
// by side.
QString dumpCues(const Cues &cues)
{
    QStringList out;
    for (const SubtitleCue &c : cues)
        out << c.start + u'|' + c.end + u'|' + c.text;
    return out.join(u'\n');
}

} // namespace

class TestCueReader : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void srt_data();
    void srt();
    void srtEncodings_data();
    void srtEncodings();
    void ass_data();
    void ass();
    void lrc_data();
    void lrc();
    void filesWithoutCues_data();
    void filesWithoutCues();
    void utf32FileSaysSo();
    void fileNameText_data();
    void fileNameText();
    void progress_data();
    void progress();

private:
    // One temporary folder serves every test; files of the same name, such as "wide.srt", are
    // written over from row to row.
    QTemporaryDir m_dir;
};

// Lines joined with "\n"; each row picks the line end the file is written with.
void TestCueReader::srt_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("lineEnd");
    QTest::addColumn<Cues>("cues");

    // The file writes commas before the milliseconds; the read cues hold points instead.
    const QString twoCues =
        QStringLiteral("1\n00:00:01,000 --> 00:00:02,500\nHello\n\n2\n00:01:02,345 --> 00:01:04,000\nWorld\n\n");
    const Cues twoCuesExpected{cue("00:00:01.000", "00:00:02.500", QStringLiteral("Hello")),
                               cue("00:01:02.345", "00:01:04.000", QStringLiteral("World"))};
    // The same two cues are written with each of the three line ends.
    for (const auto &[name, end] : {std::pair{"CR LF", "\r\n"}, std::pair{"LF", "\n"}, std::pair{"CR", "\r"}})
        QTest::addRow("two cues, %s", name) << twoCues << QString::fromLatin1(end) << twoCuesExpected;
    // A last cue without a following blank line is still read.
    QTest::newRow("no final blank line") << QStringLiteral("1\n00:00:01,000 --> 00:00:02,000\nLast")
                                         << QStringLiteral("\r\n")
                                         << Cues{cue("00:00:01.000", "00:00:02.000", QStringLiteral("Last"))};
    // Of several text lines only the first becomes the cue's text; the next cue is still found
    // after them.
    QTest::newRow("two text lines: the first names the cue")
        << QStringLiteral(
               "1\n00:00:01,000 --> 00:00:02,000\nLine one\nLine two\n\n2\n00:00:03,000 --> 00:00:04,000\nNext\n")
        << QStringLiteral("\r\n")
        << Cues{cue("00:00:01.000", "00:00:02.000", QStringLiteral("Line one")),
                cue("00:00:03.000", "00:00:04.000", QStringLiteral("Next"))};
    // An empty text line gives a cue with empty text and does not swallow the next cue.
    QTest::newRow("empty text line") << QStringLiteral(
        "1\n00:00:01,000 --> 00:00:02,000\n\n2\n00:00:03,000 --> 00:00:04,000\nB\n")
                                     << QStringLiteral("\n")
                                     << Cues{cue("00:00:01.000", "00:00:02.000", QString()),
                                             cue("00:00:03.000", "00:00:04.000", QStringLiteral("B"))};
    // A timing line at the very end of the file, with no text after it, still gives a cue with
    // empty text.
    QTest::newRow("last timing line without text")
        << QStringLiteral("1\n00:00:01,000 --> 00:00:02,000\nA\n\n2\n00:00:03,000 --> 00:00:04,000")
        << QStringLiteral("\r\n")
        << Cues{cue("00:00:01.000", "00:00:02.000", QStringLiteral("A")),
                cue("00:00:03.000", "00:00:04.000", QString())};
    QTest::newRow("point before the milliseconds")
        << QStringLiteral("1\n00:00:01.000 --> 00:00:02.000\nPoint\n") << QStringLiteral("\n")
        << Cues{cue("00:00:01.000", "00:00:02.000", QStringLiteral("Point"))};
    // Words after the two times are passed over, and "\N" in the text becomes a blank.
    QTest::newRow("position after the times, ASS tags in the text")
        << QStringLiteral("7\n00:00:05,100 --> 00:00:06,200 X1:10 X2:20\nTop\\Nline\n") << QStringLiteral("\r\n")
        << Cues{cue("00:00:05.100", "00:00:06.200", QStringLiteral("Top line"))};
    // The reader neither sorts nor drops cues: zero-length and reversed times come back as
    // written.
    QTest::newRow("touching, overlapping and out of order stay as written")
        << QStringLiteral("1\n00:00:02,000 --> 00:00:03,000\na\n\n2\n00:00:03,000 --> 00:00:03,000\nb\n\n"
                          "3\n00:00:02,500 --> 00:00:01,000\nc\n")
        << QStringLiteral("\r\n")
        << Cues{cue("00:00:02.000", "00:00:03.000", QStringLiteral("a")),
                cue("00:00:03.000", "00:00:03.000", QStringLiteral("b")),
                cue("00:00:02.500", "00:00:01.000", QStringLiteral("c"))};
    // Hours need two digits; with one there is no cue, so ok() is false.
    QTest::newRow("short hours do not match")
        << QStringLiteral("1\n0:00:01,000 --> 0:00:02,000\nno\n") << QStringLiteral("\n") << Cues{};
}

void TestCueReader::srt()
{
    QFETCH(QString, text);
    QFETCH(QString, lineEnd);
    QFETCH(Cues, cues);
    // Every "\n" becomes the row's line end before the text is written as UTF-8.
    text.replace(u'\n', lineEnd);
    const QString path = test::writeFileIn(m_dir.path(), QStringLiteral("cues.srt"), text.toUtf8());
    const CueReading reading = ParseSubtitleCues(path);
    QCOMPARE(dumpCues(reading.cues), dumpCues(cues));
    // In these rows ok() is true exactly when cues were read.
    QCOMPARE(reading.ok(), !cues.isEmpty());
}

void TestCueReader::srtEncodings_data()
{
    QTest::addColumn<QString>("encoding");
    QTest::addColumn<bool>("mark");
    QTest::newRow("UTF-8 with mark") << QStringLiteral("UTF-8") << true;
    QTest::newRow("UTF-8 without mark") << QStringLiteral("UTF-8") << false;
    QTest::newRow("UTF-16LE with mark") << QStringLiteral("UTF-16LE") << true;
    QTest::newRow("UTF-16BE with mark") << QStringLiteral("UTF-16BE") << true;
    // GB18030 has no mark, so the reader must recognise it from the bytes alone.
    QTest::newRow("GB18030 without mark") << QStringLiteral("GB18030") << false;
}

void TestCueReader::srtEncodings()
{
    QFETCH(QString, encoding);
    QFETCH(bool, mark);
    const QString text = QStringLiteral("1\r\n00:00:01,000 --> 00:00:02,000\r\n你好，世界？\r\n\r\n"
                                        "2\r\n00:00:03,000 --> 00:00:04,000\r\n第二句：再见\r\n");
    // The encoder is looked up by name; WriteBom puts the mark in front, and isValid stops the row
    // when this Qt build lacks the encoding.
    QStringEncoder encoder(encoding.toLatin1().constData(),
                           mark ? QStringEncoder::Flag::WriteBom : QStringEncoder::Flag::Default);
    QVERIFY(encoder.isValid());
    const QByteArray bytes = encoder.encode(text);
    // The upper-case ".SRT" extension is read as SRT too.
    const QString path = test::writeFileIn(m_dir.path(), QStringLiteral("enc.SRT"), bytes);
    const CueReading reading = ParseSubtitleCues(path);
    // Full-width punctuation in the text is kept unchanged.
    QCOMPARE(dumpCues(reading.cues), dumpCues({cue("00:00:01.000", "00:00:02.000", QStringLiteral("你好，世界？")),
                                               cue("00:00:03.000", "00:00:04.000", QStringLiteral("第二句：再见"))}));
}

void TestCueReader::ass_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<Cues>("cues");
    // A Dialogue line with empty name and effect; the rows show the text is what follows the
    // line's last double comma.
    const QString d = QStringLiteral("Dialogue: 0,0:01:02.50,0:01:04.00,Default,,0,0,0,,");
    QTest::newRow("plain") << d + QStringLiteral("Hello")
                           << Cues{cue("0:01:02.50", "0:01:04.00", QStringLiteral("Hello"))};
    QTest::newRow("leading override block")
        << d + QStringLiteral("{\\an8}Top line") << Cues{cue("0:01:02.50", "0:01:04.00", QStringLiteral("Top line"))};
    // Only what follows the last override block is kept, and nothing follows "{\i0}", so the text
    // is empty.
    QTest::newRow("override block inside: only what follows the last one")
        << d + QStringLiteral("Hello {\\i1}world{\\i0}") << Cues{cue("0:01:02.50", "0:01:04.00", QString())};
    QTest::newRow("hard and soft breaks")
        << d + QStringLiteral("Line one\\NLine two\\nthree")
        << Cues{cue("0:01:02.50", "0:01:04.00", QStringLiteral("Line one Line two three"))};
    QTest::newRow("commas in the text") << d + QStringLiteral("Well, yes, no")
                                        << Cues{cue("0:01:02.50", "0:01:04.00", QStringLiteral("Well, yes, no"))};
    // A double comma inside the text counts as the field end, leaving "after".
    QTest::newRow("double comma in the text")
        << d + QStringLiteral("before,,after") << Cues{cue("0:01:02.50", "0:01:04.00", QStringLiteral("after"))};
    QTest::newRow("empty name and empty text") << QStringLiteral("Dialogue: 0,0:00:01.00,0:00:02.00,Default,,0,0,0,,")
                                               << Cues{cue("0:00:01.00", "0:00:02.00", QString())};
    // With a name the line has no double comma at all, so it gives no cue.
    QTest::newRow("a name and an empty text give nothing")
        << QStringLiteral("Dialogue: 0,0:00:01.00,0:00:02.00,Default,Bob,0,0,0,") << Cues{};
    QTest::newRow("only an override block")
        << d + QStringLiteral("{\\pos(10,20)}") << Cues{cue("0:01:02.50", "0:01:04.00", QString())};
    // Comment events are read like Dialogue, and a three-digit fraction after a two-digit hour is
    // kept as written.
    QTest::newRow("comment events count too")
        << QStringLiteral("Comment: 0,10:00:00.000,10:00:01.500,Default,,0,0,0,,Note")
        << Cues{cue("10:00:00.000", "10:00:01.500", QStringLiteral("Note"))};
    // Style and Format lines hold no times and give nothing.
    QTest::newRow("style line") << QStringLiteral(
        "Style: Default,Arial,20,&H00FFFFFF,&H000000FF,0,0,0,0,100,100,0,0,1,2,2,2,10,10,10,1")
                                << Cues{};
    QTest::newRow("format line") << QStringLiteral(
        "Format: Layer, Start, End, Style, Name, MarginL, MarginR, MarginV, Effect, Text")
                                 << Cues{};
    // A line without the "Dialogue:" word is still read; the end "0:00:02.345" is cut to two
    // fraction digits, "0:00:02.34".
    QTest::newRow("three-digit end right before the double comma")
        << QStringLiteral("0:00:01.00,0:00:02.345,,x") << Cues{cue("0:00:01.00", "0:00:02.34", QStringLiteral("x"))};
    // "?" and ":" become full-width, "/" and each of "<", "|", "*", ">" become blanks, and quotes
    // are dropped, giving the double blank before "a".
    QTest::newRow("file-name characters")
        << d + QStringLiteral("Who? / Me: \"yes\" <a|b*c>")
        << Cues{cue("0:01:02.50", "0:01:04.00", QStringLiteral("Who？   Me： yes  a b c "))};
}

void TestCueReader::ass()
{
    QFETCH(QString, line);
    QFETCH(Cues, cues);
    // One line alone through assLineCues, then the same line inside a whole file.
    QCOMPARE(dumpCues(assLineCues(line)), dumpCues(cues));
    // The same line inside a whole file, in both kinds of name.
    const QString text =
        QStringLiteral("[Script Info]\r\nTitle: t\r\n\r\n[Events]\r\n") + line + QStringLiteral("\r\n");
    // Both extensions, lower and upper case, are read as ASS.
    for (const char *name : {"t.ass", "t.SSA"}) {
        const QString path = test::writeFileIn(m_dir.path(), QString::fromLatin1(name), text.toUtf8());
        QCOMPARE(dumpCues(ParseSubtitleCues(path).cues), dumpCues(cues));
    }
}

void TestCueReader::lrc_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<Cues>("cues");
    // Lyrics cues have an empty end; it is worked out later from the next line.
    QTest::newRow("one tag") << QStringLiteral("[00:12.34]Hello") << Cues{cue("00:12.34", "", QStringLiteral("Hello"))};
    QTest::newRow("three fraction digits")
        << QStringLiteral("[01:02.345]x") << Cues{cue("01:02.345", "", QStringLiteral("x"))};
    // Only the first tag gives the start; the second stays in the text with its ":" turned
    // full-width.
    QTest::newRow("several tags: the first starts the cue")
        << QStringLiteral("[00:12.00][00:15.30]Refrain")
        << Cues{cue("00:12.00", "", QStringLiteral("[00：15.30]Refrain"))};
    // Tags that are not times, a time with no text, one fraction digit or one minute digit give no
    // cue.
    QTest::newRow("title tag") << QStringLiteral("[ti:Song]") << Cues{};
    QTest::newRow("offset tag") << QStringLiteral("[offset:+500]") << Cues{};
    QTest::newRow("tag without text") << QStringLiteral("[00:12.34]") << Cues{};
    QTest::newRow("one fraction digit") << QStringLiteral("[00:12.0]x") << Cues{};
    QTest::newRow("one minute digit") << QStringLiteral("[0:12.00]x") << Cues{};
    // In lyrics a backslash becomes a blank and the letter after it stays.
    QTest::newRow("ASS breaks are plain text in lyrics")
        << QStringLiteral("[00:01.00]a\\Nb?") << Cues{cue("00:01.00", "", QStringLiteral("a Nb？"))};
}

void TestCueReader::lrc()
{
    QFETCH(QString, line);
    QFETCH(Cues, cues);
    QCOMPARE(dumpCues(lrcLineCues(line)), dumpCues(cues));
    // In a file of LF line ends with tag lines around it.
    const QString text = QStringLiteral("[ti:t]\n[ar:a]\n") + line + QStringLiteral("\n");
    const QString path = test::writeFileIn(m_dir.path(), QStringLiteral("t.Lrc"), text.toUtf8());
    QCOMPARE(dumpCues(ParseSubtitleCues(path).cues), dumpCues(cues));
}

void TestCueReader::filesWithoutCues_data()
{
    // In the bytes column "-" means no file is written and "dir" means a folder of that name is
    // made.
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("empty file") << QStringLiteral("empty.srt") << QByteArray();
    QTest::newRow("missing file") << QStringLiteral("missing.srt") << QByteArray("-");
    QTest::newRow("unknown extension") << QStringLiteral("cues.txt")
                                       << QByteArray("1\r\n00:00:01,000 --> 00:00:02,000\r\nA\r\n");
    QTest::newRow("no extension") << QStringLiteral("srt") << QByteArray("1\r\n00:00:01,000 --> 00:00:02,000\r\nA\r\n");
    QTest::newRow("text without cues") << QStringLiteral("plain.ass") << QByteArray("[Script Info]\r\nTitle: x\r\n");
    // The length argument keeps the zero byte in the data.
    QTest::newRow("binary") << QStringLiteral("bin.lrc") << QByteArray("\x00\xff\xfe\x01[00:", 8);
    QTest::newRow("a folder") << QStringLiteral("folder.srt") << QByteArray("dir");
}

void TestCueReader::filesWithoutCues()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    // Without a write the path names a file that does not exist.
    QString path = m_dir.filePath(name);
    if (bytes == "dir")
        QVERIFY(QDir(m_dir.path()).mkpath(name));
    else if (bytes != "-")
        path = test::writeFileIn(m_dir.path(), name, bytes);
    const CueReading reading = ParseSubtitleCues(path);
    QVERIFY(reading.cues.isEmpty());
    QVERIFY(!reading.ok());
    // Every such file gives a problem text, not only an empty list.
    QVERIFY(!reading.problem.isEmpty());
}

void TestCueReader::utf32FileSaysSo()
{
    // Read as UTF-16 it would hold no cue; the reason is its encoding.
    const QString text = QStringLiteral("1\r\n00:00:01,000 --> 00:00:02,000\r\nA\r\n");
    // Both byte orders, each with and without the mark, give the same problem text ending in the
    // file's name.
    for (const QStringConverter::Encoding e : {QStringConverter::Utf32LE, QStringConverter::Utf32BE}) {
        for (const bool mark : {true, false}) {
            QStringEncoder encoder(e, mark ? QStringConverter::Flag::WriteBom : QStringConverter::Flag::Default);
            const QString path = test::writeFileIn(m_dir.path(), QStringLiteral("wide.srt"), encoder(text));
            const CueReading reading = ParseSubtitleCues(path);
            QVERIFY(reading.cues.isEmpty());
            QCOMPARE(reading.problem,
                     QStringLiteral("字幕文件是UTF-32编码，无法读取，请另存为UTF-8或Unicode编码：wide.srt"));
        }
    }
    // The mark alone says so as well: the file is not an empty one.
    for (const QByteArray &mark : {QByteArray("\xFF\xFE\x00\x00", 4), QByteArray("\x00\x00\xFE\xFF", 4)}) {
        // A file of only the four mark bytes is not treated as an empty file.
        const QString path = test::writeFileIn(m_dir.path(), QStringLiteral("wide.srt"), mark);
        QCOMPARE(ParseSubtitleCues(path).problem,
                 QStringLiteral("字幕文件是UTF-32编码，无法读取，请另存为UTF-8或Unicode编码：wide.srt"));
    }
}

void TestCueReader::fileNameText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("subtitle");
    QTest::addColumn<QString>("expected");
    // "?" and ":" turn full-width and the slash turns into a blank, so three blanks stand between
    // "Who？" and "Me：".
    QTest::newRow("slash between blanks")
        << QStringLiteral("Who? / Me: yes") << true << QStringLiteral("Who？   Me： yes");
    QTest::newRow("quotes go") << QStringLiteral("say \"hi\"") << true << QStringLiteral("say hi");
    // For subtitles both "\N" and "\n" become one blank each.
    QTest::newRow("ASS breaks in subtitles") << QStringLiteral("a\\Nb\\nc") << true << QStringLiteral("a b c");
    QTest::newRow("backslashes in lyrics") << QStringLiteral("a\\Nb") << false << QStringLiteral("a Nb");
    // The tab and the 0x01 control character each become a blank.
    QTest::newRow("control characters") << QStringLiteral("a\tb\x01") << true << QStringLiteral("a b ");
    // Dots and a leading dash pass through untouched.
    QTest::newRow("dots and leading dash stay") << QStringLiteral("-.. x") << true << QStringLiteral("-.. x");
}

void TestCueReader::fileNameText()
{
    QFETCH(QString, text);
    QFETCH(bool, subtitle);
    QFETCH(QString, expected);
    QCOMPARE(cueTextForFileName(text, subtitle), expected);
}

void TestCueReader::progress_data()
{
    // The count is the number of line ends plus one: a file whose last line
    // ends with a line end has an empty line after it.
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("cues");
    QTest::addColumn<qsizetype>("lines");
    QString srt;
    // Each cue has four line ends (number, times, text, blank line), so five cues give 20 ends and
    // 21 lines.
    for (int i = 1; i <= 5; ++i)
        srt += QStringLiteral("%1\r\n00:00:0%1,000 --> 00:00:0%1,500\r\nx\r\n\r\n").arg(i);
    QString lrc;
    // i % 60 keeps minutes at 00 and cycles seconds 00 to 59, so times repeat, yet every one of
    // the 240 lines still gives a cue.
    for (int i = 0; i < 240; ++i)
        lrc += QStringLiteral("[00:%1.00]line\r\n").arg(i % 60, 2, 10, QLatin1Char('0'));
    QTest::newRow("SRT, 20 line ends") << srt << int(SubtitleKind::Srt) << 5 << qsizetype(21);
    QTest::newRow("LRC, 240 lines ending with CR LF") << lrc << int(SubtitleKind::Lrc) << 240 << qsizetype(241);
    // chopped(2) drops the final CR LF, leaving 239 ends and 240 lines.
    QTest::newRow("LRC, no line end at the end") << lrc.chopped(2) << int(SubtitleKind::Lrc) << 240 << qsizetype(240);
    // The lone LF and the final CR each end a line: two ends, three lines.
    QTest::newRow("ASS, LF and CR ends") << QStringLiteral("x\nDialogue: 0,0:00:01.00,0:00:02.00,Default,,0,0,0,,a\r")
                                         << int(SubtitleKind::Ass) << 1 << qsizetype(3);
}

void TestCueReader::progress()
{
    QFETCH(QString, text);
    QFETCH(int, kind);
    QFETCH(int, cues);
    QFETCH(qsizetype, lines);
    QList<qsizetype> seen;
    qsizetype total = 0;
    // The callback gets the line reached and the line count; the last call's count is kept.
    const Cues read = parseSubtitleText(text, SubtitleKind(kind), [&](qsizetype line, qsizetype count) {
        seen << line;
        total = count;
    });
    QCOMPARE(read.size(), cues);
    QCOMPARE(total, lines);
    // The last report reaches the full line count.
    QCOMPARE(seen.last(), lines);
    // Reported lines never go backwards.
    QVERIFY(std::is_sorted(seen.cbegin(), seen.cend()));
    // The progress text shows the line reached over the line count.
    QCOMPARE(cueProgressText(12, 241), QStringLiteral("状态：字幕时间段提取中...12/241"));
}

QTEST_GUILESS_MAIN(TestCueReader)
#include "test_cue_reader.moc"
