// Names made from outside text stay one entry of their folder.
#include "shared/file_names.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace vtr;

// The cases check that safeFileName turns any base and extension into a name that the file system
// stores as exactly one plain entry of the folder. The cases also cover the helpers that the
// function relies on.
class TestFileNames : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void safeName_data();
    void safeName();
    void cutKeepsWholeCharacters();
};

// Each row gives a base, an extension and the exact expected name. The row names the case, and
// safeName checks every result against the same folder-entry rules.
void TestFileNames::safeName_data()
{
    QTest::addColumn<QString>("base");
    QTest::addColumn<QString>("extension");
    QTest::addColumn<QString>("expected");

    const QString x300 = QString(300, u'x');
    const QString zh100 = QString(QStringLiteral("中")).repeated(100);
    const QString smile100 = QString(QStringLiteral("😀")).repeated(100);

    QTest::newRow("ordinary") << "a clip"
                              << "mp4"
                              << "a clip.mp4";
    QTest::newRow("Chinese, quotes, percent, backslash")
        << QStringLiteral("歌 'a' \"b\" %d \\c") << "mkv" << QStringLiteral("歌 'a' \"b\" %d \\c.mkv");
    QTest::newRow("no extension") << "clip"
                                  << ""
                                  << "clip";
    // An empty result becomes "_". A name made only of dots gets a leading "_" too, because "."
    // and ".." are not plain entries and "..." is treated the same way.
    QTest::newRow("empty") << ""
                           << ""
                           << "_";
    QTest::newRow("one dot") << "."
                             << ""
                             << "_.";
    QTest::newRow("two dots") << ".."
                              << ""
                              << "_..";
    QTest::newRow("three dots") << "..."
                                << ""
                                << "_...";
    // The base and extension are joined by a dot: ".." + "." + "mp4" gives "...mp4". This has
    // letters, so no "_" is added.
    QTest::newRow("two dots with extension") << ".."
                                             << "mp4"
                                             << "...mp4";
    QTest::newRow("one dot with extension") << "."
                                            << "mp4"
                                            << "..mp4";
    QTest::newRow("empty base with extension") << ""
                                               << "mp4"
                                               << ".mp4";
    // An empty base joined to the extension "." gives "..", which is all dots, so it becomes
    // "_..".
    QTest::newRow("dots as extension") << ""
                                       << "."
                                       << "_..";
    QTest::newRow("leading dot") << ".hidden"
                                 << ""
                                 << ".hidden";
    QTest::newRow("leading dots") << "..name"
                                  << "mp4"
                                  << "..name.mp4";
    // A slash is replaced by a space, so the name cannot reach into another folder. The dots of
    // "../../etc" then stay as harmless text.
    QTest::newRow("slash") << "a/b"
                           << "mp4"
                           << "a b.mp4";
    QTest::newRow("climbing out") << "../../etc"
                                  << ""
                                  << ".. .. etc";
    QTest::newRow("slash alone") << "/"
                                 << ""
                                 << " ";
    QTest::newRow("slashes and dots") << "./.."
                                      << ""
                                      << ". ..";
    // NUL, tab and newline each become one space.
    QTest::newRow("NUL and controls") << QStringLiteral("a") + QChar(0) + QStringLiteral("b\tc\nd") << ""
                                      << "a b c d";
    QTest::newRow("slash in the extension") << "a"
                                            << "m/p4"
                                            << "a.m p4";
    // The base is cut so that 251 + 4 = 255 bytes. The extension is kept whole.
    QTest::newRow("very long") << x300 << "mp4" << QString(251, u'x') + QStringLiteral(".mp4");
    // Each 中 takes 3 UTF-8 bytes: 83 × 3 + 4 = 253 fits, while 84 characters would give 256.
    QTest::newRow("very long Chinese") << zh100 << "mp4"
                                       << QString(QStringLiteral("中")).repeated(83) + QStringLiteral(".mp4");
    // Each emoji is a surrogate pair of 4 bytes: 63 × 4 = 252, while 64 would give 256. A pair is
    // never split.
    QTest::newRow("very long surrogate pairs") << smile100 << "" << QString(QStringLiteral("😀")).repeated(63);
    // A lone surrogate reaches the disk as U+FFFD, in 3 bytes (a cue's or a
    // keyword's text cut in the middle of a pair gives one).
    QTest::newRow("very long lone surrogates")
        << QString(200, QChar(0xD800)) << "mp4" << QString(83, QChar(0xD800)) + QStringLiteral(".mp4");
    // One "_" plus 254 dots makes 255 bytes.
    QTest::newRow("very long dots") << QString(300, u'.') << "" << u'_' + QString(254, u'.');
    // When the extension alone is too long, the extension is cut instead. "a." + 253 × "x" makes
    // 255 bytes.
    QTest::newRow("very long extension") << "a" << x300 << QStringLiteral("a.") + QString(253, u'x');
}

