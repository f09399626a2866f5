// Piece names: the eight schemes for cue and gap pieces, and names that
// stay one entry of the piece folder whatever the base name or cue text.
#include "pairing/piece_naming.h"
#include "shared/file_names.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

using namespace vtr;

// Qt Test runs each private slot below as a test, and a slot ending in _data fills the rows that
// the slot of the same name then runs once per row.
class TestPieceNaming : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void schemes_data();
    void schemes();
    void staysInFolder_data();
    void staysInFolder();
    void schemeTexts();
};

// Each row gives a scheme, a counter, whether the piece is a gap, the cue text and the expected
// file name without folder or extension.
void TestPieceNaming::schemes_data()
{
    QTest::addColumn<int>("scheme");
    QTest::addColumn<int>("counter");
    QTest::addColumn<bool>("isGap");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("name");

    // The two characters stand for real cue text, and the three spaces check how each scheme
    // treats text that is blank but not empty.
    const QString t = QStringLiteral("你好");
    const QString blanks = QStringLiteral("   ");
    // scheme, cue name with text, cue name with blank text, gap name with text.
    const struct {
        int scheme;
        const char *cue;
        const char *cueBlank;
        const char *gap;
    } rows[] = {
        {0, "clip_你好_0012", "clip_   _0012", "clip_0012"},
        {1, "0012", "0012", "0012"},
        {2, "clip_0012", "0012", "clip_0012"},
        {3, "clip 0012", "0012", "clip 0012"},
        {4, "0012 clip", "0012", "0012 clip"},
        {5, "0012_clip", "0012", "0012_clip"},
        {6, "你好", "0012", "0012"},
        {7, "0012_你好", "0012", "0012_你好"},
    };
    // Each scheme gives three rows, all with counter 12, which the width of 4 pads to 0012.
    for (const auto &r : rows) {
        QTest::addRow("%d cue", r.scheme) << r.scheme << 12 << false << t << QString::fromUtf8(r.cue);
        QTest::addRow("%d cue, blank text", r.scheme)
            << r.scheme << 12 << false << blanks << QString::fromUtf8(r.cueBlank);
        QTest::addRow("%d gap", r.scheme) << r.scheme << 12 << true << t << QString::fromUtf8(r.gap);
    }
    // Scheme 0 with empty text still puts both underscores around the missing text: clip, empty
    // text and 0007 give clip__0007.
    QTest::newRow("0 cue, empty text") << 0 << 7 << false << QString() << QStringLiteral("clip__0007");
    // Unlike a scheme 7 cue, a scheme 7 gap keeps blank text after the number, and only empty text
    // drops the underscore, as the next row shows.
    QTest::newRow("7 gap, blank text") << 7 << 7 << true << blanks << QStringLiteral("0007_   ");
    QTest::newRow("7 gap, empty text") << 7 << 7 << true << QString() << QStringLiteral("0007");
    // The width is a minimum: 12345 has five digits and comes out whole, not cut to four.
    QTest::newRow("five-digit counter") << 2 << 12345 << false << t << QStringLiteral("clip_12345");
}

void TestPieceNaming::schemes()
{
    QFETCH(int, scheme);
    QFETCH(int, counter);
    QFETCH(bool, isGap);
    QFETCH(QString, text);
    QFETCH(QString, name);
    // The expected path is the folder, a slash, the name and the extension, so each row checks the
    // name alone.
    QCOMPARE(BuildPieceFileName(scheme, QStringLiteral("clip"), QStringLiteral("/out/clip"), QStringLiteral(".mp4"),
                                counter, 4, isGap, text),
             QStringLiteral("/out/clip/") + name + QStringLiteral(".mp4"));
}

