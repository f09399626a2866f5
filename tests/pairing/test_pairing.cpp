// Pairing media files with subtitle files by base name: search order of the
// subtitle folder and the media folder, the size floor, and dropped-file tests.
#include "pairing/pairing.h"
#include "test_support.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace vtr;

// Qt test class: QTest runs each private slot as a test, and each *_data slot supplies the rows
// for the slot of the same name without that suffix.
class TestPairing : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void search_data();
    void search();
    void wholeList();
    void droppedFiles_data();
    void droppedFiles();
    void subtitleFolder();
};

// Files are "<place>/<name>:<bytes>", place "sub" (the subtitle folder) or
// "media" (the media's own folder); the media file is media/<base>.mp4.
void TestPairing::search_data()
{
    QTest::addColumn<QString>("base");
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<bool>("sameFolder");
    QTest::addColumn<QString>("expected");
    QTest::newRow("inner dot kept") << "a.b" << QStringList{"sub/a.b.srt:150"} << true << "sub/a.b.srt";
    // The 60-byte .srt is checked first and is under the 100-byte floor, so the search stops there
    // and the 500-byte .ass is never chosen.
    QTest::newRow("small srt decides, no pair") << "x" << QStringList{"sub/x.srt:60", "sub/x.ass:500"} << true << "";
    // The subtitle folder's .lrc wins over the media folder's .srt, so folder order outranks
    // extension order.
    QTest::newRow("subtitle folder before media folder")
        << "x" << QStringList{"sub/x.lrc:500", "media/x.srt:500"} << true << "sub/x.lrc";
    QTest::newRow("subtitle folder: ass before ssa")
        << "x" << QStringList{"sub/x.ssa:500", "sub/x.ass:500"} << true << "sub/x.ass";
    // Opposite to the subtitle-folder row above: the two folders rank .ass and .ssa differently.
    QTest::newRow("media folder: ssa before ass")
        << "x" << QStringList{"media/x.ass:500", "media/x.ssa:500"} << true << "media/x.ssa";
    QTest::newRow("media folder lyrics") << "x" << QStringList{"media/x.lrc:500"} << true << "media/x.lrc";
    // With sameFolder false, only the subtitle folder is searched, so a match beside the media
    // file is ignored.
    QTest::newRow("media folder not searched") << "x" << QStringList{"media/x.srt:500"} << false << "";
    // A 100-byte file still pairs, so the floor is inclusive.
    QTest::newRow("exactly 100 bytes") << "x" << QStringList{"sub/x.srt:100"} << false << "sub/x.srt";
    QTest::newRow("other names do not pair") << "x" << QStringList{"sub/xx.srt:500", "sub/x.txt:500"} << true << "";
    // Names match whatever the letter case; the exact name comes first.
    QTest::newRow("extension in upper case") << "Q" << QStringList{"sub/Q.SRT:500"} << false << "sub/Q.SRT";
    QTest::newRow("name in other case") << "q" << QStringList{"sub/Q.srt:500"} << false << "sub/Q.srt";
    QTest::newRow("exact name first") << "x" << QStringList{"sub/X.srt:500", "sub/x.srt:500"} << false << "sub/x.srt";
    // Neither name matches exactly, and the expected pick is X.SRT over x.Srt.
    QTest::newRow("several other cases: code order")
        << "x" << QStringList{"sub/x.Srt:500", "sub/X.SRT:500"} << false << "sub/X.SRT";
    // An other-case match under the size floor still ends the search, just as an exact-case one
    // does.
    QTest::newRow("other case decides by size") << "x" << QStringList{"sub/X.SRT:60", "sub/x.ass:500"} << true << "";
    QTest::newRow("other case, ass before ssa")
        << "x" << QStringList{"sub/x.ssa:500", "sub/X.ASS:500"} << true << "sub/X.ASS";
    QTest::newRow("media folder, other case") << "x" << QStringList{"media/X.Lrc:500"} << true << "media/X.Lrc";
}

void TestPairing::search()
{
    QFETCH(QString, base);
    QFETCH(QStringList, files);
    QFETCH(bool, sameFolder);
    QFETCH(QString, expected);
    QTemporaryDir dir;
    // The media file has 1000 bytes and sits in media/, which is the folder searched when
    // sameFolder is true.
    const QString media = dir.filePath(QStringLiteral("media/") + base + QStringLiteral(".mp4"));
    QVERIFY(test::writeFileBytes(media, QByteArray(1000, 'x')));
    // The sub folder is made explicitly because some rows put no file in it, yet its path is
    // always passed to findSubtitleFor.
    QDir().mkpath(dir.filePath(QStringLiteral("sub")));
    for (const QString &f : files)
        QVERIFY(test::writeFileBytes(dir.filePath(f.section(u':', 0, 0)), QByteArray(f.section(u':', 1).toInt(), 'x')));
    const QString found = findSubtitleFor(media, dir.filePath(QStringLiteral("sub")), sameFolder);
    // An empty expected string means no pair, which is compared as a null QString.
    QCOMPARE(found, expected.isEmpty() ? QString() : dir.filePath(expected));
}

