/*
 * Checks reading and writing text files in several encodings. DetectTextEncoding must report 1, 2
 * or 3 for the FF FE, FE FF and EF BB BF marks and 0 otherwise. ReadTextFile must choose UTF-8 or
 * GB18030 when there is no mark, end a cut-off last character in one replacement character, and
 * report real failures through its ok flag. WriteTextFile must refuse unencodable text or unknown
 * sets and leave the old bytes in place. The rest covers splitLines, which treats CR LF, LF and CR
 * as line ends, and the concat list builder. Every case writes its bytes to a fresh numbered file
 * in one temporary folder through writeBytes.
 */
#include "shared/text_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>

using namespace vtr;

namespace {

// Mixes multi-byte characters, a space and a CR LF, so each round trip also shows that line ends
// are kept as they are.
const QString kChinese = QStringLiteral("中文字幕 第一行\r\n第二行");

// QStringEncoder with default flags writes no byte-order mark, so tests that need a mark prepend
// it by hand.
QByteArray gb18030(const QString &text)
{
    QStringEncoder encoder("GB18030");
    return encoder.encode(text);
}

QByteArray utf16le(const QString &text)
{
    QStringEncoder encoder(QStringEncoder::Utf16LE);
    return encoder.encode(text);
}

QByteArray utf16be(const QString &text)
{
    QStringEncoder encoder(QStringEncoder::Utf16BE);
    return encoder.encode(text);
}

// Gives an empty array when the file cannot be opened, so a missing file compares as holding no
// bytes.
QByteArray readBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

class TestTextFile : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    // Pre-incremented on each writeBytes call, giving f1.txt, f2.txt and so on, so no data row
    // ever reuses another row's file.
    int m_count = 0;

    QString writeBytes(const QByteArray &bytes)
    {
        const QString path = m_dir.filePath(QStringLiteral("f%1.txt").arg(++m_count));
        QFile f(path);
        // QVERIFY cannot be used in a function that returns a value, so a failed write aborts the
        // whole run instead.
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
            qFatal("cannot write the test file");
        return path;
    }

private Q_SLOTS:
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    void readByMark_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        // The rows pin the codes: 1 for FF FE, 2 for FE FF, 3 for EF BB BF and 0 for every file
        // without a mark.
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("text");

