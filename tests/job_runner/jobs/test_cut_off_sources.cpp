// A source that ends before its own headers say (a download broken off half
// way), or whose data is zeros where a download client left pieces it never
// filled, makes pieces, conversions and merges that are cut off or hold the
// last part again and again. Every job type refuses such a row before it
// starts the tool, names the file, writes nothing and leaves an earlier
// output of that name as it was. The rows are made as the media list makes
// them when the files are added.
#include "job_runner/job_runner.h"
#include "job_runner/jobs/convert_job.h"
#include "job_runner/jobs/crop_trim_job.h"
#include "job_runner/jobs/fake_mtv_job.h"
#include "job_runner/jobs/merge_job.h"
#include "job_runner/jobs/split_job.h"
#include "job_runner/jobs/subtitle_burn_job.h"
#include "job_runner/jobs/watermark_job.h"
#include "job_runner/run_values.h"
#include "job_runner/source_check.h"
#include "job_runner/tool_check.h"
#include "shared/text_file.h"
#include "job_fixture.h"
#include "test_support.h"

#include <QDir>
#include <QFile>
#include <QTest>

using namespace vtr;

namespace {

enum class SourceJob {
    Split,
    PreciseSplit,
    Convert,
    Trim,
    MiddleCut,
    Pictures,
    Watermark,
    FakeMtv,
    FakeMtvLoopedSong, // the song fitted to the video first, looped by the tool
    Normalise,
    StreamCopyMerge,
    Subtitle,
    SubtitleWithAudio,
};

// What a job gave: the row's status and the output it would write (empty for
// a folder of pictures).
struct SourceJobResult {
    RowStatus status;
    QString output;
};

const char kEarlierOutput[] = "the good output of an earlier run";

} // namespace

Q_DECLARE_METATYPE(SourceJob)

class TestCutOffSources : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void rowOfACutOffSourceFails_data();
    void rowOfACutOffSourceFails();
    void cutOffSideFileFails_data();
    void cutOffSideFileFails();

private:
    // The job on the row; `audio` is the song of a fake MTV and the sound
    // paired with a subtitle burn (m_audio when empty).
    SourceJobResult runJob(SourceJob job, const MediaRow &row, const QString &work, const QString &out,
                           const QString &audio = {}) const;
    // Runs the job twice on the row: once for the name of its output, then
    // over an earlier output of that name. It fails; when `cutOff` is not
    // empty, before the tool runs, naming that file, the earlier output kept.
    void failsBeforeTheTool(SourceJob job, const QString &stage, const QString &source, const QString &audio,
                            const QString &cutOff);

    QTemporaryDir m_dir;
    QString m_whole; // a good clip for the merge's first part
    QString m_audio;
    QString m_subtitle;
    QString m_lyrics;
    QString m_template;
};

