/*
 * Checks the special merge planning helpers against hand-worked numbers: the rows a run covers and
 * how its progress counts, how list entries are drawn or cycled, how output names, insert points
 * and ad layouts are chosen, how long a video ad join must be, how typed values and output sizes
 * are validated, what each mode sets up and asks, and how paths map onto volumes. Each data-driven
 * check pairs a _data slot that fills the columns with a slot that fetches one row and compares a
 * single call. The same-name audio and volume checks use a temporary directory.
 */
#include "special_merge/disk_guard.h"
#include "special_merge/merge_modes.h"
#include "special_merge/merge_options.h"
#include "special_merge/merge_plan.h"
#include "special_merge/merge_steps.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

using namespace vtr;

// QtTest runs each private slot once per row of its _data partner.
class TestMergePlan : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void rowRange();
    void passesAndProgress();
    void draws_data();
    void draws();
    void cyclicOrder();
    void pairEveryNames_data();
    void pairEveryNames();
    void insertPoints_data();
    void insertPoints();
    void layouts_data();
    void layouts();
    void videoAdJoinLength_data();
    void videoAdJoinLength();
    void repeatCounts_data();
    void repeatCounts();
    void sameNameAudio();
    void valueBoxes_data();
    void valueBoxes();
    void startStaysBelowLimit();
    void outputSizes_data();
    void outputSizes();
    void compressArgs();
    void modeSetups();
    void questionsPerMode();
    void volumeMapping();
};

void TestMergePlan::rowRange()
{
    // With all rows asked for, five rows give the range 0 to 4; with only the current row, row 3
    // alone.
    QCOMPARE(mergeRowRange(true, 3, 5).first, 0);
    QCOMPARE(mergeRowRange(true, 3, 5).last, 4);
    QCOMPARE(mergeRowRange(false, 3, 5).first, 3);
    QCOMPARE(mergeRowRange(false, 3, 5).count(), 1);
    QCOMPARE(mergeRowRange(false, -1, 5).first, 0); // no current row: the first
    // Zero rows give an empty range whether all rows or only the current one is asked for.
    QCOMPARE(mergeRowRange(true, 0, 0).count(), 0);
    QCOMPARE(mergeRowRange(false, 0, 0).count(), 0);
}

void TestMergePlan::passesAndProgress()
{
    // Pair-every mode makes one pass per ad entry, so three entries give three passes; with three
    // entries cyclic mode makes a single pass.
    QCOMPARE(mergePasses(MergeMode::PairEveryAd, 3), 3);
    QCOMPARE(mergePasses(MergeMode::PairEveryAd, 1), 1);
    QCOMPARE(mergePasses(MergeMode::CyclicAd, 3), 1);
    // Two rows and three entries in pair-every mode: the count runs to 6/6,
    // never 7/2, and the bar never passes 100.
    MergeProgress p{0, 2 * mergePasses(MergeMode::PairEveryAd, 3)};
    QStringList texts;
    // Each step counts one finished pass against the total of 2 rows × 3 passes = 6.
    for (int i = 0; i < 6; ++i) {
        ++p.done;
        texts += p.countText();
        QVERIFY(p.percent() <= 100);
    }
    QCOMPARE(texts, QStringList({"1/6", "2/6", "3/6", "4/6", "5/6", "6/6"}));
    QCOMPARE(p.percent(), 100);
    // An empty total reports 0 percent.
    QCOMPARE(MergeProgress({0, 0}).percent(), 0);
}

void TestMergePlan::draws_data()
{
    QTest::addColumn<double>("r");
    QTest::addColumn<int>("n");
    QTest::addColumn<int>("index");
    // Each row agrees with index = floor(r × n): 0.5 × 4 = 2, so draws from 0 up to just below 1
    // spread over 0 to n − 1.
    QTest::newRow("zero") << 0.0 << 4 << 0;
    QTest::newRow("middle") << 0.5 << 4 << 2;
    QTest::newRow("just below one") << 0.9999999 << 4 << 3; // single precision rounds up: kept at n - 1
    QTest::newRow("one entry") << 0.7 << 1 << 0;
    // A negative draw is held at the first entry, and an empty list gives −1 for no entry.
    QTest::newRow("negative") << -0.5 << 3 << 0;
    QTest::newRow("empty list") << 0.5 << 0 << -1;
}

