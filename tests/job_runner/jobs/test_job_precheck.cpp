// The input checks of a run: one table of job type's check x missing input,
// with the messages in their order and where each sends the user. Which type
// has which check (and which none) is the window's job-type table.
#include "job_runner/jobs/job_precheck.h"
#include "dialog_texts.h"

#include <QTest>

using namespace vtr;

// Registers PrecheckFacts with Qt's meta-type system so that it can be a QTest data column and be
// read back with QFETCH in checks().
Q_DECLARE_METATYPE(vtr::PrecheckFacts)

namespace {

using A = PrecheckAction;

// The checks by the job type they belong to.
enum class Check { SubtitleBurn, Watermark, FakeMtv, CropTrim };

// Sends one Check to its check function and returns that function's failures in the order it gives
// them. The final empty return is reached only for a value outside the four enumerators.
QList<PrecheckFailure> run(Check check, const PrecheckFacts &facts)
{
    switch (check) {
    case Check::SubtitleBurn:
        return subtitleBurnChecks(facts);
    case Check::Watermark:
        return watermarkChecks(facts);
    case Check::FakeMtv:
        return fakeMtvChecks(facts);
    case Check::CropTrim:
        return cropTrimChecks(facts);
    }
    return {};
}

// Facts for which every tested check passes: one subtitle job, both watermark pictures used and
// present, one audio, a prefix file, a lyrics folder with files and two lyrics files, and a crop
// mode. Each failure row changes only the fields it is about, so one row tests one missing input.
PrecheckFacts complete()
{
    PrecheckFacts f;
    f.subtitleJobs = 1;
    f.addWatermark = true;
    f.secondWatermark = true;
    f.watermark1Exists = true;
    f.watermark2Exists = true;
    f.audios = 1;
    f.prefixExists = true;
    f.lyricsFolderHasFiles = true;
    f.lyrics = 2;
    f.anyCropMode = true;
    return f;
}

// Copies complete() and lets the row's lambda change it. The lambda can assign several fields at
// once or replace the whole struct, as the "nothing given" row does.
template <typename Change> PrecheckFacts with(Change change)
{
    PrecheckFacts f = complete();
    change(f);
    return f;
}

} // namespace

// Placed at global scope, after the anonymous namespace closes, because the macro has to be used
// outside any namespace.
Q_DECLARE_METATYPE(Check)

class TestJobPrecheck : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void checks_data();
    void checks();
};

void TestJobPrecheck::checks_data()
{
    QTest::addColumn<Check>("check");
    QTest::addColumn<PrecheckFacts>("facts");
    QTest::addColumn<QStringList>("messages");
    // Actions are stored as their int values, the same conversion checks() applies to each
    // failure, so the two lists compare element by element.
    QTest::addColumn<QList<int>>("actions");
    const auto acts = [](std::initializer_list<A> list) {
        QList<int> out;
        for (A a : list)
            out += static_cast<int>(a);
        return out;
    };

    // One row per check with complete facts, each expecting no failures. Rows are named by the
    // enum's int value, for example "check 0, complete" for SubtitleBurn.
    for (Check c : {Check::SubtitleBurn, Check::Watermark, Check::FakeMtv, Check::CropTrim})
        QTest::addRow("check %d, complete", int(c)) << c << complete() << QStringList{} << QList<int>{};

    QTest::newRow("subtitle, empty list")
        << Check::SubtitleBurn << with([](auto &f) { f.subtitleJobs = 0; })
        << QStringList{"视频、字幕，或再音频配对列表未生成！"} << acts({A::FocusMatch});

    // With both pictures missing, only picture 1's message and action are expected, so a missing
    // second picture adds nothing to this row.
    QTest::newRow("watermark, picture 1 missing")
        << Check::Watermark << with([](auto &f) { f.watermark1Exists = f.watermark2Exists = false; })
        << QStringList{"水印1图片文件未指定！"} << acts({A::PickWatermark1});
    QTest::newRow("watermark, picture 2 missing")
        << Check::Watermark << with([](auto &f) { f.watermark2Exists = false; }) << QStringList{"水印2图片文件未指定！"}
        << acts({A::PickWatermark2});
    // When the second watermark is not used, its picture is not checked.
    QTest::newRow("watermark, picture 2 missing but not used")
        << Check::Watermark << with([](auto &f) { f.watermark2Exists = f.secondWatermark = false; }) << QStringList{}
        << QList<int>{};
    // With the watermark unticked, neither picture is checked, even though both are missing.
    QTest::newRow("watermark unticked tests no picture")
        << Check::Watermark << with([](auto &f) { f.addWatermark = f.watermark1Exists = f.watermark2Exists = false; })
        << QStringList{} << QList<int>{};

    // The comma operator runs both assignments. The expected order is the audio failure before the
    // prefix failure.
    QTest::newRow("fake MTV, no audio and no prefix file")
        << Check::FakeMtv << with([](auto &f) { f.audios = 0, f.prefixExists = false; })
        << QStringList{test::kNoAudioList, test::kNoPrefixFile} << acts({A::AddAudios, A::PickPrefix});
    // Resetting to default-built facts expects four failures, in this order: audio list, prefix
    // file, lyrics folder, lyrics list.
    QTest::newRow("fake MTV, nothing given")
        << Check::FakeMtv << with([](auto &f) { f = PrecheckFacts{}; })
        << QStringList{test::kNoAudioList, test::kNoPrefixFile, test::kNoLyricsFolder, "LRC歌词列表未添加或太少！"}
        << acts({A::AddAudios, A::PickPrefix, A::PickLyricsFolder, A::AddLyrics});
    // A single lyrics file still fails, so the check needs more than one. complete() uses two.
    QTest::newRow("fake MTV, one lyrics file") << Check::FakeMtv << with([](auto &f) { f.lyrics = 1; })
                                               << QStringList{"LRC歌词列表未添加或太少！"} << acts({A::AddLyrics});
    QTest::newRow("fake MTV, empty lyrics folder")
        << Check::FakeMtv << with([](auto &f) { f.lyricsFolderHasFiles = false; }) << QStringList{test::kNoLyricsFolder}
        << acts({A::PickLyricsFolder});

    QTest::newRow("crop, no mode") << Check::CropTrim << with([](auto &f) { f.anyCropMode = false; })
                                   << QStringList{"至少选择一种裁剪模式！"} << acts({A::TickCropHead});
}

// Collects the messages and actions of run()'s failures into separate lists and compares each to
// the row's expectation, so both the count and the order of failures matter.
void TestJobPrecheck::checks()
{
    QFETCH(Check, check);
    QFETCH(PrecheckFacts, facts);
    QFETCH(QStringList, messages);
    QFETCH(QList<int>, actions);
    QStringList gotMessages;
    QList<int> gotActions;
    for (const PrecheckFailure &f : run(check, facts)) {
        gotMessages += f.message;
        gotActions += static_cast<int>(f.action);
    }
    QCOMPARE(gotMessages, messages);
    QCOMPARE(gotActions, actions);
}

QTEST_GUILESS_MAIN(TestJobPrecheck)
#include "test_job_precheck.moc"