void TestCutOffSources::initTestCase()
{
    QVERIFY(m_dir.isValid());
    const QString sources = m_dir.filePath(QStringLiteral("sources"));
    QVERIFY(QDir().mkpath(sources));
    // Ten seconds at a small size; the MP4 with its index at the end (the
    // tool's own way) and at the front.
    test::ClipSpec ten;
    ten.seconds = 10;
    const QString mkv = test::makeClip(sources, QStringLiteral("whole.mkv"), ten);
    const QString mp4 = test::makeClip(sources, QStringLiteral("whole.mp4"), ten);
    ten.extra = {QStringLiteral("-movflags"), QStringLiteral("+faststart")};
    const QString indexFirst = test::makeClip(sources, QStringLiteral("index first.mp4"), ten);
    QVERIFY(!mkv.isEmpty() && !mp4.isEmpty() && !indexFirst.isEmpty());
    QVERIFY(!test::halfCopy(mkv, sources + QStringLiteral("/half.mkv")).isEmpty());
    QVERIFY(!test::halfCopy(mp4, sources + QStringLiteral("/half.mp4")).isEmpty());
    QVERIFY(!test::halfCopy(indexFirst, sources + QStringLiteral("/half index first.mp4")).isEmpty());
    m_whole = mp4;
    test::ClipSpec sound;
    sound.video = false;
    sound.seconds = 3;
    m_audio = test::makeClip(sources, QStringLiteral("song.mp3"), sound);
    QVERIFY(!m_audio.isEmpty());
    // Flagged by nothing but its header's byte count.
    QVERIFY(!test::halfCopy(m_audio, sources + QStringLiteral("/half.mp3")).isEmpty());
    // Four seconds, of full size with zeros where data should be; an ASF
    // file cut in half, whose header states its whole size.
    test::ClipSpec four;
    four.seconds = 4;
    four.extra = {QStringLiteral("-movflags"), QStringLiteral("+faststart")};
    const QString fourMp4 = test::makeClip(sources, QStringLiteral("whole 4 s.mp4"), four);
    four.extra.clear();
    const QString fourMkv = test::makeClip(sources, QStringLiteral("whole 4 s.mkv"), four);
    const QString fourWmv = test::makeClip(sources, QStringLiteral("whole 4 s.wmv"), four);
    QVERIFY(!fourMp4.isEmpty() && !fourMkv.isEmpty() && !fourWmv.isEmpty());
    for (const QString &whole : {fourMp4, fourMkv, fourWmv})
        QVERIFY(!test::zeroedCopy(whole, sources + QStringLiteral("/zeros.") + QFileInfo(whole).suffix(),
                                  test::Zeroed::SecondHalf)
                     .isEmpty());
    QVERIFY(!test::zeroedCopy(fourMp4, sources + QStringLiteral("/zeros first.mp4"), test::Zeroed::FirstHalfOfData)
                 .isEmpty());
    QVERIFY(!test::halfCopy(fourWmv, sources + QStringLiteral("/half.wmv")).isEmpty());
    // Whole files that hold zeros or state no length.
    four.pipeFormat = QStringLiteral("matroska");
    QVERIFY(!test::makeClip(sources, QStringLiteral("whole through a pipe.mkv"), four).isEmpty());
    four.pipeFormat.clear();
    four.extra = {QStringLiteral("-moov_size"), QStringLiteral("20000")};
    QVERIFY(!test::makeClip(sources, QStringLiteral("whole with room.mp4"), four).isEmpty());
    four.extra = {QStringLiteral("-reserve_index_space"), QStringLiteral("50000")};
    QVERIFY(!test::makeClip(sources, QStringLiteral("whole with Void.mkv"), four).isEmpty());
    four.extra = {QStringLiteral("-c:a"), QStringLiteral("pcm_s16le")};
    four.tone = 0;
    QVERIFY(!test::makeClip(sources, QStringLiteral("whole, silent.mov"), four).isEmpty());
    // PCM sound, whose zeros may be silence: the picture tells.
    four.extra += {QStringLiteral("-movflags"), QStringLiteral("+faststart")};
    four.tone = 440;
    const QString pcm = test::makeClip(sources, QStringLiteral("whole PCM.mov"), four);
    QVERIFY(!pcm.isEmpty());
    QVERIFY(!test::zeroedCopy(pcm, sources + QStringLiteral("/zeros PCM.mov"), test::Zeroed::SecondHalf).isEmpty());
    // Songs and paired sounds without a container: an MP3, a raw AAC stream.
    four.video = false;
    four.extra.clear();
    for (const QString &name : {QStringLiteral("song.aac"), QStringLiteral("tune.mp3")}) {
        const QString song = test::makeClip(sources, name, four);
        QVERIFY(!song.isEmpty());
        QVERIFY(
            !test::zeroedCopy(song, sources + QStringLiteral("/zeros ") + name, test::Zeroed::SecondHalf).isEmpty());
    }
    m_subtitle = test::writeFileIn(sources, QStringLiteral("cues.srt"), "1\n00:00:00,000 --> 00:00:01,000\nHello\n");
    QVERIFY(!m_subtitle.isEmpty());
    m_lyrics = test::writeFileIn(sources, QStringLiteral("song.lrc"), "[00:00.20]words\n[00:02.50]\n");
    QVERIFY(!m_lyrics.isEmpty());
    m_template = ReadTextFile(test::appDir() + QStringLiteral("/VtrAssTemplate.dll"), QStringLiteral("UTF-8"));
    QVERIFY(m_template.contains(QStringLiteral("{subtitletext}")));
}