void TestMergePlan::draws()
{
    QFETCH(double, r);
    QFETCH(int, n);
    QFETCH(int, index);
    QCOMPARE(drawListIndex(r, n), index);
}

void TestMergePlan::cyclicOrder()
{
    // Two entries and five rows: 1, 2, 1, 2, 1.
    QList<int> used;
    int current = 0;
    for (int row = 0; row < 5; ++row) {
        // The index is recorded before advancing, so the first row takes entry 0 and
        // nextCyclicIndex wraps after n − 1.
        used += current;
        current = nextCyclicIndex(current, 2);
    }
    QCOMPARE(used, QList<int>({0, 1, 0, 1, 0}));
    QCOMPARE(nextCyclicIndex(7, 3), 0); // out of range starts again
}

void TestMergePlan::pairEveryNames_data()
{
    QTest::addColumn<QStringList>("existing");
    QTest::addColumn<int>("digits");
    QTest::addColumn<QString>("name");
    // A free base name is used as it is; otherwise the first free suffix _1, _2 … is taken,
    // zero-padded to the given width.
    QTest::newRow("free") << QStringList() << 1 << "a";
    QTest::newRow("first taken") << QStringList{"/o/a.mp4"} << 1 << "a_1";
    QTest::newRow("two taken") << QStringList{"/o/a.mp4", "/o/a_1.mp4"} << 1 << "a_2";
    QTest::newRow("two digits") << QStringList{"/o/a.mp4"} << 2 << "a_01";
    // The width is a minimum: with a to a_9 taken, the next suffix 10 keeps both digits.
    QTest::newRow("number longer than the pad")
        << QStringList{"/o/a.mp4",   "/o/a_1.mp4", "/o/a_2.mp4", "/o/a_3.mp4", "/o/a_4.mp4",
                       "/o/a_5.mp4", "/o/a_6.mp4", "/o/a_7.mp4", "/o/a_8.mp4", "/o/a_9.mp4"}
        << 1 << "a_10";
}

void TestMergePlan::pairEveryNames()
{
    QFETCH(QStringList, existing);
    QFETCH(int, digits);
    QFETCH(QString, name);
    const QSet<QString> files(existing.begin(), existing.end());
    // Existence is asked through the callback with the full path folder/name.ext, so the set of
    // existing paths is enough and no files are made. Zero still counts as one decimal digit.
    QCOMPARE(pairEveryOutputName("a", "/o", "mp4", digits, [&](const QString &p) { return files.contains(p); }), name);
    QCOMPARE(decimalDigits(9), 1);
    QCOMPARE(decimalDigits(10), 2);
    QCOMPARE(decimalDigits(0), 1);
}

void TestMergePlan::insertPoints_data()
{
    QTest::addColumn<double>("start");
    QTest::addColumn<double>("limit");
    QTest::addColumn<int>("step");
    QTest::addColumn<bool>("percent");
    QTest::addColumn<int>("row");
    QTest::addColumn<double>("r");
    QTest::addColumn<double>("point");
    // In fixed mode the point is start + (row − 1) × step seconds, so row 8 gives 30 + 70 = 100,
    // still within the limit.
    QTest::newRow("first row") << 30.0 << 100.0 << 10 << false << 1 << 0.0 << 30.0;
    QTest::newRow("eighth row") << 30.0 << 100.0 << 10 << false << 8 << 0.0 << 100.0;
    // Row 9 would give 110 and row 10 would give 120, both past 100, so each falls back to the
    // start of 30.
    QTest::newRow("past the limit: start again") << 30.0 << 100.0 << 10 << false << 9 << 0.0 << 30.0;
    QTest::newRow("tenth row too") << 30.0 << 100.0 << 10 << false << 10 << 0.0 << 30.0;
    QTest::newRow("limit 0") << 0.0 << 0.0 << 10 << false << 4 << 0.0 << 0.0;
    // Both percent rows agree with start + r × (limit − start) percent of the 300 s length: 10 +
    // 0.7 × 0 = 10 % and 0 + 0.5 × 20 = 10 %, each 30 s.
    QTest::newRow("percent 10 to 10") << 10.0 << 10.0 << 0 << true << 3 << 0.7 << 30.0;
    QTest::newRow("percent 0 to 20, r 0.5") << 0.0 << 20.0 << 0 << true << 1 << 0.5 << 30.0;
}

