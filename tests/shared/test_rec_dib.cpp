/*
 * Tests RecDIB, which loads a bitmap from a file or from a packed DIB in memory and exposes its
 * header fields, its info block and its pixel bits. Fixtures come from test::bmpFile and
 * test::packedDib, built from a BmpShape, and file fixtures are also opened with QImage. A failed
 * load must leave an earlier load unchanged, which snapshot checks across every visible field and
 * both byte blocks. Refused files set a message with an icon, while refused packed buffers leave
 * the message empty. The permission test runs this same executable as a child in its --load mode.
 */
#include "shared/rec_dib.h"

#include "bmp_bytes.h"
#include "test_support.h"

#include <QImage>
#include <QTemporaryDir>
#include <QTest>

using namespace vtr;
using vtr::test::BmpShape;

Q_DECLARE_METATYPE(BmpShape)

namespace {

// Copies sizeBits bytes from the bits pointer, so comparisons are made by value.
QByteArray bitsOf(const RecDIB &dib)
{
    return QByteArray(reinterpret_cast<const char *>(dib.pointerToBits()), dib.sizeBits());
}

QByteArray infoOf(const RecDIB &dib)
{
    return QByteArray(reinterpret_cast<const char *>(dib.pointerToBitmapInfo()), dib.sizeBitmapInfo());
}

// Everything a caller can see of the object, to show that a failed load
// changed nothing.
QString snapshot(const RecDIB &dib)
{
    // All header fields come first, then the info block and bits as hex, so any change to the
    // object shows up in the string.
    return QStringLiteral("%1 %2 %3 %4 %5 %6 %7 %8 %9 ")
               .arg(dib.bitCount())
               .arg(dib.width())
               .arg(dib.height())
               .arg(dib.compression())
               .arg(dib.sizeInfoHeader())
               .arg(dib.sizeImage())
               .arg(dib.planes())
               .arg(dib.clrUsed())
               .arg(dib.clrImportant())
           + QStringLiteral("%1 %2 %3 %4 %5 ")
                 .arg(dib.xPPM())
                 .arg(dib.yPPM())
                 .arg(dib.fileType())
                 .arg(dib.sizeFileHeader())
                 .arg(dib.bitOffset())
           + QString::fromLatin1(infoOf(dib).toHex()) + ' ' + QString::fromLatin1(bitsOf(dib).toHex());
}

// The format-refusal message is this text followed directly by the path.
const QString kFormat = QStringLiteral("文件格式不支持：\n");

} // namespace

