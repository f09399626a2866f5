/*
 * Tests CropGeometry, which turns a CropInput into CropArgs. The input holds the frame size plus
 * either a preset index or four margins in pixels or percent. The result holds the filter text,
 * the crop rectangle, whether cropping applies and any refusal message. Two helpers build the
 * inputs: margins() uses cutIndex 0, and preset() takes an index and an optional forced size
 * argument. cropText checks exact texts, presetsStayInsideEveryFrame sweeps small frames for even
 * in-bounds rectangles, and refusals lists inputs that must be rejected.
 */
#include "job_runner/crop_args.h"

#include <QTest>

using namespace vtr;

// Needed so CropInput can be a QTest data column and travel through QFETCH.
Q_DECLARE_METATYPE(vtr::CropInput)

namespace {

// percent says whether the four values are percentages of the frame side or pixels.
CropInput margins(int w, int h, double top, double bottom, double left, double right, bool percent)
{
    CropInput in;
    in.sizeCut = true;
    in.cutIndex = 0;
    in.percent = percent;
    in.top = top;
    in.bottom = bottom;
    in.left = left;
    in.right = right;
    in.width = w;
    in.height = h;
    return in;
}

// The row names read index 1 as 9:16, 2 as 16:9 and 3 as 3:4.
CropInput preset(int w, int h, int index, const QString &forced = {})
{
    CropInput in;
    in.sizeCut = true;
    in.cutIndex = index;
    in.forcedSizeArg = forced;
    in.width = w;
    in.height = h;
    return in;
}

} // namespace

class TestCropArgs : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void cropText_data();
    void cropText();
    void presetsStayInsideEveryFrame();
    void refusals_data();
    void refusals();
};

void TestCropArgs::cropText_data()
{
    QTest::addColumn<CropInput>("input");
    QTest::addColumn<QString>("text");

    const QString s916 = QStringLiteral(" -s 720:1280 ");
    const QString s169 = QStringLiteral(" -s 1280:720 ");

    // Turning off sizeCut or setting frameMode gives empty text and makes applies false, as
    // cropText checks.
    CropInput off = preset(1920, 1080, 1);
    off.sizeCut = false;
    QTest::newRow("crop not wanted") << off << QString();
    CropInput pictures = preset(1920, 1080, 1);
    pictures.frameMode = true;
    QTest::newRow("pictures mode") << pictures << QString();

    // Centred presets on even frames.
    QTest::newRow("1920x1080 9:16") << preset(1920, 1080, 1) << " -vf crop=608:1080:656:0  ";
    // A frame already in the ratio yields a single blank and no filter, unless a forced size is
    // given.
    QTest::newRow("1920x1080 16:9 whole") << preset(1920, 1080, 2) << " ";
    QTest::newRow("1920x1080 16:9 whole forced") << preset(1920, 1080, 2, s169) << s169;
    QTest::newRow("1920x1080 3:4") << preset(1920, 1080, 3) << " -vf crop=810:1080:555:0  ";
    // The forced size follows the crop filter, and a blank forced size yields just " ".
    QTest::newRow("1280x720 9:16 forced") << preset(1280, 720, 1, s916) << " -vf crop=406:720:437:0  -s 720:1280  ";
    QTest::newRow("1280x720 3:4") << preset(1280, 720, 3) << " -vf crop=540:720:370:0  ";
    QTest::newRow("720x1280 9:16 whole") << preset(720, 1280, 1) << " ";
    QTest::newRow("720x1280 9:16 whole forced") << preset(720, 1280, 1, s916) << s916;
    QTest::newRow("720x1280 9:16 blank forced") << preset(720, 1280, 1, QStringLiteral("  ")) << " ";
    QTest::newRow("720x1280 16:9") << preset(720, 1280, 2) << " -vf crop=720:406:0:437  ";
    // 720 × 4 / 3 = 960 high, centred at y = (1280 − 960) / 2 = 160.
    QTest::newRow("720x1280 3:4") << preset(720, 1280, 3) << " -vf crop=720:960:0:160  ";
    QTest::newRow("1080x1920 16:9") << preset(1080, 1920, 2) << " -vf crop=1080:608:0:656  ";
    QTest::newRow("1080x1920 3:4") << preset(1080, 1920, 3) << " -vf crop=1080:1440:0:240  ";
    QTest::newRow("640x480 9:16") << preset(640, 480, 1) << " -vf crop=270:480:185:0  ";
    QTest::newRow("640x480 16:9") << preset(640, 480, 2) << " -vf crop=640:360:0:60  ";
    QTest::newRow("640x480 3:4") << preset(640, 480, 3) << " -vf crop=360:480:140:0  ";
    QTest::newRow("64x48 9:16") << preset(64, 48, 1) << " -vf crop=28:48:18:0  ";
    QTest::newRow("64x48 16:9") << preset(64, 48, 2) << " -vf crop=64:36:0:6  ";
    QTest::newRow("64x48 3:4") << preset(64, 48, 3) << " -vf crop=36:48:14:0  ";

    // Odd frame sides: the even size below the side, never one above.
    QTest::newRow("1081x1920 16:9") << preset(1081, 1920, 2) << " -vf crop=1080:608:0:656  ";
    // The height drops from 47 to the even 46, and the 26-wide crop at x 20 ends at 46, inside 65.
    QTest::newRow("65x47 9:16") << preset(65, 47, 1) << " -vf crop=26:46:20:0  ";
    QTest::newRow("65x47 16:9") << preset(65, 47, 2) << " -vf crop=64:38:0:4  ";
    QTest::newRow("65x47 3:4") << preset(65, 47, 3) << " -vf crop=36:46:14:0  ";

    // Margins: no forced size, one trailing blank, sizes passed on as they are.
    CropInput ignoredForced = margins(1920, 1080, 20, 20, 0, 0, false);
    ignoredForced.forcedSizeArg = s916;
    QTest::newRow("pixels top and bottom") << ignoredForced << " -vf crop=1920:1040:0:20 ";
    // 10% of 1080 is 108 off top and bottom, leaving 864; 5% of 1920 is 96 off each side, leaving
    // 1728.
    QTest::newRow("percent 10 10 5 5") << margins(1920, 1080, 10, 10, 5, 5, true) << " -vf crop=1728:864:96:108 ";
    QTest::newRow("all margins 0") << margins(1920, 1080, 0, 0, 0, 0, false) << " ";
    QTest::newRow("all margins 0 percent") << margins(1920, 1080, 0, 0, 0, 0, true) << " ";
    // Margin sizes are not evened out: one pixel off the left leaves 1919.
    QTest::newRow("odd width passed on") << margins(1920, 1080, 0, 0, 1, 0, false) << " -vf crop=1919:1080:1:0 ";
    QTest::newRow("pixels on odd frame") << margins(65, 47, 2, 3, 4, 5, false) << " -vf crop=56:42:4:2 ";
    // Percent margins become whole pixels: 10% of 47 is 4.7, shown as a top of 5, leaving 42 high.
    QTest::newRow("percent on odd frame") << margins(65, 47, 10, 0, 30, 0, true) << " -vf crop=46:42:19:5 ";
    QTest::newRow("percent quarter margins") << margins(64, 48, 25, 25, 25, 25, true) << " -vf crop=32:24:16:12 ";
    // A cutIndex of -1 (nothing selected) is treated as margin mode.
    QTest::newRow("no selection reads as margins") << [] {
        CropInput in = margins(64, 48, 4, 4, 0, 0, false);
        in.cutIndex = -1;
        return in;
    }() << " -vf crop=64:40:0:4 ";
}