void TestMergePlan::insertPoints()
{
    QFETCH(double, start);
    QFETCH(double, limit);
    QFETCH(int, step);
    QFETCH(bool, percent);
    QFETCH(int, row);
    QFETCH(double, r);
    QFETCH(double, point);
    QCOMPARE(insertPoint({start, limit, step, percent}, row, 300.0, r), point);
}

void TestMergePlan::layouts_data()
{
    QTest::addColumn<bool>("before");
    QTest::addColumn<bool>("after");
    QTest::addColumn<bool>("headTail");
    QTest::addColumn<double>("point");
    QTest::addColumn<int>("layout");
    // Against a 300 s main video the ad flags decide first; without them a point of 0 puts the ad
    // before, a point at or past 300 after, and one between inside.
    QTest::newRow("ad before") << true << false << false << 50.0 << int(AdLayout::Before);
    QTest::newRow("ad after") << false << true << false << 50.0 << int(AdLayout::After);
    QTest::newRow("point 0") << false << false << false << 0.0 << int(AdLayout::Before);
    QTest::newRow("point at the end") << false << false << false << 300.0 << int(AdLayout::After);
    QTest::newRow("point past the end") << false << false << false << 400.0 << int(AdLayout::After);
    QTest::newRow("inside") << false << false << false << 125.5 << int(AdLayout::Inside);
    // Heads and tails wins even over the before flag.
    QTest::newRow("head and tail wins") << true << false << true << 0.0 << int(AdLayout::HeadTail);
}

void TestMergePlan::layouts()
{
    QFETCH(bool, before);
    QFETCH(bool, after);
    QFETCH(bool, headTail);
    QFETCH(double, point);
    QFETCH(int, layout);
    QCOMPARE(int(adLayout(before, after, headTail, point, 300.0)), layout);
}

// The length the join of the video ad merge must reach: the main video
// whole, the head clip up to the head limit, the tail (or the ad after the
// main video) up to the end limit. A main video and an ad of 10 s, a tail of
// 60 s.
void TestMergePlan::videoAdJoinLength_data()
{
    QTest::addColumn<bool>("before");
    QTest::addColumn<bool>("after");
    QTest::addColumn<bool>("headTail");
    QTest::addColumn<int>("headLimit");
    QTest::addColumn<int>("endLimit");
    QTest::addColumn<double>("seconds");
    // Head clip and tail are capped by their limits around the whole 10 s main video: 10 + 10 + 5
    // = 25 and 5 + 10 + 30 = 45, while limits of 0 keep whole clips, 10 + 10 + 60 = 80.
    QTest::newRow("head and tail, limits 30 and 5") << false << false << true << 30 << 5 << 25.0;
    QTest::newRow("head and tail, limits 5 and 30") << false << false << true << 5 << 30 << 45.0;
    QTest::newRow("head and tail, whole clips") << false << false << true << 0 << 0 << 80.0;
    // An ad before is capped by the head limit, 5 + 10 = 15; an ad after by the end limit, 10 + 5
    // = 15; an ad inside is taken whole, 10 + 10 = 20.
    QTest::newRow("ad before, limits 5 and 30") << true << false << false << 5 << 30 << 15.0;
    QTest::newRow("ad after, limits 30 and 5") << false << true << false << 30 << 5 << 15.0;
    QTest::newRow("ad inside, no limit") << false << false << false << 5 << 5 << 20.0;
}

void TestMergePlan::videoAdJoinLength()
{
    QFETCH(bool, before);
    QFETCH(bool, after);
    QFETCH(bool, headTail);
    QFETCH(int, headLimit);
    QFETCH(int, endLimit);
    QFETCH(double, seconds);
    VideoAdRow row;
    row.mainPath = QStringLiteral("/v/main.mp4");
    row.adPath = QStringLiteral("/v/ad.mp4");
    // The tail path is set only in heads-and-tails rows; other rows leave it empty.
    row.tailPath = headTail ? QStringLiteral("/v/tail.mp4") : QString();
    row.outputPath = QStringLiteral("/out/main.mp4");
    row.duration = 10;
    row.width = 64;
    row.height = 48;
    // All three inputs share one video and one 44.1 kHz mono audio stream, so only their lengths
    // differ.
    for (MediaShape *shape : {&row.main, &row.ad, &row.tail}) {
        shape->videoStreams = 1;
        shape->audioStreams = 1;
        shape->sampleRate = 44100;
        shape->channels = 1;
    }
    row.main.seconds = 10;
    row.ad.seconds = 10;
    row.tail.seconds = 60;
    row.point = 4;
    row.adBefore = before;
    row.adAfter = after;
    row.headsAndTails = headTail;
    row.headLimit = headLimit;
    row.endLimit = endLimit;
    row.videoKbps = 500;
    row.encode.outExt = QStringLiteral("mp4");
    row.encode.tempDir = QStringLiteral("/tmp/work");
    const MergeSteps steps = videoAdSteps(row);
    // The join step must write exactly one output, at the row's output path, carrying media whose
    // length is the expected join length.
    QCOMPARE(steps.join.outputRules.size(), 1);
    const OutputRule &rule = steps.join.outputRules.first();
    QCOMPARE(rule.path, row.outputPath);
    QVERIFY(rule.media);
    QCOMPARE(rule.media->seconds, seconds);
}

