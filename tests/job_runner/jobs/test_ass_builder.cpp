// The ASS builder: lyric lines from LRC texts (line ends, two- and
// three-decimal tags, tag lines, bare end tags, the last line's end), the
// watermark line's times, the override block, the placeholders and the file
// it writes.
#include "job_runner/jobs/ass_builder.h"
#include "shared/text_file.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace vtr;

namespace {

// A fixed style (font "F", size "20", white) shared by the lyric, span and watermark checks, so
// the override block they expect is the one the builder writes for that same style.
AssStyle plainStyle()
{
    AssStyle s;
    s.fontName = QStringLiteral("F");
    s.fontSize = QStringLiteral("20");
    s.colour = 0xFFFFFF;
    return s;
}

// "start-end text" per dialogue line, for compact expectations.
QStringList spans(const QString &dialogues)
{
    // Turns each CR LF separated dialogue line into "start-end text". Fields 1 and 2 of the comma
    // split are the times, and the text is what follows the override block. "Dialogue:
    // 0,0:00:01.00,0:00:03.50,Default,,0,0,0,,<block>a" gives "0:00:01.00-0:00:03.50 a". Empty
    // pieces are skipped, so a trailing CR LF adds no entry.
    QStringList out;
    const QString block = assOverrideBlock(plainStyle());
    for (const QString &line : dialogues.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts)) {
        const QStringList f = line.split(u',');
        out += f.value(1) + u'-' + f.value(2) + u' ' + line.mid(line.indexOf(block) + block.size());
    }
    return out;
}

} // namespace

class TestAssBuilder : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void lyricLines_data();
    void lyricLines();
    void overrideBlock_data();
    void overrideBlock();
    void plainTextCannotBecomeTags();
    void watermarkLine_data();
    void watermarkLine();
    void templateGetsTextAfterLayout();
    void fileReplacesOlderAndFailsCleanly();
    void watermarkWriterTakesEachRow();
};

void TestAssBuilder::lyricLines_data()
{
    QTest::addColumn<QString>("lrc");
    QTest::addColumn<double>("mediaEnd");
    QTest::addColumn<QStringList>("expected");
    // A bare time tag with no text only closes the line before it; it makes no dialogue line of
    // its own.
    QTest::newRow("two lines and an end tag")
        << "[00:01.00]a\r\n[00:03.50]b\r\n[00:06.00]\r\n"
        << 0.0 << QStringList{"0:00:01.00-0:00:03.50 a", "0:00:03.50-0:00:06.00 b"};
    QTest::newRow("LF only") << "[00:01.00]a\n[00:03.50]b\n[00:06.00]\n"
                             << 0.0 << QStringList{"0:00:01.00-0:00:03.50 a", "0:00:03.50-0:00:06.00 b"};
    // With no later tag, the last line runs to mediaEnd (9.5 s); with mediaEnd 0, as in the next
    // row, it ends where it starts.
    QTest::newRow("last line to the media's end")
        << "[00:01.00]a\n[00:02.00]b" << 9.5 << QStringList{"0:00:01.00-0:00:02.00 a", "0:00:02.00-0:00:09.50 b"};
    QTest::newRow("last line without a known end")
        << "[00:01.00]a\n[00:02.00]b" << 0.0 << QStringList{"0:00:01.00-0:00:02.00 a", "0:00:02.00-0:00:02.00 b"};
    // Times are written in hundredths: 01.234 becomes 01.23 and 02.5 becomes 02.50. A tag with no
    // decimals, such as [00:03], still counts as an end.
    QTest::newRow("three decimals") << "[00:01.234]x\n[00:02.5]y\n[00:03]" << 0.0
                                    << QStringList{"0:00:01.23-0:00:02.50 x", "0:00:02.50-0:00:03.00 y"};
    // Tags that are not times ([ti:], [ar:], [offset:]) neither start nor end a line, so a runs
    // from 1 s to b's 4 s and b runs to mediaEnd.
    QTest::newRow("tag lines are no ends") << "[ti:Song]\n[ar:Someone]\n[00:01.00]a\n[offset:+100]\n[00:04.00]b\n"
                                           << 5.0 << QStringList{"0:00:01.00-0:00:04.00 a", "0:00:04.00-0:00:05.00 b"};
    // A line with two tags is shown once per tag, in time order: chorus at 1 s and again at 5 s,
    // with verse between them.
    QTest::newRow("several tags on a line, out of order")
        << "[00:05.00][00:01.00]chorus\n[00:03.00]verse\n"
        << 7.0
        << QStringList{"0:00:01.00-0:00:03.00 chorus", "0:00:03.00-0:00:05.00 verse", "0:00:05.00-0:00:07.00 chorus"};
    // 75 minutes are written as 1 hour 15 minutes; with mediaEnd 0 the only line ends where it
    // starts.
    QTest::newRow("minutes past the hour") << "[75:00.00]late" << 0.0 << QStringList{"1:15:00.00-1:15:00.00 late"};
    // Minutes beyond any time a dialogue line can hold make a bad tag, never
    // a line that ends before it starts.
    QTest::newRow("minutes too large to write")
        << "[00:01.00]first\n[00:03.00]third\n[99999999999999999999:00]huge" << 0.0
        << QStringList{"0:00:01.00-0:00:03.00 first", "0:00:03.00-0:00:03.00 third"};
    QTest::newRow("minutes too large, end tag")
        << "[00:01.00]a\n[1600000000000000:00.00]" << 4.0 << QStringList{"0:00:01.00-0:00:04.00 a"};
    // 9999999999 minutes are 166666666 hours and 39 minutes (166666666 × 60 = 9999999960), still a
    // time a line can hold, so it ends a and starts far.
    QTest::newRow("minutes far off but writable")
        << "[00:01.00]a\n[9999999999:00]far" << 0.0
        << QStringList{"0:00:01.00-166666666:39:00.00 a", "166666666:39:00.00-166666666:39:00.00 far"};
    // A seconds field of 60 makes the tag invalid, so that line is dropped and only ok is left.
    QTest::newRow("sixty seconds is no time")
        << "[00:60.00]bad\n[00:01.00]ok" << 0.0 << QStringList{"0:00:01.00-0:00:01.00 ok"};
    // Braces in lyric text are escaped as \{ and \}, so placeholder words pass through as plain
    // text.
    QTest::newRow("placeholder words stay text")
        << "[00:01.00]MoveWid {Angle} {subtitletext}" << 0.0
        << QStringList{"0:00:01.00-0:00:01.00 MoveWid \\{Angle\\} \\{subtitletext\\}"};
    QTest::newRow("no timed line") << "just text\n[ti:x]" << 3.0 << QStringList{};
}