SourceJobResult TestCutOffSources::runJob(SourceJob job, const MediaRow &row, const QString &work, const QString &out,
                                          const QString &audio) const
{
    const QString sound = audio.isEmpty() ? m_audio : audio;
    JobRunner runner(work, {});
    runner.setProtectedInputs({row.inputPath(), m_whole, sound, m_subtitle, m_lyrics});
    runner.beginJob();
    runner.beginRow();
    RunValues run;
    SourceJobResult result;
    switch (job) {
    case SourceJob::Split:
    case SourceJob::PreciseSplit: {
        SplitOptions o;
        o.pieceSeconds = 5;
        o.preciseCut = job == SourceJob::PreciseSplit;
        o.outputFolder = out;
        result.output = splitOutputPath(o, row, 1);
        result.status = runSplitRow(runner, row, o, run);
        break;
    }
    case SourceJob::Convert: {
        ConvertOptions o;
        o.outputFolder = out;
        o.outType = QStringLiteral("*.mkv");
        result.output = convertOutputPath(o, row);
        result.status = runConvertRow(runner, row, o);
        break;
    }
    case SourceJob::Trim:
    case SourceJob::MiddleCut:
    case SourceJob::Pictures: {
        CropTrimOptions o;
        o.trim.trimHead = true;
        o.trim.headMs = 500;
        o.trim.outputDir = out;
        o.middleCut = job == SourceJob::MiddleCut;
        o.middle.spanStartMs = 500;
        o.middle.spanLengthMs = 500;
        o.middle.outputDir = out;
        o.middle.workDir = work;
        o.pictures = job == SourceJob::Pictures;
        o.pictureOptions.outputDir = out;
        if (job != SourceJob::Pictures)
            result.output = QDir(out).filePath(row.name + u'.' + row.extension);
        result.status = runCropTrimRow(runner, row, o, run);
        break;
    }
    case SourceJob::Watermark: {
        WatermarkOptions o;
        o.region1 = {10, 10, 20, 20};
        o.outputFolder = out;
        o.workDir = work;
        result.output = watermarkOutputPath(o, row, {});
        result.status = runWatermarkRow(runner, row, o, {});
        break;
    }
    case SourceJob::FakeMtv:
    case SourceJob::FakeMtvLoopedSong: {
        FakeMtvOptions o;
        o.audios = {sound};
        o.lyrics = {m_lyrics};
        o.matchAudio = job == SourceJob::FakeMtvLoopedSong;
        o.assTemplate = m_template;
        o.style = {QStringLiteral("Noto Sans CJK SC"), QStringLiteral("20"), false, false, 0xFFFFFF};
        o.angle = QStringLiteral("0");
        o.prefixWords = keywordEntries({});
        o.suffixWords = keywordEntries({});
        o.outputFolder = out;
        o.workDir = work;
        result.output = fakeMtvOutputPath(o, row, {}, {});
        result.status = runFakeMtvRow(runner, row, o, [] { return 0.0; });
        break;
    }
    case SourceJob::Normalise:
    case SourceJob::StreamCopyMerge: {
        MergeOptions o;
        o.mergeName = QStringLiteral("merged");
        o.sameSource = job == SourceJob::StreamCopyMerge;
        o.size = mergeSize(QStringLiteral("64x48"));
        o.outputFolder = out;
        o.workDir = work;
        result.output = mergeOutputPath(o, row.extension, {});
        // The cut-off file as the second part of two.
        result.status = o.sameSource ? runStreamCopyMerge(runner, {test::probedRow(m_whole), row}, o)
                                     : runNormaliseRow(runner, row, 2, o, nullptr);
        break;
    }
    case SourceJob::Subtitle:
    case SourceJob::SubtitleWithAudio: {
        const QString paired = job == SourceJob::SubtitleWithAudio ? sound : QString();
        result.output = QDir(out).filePath(QFileInfo(row.inputPath()).fileName());
        result.status = runSubtitleBurnEntry(runner, {row.inputPath(), m_subtitle, paired, {}}, {out, work});
        break;
    }
    }
    runner.endJob();
    return result;
}

void TestCutOffSources::rowOfACutOffSourceFails_data()
{
    QTest::addColumn<SourceJob>("job");
    QTest::addColumn<QString>("stage");
    QTest::addColumn<QString>("source");
    const struct {
        SourceJob job;
        const char *name;
        QString stage;
    } jobs[] = {
        {SourceJob::Split, "split", kSplitStage},
        {SourceJob::PreciseSplit, "precise split", kSplitStage},
        {SourceJob::Convert, "convert", kConvertStage},
        {SourceJob::Trim, "trim", kCutStage},
        {SourceJob::MiddleCut, "middle cut", kCutStage},
        {SourceJob::Pictures, "pictures", QStringLiteral("截图中...")},
        {SourceJob::Watermark, "watermark", kWatermarkRemoveStage},
        {SourceJob::FakeMtv, "fake MTV", kFakeMtvStage},
        {SourceJob::Normalise, "normalised merge", kNormaliseStage},
        {SourceJob::StreamCopyMerge, "stream-copy merge", kMergeStage},
        {SourceJob::Subtitle, "subtitles", kSubtitleStage},
        {SourceJob::SubtitleWithAudio, "subtitles with an audio file", kSubtitleStage},
    };
    for (const auto &j : jobs) {
        for (const char *source : {"half.mkv", "half.mp4", "half index first.mp4", "half.mp3", "half.wmv", "zeros.mp4",
                                   "zeros first.mp4", "zeros.mkv", "zeros.wmv", "zeros PCM.mov"})
            QTest::addRow("%s, %s", j.name, source) << j.job << j.stage << QString::fromUtf8(source);
        // The same job on whole files gets as far as the tool.
        for (const char *source : {"whole.mp4", "whole through a pipe.mkv", "whole with room.mp4",
                                   "whole with Void.mkv", "whole, silent.mov", "whole PCM.mov"}) {
            // A stream copy joins only parts like its first, an MP4.
            if (j.job != SourceJob::StreamCopyMerge || QByteArray(source).endsWith(".mp4"))
                QTest::addRow("%s, %s", j.name, source) << j.job << j.stage << QString::fromUtf8(source);
        }
    }
}