void TestMergePlan::repeatCounts_data()
{
    QTest::addColumn<double>("duration");
    QTest::addColumn<double>("ad");
    QTest::addColumn<int>("count");
    // The count is the main length over the ad length rounded up: 10 / 4 = 2.5 gives 3, while an
    // exact 10 / 5 stays 2.
    QTest::newRow("10 over 4") << 10.0 << 4.0 << 3;
    QTest::newRow("10 over 5") << 10.0 << 5.0 << 2;
    QTest::newRow("30 over 10") << 30.0 << 10.0 << 3;
    QTest::newRow("0.3 over 0.1") << 0.3 << 0.1 << 3;
    // An ad of 0 s gives 0, and so does a quotient as large as 1e18.
    QTest::newRow("ad duration 0") << 10.0 << 0.0 << 0;
    QTest::newRow("absurd") << 1e9 << 1e-9 << 0;
}

void TestMergePlan::repeatCounts()
{
    QFETCH(double, duration);
    QFETCH(double, ad);
    QFETCH(int, count);
    QCOMPARE(repeatCount(duration, ad), count);
}

void TestMergePlan::sameNameAudio()
{
    QTemporaryDir dir;
    // The files are made empty, since only their names count; clip.wma and clip.wav both exist, so
    // the lookup has to pick between audio extensions.
    for (const char *name : {"clip.wma", "clip.wav", "clip.mp4", "other.MP3"}) {
        QFile f(dir.filePath(QString::fromLatin1(name)));
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    // clip.wma is expected over clip.wav, and other.MP3 is found though its extension is in upper
    // case.
    QCOMPARE(FindSameNameAudio(dir.path(), "clip"), dir.filePath("clip.wma"));
    QCOMPARE(FindSameNameAudio(dir.path(), "other"), dir.filePath("other.MP3"));
    QVERIFY(FindSameNameAudio(dir.path(), "none").isEmpty());
    QVERIFY(QDir(dir.path()).mkdir("folder.mp3"));
    QVERIFY(FindSameNameAudio(dir.path(), "folder").isEmpty()); // only ordinary files
}

void TestMergePlan::valueBoxes_data()
{
    QTest::addColumn<int>("box");
    QTest::addColumn<QString>("text");
    QTest::addColumn<qint64>("value");
    // A value outside a box's range falls back to a set value, not the nearest bound: empty, 9000
    // and 150 all give 419 bits, while 1530 is kept.
    QTest::newRow("bits empty") << int(MergeValueBox::Bits) << "" << qint64(419);
    QTest::newRow("bits 9000") << int(MergeValueBox::Bits) << "9000" << qint64(419);
    QTest::newRow("bits 150") << int(MergeValueBox::Bits) << "150" << qint64(419);
    QTest::newRow("bits 1530") << int(MergeValueBox::Bits) << "1530" << qint64(1530);
    // Likewise 4000 Hz gives 44100, 2000 kbps gives 64, volume 1001 gives 256 and video rate 10
    // gives 200, while volume 0 and 128 kbps are accepted.
    QTest::newRow("rate 4000") << int(MergeValueBox::AudioRate) << "4000" << qint64(44100);
    QTest::newRow("rate 176400") << int(MergeValueBox::AudioRate) << "176400" << qint64(176400);
    QTest::newRow("kbps 128") << int(MergeValueBox::AudioKbps) << "128" << qint64(128);
    QTest::newRow("kbps 2000") << int(MergeValueBox::AudioKbps) << "2000" << qint64(64);
    QTest::newRow("volume 0") << int(MergeValueBox::Volume) << "0" << qint64(0);
    QTest::newRow("volume 1001") << int(MergeValueBox::Volume) << "1001" << qint64(256);
    QTest::newRow("step 500 clamped") << int(MergeValueBox::Step) << "500" << qint64(120);
    // Position 10800 is kept but 20000 falls to 0; percent 98 is kept but 99 falls to 0.
    QTest::newRow("position 20000") << int(MergeValueBox::Position) << "20000" << qint64(0);
    QTest::newRow("position 10800") << int(MergeValueBox::Position) << "10800" << qint64(10800);
    QTest::newRow("percent 99") << int(MergeValueBox::PercentPosition) << "99" << qint64(0);
    QTest::newRow("percent 98") << int(MergeValueBox::PercentPosition) << "98" << qint64(98);
    QTest::newRow("video rate 10") << int(MergeValueBox::BitRate) << "10" << qint64(200);
}

void TestMergePlan::valueBoxes()
{
    QFETCH(int, box);
    QFETCH(QString, text);
    QFETCH(qint64, value);
    QCOMPARE(validatedValue(static_cast<MergeValueBox>(box), text), value);
}

void TestMergePlan::startStaysBelowLimit()
{
    // The pair is start then limit, and the flag says whether the start was the box just edited;
    // an ordered pair passes unchanged.
    QCOMPARE(keepStartBelowLimit({5, 10}, false).start, 5);
    QCOMPARE(keepStartBelowLimit({5, 10}, false).limit, 10);
    QCOMPARE(keepStartBelowLimit({30, 10}, true).limit, 30); // start edited raises the limit
    QCOMPARE(keepStartBelowLimit({30, 3}, false).start, 3);  // limit edited lowers the start
}

void TestMergePlan::outputSizes_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("result");
    QTest::addColumn<bool>("beep");
    // Sizes use the multiplication sign ×. A valid item loses its trailing blank, and odd sides
    // are raised to even, so 801×601 becomes 802×602.
    QTest::newRow("first item loses its blank") << "640×480 "
                                                << "640×480" << false;
    QTest::newRow("odd raised") << "801×601"
                                << "802×602" << false;
    // Too small, five-digit, letter-x and blank entries are all replaced by "640×480 " with its
    // trailing blank, and a beep.
    QTest::newRow("too small") << "72×104"
                               << "640×480 " << true;
    QTest::newRow("five digits") << "12345×480"
                                 << "640×480 " << true;
    QTest::newRow("letter x") << "640x480"
                              << "640×480 " << true;
    QTest::newRow("empty") << "  "
                           << "640×480 " << true;
    // The screen item yields the screen size passed in, here 1920×1080.
    QTest::newRow("screen") << "当前屏幕分辨率"
                            << "1920×1080" << false;
}

