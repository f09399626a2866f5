/*
 * Tests the picture composer by writing fixtures once into a temporary folder shared by every test
 * slot, calling ComposePngFrame, SaveImageAs or saveColourBlock, and reading the result back with
 * QImage to check its size and the colour or alpha of chosen pixels. Failing calls are judged by
 * the output file: a file left at the output path beforehand must be gone afterwards.
 */
#include "shared/pictures/picture_compose.h"

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>

using namespace vtr;

namespace {

// A 200x100 picture: left half opaque red, right half fully transparent,
// with a half-transparent blue stripe across the middle of the left half.
QImage halfTransparent()
{
    // Filled transparent first so the right half keeps alpha 0.
    QImage image(200, 100, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.fillRect(0, 0, 100, 100, QColor(255, 0, 0));
    // Source mode writes the stripe's alpha 128 into the pixels instead of blending it over the
    // red, so the stripe itself is half transparent.
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.fillRect(0, 40, 100, 20, QColor(0, 0, 255, 128));
    return image;
}

QImage solid(int w, int h, QColor colour)
{
    QImage image(w, h, QImage::Format_ARGB32);
    image.fill(colour);
    return image;
}

QColor at(const QImage &image, int x, int y)
{
    return image.pixelColor(x, y);
}

} // namespace

class TestPictureCompose : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void onePictureScaledIntoItsBox();
    void anyPictureFormatScales_data();
    void anyPictureFormatScales();
    void twoPicturesOnATransparentFrame();
    void failuresLeaveNoFile_data();
    void failuresLeaveNoFile();
    void saveFormats();
    void colourBlock();

private:
    // Every file lives in m_dir, which lasts as long as the test object, so the fixtures from
    // initTestCase are there for each slot.
    QString path(const QString &name) const { return m_dir.filePath(name); }
    QTemporaryDir m_dir;
};

void TestPictureCompose::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QVERIFY(halfTransparent().save(path(QStringLiteral("half.png"))));
    QVERIFY(solid(40, 30, Qt::blue).save(path(QStringLiteral("blue.png"))));
    QVERIFY(solid(80, 60, Qt::green).save(path(QStringLiteral("green.png"))));
    // Bytes no image reader accepts; the file is closed, and its bytes written, when broken goes
    // out of scope.
    QFile broken(path(QStringLiteral("broken.png")));
    QVERIFY(broken.open(QIODevice::WriteOnly));
    broken.write("not a picture at all");
}

void TestPictureCompose::onePictureScaledIntoItsBox()
{
    const QString out = path(QStringLiteral("Png.png"));
    // 200x100 into 100x50 is exactly half size, so stripe rows 40 to 59 land at rows 20 to 29 and
    // the red half at columns 0 to 49.
    QVERIFY(ComposePngFrame(out, path(QStringLiteral("half.png")), QSize(100, 50)));
    const QImage image(out);
    QCOMPARE(image.size(), QSize(100, 50));
    QVERIFY(image.hasAlphaChannel());
    // The whole picture at half size: red on the left, untouched transparency on the right.
    QCOMPARE(at(image, 10, 5), QColor(255, 0, 0));
    QCOMPARE(at(image, 40, 45).alpha(), 255);
    QCOMPARE(at(image, 75, 25).alpha(), 0);
    QCOMPARE(at(image, 99, 49).alpha(), 0);
    // The half-transparent stripe stays half transparent.
    const QColor stripe = at(image, 25, 25);
    // The 2-step tolerance allows for rounding when a half-transparent pixel is scaled.
    QVERIFY2(std::abs(stripe.alpha() - 128) <= 2, qPrintable(QString::number(stripe.alpha())));
    QVERIFY(stripe.blue() > 200 && stripe.red() < 30);
    QCOMPARE(pictureSize(out), QSize(100, 50));
}

void TestPictureCompose::anyPictureFormatScales_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QByteArray>("format");
    QTest::newRow("bmp") << "pic.bmp" << QByteArray("BMP");
    QTest::newRow("jpeg") << "pic.jpg" << QByteArray("JPEG");
    QTest::newRow("upper-case PNG") << "pic.PNG" << QByteArray("PNG");
}

void TestPictureCompose::anyPictureFormatScales()
{
    QFETCH(QString, file);
    QFETCH(QByteArray, format);
    // Converted to RGB32 first because BMP and JPEG keep no alpha; the red tolerance of 12 below
    // covers JPEG loss.
    QVERIFY(solid(64, 64, QColor(200, 0, 0)).convertToFormat(QImage::Format_RGB32).save(path(file), format));
    const QString out = path(QStringLiteral("scaled.png"));
    QVERIFY(ComposePngFrame(out, path(file), QSize(16, 8)));
    const QImage image(out);
    QCOMPARE(image.size(), QSize(16, 8));
    QVERIFY(std::abs(at(image, 8, 4).red() - 200) < 12);
    QCOMPARE(at(image, 8, 4).alpha(), 255);
}

