// A media tool that ends well but leaves a cut-off output (a damaged source,
// a failing volume): every job that writes a video or a sound judges the
// output by what it is before it replaces anything. The stand-in runs the
// real tool and then cuts its output to a third ("moov atom not found"), to
// nothing, or to its first second (a whole file, only short); the row fails
// with the reason and an earlier output of that name stays byte for byte.
// The real tool through the same jobs still gives "Ok".
#include "job_runner/job_runner.h"
#include "job_runner/jobs/convert_job.h"
#include "job_runner/jobs/crop_trim_job.h"
#include "job_runner/jobs/fake_mtv_job.h"
#include "job_runner/jobs/merge_job.h"
#include "job_runner/jobs/split_job.h"
#include "job_runner/jobs/subtitle_burn_job.h"
#include "job_runner/jobs/watermark_job.h"
#include "job_runner/run_values.h"
#include "job_runner/tool_check.h"
#include "job_fixture.h"
#include "picture_checks.h"
#include "shared/app_state.h"
#include "shared/text_file.h"
#include "test_support.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QtTest>

#include <tuple>

using namespace vtr;

namespace {

enum class Job { Convert, Split, Merge, Normalise, Trim, MiddleCut, Watermark, Subtitle, FakeMtv };
enum class Tool { Real, CutToAThird, ZeroBytes, FirstSecond };

// What a job gave: the row's status and the path of the output it makes.
struct JobResult {
    RowStatus status;
    QString output;
};

const char kEarlier[] = "the good output of an earlier run";

} // namespace

Q_DECLARE_METATYPE(Job)
Q_DECLARE_METATYPE(Tool)

class TestCutOffOutputs : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void everyJobJudgesItsOutput_data();
    void everyJobJudgesItsOutput();

private:
    void installTool(const QString &work, Tool tool) const;
    JobResult runJob(Job job, const QString &extension, const QString &work, const QString &out) const;

    QTemporaryDir m_dir;
    QString m_clip;  // 3 s, 160x120, picture and sound
    QString m_clip2; // the same again, a second part to merge
    QString m_srt;
    QString m_tone;
    QString m_lrc;
    QString m_template;
};

void TestCutOffOutputs::initTestCase()
{
    QVERIFY(m_dir.isValid());
    const QString sources = m_dir.filePath(QStringLiteral("sources"));
    QVERIFY(QDir().mkpath(sources));
    m_clip = test::makeFlatClip(sources, QStringLiteral("clip.mp4"), 3);
    QVERIFY(!m_clip.isEmpty());
    m_clip2 = sources + QStringLiteral("/clip2.mp4");
    QVERIFY(QFile::copy(m_clip, m_clip2));
    m_srt = test::writeFileIn(sources, QStringLiteral("clip.srt"), "1\n00:00:00,200 --> 00:00:02,500\nwords\n");
    QVERIFY(!m_srt.isEmpty());
    m_tone = test::makeTone(sources, QStringLiteral("tone.mp3"), 4);
    QVERIFY(!m_tone.isEmpty());
    m_lrc = test::writeFileIn(sources, QStringLiteral("tone.lrc"), "[00:00.20]words\n[00:02.50]\n");
    QVERIFY(!m_lrc.isEmpty());
    m_template = ReadTextFile(test::appDir() + QStringLiteral("/VtrAssTemplate.dll"), QStringLiteral("UTF-8"));
    QVERIFY(m_template.contains(QStringLiteral("{subtitletext}")));
}

// The work folder's tool copies: the real ones, or a stand-in under both
// names that runs the real tool and then cuts the output (its last argument).
void TestCutOffOutputs::installTool(const QString &work, Tool tool) const
{
    refreshToolCopies(test::appDir(), work);
    if (tool == Tool::Real)
        return;
    if (tool == Tool::FirstSecond) {
        for (const QString &name : {kToolExe, kToolExe64})
            QVERIFY(test::writeFirstSecondTool(QDir(work).filePath(name)));
        return;
    }
    const QByteArray cut = tool == Tool::ZeroBytes
                               ? QByteArray(": > \"$last\"\n")
                               : QByteArray("truncate -s $(($(wc -c < \"$last\") / 3)) \"$last\"\n");
    const QByteArray script = "#!/bin/sh\nfor last; do :; done\n'" + QFile::encodeName(test::ffmpegPath())
                              + "' \"$@\" || exit $?\n" + cut + "exit 0\n";
    for (const QString &name : {kToolExe, kToolExe64})
        QVERIFY(test::writeFileBytes(QDir(work).filePath(name), script, true));
}