void TestMergePlan::outputSizes()
{
    QFETCH(QString, text);
    QFETCH(QString, result);
    QFETCH(bool, beep);
    const SizeCheck check = validatedOutputSize(text, 1920, 1080);
    QCOMPARE(check.text, result);
    QCOMPARE(check.beep, beep);
    int w = 0;
    int h = 0;
    QVERIFY(!parseOutputSize("640x480", &w, &h)); // a plain letter x gives no size
}

void TestMergePlan::compressArgs()
{
    // Index 0 gives a single blank with no encoder options.
    QCOMPARE(mergeCompressArgs(0, 18), QStringLiteral(" "));
    // The CRF is 20 plus the second argument: 18 gives 38, 0 gives 20 and 5 gives 25. Presets are
    // fast, placebo and slower for indexes 1 to 3, and the doubled blanks of index 2 belong to the
    // expected text.
    QCOMPARE(mergeCompressArgs(1, 18),
             QStringLiteral(" -c:v libx264 -profile:v high -pix_fmt yuv420p -preset fast -crf:v 38 "));
    QVERIFY(mergeCompressArgs(2, 0).contains(QStringLiteral("-preset placebo  -crf:v  20")));
    QVERIFY(mergeCompressArgs(3, 5).contains(QStringLiteral("-preset slower -crf:v 25")));
    // The high profile with the only picture format it takes.
    for (int index = 1; index <= 3; ++index)
        QVERIFY(mergeCompressArgs(index, 0).contains(QStringLiteral("-profile:v high -pix_fmt yuv420p ")));
}