void TestPictureCompose::twoPicturesOnATransparentFrame()
{
    const QString out = path(QStringLiteral("two.png"));
    // Rectangles are in frame pixels; the frame starts fully transparent, so alpha 0 marks where
    // no picture drew.
    const QList<PlacedPicture> pictures = {
        {path(QStringLiteral("blue.png")), QRect(10, 10, 40, 30)},
        // Reaches past the right and bottom edges of the frame.
        {path(QStringLiteral("green.png")), QRect(290, 220, 80, 60)},
        // Larger than its rectangle: cut at the rectangle's edges.
        {path(QStringLiteral("green.png")), QRect(100, 100, 30, 20)},
    };
    QVERIFY(ComposePngFrame(out, QSize(320, 240), pictures));
    const QImage image(out);
    QCOMPARE(image.size(), QSize(320, 240));
    QCOMPARE(at(image, 5, 5).alpha(), 0);
    QCOMPARE(at(image, 10, 10), QColor(Qt::blue));
    QCOMPARE(at(image, 49, 39), QColor(Qt::blue));
    // The blue picture fills exactly its 40x30 rectangle, from (10, 10) to (49, 39); one pixel
    // further is untouched.
    QCOMPARE(at(image, 50, 40).alpha(), 0);
    // The green picture at (290, 220) is cut at the frame's edge, its last pixel being (319, 239).
    QCOMPARE(at(image, 319, 239), QColor(Qt::green));
    QCOMPARE(at(image, 289, 219).alpha(), 0);
    // The third picture ends at (129, 119), the last pixel of its 30x20 rectangle; to the right
    // and below stays transparent.
    QCOMPARE(at(image, 129, 119), QColor(Qt::green));
    QCOMPARE(at(image, 130, 110).alpha(), 0);
    QCOMPARE(at(image, 110, 120).alpha(), 0);
}

void TestPictureCompose::failuresLeaveNoFile_data()
{
    QTest::addColumn<QString>("picture");
    QTest::addColumn<QSize>("canvas");
    QTest::addColumn<bool>("twoPictures");
    QTest::newRow("missing picture") << "nothing.png" << QSize(100, 50) << false;
    QTest::newRow("not a picture") << "broken.png" << QSize(100, 50) << false;
    // Besides unreadable pictures, a zero-wide box and a 100000x100000 box make the call fail.
    QTest::newRow("empty box") << "half.png" << QSize(0, 50) << false;
    QTest::newRow("absurd box") << "half.png" << QSize(100000, 100000) << false;
    QTest::newRow("two pictures, second missing") << "nothing.png" << QSize(320, 240) << true;
    QTest::newRow("two pictures, second broken") << "broken.png" << QSize(320, 240) << true;
}

void TestPictureCompose::failuresLeaveNoFile()
{
    QFETCH(QString, picture);
    QFETCH(QSize, canvas);
    QFETCH(bool, twoPictures);
    // An earlier job's picture at the output path must not survive a failure.
    const QString out = path(QStringLiteral("stale.png"));
    // A magenta picture is saved at the output path first; a failing compose must delete it rather
    // than leave it standing.
    QVERIFY(solid(10, 10, Qt::magenta).save(out));
    // In the two-picture case the first picture is always valid, so only the second can make the
    // call fail.
    const bool ok = twoPictures ? ComposePngFrame(out, canvas,
                                                  {{path(QStringLiteral("blue.png")), QRect(0, 0, 40, 30)},
                                                   {path(picture), QRect(50, 50, 40, 30)}})
                                : ComposePngFrame(out, path(picture), canvas);
    QVERIFY(!ok);
    QVERIFY(!QFile::exists(out));
}

void TestPictureCompose::saveFormats()
{
    // A null image is refused and creates no file; a path into a missing folder is refused too.
    QVERIFY(!SaveImageAs(QImage(), path(QStringLiteral("null.png")), ImageFormat::Png));
    QVERIFY(!QFile::exists(path(QStringLiteral("null.png"))));
    QVERIFY(!SaveImageAs(solid(4, 4, Qt::red), path(QStringLiteral("no/such/folder/x.png")), ImageFormat::Png));

    const QImage picture = solid(8, 6, QColor(10, 200, 30));
    for (const auto &[name, format] : {std::pair{"s.bmp", ImageFormat::Bmp}, std::pair{"s.jpg", ImageFormat::Jpeg},
                                       std::pair{"s.png", ImageFormat::Png}}) {
        const QString file = path(QString::fromLatin1(name));
        // Each format at quality 95 must read back at 8x6 with green within 10 of 200, a margin
        // for JPEG loss.
        QVERIFY(SaveImageAs(picture, file, format, 95));
        const QImage back(file);
        QCOMPARE(back.size(), QSize(8, 6));
        QVERIFY(std::abs(back.pixelColor(4, 3).green() - 200) < 10);
    }
}

void TestPictureCompose::colourBlock()
{
    const QString block = path(QStringLiteral("SY.bmp"));
    QVERIFY(saveColourBlock(block, QColor(255, 0, 0), QSize(64, 64), ImageFormat::Bmp));
    QCOMPARE(QImage(block).pixelColor(31, 31), QColor(255, 0, 0));
    // An invalid colour fails and also removes the block saved just before at the same path.
    QVERIFY(!saveColourBlock(block, QColor(), QSize(64, 64), ImageFormat::Bmp));
    QVERIFY(!QFile::exists(block));
}

QTEST_GUILESS_MAIN(TestPictureCompose)
#include "test_picture_compose.moc"