void TestCropArgs::cropText()
{
    QFETCH(CropInput, input);
    QFETCH(QString, text);
    const CropArgs crop = CropGeometry(input);
    QVERIFY2(!crop.refused(), qPrintable(crop.refusal));
    QCOMPARE(crop.text, text);
    // applies tracks only sizeCut and frameMode, not whether any filter text came out.
    QCOMPARE(crop.applies, input.sizeCut && !input.frameMode);
}

// Checks 3 presets × 90 × 90 frame sizes. Every crop that is not refused must have positive, even
// sides and lie inside the frame.
void TestCropArgs::presetsStayInsideEveryFrame()
{
    for (int index = 1; index <= 3; ++index) {
        for (int w = 1; w <= 90; ++w) {
            for (int h = 1; h <= 90; ++h) {
                const CropArgs crop = CropGeometry(preset(w, h, index));
                const CropRect &r = crop.rect;
                const QByteArray where =
                    QStringLiteral("%1x%2 preset %3 -> %4").arg(w).arg(h).arg(index).arg(crop.text).toUtf8();
                if (crop.refused()) {
                    // Only a frame too small for an even rectangle is refused.
                    QVERIFY2(w < 4 || h < 4, where);
                    QVERIFY2(crop.text.isEmpty(), where);
                    continue;
                }
                QVERIFY2(r.w > 0 && r.h > 0 && r.w % 2 == 0 && r.h % 2 == 0, where);
                QVERIFY2(r.x >= 0 && r.y >= 0 && r.x + r.w <= w && r.y + r.h <= h, where);
            }
        }
    }
}

// Margins that leave zero or negative width or height, negative margins, and an unknown (0) frame
// side must all be refused.
void TestCropArgs::refusals_data()
{
    QTest::addColumn<CropInput>("input");

    // 40 + 30 = 70 pixels of side margin exceed the 64-pixel width.
    QTest::newRow("pixels wider than the frame") << margins(64, 48, 0, 0, 40, 30, false);
    // 24 + 24 removes all 48 rows.
    QTest::newRow("pixels leave no height") << margins(64, 48, 24, 24, 0, 0, false);
    QTest::newRow("percent leaves no width") << margins(64, 48, 0, 0, 50, 50, true);
    QTest::newRow("percent beyond 100") << margins(64, 48, 60, 60, 0, 0, true);
    QTest::newRow("negative margin") << margins(64, 48, -4, 0, 0, 0, false);
    QTest::newRow("unknown size, margins") << margins(0, 0, 4, 0, 0, 0, false);
    QTest::newRow("unknown size, preset") << preset(0, 0, 1);
    QTest::newRow("unknown height, preset") << preset(1920, 0, 2);
    QTest::newRow("one pixel frame") << preset(1, 1, 3);
}

void TestCropArgs::refusals()
{
    QFETCH(CropInput, input);
    const CropArgs crop = CropGeometry(input);
    QVERIFY(crop.refused());
    QVERIFY(crop.text.isEmpty());
    // A refused crop still reports applies, unlike one that was not wanted.
    QVERIFY(crop.applies);
}

// Runs the slots without creating any application object.
QTEST_APPLESS_MAIN(TestCropArgs)
#include "test_crop_args.moc"