// Each name is made as a real file: it must land in the folder itself, as one
// new entry, and fit the 255-byte limit.
void TestPieceNaming::staysInFolder_data()
{
    // Base, extension and text vary here, and mustContain is the part of the name that has to
    // survive sanitising and cutting.
    QTest::addColumn<int>("scheme");
    QTest::addColumn<QString>("base");
    QTest::addColumn<QString>("ext");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("mustContain");

    // Each of these characters takes 3 bytes in UTF-8, so 200 of them make 600 bytes, well past
    // the 255-byte limit for one name.
    const QString longChinese = QString(QStringLiteral("长")).repeated(200); // 600 bytes
    // Scheme 6 names a cue by its text alone, so ".." as text would name the parent folder; the
    // name must become "_..", as safeFileName gives.
    QTest::newRow("dots as text, no extension")
        << 6 << QStringLiteral("x") << QString() << QStringLiteral("..") << QStringLiteral("_..");
    QTest::newRow("single dot as text") << 6 << QStringLiteral("x") << QString() << QStringLiteral(".")
                                        << QStringLiteral("_.");
    // A base of ".." is harmless once the number follows it, since ".._0003" is an ordinary name,
    // so it is kept.
    QTest::newRow("dots as base") << 2 << QStringLiteral("..") << QString() << QStringLiteral("x")
                                  << QStringLiteral(".._0003");
    QTest::newRow("leading dash") << 2 << QStringLiteral("-y -i x") << QStringLiteral(".mp4") << QStringLiteral("x")
                                  << QStringLiteral("-y -i x_0003.mp4");
    // The slashes and the tab each become a space: "a/b" gives "a b" and "c/d\te" gives "c d e".
    QTest::newRow("slash and control characters") << 0 << QStringLiteral("a/b") << QStringLiteral(".mp4")
                                                  << QStringLiteral("c/d\te") << QStringLiteral("a b_c d e_0003.mp4");
    QTest::newRow("long text keeps the number")
        << 0 << QStringLiteral("clip") << QStringLiteral(".mp4") << longChinese << QStringLiteral("_0003.mp4");
    QTest::newRow("long base keeps the number")
        << 5 << longChinese << QStringLiteral(".mp4") << QStringLiteral("x") << QStringLiteral("0003_");
    QTest::newRow("long text alone") << 6 << QStringLiteral("clip") << QStringLiteral(".mkv") << longChinese
                                     << QStringLiteral(".mkv");
    // Each emoji is a surrogate pair of 4 UTF-8 bytes, 400 bytes in all, so the cut must fall
    // between pairs, never inside one.
    QTest::newRow("surrogate pairs at the cut")
        << 7 << QStringLiteral("c") << QStringLiteral(".mp4") << QString(QStringLiteral("😀")).repeated(100)
        << QStringLiteral("0003_😀");
    // Each lone surrogate reaches the disk as U+FFFD in 3 bytes.
    QTest::newRow("long text of lone surrogates") << 0 << QStringLiteral("clip") << QStringLiteral(".mp4")
                                                  << QString(200, QChar(0xDC00)) << QStringLiteral("_0003.mp4");
}

void TestPieceNaming::staysInFolder()
{
    QFETCH(int, scheme);
    QFETCH(QString, base);
    QFETCH(QString, ext);
    QFETCH(QString, text);
    QFETCH(QString, mustContain);
    // A fresh temporary folder for each row, removed when the row ends, so the entry count below
    // sees only this row's file.
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("pieces"));
    QVERIFY(QDir().mkpath(folder));
    // Counter 3 with width 4 makes 0003, and false asks for a cue name, not a gap.
    const QString path = BuildPieceFileName(scheme, base, folder, ext, 3, 4, false, text);
    const QFileInfo info(path);
    // The parent folder must be the pieces folder itself, which fails for a name that holds a
    // slash or that is "." or "..".
    QCOMPARE(info.absolutePath(), QFileInfo(folder).absoluteFilePath());
    // encodeName gives the bytes the file system stores, and the limit applies to those bytes, not
    // to UTF-16 characters.
    QVERIFY2(QFile::encodeName(info.fileName()).size() <= 255, qPrintable(info.fileName()));
    QVERIFY2(info.fileName().contains(mustContain), qPrintable(info.fileName()));
    // EF BF BD is UTF-8 for U+FFFD, the replacement character, so a name holding it has a broken
    // character.
    QVERIFY(!info.fileName().toUtf8().contains(QByteArray("\xEF\xBF\xBD"))); // no broken character
    QFile f(path);
    // Creating the file shows the system takes the name as it is.
    QVERIFY2(f.open(QIODevice::WriteOnly), qPrintable(path));
    f.close();
    // Hidden counts a name that starts with a dot; exactly one entry means the name made one new
    // file and no subfolder.
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden).size(), 1);
}

void TestPieceNaming::schemeTexts()
{
    const QStringList texts = pieceNamingSchemeTexts();
    QCOMPARE(texts.size(), 8);
    for (int i = 0; i < 8; ++i) {
        QVERIFY(texts.at(i).startsWith(QString::number(i) + u'-'));
        // Schemes 0, 6 and 7 use cue text, matching the rows above where only these schemes put
        // the text into the name.
        QCOMPARE(schemeUsesCueText(i), i == 0 || i == 6 || i == 7);
    }
    // safeFileName turns ".." into "_.." and empty text into "_", so neither can stand for a
    // folder.
    QCOMPARE(safeFileName(QStringLiteral("..")), QStringLiteral("_.."));
    QCOMPARE(safeFileName(QString()), QStringLiteral("_"));
}

QTEST_GUILESS_MAIN(TestPieceNaming)
#include "test_piece_naming.moc"