void TestMergePlan::modeSetups()
{
    // index, head list, tail list, ChHE, position boxes, video options, CmbComp, volume, audio types
    struct Row {
        int mode;
        bool head, tail, he, pos, video;
        int comp;
        bool vol, audioTypes;
    };
    const Row rows[] = {
        {0, true, false, false, true, true, 1, false, false}, {3, true, false, false, true, true, 1, false, false},
        {4, true, true, true, false, true, 1, false, false},  {5, true, true, true, false, true, 1, false, false},
        {6, true, false, false, false, true, 1, true, false}, {7, false, false, false, false, true, 1, false, false},
        {8, true, false, false, true, false, 0, true, true},  {9, true, false, false, false, false, 0, true, true},
        {10, true, true, true, false, false, 0, true, true},
    };
    for (const Row &r : rows) {
        const ModeSetup s = modeSetup(static_cast<MergeMode>(r.mode));
        QVERIFY2(s.headListEnabled == r.head && s.tailListEnabled == r.tail && s.headsAndTails == r.he
                     && s.positionBoxesEnabled == r.pos && s.insertPointEnabled == r.pos
                     && s.videoOptionsEnabled == r.video && s.compressIndex == r.comp && s.volumeTicked == r.vol
                     && s.audioTypes == r.audioTypes,
                 qPrintable(QStringLiteral("mode %1").arg(r.mode)));
    }
    QCOMPARE(mergeModeCaptions().size(), kMergeModeCount);
    // The head and tail mode lists video extensions, and the audio over video mode lists audio
    // ones.
    QCOMPARE(adListFilter(MergeMode::RandomHeadTail), QStringLiteral("常见视频|*.mp4;*.avi;*.wmv;*.mkv;*.mov"));
    QCOMPARE(adListFilter(MergeMode::AudioOverVideo), QStringLiteral("常见音频|*.mp3;*.mp2;*.m4a;*.wma;*.wav;*.aac"));
}

void TestMergePlan::questionsPerMode()
{
    // Modes 0 to 5 ask nothing before a run.
    for (int m = 0; m <= 5; ++m)
        QVERIFY(mergeQuestions(static_cast<MergeMode>(m)).isEmpty());
    // Audio over video asks about a random clip, then about replacing the sound, in that order.
    QCOMPARE(mergeQuestions(MergeMode::AudioOverVideo),
             QList<MergeQuestion>({MergeQuestion::RandomClip, MergeQuestion::ReplaceSound}));
    QCOMPARE(mergeQuestions(MergeMode::SameNameAudio), QList<MergeQuestion>({MergeQuestion::SameNameFolder}));
    for (int m = 8; m <= 10; ++m)
        QCOMPARE(mergeQuestions(static_cast<MergeMode>(m)), QList<MergeQuestion>({MergeQuestion::RandomClip}));
}

void TestMergePlan::volumeMapping()
{
    // The drive letter of the output folder is the volume of the path here,
    // and the kept folder mirrors the row's folder below its volume.
    QCOMPARE(pathBelowVolume("/home/u/clips", "/"), QStringLiteral("home/u/clips"));
    QCOMPARE(pathBelowVolume("/media/usb/clips", "/media/usb"), QStringLiteral("clips"));
    QCOMPARE(pathBelowVolume("/media/usb", "/media/usb"), QString());
    QTemporaryDir dir;
    const QString root = volumeRootOf(dir.path());
    QVERIFY(!root.isEmpty());
    QVERIFY(dir.path().startsWith(root));
    // The kept folder is the output folder joined with the row folder's path below its volume,
    // then cleaned.
    QCOMPARE(keptFolder("/out", dir.path()), QDir::cleanPath("/out/" + pathBelowVolume(dir.path(), root)));
    // A path whose folders are not made yet still resolves to the same root.
    QVERIFY(volumeRootOf(dir.filePath("not/made/yet")) == root); // a folder still to be made
    // Low space begins below 100 MiB: 99 MiB is low, exactly 100 MiB is not.
    QVERIFY(isLowSpace(99LL * 1024 * 1024));
    QVERIFY(!isLowSpace(100LL * 1024 * 1024));
    // The probe is a callable that returns free bytes as an optional, and value_or(-1) makes an
    // empty answer fail the check.
    QVERIFY(systemFreeSpaceProbe()(dir.path()).value_or(-1) >= 0);
}

QTEST_GUILESS_MAIN(TestMergePlan)
#include "test_merge_plan.moc"
