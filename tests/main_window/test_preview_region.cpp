/*
 * Drives the preview-region arithmetic on plain values. A frame size is fitted into the preview
 * box, and a mouse drag becomes a rectangle. The rectangle becomes percentages of the box, and
 * those become crop margins in percent or in pixels. Typed percentages map back to a rectangle,
 * and an angle gives the end of a direction line. No widget is built, hence QTEST_GUILESS_MAIN.
 */
#include "main_window/preview_region.h"

#include <QTest>

using namespace vtr;

// Registers RegionPercent with the meta-type system so that it can serve as a QTest data column.
Q_DECLARE_METATYPE(vtr::RegionPercent)

namespace {
// Order left, top, width, height, matching the RegionPercent literals in the data rows.
QList<double> values(const RegionPercent &r)
{
    return {r.left, r.top, r.width, r.height};
}
// Order top, bottom, left, right, matching the expected margin lists.
QList<double> values(const CropMargins &m)
{
    return {m.top, m.bottom, m.left, m.right};
}
// Compares element by element within 1e-9, because the values come from floating-point division;
// lists of different lengths never compare equal.
bool same(const QList<double> &a, const QList<double> &b)
{
    for (qsizetype i = 0; i < a.size(); ++i)
        if (std::abs(a[i] - b[i]) > 1e-9)
            return false;
    return a.size() == b.size();
}
} // namespace

class TestPreviewRegion : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void fittedSize_data();
    void fittedSize();
    void dragsInEveryDirection_data();
    void dragsInEveryDirection();
    void regionToValues_data();
    void regionToValues();
    void typedValuesPlaceTheRectangle();
    void directionLine();
};

void TestPreviewRegion::fittedSize_data()
{
    QTest::addColumn<QSize>("frame");
    QTest::addColumn<QSize>("box");
    // The box is at most 410 wide and 450 high: 1080 * 410 / 1920 = 230.625 rounds to 231, and in
    // the portrait row the height limits it, so 1080 * 450 / 1920 = 253.125 gives 253.
    QTest::newRow("1920x1080") << QSize(1920, 1080) << QSize(410, 231);
    QTest::newRow("portrait 1080x1920") << QSize(1080, 1920) << QSize(253, 450);
    // Halves round to even: 307.5 goes up to 308, and 230.5 goes down to 230.
    QTest::newRow("640x480: 307.5 to even") << QSize(640, 480) << QSize(410, 308);
    QTest::newRow("820x461: 230.5 to even") << QSize(820, 461) << QSize(410, 230);
    // Frames already inside 410 by 450 keep their size, and a 0.041-pixel height is raised to 1.
    QTest::newRow("fits: never enlarged") << QSize(320, 240) << QSize(320, 240);
    QTest::newRow("400x300 stays") << QSize(400, 300) << QSize(400, 300);
    QTest::newRow("a sliver stays one pixel high") << QSize(100000, 10) << QSize(410, 1);
    // Any zero side gives an invalid QSize.
    QTest::newRow("audio: no size") << QSize(0, 0) << QSize();
    QTest::newRow("no height") << QSize(640, 0) << QSize();
}

void TestPreviewRegion::fittedSize()
{
    QFETCH(QSize, frame);
    QFETCH(QSize, box);
    QCOMPARE(fittedPreviewSize(frame.width(), frame.height()), box);
}

void TestPreviewRegion::dragsInEveryDirection_data()
{
    QTest::addColumn<QPointF>("from");
    QTest::addColumn<QPointF>("to");
    QTest::newRow("down right") << QPointF(100, 50) << QPointF(200, 150);
    QTest::newRow("up left") << QPointF(200, 150) << QPointF(100, 50);
    QTest::newRow("down left") << QPointF(200, 50) << QPointF(100, 150);
    QTest::newRow("up right") << QPointF(100, 150) << QPointF(200, 50);
}

void TestPreviewRegion::dragsInEveryDirection()
{
    QFETCH(QPointF, from);
    QFETCH(QPointF, to);
    // All four drag directions give the same normalised rectangle.
    QCOMPARE(dragRectangle(from, to), QRectF(100, 50, 100, 100));
    // Rounds each coordinate to the nearest whole number, halves to even: 100.5 gives 100 and 49.5
    // gives 50.
    QCOMPARE(anchorPoint(QPointF(100.5, 49.5)), QPointF(100, 50));
}