void TestPairing::wholeList()
{
    QTemporaryDir dir;
    const QString a = dir.filePath(QStringLiteral("v/a.mp4"));
    const QString b = dir.filePath(QStringLiteral("v/b.mkv"));
    const QString c = dir.filePath(QStringLiteral("v/c.mp3"));
    for (const QString &m : {a, b, c})
        QVERIFY(test::writeFileBytes(m, QByteArray(10, 'x')));
    QVERIFY(test::writeFileBytes(dir.filePath(QStringLiteral("s/a.srt")), QByteArray(200, 'x')));
    QVERIFY(test::writeFileBytes(dir.filePath(QStringLiteral("v/c.lrc")), QByteArray(200, 'x')));
    QVERIFY(test::writeFileBytes(dir.filePath(QStringLiteral("s/b.srt")), QByteArray(20, 'x')));
    // Collects every number passed to the progress callback.
    QList<qsizetype> counts;
    const QList<PairEntry> pairs = pairAutomatically({a, b, c, a}, dir.filePath(QStringLiteral("s")), true,
                                                     [&counts](qsizetype n) { counts << n; });
    // b is dropped because s/b.srt has only 20 bytes; c pairs with v/c.lrc beside it; the repeated
    // a yields a second, identical entry.
    QCOMPARE(pairs, (QList<PairEntry>{{a, dir.filePath(QStringLiteral("s/a.srt"))},
                                      {c, dir.filePath(QStringLiteral("v/c.lrc"))},
                                      {a, dir.filePath(QStringLiteral("s/a.srt"))}}));
    QCOMPARE(counts, (QList<qsizetype>{1, 2, 3})); // the too-small row reports nothing
}

void TestPairing::droppedFiles_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("taken");
    QTest::addColumn<QString>("base");
    QTest::newRow("upper case") << "/v/A.MP4" << true << "A";
    // Checks that a plain .3gp file is accepted.
    QTest::newRow("3gp inside 3gpp") << "/v/x.3gp" << true << "x";
    QTest::newRow("text file") << "/v/x.txt" << false << "x";
    QTest::newRow("no extension") << "/v/mp4" << false << "mp4";
    // A trailing dot is not a media extension, and the base name drops that dot.
    QTest::newRow("bare dot") << "/v/x." << false << "x";
    // A dot in a folder name is not an extension: the base is the whole file name "x".
    QTest::newRow("dot in folder only") << "/v.mp4/x" << false << "x";
    // Only the last extension is removed from the base name.
    QTest::newRow("two dots") << "/v/a.b.flac" << true << "a.b";
    QTest::newRow("raw AAC") << "/v/song.aac" << true << "song";
}

void TestPairing::droppedFiles()
{
    QFETCH(QString, path);
    QFETCH(bool, taken);
    QFETCH(QString, base);
    QCOMPARE(isPairingMediaFile(path), taken);
    QCOMPARE(mediaBaseName(path), base);
}

void TestPairing::subtitleFolder()
{
    QTemporaryDir dir;
    // The placeholder caption is never a folder, even when one of that name
    // exists in the current folder.
    const QString placeholder = QStringLiteral("字幕文件所在目录(双击指定)");
    QVERIFY(QDir(dir.path()).mkdir(placeholder));
    // With the current folder set, the bare placeholder name would resolve to the real folder made
    // above, yet it must still be rejected.
    QDir::setCurrent(dir.path());
    QVERIFY(!isUsableSubtitleFolder(placeholder));
    // The same folder given by its full path is accepted.
    QVERIFY(isUsableSubtitleFolder(dir.filePath(placeholder)));
    QVERIFY(!isUsableSubtitleFolder(QString()));
    QVERIFY(!isUsableSubtitleFolder(dir.filePath(QStringLiteral("missing"))));
}

// Supplies main() with a non-GUI application; the .moc include is needed because the Q_OBJECT
// class is declared in this .cpp file.
QTEST_GUILESS_MAIN(TestPairing)
#include "test_pairing.moc"