void TestCutOffSources::rowOfACutOffSourceFails()
{
    QFETCH(SourceJob, job);
    QFETCH(QString, stage);
    QFETCH(QString, source);
    const QString path = m_dir.filePath(QStringLiteral("sources/") + source);
    // A half file says so when it is added; zeros only show in the data.
    QCOMPARE(test::probedRow(path).truncated, source.startsWith(u'h'));
    failsBeforeTheTool(job, stage, source, {}, source.startsWith(u'w') ? QString() : path);
}

void TestCutOffSources::cutOffSideFileFails_data()
{
    // A song or a paired sound whose second half a download client left as
    // zeros: the tool would loop or lay its first half under the picture.
    QTest::addColumn<SourceJob>("job");
    QTest::addColumn<QString>("stage");
    QTest::addColumn<QString>("audio");
    const struct {
        SourceJob job;
        const char *name;
        QString stage;
    } jobs[] = {
        {SourceJob::FakeMtv, "fake MTV", kFakeMtvStage},
        {SourceJob::FakeMtvLoopedSong, "fake MTV, song looped", kAudioFitStage},
        {SourceJob::SubtitleWithAudio, "subtitles with an audio file", kAudioFitStage},
    };
    for (const auto &j : jobs) {
        for (const char *audio : {"zeros song.aac", "zeros tune.mp3", "song.aac", "tune.mp3"})
            QTest::addRow("%s, %s", j.name, audio) << j.job << j.stage << QString::fromUtf8(audio);
    }
}

void TestCutOffSources::cutOffSideFileFails()
{
    QFETCH(SourceJob, job);
    QFETCH(QString, stage);
    QFETCH(QString, audio);
    const QString path = m_dir.filePath(QStringLiteral("sources/") + audio);
    failsBeforeTheTool(job, stage, QStringLiteral("whole.mp4"), path, audio.startsWith(u'z') ? path : QString());
}

void TestCutOffSources::failsBeforeTheTool(SourceJob job, const QString &stage, const QString &source,
                                           const QString &audio, const QString &cutOff)
{
    const QString folder = m_dir.filePath(QString::fromLatin1(QTest::currentDataTag()));
    const QString work = folder + QStringLiteral("/work");
    const QString out = folder + QStringLiteral("/out");
    QVERIFY(QDir().mkpath(work) && QDir().mkpath(out));
    // A stand-in for both tool copies that notes that it ran and fails.
    refreshToolCopies(test::appDir(), work);
    const QString ran = folder + QStringLiteral("/tool ran");
    for (const QString &name : {kToolExe, kToolExe64})
        QVERIFY(test::writeFileBytes(QDir(work).filePath(name),
                                     "#!/bin/sh\n: > '" + QFile::encodeName(ran) + "'\nexit 1\n", true));

    const MediaRow row = test::probedRow(m_dir.filePath(QStringLiteral("sources/") + source));

    // An earlier good output under the name the job writes.
    const SourceJobResult named = runJob(job, row, work, out, audio);
    QDir(out).removeRecursively();
    QVERIFY(QDir().mkpath(out));
    if (!named.output.isEmpty())
        QVERIFY(test::writeFileBytes(named.output, kEarlierOutput));
    const QMap<QString, QByteArray> before = test::treeContents(out);
    QFile::remove(ran);

    const SourceJobResult result = runJob(job, row, work, out, audio);
    QCOMPARE(result.output, named.output);
    QCOMPARE(result.status.state, RowState::Failed);
    QCOMPARE(test::treeContents(out), before);
    if (cutOff.isEmpty()) {
        QVERIFY2(QFileInfo::exists(ran), qPrintable(result.status.detail));
        return;
    }
    QVERIFY2(!QFileInfo::exists(ran), "the tool ran on a cut-off source");
    const QString cell = statusCellText(result.status);
    QVERIFY2(cell.startsWith(stage + QStringLiteral("失败：") + kCutOffSource)
                 && cell.endsWith(u'：' + QFileInfo(cutOff).fileName()),
             qPrintable(cell));
    QVERIFY2(result.status.detail.contains(cutOff), qPrintable(result.status.detail));
}

QTEST_GUILESS_MAIN(TestCutOffSources)
#include "test_cut_off_sources.moc"