class TestRecDib : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void fileVariants_data()
    {
        QTest::addColumn<BmpShape>("shape");
        // infoBlock is the expected number of bytes between the 14-byte file header and the bits.
        // For example, an 8-bit image with 256 entries gives 40 + 256 * 4 = 1064, one with 16
        // entries gives 40 + 64, and a 10-byte gap gives 40 + 10 = 50.
        QTest::addColumn<int>("infoBlock");

        BmpShape rgb24;
        QTest::newRow("24-bit bottom-up, rows padded") << rgb24 << 40;
        BmpShape pal8{.width = 7, .height = 4, .bitCount = 8, .paletteEntries = 256};
        QTest::newRow("8-bit, 256-colour table") << pal8 << 1064;
        BmpShape pal8short{.width = 3, .height = 2, .bitCount = 8, .paletteEntries = 16};
        QTest::newRow("8-bit, 16 colours used") << pal8short << 40 + 64;
        BmpShape pal1{.width = 9, .height = 2, .bitCount = 1, .paletteEntries = 2};
        QTest::newRow("1-bit") << pal1 << 48;
        BmpShape topDown{.width = 4, .height = -3};
        QTest::newRow("24-bit top-down") << topDown << 40;
        BmpShape rgb32{.width = 2, .height = 2, .bitCount = 32};
        QTest::newRow("32-bit") << rgb32 << 40;
        BmpShape gap{.gapBytes = 10};
        QTest::newRow("gap before the bits belongs to the block") << gap << 50;
    }

    void fileVariants()
    {
        QFETCH(BmpShape, shape);
        QFETCH(int, infoBlock);
        const QByteArray bytes = test::bmpFile(shape);
        QTemporaryDir dir;
        const QString path = test::writeFileIn(dir.path(), "a.bmp", bytes);

        // Qt reads the same file, so the fixture is a real bitmap.
        QImage image(path, "BMP");
        // qAbs is needed because a negative height marks top-down rows.
        QCOMPARE(image.size(), QSize(shape.width, qAbs(shape.height)));

        RecDIB dib;
        QVERIFY(dib.createFromFile(path));
        QCOMPARE(dib.fileType(), quint16(19778));
        QCOMPARE(dib.width(), shape.width);
        QCOMPARE(dib.height(), shape.height);
        QCOMPARE(dib.bitCount(), quint16(shape.bitCount));
        QCOMPARE(dib.planes(), quint16(1));
        QCOMPARE(dib.sizeInfoHeader(), 40u);
        QCOMPARE(dib.xPPM(), 2835);
        // The bits start after the 14-byte file header and the whole info block, gap included.
        QCOMPARE(int(dib.bitOffset()), 14 + infoBlock);
        QCOMPARE(int(dib.sizeBitmapInfo()), infoBlock);
        QCOMPARE(infoOf(dib), bytes.mid(14, infoBlock));
        const QByteArray rows = test::bmpRows(shape);
        QCOMPARE(int(dib.sizeImage()), rows.size());
        // The bits equal the padded rows exactly, so nothing past the rows is counted.
        QCOMPARE(bitsOf(dib), rows);
        QVERIFY(dib.lastMessage().text.isEmpty());
    }

    void imageSizeZeroStandsForTheFileLength()
    {
        BmpShape shape{.width = 5, .height = 3, .sizeImage = 0u};
        const QByteArray bytes = test::bmpFile(shape);
        QTemporaryDir dir;
        const QString path = test::writeFileIn(dir.path(), "zero.bmp", bytes);

        RecDIB dib;
        QVERIFY(dib.createFromFile(path));
        // With a stored image size of 0, the image size becomes the file length. The bits are then
        // longer than the rows: the padded rows come first and zeros fill the rest.
        QCOMPARE(qsizetype(dib.sizeImage()), bytes.size());
        QCOMPARE(dib.sizeBits(), bytes.size());
        const QByteArray rows = test::bmpRows(shape);
        QCOMPARE(bitsOf(dib).left(rows.size()), rows);
        QCOMPARE(bitsOf(dib).mid(rows.size()), QByteArray(bytes.size() - rows.size(), '\0'));
    }

    void qtWrittenBitmap()
    {
        QImage image(6, 4, QImage::Format_RGB32);
        image.fill(QColor(10, 20, 30));
        image.setPixelColor(0, 0, QColor(200, 100, 50)); // top left
        QTemporaryDir dir;
        const QString path = dir.filePath("qt.bmp");
        QVERIFY(image.save(path, "BMP"));

        RecDIB dib;
        QVERIFY(dib.createFromFile(path));
        QCOMPARE(dib.width(), 6);
        QCOMPARE(qAbs(dib.height()), 4);
        const int bpp = dib.bitCount() / 8;
        // Each row is padded to a multiple of 4 bytes. For example, 6 pixels at 24 bits give (144
        // + 31) / 32 * 4 = 20 bytes, and at 32 bits they give 24.
        const int stride = (6 * dib.bitCount() + 31) / 32 * 4;
        // Bottom-up rows: the top-left pixel is in the last row, as B G R.
        const uchar *topLeft = dib.pointerToBits() + (dib.height() > 0 ? 3 * stride : 0);
        QCOMPARE(int(topLeft[0]), 50);
        QCOMPARE(int(topLeft[1]), 100);
        QCOMPARE(int(topLeft[2]), 200);
        // The next pixel's first byte is the fill colour's blue value, 30.
        QCOMPARE(int(topLeft[bpp]), 30);
    }

    // Headers that lie about the file: each is refused with the format
    // message, and an earlier load stays whole.
    void lyingFiles_data()
    {
        QTest::addColumn<QByteArray>("bytes");

        const BmpShape good;
        const QByteArray base = test::bmpFile(good);
        // Each helper patches one little-endian field in a copy of a valid file, so every row
        // breaks exactly one thing.
        auto with32 = [&](int pos, quint32 v) {
            QByteArray b = base;
            test::putLe32(b, pos, v);
            return b;
        };
        auto with16 = [&](int pos, quint16 v) {
            QByteArray b = base;
            test::putLe16(b, pos, v);
            return b;
        };

        QTest::newRow("signature M B") << with16(0, 0x424d);
        QTest::newRow("signature X Y") << with16(0, 0x5958);
        QTest::newRow("empty file") << QByteArray();
        QTest::newRow("file header only") << base.left(14);
        // 53 bytes is one short of the 14-byte and 40-byte headers together.
        QTest::newRow("information header cut") << base.left(53);
        QTest::newRow("offset past the end") << with32(10, quint32(base.size() + 1));
        QTest::newRow("offset 0xffffffff") << with32(10, 0xffffffffu);
        // An offset of 30 points inside the headers.
        QTest::newRow("offset inside the header") << with32(10, 30);
        QTest::newRow("header size 12") << with32(14, 12);
        QTest::newRow("header size past the offset") << with32(14, 124);
        QTest::newRow("header size 0xffffffff") << with32(14, 0xffffffffu);
        // An image size equal to the whole file cannot fit after the bits offset.
        QTest::newRow("image size past the end") << with32(34, quint32(base.size()));
        QTest::newRow("image size 0xffffffff") << with32(34, 0xffffffffu);
        QTest::newRow("rows past the end") << with32(22, 100);
        // Sizes at the 32-bit extremes; -2^31 has no positive counterpart.
        QTest::newRow("width 2^31-1") << with32(18, 0x7fffffffu);
        QTest::newRow("height -2^31") << with32(22, 0x80000000u);
        QTest::newRow("negative width") << with32(18, quint32(-5));
        QTest::newRow("zero height") << with32(22, 0);
        QTest::newRow("bit count 7") << with16(28, 7);
        QTest::newRow("bit count 0") << with16(28, 0);
        // Bit-field compression needs masks that this file does not contain.
        QTest::newRow("bit fields without masks") << with32(30, 3);
        QTest::newRow("truncated rows") << base.left(base.size() - 1);

        BmpShape pal{.width = 4, .height = 2, .bitCount = 8, .paletteEntries = 4};
        QByteArray palBytes = test::bmpFile(pal);
        // The shape has 4 colours, so colours used at 46 claims a table far longer than the file.
        test::putLe32(palBytes, 46, 0xffffffffu);
        QTest::newRow("colours used past the offset") << palBytes;
        palBytes = test::bmpFile(pal);
        // Zero colours used calls for a full 256-entry table for 8 bits, but the file holds only 4
        // entries.
        test::putLe32(palBytes, 46, 0);
        QTest::newRow("no colours used, table of 256 missing") << palBytes;
    }

    void lyingFiles()
    {
        QFETCH(QByteArray, bytes);
        QTemporaryDir dir;
        RecDIB dib;
        const BmpShape earlier{.width = 3, .height = 2, .bitCount = 8, .paletteEntries = 2};
        // A valid earlier load, so the snapshot shows whether the refused file changed anything.
        QVERIFY(dib.createFromFile(test::writeFileIn(dir.path(), "earlier.bmp", test::bmpFile(earlier))));
        const QString before = snapshot(dib);

        const QString path = test::writeFileIn(dir.path(), "bad.bmp", bytes);
        QVERIFY(!dib.createFromFile(path));
        QCOMPARE(dib.lastMessage().text, kFormat + path);
        // A format refusal carries the Information icon, unlike the missing-file case.
        QCOMPARE(dib.lastMessage().icon, RecDIB::Message::Icon::Information);
        QCOMPARE(snapshot(dib), before);
    }

    void missingFile()
    {
        QTemporaryDir dir;
        RecDIB dib;
        // A missing file and a directory both give the not-found text, the Error icon and no bits.
        for (const QString &path : {dir.filePath("nothing.bmp"), dir.path()}) {
            QVERIFY(!dib.createFromFile(path));
            QCOMPARE(dib.lastMessage().text, QStringLiteral("文件不存在：\n") + path);
            QCOMPARE(dib.lastMessage().icon, RecDIB::Message::Icon::Error);
            QVERIFY(dib.pointerToBits() == nullptr);
        }
    }

    // A file this user may not open: the load runs in a child of this
    // program under an unprivileged user.
    void fileWithoutPermission()
    {
        QTemporaryDir dir;
        // Others may search the directory, so the unprivileged child reaches the file, and the
        // file's cleared permissions make only the open fail.
        QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                              | QFileDevice::ReadOther | QFileDevice::ExeOther);
        const QString path = test::writeFileIn(dir.path(), "locked.bmp", test::bmpFile({}));
        QVERIFY(QFile::setPermissions(path, QFileDevice::Permissions()));
        const QStringList out = test::runThisProgramUnprivileged({"--load", path});
        // The child prints the icon number and the message text separated by a tab.
        QCOMPARE(out.size(), 2);
        const QString icon = out[0], text = out[1];
        QCOMPARE(text, QStringLiteral("文件正在使用中：\n") + path);
        QCOMPARE(icon, QString::number(int(RecDIB::Message::Icon::Error)));
    }

    void packedBitmaps_data()
    {
        QTest::addColumn<BmpShape>("shape");
        QTest::newRow("24-bit") << BmpShape{.width = 5, .height = 3};
        QTest::newRow("24-bit top-down") << BmpShape{.width = 2, .height = -2};
        QTest::newRow("16-bit") << BmpShape{.width = 3, .height = 3, .bitCount = 16};
        QTest::newRow("32-bit") << BmpShape{.width = 2, .height = 1, .bitCount = 32};
    }

    void packedBitmaps()
    {
        QFETCH(BmpShape, shape);
        // Bytes after the packed bitmap are extra, and the loader must not take them into the
        // bits.
        const QByteArray packed = test::packedDib(shape) + QByteArray(8, 'x'); // bytes after it are not taken
        RecDIB dib;
        QVERIFY(dib.createFromPackedDIBPointer(packed.constData(), packed.size()));
        const QByteArray rows = test::bmpRows(shape);
        QCOMPARE(dib.fileType(), quint16(19778));
        // A packed load builds its own file header: the bits offset is 14 + 40 = 54, and the file
        // size is the rows plus 54.
        QCOMPARE(dib.bitOffset(), 54u);
        QCOMPARE(qsizetype(dib.sizeFileHeader()), rows.size() + 54);
        QCOMPARE(dib.sizeBitmapInfo(), 40);
        QCOMPARE(infoOf(dib), packed.left(40));
        QCOMPARE(bitsOf(dib), rows);
        QCOMPARE(dib.width(), shape.width);
        QCOMPARE(dib.height(), shape.height);
    }

    void refusedPackedBitmaps_data()
    {
        QTest::addColumn<QByteArray>("packed");
        const QByteArray base = test::packedDib({});
        auto with32 = [&](int pos, quint32 v) {
            QByteArray b = base;
            test::putLe32(b, pos, v);
            return b;
        };

        QTest::newRow("8-bit with a colour table") << test::packedDib({.width = 4, .height = 2, .bitCount = 8});
        // Unlike file loads, a packed bitmap with an image size of 0 is refused.
        QTest::newRow("image size 0") << with32(20, 0);
        QTest::newRow("image size 2^31 (negative)") << with32(20, 0x80000000u);
        QTest::newRow("image size past the buffer") << with32(20, quint32(base.size()));
        QTest::newRow("rows past the buffer") << with32(8, 1000);
        QTest::newRow("width 2^31-1") << with32(4, 0x7fffffffu);
        QTest::newRow("bit fields: masks before the bits") << with32(16, 3);
        QTest::newRow("larger header") << test::packedDib({.headerSize = 108});
        QTest::newRow("shorter than a header") << base.left(39);
        QTest::newRow("header only") << base.left(40);
    }

    void refusedPackedBitmaps()
    {
        QFETCH(QByteArray, packed);
        RecDIB dib;
        const QByteArray good = test::packedDib({.width = 1, .height = 1, .bitCount = 32});
        QVERIFY(dib.createFromPackedDIBPointer(good.constData(), good.size()));
        const QString before = snapshot(dib);
        // A copy of exactly the given length, so a read past it is a read past the heap block.
        std::unique_ptr<char[]> exact(new char[packed.size() + 1]);
        std::copy(packed.begin(), packed.end(), exact.get());
        QVERIFY(!dib.createFromPackedDIBPointer(exact.get(), packed.size()));
        QCOMPARE(snapshot(dib), before);
        // Packed-buffer refusals set no message at all.
        QVERIFY(dib.lastMessage().text.isEmpty());
    }

    void nullPackedPointer()
    {
        RecDIB dib;
        // A null pointer is refused whatever length is passed, and no info block is left behind.
        QVERIFY(!dib.createFromPackedDIBPointer(nullptr, 100));
        QVERIFY(dib.pointerToBitmapInfo() == nullptr);
        QCOMPARE(dib.sizeBitmapInfo(), 0);
    }
};

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Child mode of fileWithoutPermission: load one file and print the message.
    if (argc == 3 && QByteArray(argv[1]) == "--load") {
        RecDIB dib;
        const bool ok = dib.createFromFile(QString::fromLocal8Bit(argv[2]));
        // Prints -1 on success, otherwise the icon's number, then a tab and the message text.
        QTextStream(stdout) << (ok ? -1 : int(dib.lastMessage().icon)) << '\t' << dib.lastMessage().text;
        return 0;
    }
    TestRecDib test;
    // Without --load, the program runs the test object normally.
    return QTest::qExec(&test, argc, argv);
}

#include "test_rec_dib.moc"