void TestAssBuilder::lyricLines()
{
    QFETCH(QString, lrc);
    QFETCH(double, mediaEnd);
    QFETCH(QStringList, expected);
    const QString dialogues = lyricDialogues(lrc, plainStyle(), mediaEnd);
    QCOMPARE(spans(dialogues), expected);
    // Only when some line was made: the first one must start with layer 0.
    if (!expected.isEmpty())
        QVERIFY(dialogues.startsWith(QStringLiteral("Dialogue: 0,")));
}

void TestAssBuilder::overrideBlock_data()
{
    QTest::addColumn<quint32>("colour");
    QTest::addColumn<QString>("font");
    QTest::addColumn<bool>("bold");
    QTest::addColumn<bool>("italic");
    QTest::addColumn<QString>("expected");
    // The colour is written as six hex digits of the stored value (255 gives 0000FF). fs comes
    // from fontSize, and b and i come from the flags. The alpha part and be0 are the same in every
    // row.
    QTest::newRow("red, bold") << quint32(255) << "微软雅黑" << true << false
                               << R"({\1a&H&\1c&H0000FF&}{\fn微软雅黑}{\fs36}{\b1}{\i0}{\be0})";
    QTest::newRow("blue-green, italic") << quint32(0x804020) << "Noto Sans" << false << true
                                        << R"({\1a&H&\1c&H804020&}{\fnNoto Sans}{\fs36}{\b0}{\i1}{\be0})";
    // Braces and the backslash are taken out of the font name, so "A}{\b1" becomes "Ab1" and can
    // neither end the block nor add a bold tag.
    QTest::newRow("a font name cannot close the block")
        << quint32(0) << "A}{\\b1" << false << false << R"({\1a&H&\1c&H000000&}{\fnAb1}{\fs36}{\b0}{\i0}{\be0})";
}

void TestAssBuilder::overrideBlock()
{
    QFETCH(quint32, colour);
    QFETCH(QString, font);
    QFETCH(bool, bold);
    QFETCH(bool, italic);
    QFETCH(QString, expected);
    AssStyle s;
    s.fontName = font;
    s.fontSize = QStringLiteral("36");
    s.bold = bold;
    s.italic = italic;
    s.colour = colour;
    QCOMPARE(assOverrideBlock(s), expected);
}

