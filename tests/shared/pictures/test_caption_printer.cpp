/*
 * Tests the caption printer in two layers: table-driven cases for its pure helpers (placing a
 * caption by position index, pulling a point back onto the canvas, reading a "flag|text" cell,
 * splitting text into lines), then whole runs of PrntTopBtmTxt on plain white JPEGs written to
 * temporary folders. Each whole run is judged by its outcome, the rectangles it reports as
 * printed, its labels, the dark pixels counted on the returned canvas or the saved file, and
 * whether the file's bytes changed. The program's main also serves as the child process that the
 * permission test starts under another user.
 */
#include "shared/pictures/caption_printer.h"

#include "test_support.h"

#include <QGuiApplication>
#include <QImageReader>
#include <QImageWriter>
#include <QTemporaryDir>
#include <QTest>
#include <QBuffer>

using namespace vtr;

namespace {

const QString kFont = QStringLiteral("Noto Sans CJK SC");

// Returns an empty array when the file can't be opened, so a file that vanished compares unequal
// to any earlier non-empty contents.
QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A white picture saved as JPEG.
QString whitePicture(const QTemporaryDir &dir, const QString &name, QSize size = {320, 120})
{
    // Returns an empty path if saving fails; the tests rely on a flat white JPEG having no pixel
    // below darkPixels' threshold, so any ink they find comes from a caption.
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    const QString path = dir.filePath(name);
    return image.save(path, "JPEG", 95) ? path : QString();
}

// Pixels clearly darker than the white ground inside a rectangle.
int darkPixels(const QImage &image, const QRect &area)
{
    int n = 0;
    // The area is first cut to the image, so rectangles reaching past its edges, such as {0, 80,
    // 320, 120}, can be passed; a pixel counts when its qGray value is below 128.
    const QRect r = area.intersected(image.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if (qGray(image.pixel(x, y)) < 128)
                ++n;
    return n;
}

CaptionStyle style(int size = 20)
{
    // The same font name and size appear twice, and 40 is the distance from the lower edge at
    // which the tests find the bottom caption (120 - 40, 300 - 40).
    return {kFont, size, kFont, size, 40, Qt::black};
}

CaptionRequest givenText(const QString &path, const QString &text)
{
    CaptionRequest r;
    r.source = CaptionSource::GivenText;
    r.picturePath = path;
    r.givenText = text;
    // The canvas matches the 320x120 default of whitePicture, so canvas and picture agree.
    r.canvasWidth = 320;
    r.canvasHeight = 120;
    r.style = style();
    return r;
}

} // namespace

class TestCaptionPrinter : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void positions_data()
    {
        // -100 is only a row marker, turned into an empty optional in positions(); -1 is a real
        // index and also centres.
        QTest::addColumn<int>("index"); // -100: no index could be read
        QTest::addColumn<QSize>("canvas");
        QTest::addColumn<QPoint>("at");

        // A 50x20 text leaves 150 pixels free across and 80 down, so centred x is 75, right x 150,
        // bottom y 80 and centred y 40.
        const QSize canvas(200, 100); // text 50 x 20 throughout
        QTest::newRow("0 top left") << 0 << canvas << QPoint(0, 0);
        QTest::newRow("1 top centre") << 1 << canvas << QPoint(75, 0);
        QTest::newRow("2 top right") << 2 << canvas << QPoint(150, 0);
        QTest::newRow("3 bottom left") << 3 << canvas << QPoint(0, 80);
        QTest::newRow("4 bottom centre") << 4 << canvas << QPoint(75, 80);
        QTest::newRow("5 bottom right") << 5 << canvas << QPoint(150, 80);
        QTest::newRow("6 centre") << 6 << canvas << QPoint(75, 40);
        QTest::newRow("-1 centre") << -1 << canvas << QPoint(75, 40);
        QTest::newRow("unreadable: top left") << -100 << canvas << QPoint(0, 0);
        // 201 wide leaves 151 free, half of it 75.5, expected as 76; for 203x101 the halves 76.5
        // and 40.5 are expected as 76 and 40, so a half goes to the even neighbour.
        QTest::newRow("half rounds to even, down") << 1 << QSize(201, 100) << QPoint(76, 0);
        QTest::newRow("half rounds to even, up") << 6 << QSize(203, 101) << QPoint(76, 40);
        // Right alignment is not clamped: 30 - 50 gives x = -20.
        QTest::newRow("text wider than the canvas") << 2 << QSize(30, 100) << QPoint(-20, 0);
    }