        QTest::newRow("FF FE: UTF-16LE, mark dropped") << QByteArray("\xFF\xFE") + utf16le(kChinese) << 1 << kChinese;
        QTest::newRow("FE FF: UTF-16BE, mark dropped") << QByteArray("\xFE\xFF") + utf16be(kChinese) << 2 << kChinese;
        QTest::newRow("EF BB BF: UTF-8, mark dropped")
            << QByteArray("\xEF\xBB\xBF") + kChinese.toUtf8() << 3 << kChinese;
        // Detection gives 0 both for UTF-8 and for GB18030 bytes; only the text comparison shows
        // which decoding was chosen.
        QTest::newRow("no mark, valid UTF-8") << kChinese.toUtf8() << 0 << kChinese;
        QTest::newRow("no mark, GB18030 bytes") << gb18030(kChinese) << 0 << kChinese;
        QTest::newRow("no mark, GB18030 beyond GB2312") << gb18030(QStringLiteral("镕")) << 0 << QStringLiteral("镕");
        QTest::newRow("no mark, plain ASCII") << QByteArray("abc\r\n") << 0 << QStringLiteral("abc\r\n");
        QTest::newRow("LF-only line ends stay") << QByteArray("one\ntwo\n") << 0 << QStringLiteral("one\ntwo\n");
        // An empty file gives code 0 and an empty string.
        QTest::newRow("empty file") << QByteArray() << 0 << QString();
        QTest::newRow("one byte") << QByteArray("A") << 0 << QStringLiteral("A");
    }

    void readByMark()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, code);
        QFETCH(QString, text);
        const QString path = writeBytes(bytes);
        QCOMPARE(DetectTextEncoding(path), code);
        QCOMPARE(ReadTextFile(path), text);
    }

    // UTF-32 is not read: told by its mark or, without one, by the NUL
    // bytes of its characters; no other text looks like it.
    void utf32Told_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("utf32");
        // WriteBom is passed only when a mark is wanted, so each text is built both with and
        // without its mark.
        const auto utf32 = [](QStringConverter::Encoding e, bool mark, const QString &text) {
            QStringEncoder encoder(e, mark ? QStringConverter::Flag::WriteBom : QStringConverter::Flag::Default);
            return QByteArray(encoder(text));
        };
        // Pure ASCII, so in UTF-32 every character carries three NUL bytes; without a mark,
        // detection must rely on that pattern alone.
        const QString ascii = QStringLiteral("1\r\n00:00:01,000 --> 00:00:02,000\r\nA\r\n");
        for (const bool mark : {true, false}) {
            const char *m = mark ? "with its mark" : "without a mark";
            QTest::addRow("UTF-32LE %s", m) << utf32(QStringConverter::Utf32LE, mark, kChinese) << true;
            QTest::addRow("UTF-32BE %s", m) << utf32(QStringConverter::Utf32BE, mark, kChinese) << true;
            QTest::addRow("UTF-32LE ASCII %s", m) << utf32(QStringConverter::Utf32LE, mark, ascii) << true;
            QTest::addRow("UTF-32BE ASCII %s", m) << utf32(QStringConverter::Utf32BE, mark, ascii) << true;
        }
        // A file of the mark alone is UTF-32 too, though it holds no character.
        QTest::newRow("UTF-32LE mark alone") << QByteArray("\xFF\xFE\x00\x00", 4) << true;
        QTest::newRow("UTF-32BE mark alone") << QByteArray("\x00\x00\xFE\xFF", 4) << true;
        QTest::newRow("UTF-32LE beyond the first plane")
            << utf32(QStringConverter::Utf32LE, false, QStringLiteral("𠀀𠀁a")) << true;
        // UTF-16 ASCII has a NUL in every other byte, and these rows make sure that is not taken
        // for UTF-32.
        QTest::newRow("UTF-16LE ASCII with its mark") << QByteArray("\xFF\xFE") + utf16le(ascii) << false;
        QTest::newRow("UTF-16LE ASCII without a mark") << utf16le(ascii) << false;
        QTest::newRow("UTF-16BE ASCII without a mark") << utf16be(ascii) << false;
        QTest::newRow("UTF-16LE Chinese") << QByteArray("\xFF\xFE") + utf16le(kChinese) << false;
        QTest::newRow("UTF-8") << kChinese.toUtf8() << false;
        QTest::newRow("GB18030") << gb18030(kChinese) << false;
        // NUL bytes alone, a single four-byte character and an empty file are all too little to
        // count as UTF-32.
        QTest::newRow("NUL bytes only") << QByteArray(16, '\0') << false;
        QTest::newRow("one character") << utf32(QStringConverter::Utf32LE, false, QStringLiteral("A")) << false;
        QTest::newRow("empty") << QByteArray() << false;
    }

    void utf32Told()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, utf32);
        QCOMPARE(isUtf32Text(writeBytes(bytes)), utf32);
    }

    void oddStarts()
    {
        // EF BB with any third byte counts as the UTF-8 mark and reads as UTF-8.
        const QString efbb = writeBytes(QByteArray("\xEF\xBB"
                                                   "A"));
        QCOMPARE(DetectTextEncoding(efbb), 3);
        QVERIFY(ReadTextFile(efbb).endsWith(u'A'));
        // A lone byte that is neither UTF-8 nor GB18030 still reads as one character.
        const QString lone = writeBytes(QByteArray("\xFF"));
        QCOMPARE(DetectTextEncoding(lone), 0);
        QCOMPARE(ReadTextFile(lone).size(), 1);
    }

    void cutOffTail_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("charset"); // empty: chosen by the mark
        QTest::addColumn<QString>("text");

        // In each cut-off row, every whole character decodes and the broken tail becomes exactly
        // one U+FFFD.
        const QString fffd(QChar::ReplacementCharacter);
        const QString zhong = QStringLiteral("中");
        QTest::newRow("UTF-16LE, odd last byte") << QByteArray("\xFF\xFE"
                                                               "a\0b\0c",
                                                               7)
                                                 << "" << QStringLiteral("ab") + fffd;
        QTest::newRow("UTF-16LE, pair cut after its first half") << QByteArray("\xFF\xFE"
                                                                               "a\0"
                                                                               "\x3D\xD8",
                                                                               6)
                                                                 << "" << QStringLiteral("a") + fffd;
        QTest::newRow("UTF-16LE, pair cut after three bytes") << QByteArray("\xFF\xFE"
                                                                            "a\0"
                                                                            "\x3D\xD8\x00",
                                                                            7)
                                                              << "" << QStringLiteral("a") + fffd;
        // The name "Unicode" reads unmarked bytes as UTF-16LE.
        QTest::newRow("Unicode named, odd last byte")
            << utf16le(zhong) + QByteArray("\x2D", 1) << "Unicode" << zhong + fffd;
        QTest::newRow("UTF-16BE, odd last byte") << QByteArray("\xFE\xFF"
                                                               "\0a\0",
                                                               5)
                                                 << "" << QStringLiteral("a") + fffd;
        QTest::newRow("UTF-8 with mark, two of three bytes") << QByteArray("\xEF\xBB\xBF"
                                                                           "a\xE4\xB8")
                                                             << "" << QStringLiteral("a") + fffd;
        // A broken last character does not make an unmarked UTF-8 file read as GB18030.
        QTest::newRow("UTF-8 without mark stays UTF-8")
            << zhong.toUtf8() + QByteArray("\xE4\xB8") << "" << zhong + fffd;
        QTest::newRow("UTF-8 named, one of four bytes")
            << QByteArray("ab\xF0") << "UTF-8" << QStringLiteral("ab") + fffd;
        QTest::newRow("GB18030 without mark, lead byte alone")
            << gb18030(QStringLiteral("中文")) + QByteArray("\xB0") << "" << QStringLiteral("中文") + fffd;
        // The name "GB2312" decodes with GB18030, so its four-byte sequences count as well.
        QTest::newRow("GB2312 named, lead byte alone")
            << gb18030(zhong) + QByteArray("\xB0") << "GB2312" << zhong + fffd;
        QTest::newRow("GB18030, four-byte character cut after two")
            << gb18030(zhong) + QByteArray("\x81\x30") << "GB2312" << zhong + fffd;
        QTest::newRow("GB18030, four-byte character cut after three")
            << gb18030(zhong) + QByteArray("\x81\x30\x81") << "GB2312" << zhong + fffd;
        // Whole characters at the end gain nothing.
        QTest::newRow("GB18030, whole four-byte character")
            << gb18030(QStringLiteral("镕")) << "GB2312" << QStringLiteral("镕");
        QTest::newRow("UTF-16LE, whole pair")
            << QByteArray("\xFF\xFE") + utf16le(QStringLiteral("a\U0001F600")) << "" << QStringLiteral("a\U0001F600");
    }

    void cutOffTail()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, charset);
        QFETCH(QString, text);
        bool ok = false;
        // A cut tail is still a successful read, so ok must come back true.
        QCOMPARE(ReadTextFile(writeBytes(bytes), charset, &ok), text);
        QVERIFY(ok);
    }

    void readFailureIsNotAnEmptyFile_data()
    {
        // The what column picks the path: "empty" and "text" are fresh files, "folder" is the
        // temporary folder itself, and anything else is a file in a missing folder.
        QTest::addColumn<QString>("what"); // empty, missing, folder, unknown set
        QTest::addColumn<QString>("charset");
        QTest::addColumn<bool>("ok");

        QTest::newRow("empty file, by mark") << "empty"
                                             << "" << true;
        QTest::newRow("empty file, UTF-8") << "empty"
                                           << "UTF-8" << true;
        QTest::newRow("missing file") << "missing"
                                      << "" << false;
        QTest::newRow("missing file, UTF-8") << "missing"
                                             << "UTF-8" << false;
        QTest::newRow("a folder") << "folder"
                                  << "" << false;
        QTest::newRow("unknown set") << "text"
                                     << "no-such-set" << false;
        QTest::newRow("readable text") << "text"
                                       << "GB2312" << true;
    }

    void readFailureIsNotAnEmptyFile()
    {
        QFETCH(QString, what);
        QFETCH(QString, charset);
        QFETCH(bool, ok);
        QString path;
        if (what == u"empty")
            path = writeBytes({});
        else if (what == u"text")
            path = writeBytes("abc");
        else if (what == u"folder")
            path = m_dir.path();
        else
            path = m_dir.filePath(QStringLiteral("missing/none.txt"));
        // The flag starts opposite to the expected value, so the check proves ReadTextFile sets it
        // whichever way the read goes.
        bool readOk = !ok;
        const QString text = ReadTextFile(path, charset, &readOk);
        QCOMPARE(readOk, ok);
        // A failed read returns an empty string just like an empty file does, so only the ok flag
        // tells them apart.
        QCOMPARE(text, what == u"text" && ok ? QStringLiteral("abc") : QString());
        // Reading without asking stays as before.
        QCOMPARE(ReadTextFile(path, charset), text);
    }

    void writeRefusesTextItCannotEncode_data()
    {
        QTest::addColumn<QString>("charset");
        QTest::newRow("UTF-8") << "UTF-8";
        QTest::newRow("Unicode") << "Unicode";
        QTest::newRow("GB2312") << "GB2312";
    }

    void writeRefusesTextItCannotEncode()
    {
        QFETCH(QString, charset);
        // A lone surrogate has no encoding: nothing is written in its place.
        const QString path = writeBytes("old");
        // A high surrogate in the middle, a high surrogate at the end, and a low surrogate on its
        // own: none of them can be encoded in any of the three sets.
        for (const QString &text : {QStringLiteral("a") + QChar(0xD83D) + QStringLiteral("b"),
                                    QStringLiteral("end") + QChar(0xD83D), QString(QChar(0xDE00))}) {
            QVERIFY(!WriteTextFile(path, text, charset));
            // The old bytes must survive each refused write.
            QCOMPARE(readBytes(path), QByteArray("old"));
        }
        // A proper surrogate pair encodes in all three sets and reads back whole.
        QVERIFY(WriteTextFile(path, QStringLiteral("a\U0001F600"), charset));
        QCOMPARE(ReadTextFile(path, charset), QStringLiteral("a\U0001F600"));
    }

    void readNamed_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("charset");
        QTest::addColumn<QString>("text");

        QTest::newRow("GB2312 reads GB18030") << gb18030(kChinese) << "GB2312" << kChinese;
        // Set names match regardless of case, as these two rows and "Utf-8" show.
        QTest::newRow("gb2312 in lower case") << gb18030(kChinese) << "gb2312" << kChinese;
        QTest::newRow("UTF-8 with mark") << QByteArray("\xEF\xBB\xBF") + kChinese.toUtf8() << "UTF-8" << kChinese;
        QTest::newRow("Utf-8 spelling") << kChinese.toUtf8() << "Utf-8" << kChinese;
        QTest::newRow("Unicode with mark") << QByteArray("\xFF\xFE") + utf16le(kChinese) << "Unicode" << kChinese;
        QTest::newRow("Unicode without mark") << utf16le(kChinese) << "Unicode" << kChinese;
        // An unknown set name reads as an empty string.
        QTest::newRow("unknown set") << QByteArray("abc") << "no-such-set" << QString();
    }

    void readNamed()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, charset);
        QFETCH(QString, text);
        QCOMPARE(ReadTextFile(writeBytes(bytes), charset), text);
    }

    void namedSetSkipsSniffing()
    {
        // GB18030 bytes read as UTF-8 do not come back as the Chinese text.
        const QString read = ReadTextFile(writeBytes(gb18030(kChinese)), QStringLiteral("UTF-8"));
        // Some text comes back, but not the Chinese, because the named set overrides detection.
        QVERIFY(!read.isEmpty());
        QVERIFY(read != kChinese);
    }

    void missingFile()
    {
        const QString path = m_dir.filePath(QStringLiteral("missing/none.txt"));
        // A missing file reports code 0, the same as a file with no mark.
        QCOMPARE(DetectTextEncoding(path), 0);
        QCOMPARE(ReadTextFile(path), QString());
        QCOMPARE(ReadTextFile(path, QStringLiteral("UTF-8")), QString());
        const QString created = m_dir.filePath(QStringLiteral("created.txt"));
        QVERIFY(!QFile::exists(created));
        QVERIFY(WriteTextFile(created, QStringLiteral("x"), QStringLiteral("UTF-8")));
        QCOMPARE(readBytes(created), QByteArray("x"));
        // Writing into a folder that does not exist fails; the folder is not created.
        QVERIFY(!WriteTextFile(path, QStringLiteral("x"), QStringLiteral("UTF-8"))); // no folder
    }

    void write_data()
    {
        QTest::addColumn<QString>("charset");
        QTest::addColumn<QByteArray>("bytes");

        QTest::newRow("UTF-8, no mark") << "UTF-8" << kChinese.toUtf8();
        QTest::newRow("Unicode: FF FE then UTF-16LE") << "Unicode" << QByteArray("\xFF\xFE") + utf16le(kChinese);
        QTest::newRow("GB2312 writes GB18030") << "GB2312" << gb18030(kChinese);
    }

    void write()
    {
        QFETCH(QString, charset);
        QFETCH(QByteArray, bytes);
        // An existing longer file keeps nothing of its old tail.
        const QString path = writeBytes(QByteArray(4096, 'z'));
        QVERIFY(WriteTextFile(path, kChinese, charset));
        QCOMPARE(readBytes(path), bytes);
        // Read back without a set name, the text is found again through detection: the FF FE mark,
        // valid UTF-8, or the GB18030 fallback.
        QCOMPARE(ReadTextFile(path), kChinese);
        QCOMPARE(ReadTextFile(path, charset), kChinese);
    }

    void writeRefused()
    {
        const QString path = writeBytes("old");
        // An empty set name, which makes reading detect the encoding, is refused for writing.
        QVERIFY(!WriteTextFile(path, QStringLiteral("new"), QString()));
        QVERIFY(!WriteTextFile(path, QStringLiteral("new"), QStringLiteral("no-such-set")));
        QCOMPARE(readBytes(path), QByteArray("old"));
    }

    void splitLines_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("lines");

        QTest::newRow("empty") << QString() << QStringList();
        QTest::newRow("one line") << "abc" << QStringList{"abc"};
        QTest::newRow("CR LF") << "a\r\nb" << QStringList{"a", "b"};
        QTest::newRow("LF") << "a\nb" << QStringList{"a", "b"};
        QTest::newRow("CR") << "a\rb" << QStringList{"a", "b"};
        QTest::newRow("mixed") << "a\r\nb\nc\rd" << QStringList{"a", "b", "c", "d"};
        // A line end that closes the text adds no empty last line, but a text that is only a line
        // end still gives one empty line.
        QTest::newRow("final line end adds nothing") << "a\r\nb\r\n" << QStringList{"a", "b"};
        QTest::newRow("empty lines kept") << "a\r\n\r\nb" << QStringList{"a", "", "b"};
        // LF followed by CR is two line ends, unlike CR LF, so an empty line sits between them.
        QTest::newRow("LF CR is two ends") << "a\n\rb" << QStringList{"a", "", "b"};
        QTest::newRow("only a line end") << "\r\n" << QStringList{""};
    }

    void splitLines()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, lines);
        QCOMPARE(vtr::splitLines(text), lines);
    }

    void concatList()
    {
        // Paths with a space, single and double quotes, Chinese characters and a backslash.
        const QStringList inputs = {"/v/a b.mp4", R"(/v/it's "x".mp4)", "/v/中文.mp4", R"(/v/a\b.mp4)"};
        QByteArray bytes;
        QVERIFY(concatListBytes(inputs, &bytes));
        // Each entry is "file '<path>'" plus CR LF in UTF-8; a single quote becomes '\'' (close
        // the quote, an escaped quote, then reopen), while double quotes and backslashes pass
        // through unchanged.
        const QByteArray expected = QStringLiteral("file '/v/a b.mp4'\r\n"
                                                   "file '/v/it'\\''s \"x\".mp4'\r\n"
                                                   "file '/v/中文.mp4'\r\n"
                                                   "file '/v/a\\b.mp4'\r\n")
                                        .toUtf8();
        QCOMPARE(bytes, expected);

        // A new list replaces the old one completely.
        const QString path = m_dir.filePath(QStringLiteral("lists/List.txt"));
        QVERIFY(QDir().mkpath(QFileInfo(path).path()));
        QVERIFY(writeConcatList(path, inputs));
        QCOMPARE(readBytes(path), expected);
        // The second list is shorter than the first, so an exact match shows nothing of the old
        // list remains.
        QVERIFY(writeConcatList(path, {"/v/one.mp4"}));
        QCOMPARE(readBytes(path), QByteArray("file '/v/one.mp4'\r\n"));

        QString error;
        QVERIFY(!writeConcatList(m_dir.filePath(QStringLiteral("no such folder/List.txt")), inputs, &error));
        // The error text must name the path that could not be written.
        QVERIFY(error.contains(QStringLiteral("no such folder")));
    }
};

QTEST_GUILESS_MAIN(TestTextFile)
#include "test_text_file.moc"