void TestAssBuilder::plainTextCannotBecomeTags()
{
    // A zero-width space goes after a backslash that would otherwise join the next character into
    // an escape. In "\{b}" it keeps the first backslash off the escaped brace, and in "a\Nb\hc" it
    // keeps \N and \h from becoming a line break and a hard space.
    const QString zw = QString(QChar(0x200B));
    // Inside escaped braces a tag is plain text.
    QCOMPARE(assPlainText(QStringLiteral("{\\c&H0000FF&}x")), QStringLiteral("\\{\\c&H0000FF&\\}x"));
    QCOMPARE(assPlainText(QStringLiteral("\\{b}")), QStringLiteral("\\") + zw + QStringLiteral("\\{b\\}"));
    QCOMPARE(assPlainText(QStringLiteral("a\\Nb\\hc")),
             QStringLiteral("a\\") + zw + QStringLiteral("Nb\\") + zw + QStringLiteral("hc"));
    // A backslash before any other character, as in a Windows path, is left as it is.
    QCOMPARE(assPlainText(QStringLiteral("C:\\dir 中文")), QStringLiteral("C:\\dir 中文"));
}

void TestAssBuilder::watermarkLine_data()
{
    QTest::addColumn<double>("duration");
    QTest::addColumn<int>("lineMode");
    QTest::addColumn<double>("start");
    QTest::addColumn<double>("end");
    QTest::addColumn<bool>("percent");
    QTest::addColumn<QString>("times");
    QTest::addColumn<QString>("text");
    // 10 % and 100 % of 200.4 s are 20.04 s and 200.4 s, written as 0:00:20.00 and 0:03:20.00.
    // Line mode 0 takes only the first text line.
    QTest::newRow("10 to 100 % of 200.4 s") << 200.4 << 0 << 10.0 << 100.0 << true << "0:00:20.00,0:03:20.00"
                                            << "one";
    // Without percent, start and end are seconds and the duration is not used: 125 s is 0:02:05.00
    // and 3725 s is written with a two-digit hour, 01:02:05.00. Line mode 1 joins every line with
    // \N.
    QTest::newRow("seconds, all lines") << 0.0 << 1 << 125.0 << 3725.0 << false << "0:02:05.00,01:02:05.00"
                                        << "one\\Ntwo";
    // Line mode 2 yields an empty line, which the test checks before any comparison.
    QTest::newRow("another line mode") << 10.0 << 2 << 0.0 << 100.0 << true << QString() << QString();
}

void TestAssBuilder::watermarkLine()
{
    QFETCH(double, duration);
    QFETCH(int, lineMode);
    QFETCH(double, start);
    QFETCH(double, end);
    QFETCH(bool, percent);
    QFETCH(QString, times);
    QFETCH(QString, text);
    const QString line =
        watermarkDialogue(QStringLiteral("one\r\ntwo"), plainStyle(), duration, lineMode, start, end, percent);
    if (times.isEmpty()) {
        QVERIFY(line.isEmpty());
        return;
    }
    QCOMPARE(line, QStringLiteral("Dialogue: 0,") + times + QStringLiteral(",Default,,0,0,0,,")
                       + assOverrideBlock(plainStyle()) + text);
}

void TestAssBuilder::templateGetsTextAfterLayout()
{
    const QString templ = QStringLiteral("X: MoveWid\nY: MoveHeight\nA: {Angle}\n{subtitletext}");
    const QString text = QStringLiteral("Dialogue: MoveWid MoveHeight\r\n");
    // The text goes in after the placeholders are replaced, so MoveWid and MoveHeight inside it
    // stay as they are.
    QCOMPARE(fillAssTemplate(templ, text, 640, 360, QStringLiteral("15")),
             QStringLiteral("X: 640\nY: 360\nA: 15\nDialogue: MoveWid MoveHeight\r\n"));
    // An angle text cannot add style fields.
    QCOMPARE(fillAssTemplate(QStringLiteral("{Angle}"), {}, 1, 1, QStringLiteral("1,2{\\b1}")), QStringLiteral("12b1"));
}