JobResult TestCutOffOutputs::runJob(Job job, const QString &extension, const QString &work, const QString &out) const
{
    JobRunner runner(work, {});
    runner.setProtectedInputs({m_clip, m_clip2, m_srt, m_tone, m_lrc});
    runner.beginJob();
    runner.beginRow();
    const MediaRow row = test::mediaRow(m_clip, 3.0, 160, 120);
    RunValues run;
    JobResult result;
    switch (job) {
    case Job::Convert: {
        ConvertOptions o;
        o.outputFolder = out;
        o.outType = QStringLiteral("*.") + extension;
        result.output = convertOutputPath(o, row);
        result.status = runConvertRow(runner, row, o);
        break;
    }
    case Job::Split: {
        SplitOptions o;
        o.pieceSeconds = 10; // one piece: the whole clip
        o.outputFolder = out;
        result.output = splitOutputPath(o, row, 1);
        result.status = runSplitRow(runner, row, o, run);
        break;
    }
    case Job::Merge: {
        MergeOptions o;
        o.mergeName = QStringLiteral("merged");
        o.outputFolder = out;
        o.workDir = work;
        const QList<MediaRow> rows = {row, test::mediaRow(m_clip2, 3.0, 160, 120)};
        result.output = mergeOutputPath(o, row.extension, {});
        result.status = runStreamCopyMerge(runner, rows, o);
        break;
    }
    case Job::Normalise: {
        MergeOptions o;
        o.mergeName = QStringLiteral("merged");
        o.sameSource = false;
        o.size = mergeSize(QStringLiteral("160x120"));
        o.outputFolder = out;
        o.workDir = work;
        const QList<MediaRow> rows = {row, test::mediaRow(m_clip2, 3.0, 160, 120)};
        result.output = mergeOutputPath(o, row.extension, {});
        QStringList made;
        for (int i = 0; i < rows.size() && result.status.state != RowState::Failed; ++i)
            result.status = runNormaliseRow(runner, rows.at(i), i + 1, o, &made);
        if (result.status.state == RowState::Ok)
            result.status = runNormalisedJoin(runner, made, rows, o);
        break;
    }
    case Job::Trim: {
        CropTrimOptions o;
        o.trim.headMs = 200;
        o.trim.outputDir = out;
        result.output = out + QStringLiteral("/clip.mp4");
        result.status = runCropTrimRow(runner, row, o, run);
        break;
    }
    case Job::MiddleCut: {
        CropTrimOptions o; // 0.2 s to 0.5 s out: a head of 0.2 s, an end of 2.5 s
        o.middleCut = true;
        o.middle.spanStartMs = 200;
        o.middle.spanLengthMs = 300;
        o.middle.outputDir = out;
        o.middle.workDir = work;
        result.output = out + QStringLiteral("/clip.mp4");
        result.status = runCropTrimRow(runner, row, o, run);
        break;
    }
    case Job::Watermark: {
        WatermarkOptions o; // neither picture nor text: the logo removal
        o.region1 = {10, 10, 20, 20};
        o.outputFolder = out;
        o.workDir = work;
        result.output = watermarkOutputPath(o, row, {});
        result.status = runWatermarkRow(runner, row, o, {});
        break;
    }
    case Job::Subtitle: {
        SubtitleJobEntry entry;
        entry.video = m_clip;
        entry.subtitle = m_srt;
        result.output = out + QStringLiteral("/clip.mp4");
        result.status = runSubtitleBurnEntry(runner, entry, {out, work});
        break;
    }
    case Job::FakeMtv: {
        FakeMtvOptions o;
        o.audios = {m_tone};
        o.lyrics = {m_lrc};
        o.matchAudio = false; // one run: the burn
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
    }
    runner.endJob();
    return result;
}

void TestCutOffOutputs::everyJobJudgesItsOutput_data()
{
    QTest::addColumn<Job>("job");
    QTest::addColumn<QString>("extension"); // the conversion's output type
    QTest::addColumn<Tool>("tool");
    QTest::addColumn<QString>("file"); // the output's name
    QTest::addColumn<QString>("stage");
    QTest::addColumn<QString>("reason"); // pattern of the cell's text after "失败：" (empty: Ok)

    const QList<std::tuple<const char *, Job, QString, QString>> jobs = {
        {"convert", Job::Convert, QStringLiteral("clip.mp4"), kConvertStage},
        {"split", Job::Split, QStringLiteral("clip_1.mp4"), kSplitStage},
        {"stream-copy merge", Job::Merge, QStringLiteral("merged.mp4"), kMergeStage},
        {"trim", Job::Trim, QStringLiteral("clip.mp4"), kCutStage},
        {"watermark", Job::Watermark, QStringLiteral("clip.mp4"), kWatermarkRemoveStage},
        {"subtitle", Job::Subtitle, QStringLiteral("clip.mp4"), kSubtitleStage},
        {"fake MTV", Job::FakeMtv, QStringLiteral("clip.mp4"), kFakeMtvStage},
    };
    const QString mp4 = QStringLiteral("mp4");
    const auto fixed = [](const QString &text) { return QRegularExpression::escape(text); };
    for (const auto &[name, job, file, stage] : jobs) {
        QTest::addRow("%s, real tool", name) << job << mp4 << Tool::Real << file << stage << QString();
        QTest::addRow("%s, cut to a third", name) << job << mp4 << Tool::CutToAThird << file << stage
                                                  << fixed(QStringLiteral("输出文件不完整，无法读取：") + file);
        QTest::addRow("%s, zero bytes", name)
            << job << mp4 << Tool::ZeroBytes << file << stage << fixed(QStringLiteral("没有生成输出文件：") + file);
    }
    // Every step that makes media knows how long it must be: an output of
    // one second fails where the step asks three (or two and a half: the end
    // part of the middle cut). The normalised merge and the middle cut fail
    // at the part, which lies in the work folder.
    const QList<std::tuple<const char *, Job, QString, QString, QString>> shortened = {
        {"convert", Job::Convert, QStringLiteral("clip.mp4"), kConvertStage, {}},
        {"split", Job::Split, QStringLiteral("clip_1.mp4"), kSplitStage, {}},
        {"stream-copy merge", Job::Merge, QStringLiteral("merged.mp4"), kMergeStage, {}},
        {"normalised merge", Job::Normalise, QStringLiteral("merged.mp4"), kNormaliseStage, QStringLiteral("1.mp4")},
        {"trim", Job::Trim, QStringLiteral("clip.mp4"), kCutStage, {}},
        {"middle cut", Job::MiddleCut, QStringLiteral("clip.mp4"), kCutStage, QStringLiteral("End.mp4")},
        {"watermark", Job::Watermark, QStringLiteral("clip.mp4"), kWatermarkRemoveStage, {}},
        {"subtitle", Job::Subtitle, QStringLiteral("clip.mp4"), kSubtitleStage, {}},
        {"fake MTV", Job::FakeMtv, QStringLiteral("clip.mp4"), kFakeMtvStage, {}},
    };
    for (const auto &[name, job, file, stage, part] : shortened) {
        if (job == Job::Normalise || job == Job::MiddleCut)
            QTest::addRow("%s, real tool", name) << job << mp4 << Tool::Real << file << stage << QString();
        // Two parts of 3 s in the stream copy, 0.2 s off the trim.
        const QString wanted = job == Job::MiddleCut ? QStringLiteral("2.5")
                               : job == Job::Merge   ? QStringLiteral("6")
                               : job == Job::Trim    ? QStringLiteral("2.8")
                                                     : QStringLiteral("3");
        QTest::addRow("%s, first second", name)
            << job << mp4 << Tool::FirstSecond << file << stage
            << QStringLiteral("输出文件不完整，时长1(\\.[0-9]+)?秒，应为%1秒：").arg(wanted)
                   + fixed(part.isEmpty() ? file : part);
    }
    // Containers that stay readable when cut: one says so in its headers,
    // the other only by its length.
    for (const QString &extension : {QStringLiteral("mkv"), QStringLiteral("ts")}) {
        const QString file = QStringLiteral("clip.") + extension;
        QTest::addRow("convert to %s, real tool", qPrintable(extension))
            << Job::Convert << extension << Tool::Real << file << kConvertStage << QString();
        QTest::addRow("convert to %s, cut to a third", qPrintable(extension))
            << Job::Convert << extension << Tool::CutToAThird << file << kConvertStage
            << (extension == u"mkv" ? fixed(QStringLiteral("输出文件不完整，文件被截断：") + file)
                                    : QStringLiteral("输出文件不完整，时长[0-9.]+秒，应为3秒：") + fixed(file));
    }
}

void TestCutOffOutputs::everyJobJudgesItsOutput()
{
    QFETCH(Job, job);
    QFETCH(QString, extension);
    QFETCH(Tool, tool);
    QFETCH(QString, file);
    QFETCH(QString, stage);
    QFETCH(QString, reason);

    const QString folder = m_dir.filePath(QString::fromLatin1(QTest::currentDataTag()));
    const QString work = folder + QStringLiteral("/work");
    const QString out = folder + QStringLiteral("/out");
    QVERIFY(QDir().mkpath(work) && QDir().mkpath(out));
    installTool(work, tool);
    if (QTest::currentTestFailed())
        return;

    // The good output of an earlier run under the name the job writes.
    const QString earlier = QDir(out).filePath(file);
    QVERIFY(test::writeFileBytes(earlier, kEarlier));

    const JobResult result = runJob(job, extension, work, out);
    QCOMPARE(result.output, earlier);
    if (reason.isEmpty()) {
        QVERIFY2(result.status.state == RowState::Ok, qPrintable(result.status.detail));
        const test::MediaFacts facts = test::mediaFacts(earlier);
        QCOMPARE(facts.videoStreams, 1);
        QVERIFY2(facts.duration > 1.5, qPrintable(QString::number(facts.duration)));
    } else {
        QCOMPARE(result.status.state, RowState::Failed);
        const QString cell = statusCellText(result.status);
        const QRegularExpression expected(
            QRegularExpression::anchoredPattern(QRegularExpression::escape(stage + QStringLiteral("失败：")) + reason));
        QVERIFY2(expected.match(cell).hasMatch(), qPrintable(cell));
        QCOMPARE(test::fileBytes(earlier), QByteArray(kEarlier));
    }
    // Nothing else in the output folder: no temporary left behind.
    QCOMPARE(test::folderEntries(out), QStringList{file});
}

QTEST_GUILESS_MAIN(TestCutOffOutputs)
#include "test_cut_off_outputs.moc"