    void positions()
    {
        QFETCH(int, index);
        QFETCH(QSize, canvas);
        QFETCH(QPoint, at);
        const std::optional<int> position = index == -100 ? std::nullopt : std::optional<int>(index);
        QCOMPARE(positionedCaption(position, canvas, {50, 20}), at);
    }

    void clamps_data()
    {
        QTest::addColumn<QPoint>("at");
        QTest::addColumn<QPoint>("kept");
        // On a 200x100 canvas negative coordinates go to 0, a y equal to the height stays, a
        // larger y becomes 30 (30 percent of 100), and x is never pulled back from the right.
        QTest::newRow("inside") << QPoint(10, 20) << QPoint(10, 20);
        QTest::newRow("negative x") << QPoint(-20, 20) << QPoint(0, 20);
        QTest::newRow("negative y") << QPoint(10, -5) << QPoint(10, 0);
        QTest::newRow("y on the bottom edge stays") << QPoint(10, 100) << QPoint(10, 100);
        QTest::newRow("y below the canvas: 30 percent") << QPoint(10, 101) << QPoint(10, 30);
        QTest::newRow("x beyond the width stays") << QPoint(500, 0) << QPoint(500, 0);
    }

    void clamps()
    {
        QFETCH(QPoint, at);
        QFETCH(QPoint, kept);
        QCOMPARE(clampedCaption(at, {200, 100}), kept);
    }

    void cells_data()
    {
        QTest::addColumn<QString>("cell");
        QTest::addColumn<bool>("parsed");
        QTest::addColumn<bool>("print");
        QTest::addColumn<QString>("text");
        // A cell splits at its first bar only; print is true only when the part before it is
        // exactly "1", and a cell without a bar yields no value.
        QTest::newRow("flag 1") << "1|标题" << true << true << "标题";
        QTest::newRow("flag 0") << "0|标题" << true << false << "标题";
        QTest::newRow("bars after the first belong to the caption") << "1|a|b" << true << true << "a|b";
        QTest::newRow("empty flag") << "|x" << true << false << "x";
        QTest::newRow("flag 11 is not 1") << "11|x" << true << false << "x";
        QTest::newRow("no bar") << "1标题" << false << false << "";
        QTest::newRow("empty cell") << "" << false << false << "";
    }

    void cells()
    {
        QFETCH(QString, cell);
        QFETCH(bool, parsed);
        QFETCH(bool, print);
        QFETCH(QString, text);
        const auto c = parseCaptionCell(cell);
        QCOMPARE(c.has_value(), parsed);
        if (c) {
            QCOMPARE(c->print, print);
            QCOMPARE(c->text, text);
        }
    }

