// The input checks of a run: one table of job type x missing input, with the
// messages in their order and where each sends the user.
#include "job_runner/jobs/job_precheck.h"
#include "dialog_texts.h"

#include <QtTest>

using namespace vtr;

Q_DECLARE_METATYPE(vtr::PrecheckFacts)

namespace {

using A = PrecheckAction;

PrecheckFacts complete(JobType type)
{
    PrecheckFacts f;
    f.type = type;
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

template <typename Change> PrecheckFacts with(JobType type, Change change)
{
    PrecheckFacts f = complete(type);
    change(f);
    return f;
}

} // namespace

class TestJobPrecheck : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void checks_data();
    void checks();
};

void TestJobPrecheck::checks_data()
{
    QTest::addColumn<PrecheckFacts>("facts");
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<QList<int>>("actions");
    const auto acts = [](std::initializer_list<A> list) {
        QList<int> out;
        for (A a : list)
            out += static_cast<int>(a);
        return out;
    };

    for (JobType t : {JobType::Split, JobType::FakeMtv, JobType::Merge, JobType::CropTrim, JobType::Watermark,
                      JobType::SubtitleBurn, JobType::Convert}) {
        QTest::addRow("type %d complete", int(t)) << complete(t) << QStringList{} << QList<int>{};
    }
    // Job types without checks pass with every side input missing.
    QTest::newRow("split, nothing given") << PrecheckFacts{} << QStringList{} << QList<int>{};

    QTest::newRow("subtitle, empty list")
        << with(JobType::SubtitleBurn, [](auto &f) { f.subtitleJobs = 0; })
        << QStringList{"视频、字幕，或再音频配对列表未生成！"} << acts({A::FocusMatch});

    QTest::newRow("watermark, picture 1 missing")
        << with(JobType::Watermark, [](auto &f) { f.watermark1Exists = f.watermark2Exists = false; })
        << QStringList{"水印1图片文件未指定！"} << acts({A::PickWatermark1});
    QTest::newRow("watermark, picture 2 missing")
        << with(JobType::Watermark, [](auto &f) { f.watermark2Exists = false; }) << QStringList{"水印2图片文件未指定！"}
        << acts({A::PickWatermark2});
    QTest::newRow("watermark, picture 2 missing but not used")
        << with(JobType::Watermark, [](auto &f) { f.watermark2Exists = f.secondWatermark = false; }) << QStringList{}
        << QList<int>{};
    QTest::newRow("watermark unticked tests no picture")
        << with(JobType::Watermark, [](auto &f) { f.addWatermark = f.watermark1Exists = f.watermark2Exists = false; })
        << QStringList{} << QList<int>{};

    QTest::newRow("fake MTV, no audio and no prefix file")
        << with(JobType::FakeMtv, [](auto &f) { f.audios = 0, f.prefixExists = false; })
        << QStringList{test::kNoAudioList, test::kNoPrefixFile} << acts({A::AddAudios, A::PickPrefix});
    QTest::newRow("fake MTV, nothing given")
        << with(JobType::FakeMtv, [](auto &f) { f = PrecheckFacts{}, f.type = JobType::FakeMtv; })
        << QStringList{test::kNoAudioList, test::kNoPrefixFile, test::kNoLyricsFolder, "LRC歌词列表未添加或太少！"}
        << acts({A::AddAudios, A::PickPrefix, A::PickLyricsFolder, A::AddLyrics});
    QTest::newRow("fake MTV, one lyrics file") << with(JobType::FakeMtv, [](auto &f) { f.lyrics = 1; })
                                               << QStringList{"LRC歌词列表未添加或太少！"} << acts({A::AddLyrics});
    QTest::newRow("fake MTV, empty lyrics folder")
        << with(JobType::FakeMtv, [](auto &f) { f.lyricsFolderHasFiles = false; }) << QStringList{test::kNoLyricsFolder}
        << acts({A::PickLyricsFolder});

    QTest::newRow("crop, no mode") << with(JobType::CropTrim, [](auto &f) { f.anyCropMode = false; })
                                   << QStringList{"至少选择一种裁剪模式！"} << acts({A::TickCropHead});
}

void TestJobPrecheck::checks()
{
    QFETCH(PrecheckFacts, facts);
    QFETCH(QStringList, messages);
    QFETCH(QList<int>, actions);
    QStringList gotMessages;
    QList<int> gotActions;
    for (const PrecheckFailure &f : JobPrecheck(facts)) {
        gotMessages += f.message;
        gotActions += static_cast<int>(f.action);
    }
    QCOMPARE(gotMessages, messages);
    QCOMPARE(gotActions, actions);
}

QTEST_GUILESS_MAIN(TestJobPrecheck)
#include "test_job_precheck.moc"