void TestPreviewRegion::regionToValues_data()
{
    QTest::addColumn<QRectF>("rect");
    QTest::addColumn<QSize>("box");
    QTest::addColumn<RegionPercent>("percent");
    QTest::addColumn<QSize>("frame");
    QTest::addColumn<QList<double>>("percentMargins");
    QTest::addColumn<QList<double>>("pixelMargins");

    // Percentages are kept to three decimals: 41/410 = 10, 23/231 = 9.957, 123/410 = 30, 115/231 =
    // 49.784. Bottom is 100 - 9.957 - 49.784 = 40.259 and right is 60. In pixels, 9.957% of 1080 =
    // 107.5356.
    QTest::newRow("example on 1920x1080")
        << QRectF(41, 23, 123, 115) << QSize(410, 231) << RegionPercent{10, 9.957, 30, 49.784} << QSize(1920, 1080)
        << QList<double>{9.957, 40.259, 10, 60} << QList<double>{107.5356, 434.7972, 192, 1152};
    QTest::newRow("whole box") << QRectF(0, 0, 320, 240) << QSize(320, 240) << RegionPercent{0, 0, 100, 100}
                               << QSize(320, 240) << QList<double>{0, 0, 0, 0} << QList<double>{0, 0, 0, 0};
    // Clipped to the box: 160 to 460 becomes 160 to 320, so the width is 50%.
    QTest::newRow("dragged past the right and bottom")
        << QRectF(160, 120, 300, 300) << QSize(320, 240) << RegionPercent{50, 50, 50, 50} << QSize(640, 480)
        << QList<double>{50, 0, 50, 0} << QList<double>{240, 0, 320, 0};
    // -50 to 80 clips to 0 to 80, and 80/320 = 25%; -20 to 60 clips to 0 to 60, and 60/240 = 25%.
    QTest::newRow("dragged past the left and top")
        << QRectF(-50, -20, 130, 80) << QSize(320, 240) << RegionPercent{0, 0, 25, 25} << QSize(640, 480)
        << QList<double>{0, 75, 0, 75} << QList<double>{0, 360, 0, 480};
    QTest::newRow("wholly outside") << QRectF(400, 300, 20, 20) << QSize(320, 240) << RegionPercent{100, 100, 0, 0}
                                    << QSize(640, 480) << QList<double>{100, 0, 100, 0}
                                    << QList<double>{480, 0, 640, 0};
    // With no frame size, the percent margins still follow the box while the pixel margins are all
    // 0.
    QTest::newRow("audio row: pixel margins 0")
        << QRectF(10, 10, 100, 100) << QSize(410, 231) << RegionPercent{2.439, 4.329, 24.39, 43.29} << QSize(0, 0)
        << QList<double>{4.329, 52.381, 2.439, 73.171} << QList<double>{0, 0, 0, 0};
    // An invalid box gives all-zero percentages, so the whole frame ends up in the bottom and
    // right margins.
    QTest::newRow("no box yet") << QRectF(10, 10, 100, 100) << QSize() << RegionPercent{0, 0, 0, 0} << QSize(640, 480)
                                << QList<double>{0, 100, 0, 100} << QList<double>{0, 480, 0, 640};
}

void TestPreviewRegion::regionToValues()
{
    QFETCH(QRectF, rect);
    QFETCH(QSize, box);
    QFETCH(RegionPercent, percent);
    QFETCH(QSize, frame);
    QFETCH(QList<double>, percentMargins);
    QFETCH(QList<double>, pixelMargins);
    const RegionPercent got = regionPercent(rect, box);
    QVERIFY2(same(values(got), values(percent)),
             qPrintable(QStringLiteral("%1 %2 %3 %4").arg(got.left).arg(got.top).arg(got.width).arg(got.height)));
    // Every percentage stays within 0 to 100, even for rectangles that reach past the box.
    for (const double v : values(got))
        QVERIFY(v >= 0 && v <= 100);
    QVERIFY(same(values(cropMargins(got, true, frame.width(), frame.height())), percentMargins));
    const CropMargins px = cropMargins(got, false, frame.width(), frame.height());
    QVERIFY2(same(values(px), pixelMargins),
             qPrintable(QStringLiteral("%1 %2 %3 %4").arg(px.top).arg(px.bottom).arg(px.left).arg(px.right)));
    // Pixel margins on an axis never add up to more than that frame side, and a zero frame counts
    // as 0.
    QVERIFY(px.top + px.bottom <= std::max(0, frame.height()) + 1e-9);
    QVERIFY(px.left + px.right <= std::max(0, frame.width()) + 1e-9);
}

void TestPreviewRegion::typedValuesPlaceTheRectangle()
{
    // Inverse of the first regionToValues row: 9.957% of 231 = 23.00067, so the rounding moves the
    // edge by well under a pixel.
    const QRectF r = rectFromPercent({10, 9.957, 30, 49.784}, QSize(410, 231));
    QCOMPARE(r.left(), 41.0);
    QVERIFY(std::abs(r.top() - 23.00067) < 1e-5);
    QCOMPARE(r.width(), 123.0);
    QVERIFY(std::abs(r.height() - 115.00104) < 1e-5);
    // A box that holds no number while the user types counts as 0.
    QCOMPARE(rectFromPercent({qQNaN(), 0, 50, 50}, QSize(100, 100)), QRectF(0, 0, 50, 50));
}

void TestPreviewRegion::directionLine()
{
    const QSize box(410, 231);
    // Negative angles point down and positive ones up, because screen y grows downward; x is the
    // box width times the cosine.
    const QPointF down = directionLineEnd(-30, box);
    QVERIFY(down.x() > 0 && down.y() > 0); // down to the right
    QVERIFY(std::abs(down.x() - 410 * std::cos(30 * 3.14159 / 180)) < 1e-9);
    const QPointF up = directionLineEnd(45, box);
    QVERIFY(up.x() > 0 && up.y() < 0); // up to the right
    QCOMPARE(directionLineEnd(0, box), QPointF(410, 0));
    // A NaN angle counts as 0, giving a flat line as long as the box is wide.
    QCOMPARE(directionLineEnd(qQNaN(), box), QPointF(410, 0));
}

QTEST_GUILESS_MAIN(TestPreviewRegion)
#include "test_preview_region.moc"