void TestFileNames::safeName()
{
    QFETCH(QString, base);
    QFETCH(QString, extension);
    QFETCH(QString, expected);
    const QString name = safeFileName(base, extension);
    QCOMPARE(name, expected);

    // Whatever the text, the name is one entry of the folder it is put in.
    QVERIFY(!name.isEmpty());
    QVERIFY(name != QStringLiteral(".") && name != QStringLiteral(".."));
    QVERIFY(!name.contains(u'/') && !name.contains(QChar(0)));
    // The length is measured in the bytes that the file system gets, not in UTF-16 units.
    QVERIFY2(QFile::encodeName(name).size() <= kMaxFileNameBytes, qPrintable(name));
    QVERIFY(!name.toUtf8().contains(QByteArray("\xEF\xBF\xBD"))); // no broken character
    // The file is made inside a subfolder so that the test can see whether the name put anything
    // beside that subfolder.
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("folder"));
    QVERIFY(QDir().mkpath(folder));
    QFile file(folder + u'/' + name);
    QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(file.fileName()));
    file.close();
    // The one entry is the name, as the file system got it (a lone
    // surrogate reads back as U+FFFD).
    const QStringList entries = QDir(folder).entryList(QDir::Files | QDir::Hidden);
    QCOMPARE(entries.size(), 1);
    QCOMPARE(QFile::encodeName(entries.first()), QFile::encodeName(name));
    // Only the subfolder sits in the temporary folder, so no name climbed out of it.
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{QStringLiteral("folder")});
}

void TestFileNames::cutKeepsWholeCharacters()
{
    // 'a' takes 1 byte and 中 needs 3 more, which makes 4 bytes and exceeds the limit of 3, so only
    // "a" stays.
    QCOMPARE(cutToUtf8Bytes(QStringLiteral("a中b"), 3), QStringLiteral("a"));
    QCOMPARE(cutToUtf8Bytes(QStringLiteral("a中b"), 4), QStringLiteral("a中"));
    // 1 + 4 = 5 bytes is more than 4, so the whole pair is dropped rather than half of it.
    QCOMPARE(cutToUtf8Bytes(QStringLiteral("a😀"), 4), QStringLiteral("a"));
    QCOMPARE(cutToUtf8Bytes(QStringLiteral("abc"), 0), QString());
    const QString lone(QChar(0xD800));
    QCOMPARE(cutToUtf8Bytes(lone + QStringLiteral("ab"), 4), lone + u'a'); // the lone surrogate takes 3
    QCOMPARE(fileNameBytes(lone + QStringLiteral("中😀")), 3 + 3 + 4);
    // The DEL character (0x7F) becomes a space, just as the slash does.
    QCOMPARE(withoutSeparators(QStringLiteral("a/b") + QChar(0x7F)), QStringLiteral("a b "));
}

QTEST_GUILESS_MAIN(TestFileNames)
#include "test_file_names.moc"