void TestAssBuilder::fileReplacesOlderAndFailsCleanly()
{
    QTemporaryDir dir;
    const QString ass = dir.filePath(QStringLiteral("ass.ass"));
    const QString lrc = dir.filePath(QStringLiteral("歌 词.lrc"));
    QFile old(ass);
    QVERIFY(old.open(QIODevice::WriteOnly));
    // An older, longer file is written first; no Q in the result shows it was replaced as a whole,
    // not overwritten in place.
    old.write(QByteArray(5000, 'Q'));
    old.close();
    // UTF-16 with its mark, CR LF.
    QVERIFY(WriteTextFile(lrc, QStringLiteral("[00:00.50]你好\r\n[00:01.50]\r\n"), QStringLiteral("Unicode")));

    AssRequest request;
    request.text = lrc;
    request.assTemplate = QStringLiteral("[Script Info]\nPlayResX: MoveWid\n[Events]\n{subtitletext}");
    request.style = plainStyle();
    request.width = 320;
    request.height = 240;
    QString error;
    // The template's MoveWid takes request.width (320). The lyrics are read from their UTF-16 file
    // and the result is read back as UTF-8.
    QVERIFY2(BuildAssFile(request, ass, &error), qPrintable(error));
    const QString written = ReadTextFile(ass, QStringLiteral("UTF-8"));
    QVERIFY(written.startsWith(QStringLiteral("[Script Info]\nPlayResX: 320\n")));
    QVERIFY(written.contains(QStringLiteral("0:00:00.50,0:00:01.50,Default,,0,0,0,,")));
    QVERIFY(written.contains(QStringLiteral("你好")));
    QVERIFY(!written.contains(u'Q'));

    // A lyrics file that cannot be read, or no template: no file is left.
    request.text = dir.filePath(QStringLiteral("missing.lrc"));
    // The ass file written just before is gone after this failure, so a failed build leaves no
    // file, not even one from an earlier call.
    QVERIFY(!BuildAssFile(request, ass, &error));
    QVERIFY(error.contains(QStringLiteral("missing.lrc")));
    QVERIFY(!QFile::exists(ass));
    request.text = lrc;
    request.assTemplate.clear();
    QVERIFY(!BuildAssFile(request, ass, &error));
    QVERIFY(!QFile::exists(ass));
}

void TestAssBuilder::watermarkWriterTakesEachRow()
{
    // One writer for a run: each row brings its own size and duration, the
    // text is the watermark text itself (mode 2 whatever the settings say).
    QTemporaryDir dir;
    const QString ass = dir.filePath(QStringLiteral("ass.ass"));
    AssRequest settings;
    settings.assTemplate = QStringLiteral("[Script Info]\nPlayResX: MoveWid\n[Events]\n{subtitletext}");
    settings.style = plainStyle();
    settings.mode = 1;
    settings.lineMode = 1;
    // The writer is made once from the settings and then called per row with a path, the text and
    // the row. It returns an empty string on success and the reason otherwise.
    const auto write = watermarkAssWriter(settings);

    MediaRow wide;
    wide.duration = 3725;
    wide.width = 1920;
    wide.height = 1080;
    // The row's duration of 3725 s ends the line at 01:02:05.00, and line mode 1 joins the two
    // text lines with \N.
    QCOMPARE(write(ass, QStringLiteral("第一行\r\nsecond"), wide), QString());
    QString written = ReadTextFile(ass, QStringLiteral("UTF-8"));
    QVERIFY(written.startsWith(QStringLiteral("[Script Info]\nPlayResX: 1920\n")));
    QVERIFY2(written.contains(QStringLiteral("第一行\\Nsecond")), qPrintable(written));
    QVERIFY2(written.contains(QStringLiteral(",01:02:05.00,")), qPrintable(written));

    MediaRow small;
    small.duration = 2;
    small.width = 320;
    small.height = 240;
    // The second call writes the same path again: the new row's width and text replace the first
    // row's entirely.
    QCOMPARE(write(ass, QStringLiteral("x"), small), QString());
    written = ReadTextFile(ass, QStringLiteral("UTF-8"));
    QVERIFY(written.startsWith(QStringLiteral("[Script Info]\nPlayResX: 320\n")));
    QVERIFY(!written.contains(QStringLiteral("第一行")));

    // A failure always says why, so the job never takes it for success.
    settings.assTemplate.clear();
    // A writer made without a template fails with a reason and removes the file the earlier calls
    // wrote.
    QVERIFY(!watermarkAssWriter(settings)(ass, QStringLiteral("x"), small).isEmpty());
    QVERIFY(!QFile::exists(ass));
    const QString inMissingFolder = dir.filePath(QStringLiteral("no/such/ass.ass"));
    // A target inside a folder that does not exist also returns a reason rather than an empty
    // string.
    QVERIFY(!write(inMissingFolder, QStringLiteral("x"), small).isEmpty());
}

QTEST_GUILESS_MAIN(TestAssBuilder)
#include "test_ass_builder.moc"