    void lines_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("lines");
        // Breaks are CRLF or LF; a final break ends the last line without adding an empty one, so
        // "\r\n" alone is one empty line and "" is no line.
        QTest::newRow("final break") << "a\r\nb\r\nc\r\n" << QStringList{"a", "b", "c"};
        QTest::newRow("no final break keeps the last line") << "a\r\nb\r\nc" << QStringList{"a", "b", "c"};
        QTest::newRow("line feeds only") << "a\nb" << QStringList{"a", "b"};
        QTest::newRow("empty line inside is kept") << "a\r\n\r\nb" << QStringList{"a", "", "b"};
        QTest::newRow("empty") << "" << QStringList{};
        QTest::newRow("break only") << "\r\n" << QStringList{""};
    }

    void lines()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, lines);
        QCOMPARE(captionLines(text), lines);
    }

    // Measuring loads the picture, prints nothing and leaves the file alone;
    // the place is centred in the given width and sits on the bottom band.
    void measureOnly()
    {
        QTemporaryDir dir;
        const QString path = whitePicture(dir, "m.jpg");
        const QByteArray before = fileBytes(path);
        // The request's 500x300 canvas differs from the 320x120 picture, so the returned canvas
        // size shows the picture itself was loaded.
        CaptionRequest r = givenText(path, QStringLiteral("一段说明文字"));
        r.measureOnly = true;
        r.canvasWidth = 500;
        r.canvasHeight = 300;

        const CaptionResult small = PrntTopBtmTxt(r);
        QCOMPARE(small.outcome, CaptionResult::Outcome::Measured);
        // The measured point sits 40 above the bottom of the requested canvas, not of the picture.
        QCOMPARE(small.measured.y(), 300 - 40);
        const int width = captionExtent(r.givenText, kFont, 20).width();
        QVERIFY(width > 40);
        // Centring in 500 means 2x + width = 500; the one-pixel slack allows for an odd free
        // width.
        QVERIFY(qAbs(2 * small.measured.x() + width - 500) <= 1);
        QVERIFY(small.printed.isEmpty());
        QCOMPARE(small.canvas.size(), QSize(320, 120));
        QCOMPARE(darkPixels(small.canvas, small.canvas.rect()), 0);
        QVERIFY(!small.bottomLabel);

        // A bigger font widens the text, so centring must start it further left; this shows
        // measuring uses the bottom font size.
        r.style.bottomFontSize = 40; // a larger caption starts further left
        const CaptionResult large = PrntTopBtmTxt(r);
        QVERIFY(large.measured.x() < small.measured.x());
        QCOMPARE(fileBytes(path), before);
    }

    void givenTextIsPrintedAndSavedAsJpeg()
    {
        QTemporaryDir dir;
        // The name holds ".png" before its final ".jpg"; the saved file must still read back as
        // JPEG.
        const QString path = whitePicture(dir, "g.png.jpg");
        // The trailing line feed is dropped from the label and adds no second printed line.
        const CaptionResult result = PrntTopBtmTxt(givenText(path, QStringLiteral("字幕文字\n")));
        QCOMPARE(result.outcome, CaptionResult::Outcome::Saved);
        QCOMPARE(result.bottomLabel.value_or(QString()), QStringLiteral("字幕文字"));
        QCOMPARE(result.printed.size(), 1);
        // The single rectangle starts at 120 - 40 = 80, in the bottom band.
        QCOMPARE(result.printed[0].top(), 120 - 40);

        QImageReader reader(path);
        QCOMPARE(reader.format(), QByteArray("jpeg"));
        const QImage saved = reader.read();
        QCOMPARE(saved.size(), QSize(320, 120));
        // Ink in the bottom band around the centre, none above it.
        QVERIFY(darkPixels(saved, {100, 80, 120, 40}) > 30);
        QCOMPARE(darkPixels(saved, {0, 0, 320, 75}), 0);
        // No ink in the band's left 60 columns shows the text is centred, not left-aligned.
        QCOMPARE(darkPixels(saved, {0, 80, 60, 40}), 0);

        // Quality 92: the file is exactly what that quality makes of the canvas.
        QBuffer again;
        again.open(QIODevice::WriteOnly);
        QImageWriter writer(&again, "jpeg");
        writer.setQuality(92);
        QVERIFY(writer.write(result.canvas));
        QCOMPARE(fileBytes(path), again.data());
        // Only the picture remains in the folder: no temporary or extra file is left beside it.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"g.png.jpg"});
    }

    void gridCaptions()
    {
        QTemporaryDir dir;
        const QString path = whitePicture(dir, "grid.jpg");
        const QByteArray before = fileBytes(path);
        CaptionRequest r;
        r.picturePath = path;
        r.canvasWidth = 320;
        r.canvasHeight = 120;
        r.style = style();
        // The top cell prints because its flag is 1; flag 0 keeps the bottom cell off the canvas
        // and out of the labels.
        r.topCell = QStringLiteral("1|标题");
        r.bottomCell = QStringLiteral("0|底部");

        CaptionResult result = PrntTopBtmTxt(r);
        // Printed rather than Saved: grid captions are drawn only on the returned canvas.
        QCOMPARE(result.outcome, CaptionResult::Outcome::Printed);
        QCOMPARE(result.printed.size(), 1);
        const QRect title = result.printed[0];
        QCOMPARE(title.top(), 0);
        // The title is centred across the 320 pixels within one pixel, at the very top.
        QVERIFY(qAbs(title.left() * 2 + title.width() - 320) <= 1);
        QVERIFY(darkPixels(result.canvas, title) > 20);
        // No ink below the title, so the bottom cell really was skipped.
        QCOMPARE(darkPixels(result.canvas, {0, title.bottom() + 1, 320, 120}), 0);
        QCOMPARE(result.topLabel.value_or(QString()), QStringLiteral("标题"));
        QVERIFY(!result.bottomLabel);
        QCOMPARE(fileBytes(path), before); // grid captions are never saved

        r.bottomCell = QStringLiteral("1|底部\n");
        result = PrntTopBtmTxt(r);
        QCOMPARE(result.printed.size(), 2);
        // The bottom caption starts at 80 = 120 - 40, as for given text, and its label loses the
        // trailing line feed.
        QCOMPARE(result.printed[1].top(), 80);
        QVERIFY(darkPixels(result.canvas, {0, 80, 320, 40}) > 20);
        QCOMPARE(result.bottomLabel.value_or(QString()), QStringLiteral("底部"));

        // Neither cell has a bar, so neither parses: NothingToPrint with a clean canvas and an
        // unchanged file.
        r.topCell = QStringLiteral("1标题");
        r.bottomCell = QStringLiteral("底部");
        result = PrntTopBtmTxt(r);
        QCOMPARE(result.outcome, CaptionResult::Outcome::NothingToPrint);
        QCOMPARE(darkPixels(result.canvas, result.canvas.rect()), 0);
        QCOMPARE(fileBytes(path), before);
    }

    void captionLinesFromTheOptions_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("position");
        // Three lines with and without a final break must both give three printed lines; positions
        // 4 and 6 check that the block still fits a 200-pixel-high picture.
        QTest::newRow("top left, final break") << "甲\r\n乙\r\n丙\r\n" << 0;
        QTest::newRow("top left, no final break") << "甲\r\n乙\r\n丙" << 0;
        QTest::newRow("bottom centre stays on the picture") << "甲\r\n乙\r\n丙\r\n" << 4;
        QTest::newRow("centre") << "甲\r\n乙\r\n丙\r\n" << 6;
    }

    void captionLinesFromTheOptions()
    {
        QFETCH(QString, text);
        QFETCH(int, position);
        QTemporaryDir dir;
        const QString path = whitePicture(dir, "lines.jpg", {200, 200});
        CaptionRequest r;
        // With appendLines set the text comes from optionLines, and each line gets its own
        // rectangle.
        r.source = CaptionSource::Lines;
        r.picturePath = path;
        r.appendLines = true;
        r.optionLines = text;
        r.position = position;
        r.style = style(12);
        const CaptionResult result = PrntTopBtmTxt(r);
        QCOMPARE(result.outcome, CaptionResult::Outcome::Saved);
        QCOMPARE(result.printed.size(), 3);
        // Lines stack with no gap: each starts one line height below the one before.
        const int h = result.printed[0].height();
        for (int k = 1; k < 3; ++k)
            QCOMPARE(result.printed[k].top(), result.printed[0].top() + k * h);
        // At the top-left position the first line starts 5 pixels down, not at 0.
        if (position == 0)
            QCOMPARE(result.printed[0].top(), 5);
        // The third line ends inside the 200 rows, for bottom and centre positions too.
        QVERIFY(result.printed[2].bottom() < 200);
        const QImage saved(path);
        for (const QRect &line : result.printed)
            QVERIFY(darkPixels(saved, line) > 5);
    }

    void selectedEntryWithLineMarks()
    {
        QTemporaryDir dir;
        const QString path = whitePicture(dir, "entry.jpg", {200, 200});
        CaptionRequest r;
        r.source = CaptionSource::Lines;
        r.picturePath = path;
        // The literal marker "CrLf" in the selected entry becomes a real "\r\n" in the label.
        r.selectedEntry = QStringLiteral("第一行CrLf第二行");
        r.position = 3;
        r.style = style(12);
        const CaptionResult result = PrntTopBtmTxt(r);
        QCOMPARE(result.outcome, CaptionResult::Outcome::Saved);
        QCOMPARE(result.bottomLabel.value_or(QString()), QStringLiteral("第一行\r\n第二行"));
        QCOMPARE(result.printed.size(), 1);
        // Both lines of the entry come back as one rectangle anchored at column 0 and row 199 for
        // position 3, at least about two line heights tall.
        const QRect block = result.printed[0];
        QCOMPARE(block.left(), 0);
        QCOMPARE(block.bottom(), 199);
        QVERIFY(block.height() > 2 * captionExtent(QStringLiteral("第一行"), kFont, 12).height() - 2);
    }

    void missingPicture()
    {
        QTemporaryDir dir;
        const CaptionResult result = PrntTopBtmTxt(givenText(dir.filePath("none.jpg"), "x"));
        QCOMPARE(result.outcome, CaptionResult::Outcome::NoPicture);
        QVERIFY(result.printed.isEmpty());
        // The missing picture is not created: the folder stays empty.
        QVERIFY(QDir(dir.path()).isEmpty());
        // A file that is not a picture is not replaced either.
        QFile bad(dir.filePath("bad.jpg"));
        QVERIFY(bad.open(QIODevice::WriteOnly));
        bad.write("not a picture");
        bad.close();
        // Content that does not load as a picture counts as no picture, and its bytes are left as
        // they were.
        QCOMPARE(PrntTopBtmTxt(givenText(bad.fileName(), "x")).outcome, CaptionResult::Outcome::NoPicture);
        QCOMPARE(fileBytes(bad.fileName()), QByteArray("not a picture"));
    }

    // A folder this user may not write: the save fails, is reported, and the
    // picture stays as it was. The print runs in a child of this program
    // under an unprivileged user.
    void failedSaveKeepsThePicture()
    {
        QTemporaryDir dir;
        const QString path = whitePicture(dir, "keep.jpg");
        const QByteArray before = fileBytes(path);
        // The folder loses write permission for everyone, so the child's save can neither create
        // nor replace files in it.
        QVERIFY(QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner
                                                      | QFileDevice::ReadOther | QFileDevice::ExeOther));
        // The child runs this same program in --print mode and its output comes back as two
        // fields, outcome and message.
        const QStringList out = test::runThisProgramUnprivileged({"--print", path});
        QCOMPARE(out.size(), 2);
        const QString outcome = out[0], message = out[1];
        // Write permission returns before any comparison, since a failing QCOMPARE returns at once
        // and the folder's files could then not be removed.
        QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        QCOMPARE(outcome, QString::number(int(CaptionResult::Outcome::SaveFailed)));
        // The message is the fixed text, a line break, then the picture's path.
        QCOMPARE(message, QStringLiteral("图片保存失败：\n") + path);
        QCOMPARE(fileBytes(path), before);
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"keep.jpg"});
    }
};

int main(int argc, char **argv)
{
    // A QGuiApplication rather than a core one, since captions are measured and drawn with fonts.
    QGuiApplication app(argc, argv);
    // Child mode of failedSaveKeepsThePicture: print a caption and report.
    if (argc == 3 && QByteArray(argv[1]) == "--print") {
        // The child takes exactly one argument after --print, the picture path; it writes the
        // outcome as an integer, a tab and the message, and exits with 0 whatever the outcome, so
        // the parent judges only the output.
        const CaptionResult result = PrntTopBtmTxt(givenText(QString::fromLocal8Bit(argv[2]), "x"));
        QTextStream(stdout) << int(result.outcome) << '\t' << result.message;
        return 0;
    }
    // main is written by hand instead of a QTest macro so child mode is checked before any test
    // runs.
    TestCaptionPrinter test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_caption_printer.moc"
