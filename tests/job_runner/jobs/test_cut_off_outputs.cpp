// A media tool that ends well but leaves a cut-off output (a damaged source,
// a failing volume): every job that writes a video or a sound judges the
// output by what it is before it replaces anything. The stand-in runs the
// real tool and then cuts its output to a share of its bytes ("moov atom
// not found"), to nothing, or to its first second (a whole file, only
// short); the row fails with the reason and an earlier output of that name
// stays byte for byte. The real tool through the same jobs still gives "Ok".
// Outputs whose headers state no length (a raw AAC stream, a WAV holding
// AAC, a piece without a frame) are read to their end. A stand-in that
// leaves out the sound or the picture the source holds, or ends one of them
// early where the step knows its length, fails the row as well.
#include "job_runner/job_runner.h"
#include "job_runner/jobs/ass_builder.h"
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
#include "shared/media_probe.h"
#include "shared/text_file.h"
#include "test_support.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTest>

#include <cmath>
#include <tuple>
#include <utility>

using namespace vtr;

namespace {

enum class Job {
    Convert,
    Split,
    PreciseSplit,
    Merge,
    Normalise,
    Trim,
    MiddleCut,
    Watermark,
    TextWatermark,
    Subtitle,
    SubtitleWithSound,
    FakeMtv
};
// The stand-ins keep a share of the output's bytes (a third, 97 %, a
// sixtieth, nothing) or its first second; or they copy the output's streams
// anew without its sound or its picture, or with one of them ending after a
// second (outputs without the other stream are left as they are).
enum class Tool {
    Real,
    CutToAThird,
    CutBy3Percent,
    CutToASixtieth,
    ZeroBytes,
    FirstSecond,
    DropSound,
    DropPicture,
    SoundEndsAfterASecond,
    PictureEndsAfterASecond
};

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
    void outputsCutOrEmpty_data();
    void outputsCutOrEmpty() { checkJobRow(); }
    void outputsOfOneSecond_data();
    void outputsOfOneSecond() { checkJobRow(); }
    void streamsLeftOutOrEndingEarly_data();
    void streamsLeftOutOrEndingEarly() { checkJobRow(); }
    void otherTypesCut_data();
    void otherTypesCut() { checkJobRow(); }
    void outputsWithoutALengthInTheirHeaders_data();
    void outputsWithoutALengthInTheirHeaders();

private:
    static void addJobColumns();
    // The body of the four tables above: runs the row's job with its tool.
    void checkJobRow() const;
    void installTool(const QString &work, Tool tool) const;
    QString prepareRun(Tool tool, const QString &file, QString &work, QString &out) const;
    JobResult runJob(Job job, const QString &extension, const QString &work, const QString &out, const MediaRow &row,
                     double pieceSeconds = 10) const;

    QTemporaryDir m_dir;
    QString m_clip;  // 3 s, 160x120, picture and sound
    QString m_clip2; // the same again, a second part to merge
    QString m_srt;
    QString m_tone;
    QString m_lrc;
    QString m_template;
    QString m_longSound; // 60 s of AAC in MP4
    QString m_mkvClip;   // 3 s, picture and AAC sound in Matroska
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
    m_longSound = test::makeTone(sources, QStringLiteral("long.m4a"), 60);
    QVERIFY(!m_longSound.isEmpty());
    m_mkvClip = test::makeFlatClip(sources, QStringLiteral("clip.mkv"), 3, 160, 120, 2,
                                   {QStringLiteral("-c:a"), QStringLiteral("aac")});
    QVERIFY(!m_mkvClip.isEmpty());
}

// The work folder's tool copies: the real ones, or a stand-in under both
// names that runs the real tool and then cuts the output (its last argument)
// or writes its streams anew.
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
    const QByteArray remap = tool == Tool::DropSound               ? "-i \"$last\" -map 0 -map -0:a"
                             : tool == Tool::DropPicture           ? "-i \"$last\" -map 0 -map -0:v"
                             : tool == Tool::SoundEndsAfterASecond ? "-i \"$last\" -t 1 -i \"$last\" -map 0:v -map 1:a"
                             : tool == Tool::PictureEndsAfterASecond
                                 ? "-t 1 -i \"$last\" -i \"$last\" -map 0:v -map 1:a"
                                 : "";
    if (!remap.isEmpty()) {
        for (const QString &name : {kToolExe, kToolExe64})
            QVERIFY(test::writeRemappingTool(QDir(work).filePath(name), remap));
        return;
    }
    const QByteArray kept = tool == Tool::CutToAThird      ? "/ 3"
                            : tool == Tool::CutBy3Percent  ? "* 97 / 100"
                            : tool == Tool::CutToASixtieth ? "/ 60"
                                                           : "* 0";
    const QByteArray cut = "truncate -s $(($(wc -c < \"$last\") " + kept + ")) \"$last\"\n";
    const QByteArray script = "#!/bin/sh\nfor last; do :; done\n'" + QFile::encodeName(test::ffmpegPath())
                              + "' \"$@\" || exit $?\n" + cut + "exit 0\n";
    for (const QString &name : {kToolExe, kToolExe64})
        QVERIFY(test::writeFileBytes(QDir(work).filePath(name), script, true));
}

// The data row's own folder: "work" with the tool copies, "out" with the good
// output of an earlier run under the name the job writes, whose path it
// returns (empty when something could not be made).
QString TestCutOffOutputs::prepareRun(Tool tool, const QString &file, QString &work, QString &out) const
{
    const QString folder = m_dir.filePath(QString::fromLatin1(QTest::currentDataTag()).replace(u'%', u'_'));
    work = folder + QStringLiteral("/work");
    out = folder + QStringLiteral("/out");
    if (!QDir().mkpath(work) || !QDir().mkpath(out))
        return {};
    installTool(work, tool);
    const QString earlier = QDir(out).filePath(file);
    if (QTest::currentTestFailed() || !test::writeFileBytes(earlier, kEarlier))
        return {};
    return earlier;
}

JobResult TestCutOffOutputs::runJob(Job job, const QString &extension, const QString &work, const QString &out,
                                    const MediaRow &row, double pieceSeconds) const
{
    JobRunner runner(work, {});
    runner.setProtectedInputs({m_clip, m_clip2, m_srt, m_tone, m_lrc, m_longSound, m_mkvClip});
    runner.beginJob();
    runner.beginRow();
    RunValues run;
    JobResult result;
    switch (job) {
    case Job::Convert: {
        ConvertOptions o;
        o.outputFolder = out;
        o.outType = QStringLiteral("*.") + extension;
        o.extractAudio = extension == u"mp3";
        result.output = convertOutputPath(o, row);
        result.status = runConvertRow(runner, row, o);
        break;
    }
    case Job::Split:
    case Job::PreciseSplit: {
        SplitOptions o;
        o.pieceSeconds = pieceSeconds; // by default one piece: the whole clip
        o.outputFolder = out;
        o.preciseCut = job == Job::PreciseSplit;
        result.output = splitOutputPath(o, row, static_cast<int>(splitPieces(row.duration, o).size()));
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
    case Job::Watermark:
    case Job::TextWatermark: {
        WatermarkOptions o; // without picture or text: the logo removal
        o.region1 = {10, 10, 20, 20};
        o.outputFolder = out;
        o.workDir = work;
        WatermarkWork w;
        if (job == Job::TextWatermark) {
            o.addText = true;
            o.text = QStringLiteral("WWWW");
            AssRequest ass;
            ass.assTemplate = m_template;
            ass.style = {QStringLiteral("Noto Sans CJK SC"), QStringLiteral("20"), false, false, 0xFFFFFF};
            ass.lineMode = 1;
            w.buildAss = watermarkAssWriter(ass);
        }
        result.output = watermarkOutputPath(o, row, {});
        result.status = runWatermarkRow(runner, row, o, w);
        break;
    }
    case Job::Subtitle:
    case Job::SubtitleWithSound: {
        SubtitleJobEntry entry;
        entry.video = m_clip;
        entry.subtitle = m_srt;
        if (job == Job::SubtitleWithSound)
            entry.audio = m_tone;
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

// The columns of the tables that run a job on the 3 s clip. Every job's rows
// are spread over four tables by the fault they show, each a test of its own.
void TestCutOffOutputs::addJobColumns()
{
    QTest::addColumn<Job>("job");
    QTest::addColumn<QString>("extension"); // the conversion's output type
    QTest::addColumn<Tool>("tool");
    QTest::addColumn<QString>("file"); // the output's name
    QTest::addColumn<QString>("stage");
    QTest::addColumn<QString>("reason"); // pattern of the cell's text after "失败：" (empty: Ok)
}

void TestCutOffOutputs::outputsCutOrEmpty_data()
{
    addJobColumns();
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
}

void TestCutOffOutputs::outputsOfOneSecond_data()
{
    addJobColumns();
    const QString mp4 = QStringLiteral("mp4");
    const auto fixed = [](const QString &text) { return QRegularExpression::escape(text); };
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
}

void TestCutOffOutputs::otherTypesCut_data()
{
    addJobColumns();
    const auto fixed = [](const QString &text) { return QRegularExpression::escape(text); };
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
    // An MP3 cut short states its whole length in its header; the header's
    // byte count, above what the file holds, tells.
    const QString mp3 = QStringLiteral("clip.mp3");
    QTest::newRow("sound to mp3, real tool")
        << Job::Convert << QStringLiteral("mp3") << Tool::Real << mp3 << kConvertStage << QString();
    QTest::newRow("sound to mp3, cut to a third")
        << Job::Convert << QStringLiteral("mp3") << Tool::CutToAThird << mp3 << kConvertStage
        << fixed(QStringLiteral("输出文件不完整，文件被截断：") + mp3);
}

void TestCutOffOutputs::streamsLeftOutOrEndingEarly_data()
{
    addJobColumns();
    const QString mp4 = QStringLiteral("mp4");
    const auto fixed = [](const QString &text) { return QRegularExpression::escape(text); };
    // The source holds picture and sound: every step that passes them on
    // asks for both, whatever its output type (those that can hold both),
    // its cut or its filters. The middle cut fails at its first part.
    const QList<std::tuple<const char *, Job, QString, QString, QString, QString>> keepers = {
        {"convert", Job::Convert, mp4, QStringLiteral("clip.mp4"), kConvertStage, {}},
        {"convert to mkv", Job::Convert, QStringLiteral("mkv"), QStringLiteral("clip.mkv"), kConvertStage, {}},
        {"split", Job::Split, mp4, QStringLiteral("clip_1.mp4"), kSplitStage, {}},
        {"precise split", Job::PreciseSplit, mp4, QStringLiteral("clip_1.mp4"), kSplitStage, {}},
        {"stream-copy merge", Job::Merge, mp4, QStringLiteral("merged.mp4"), kMergeStage, {}},
        {"trim", Job::Trim, mp4, QStringLiteral("clip.mp4"), kCutStage, {}},
        {"middle cut", Job::MiddleCut, mp4, QStringLiteral("clip.mp4"), kCutStage, QStringLiteral("Head.mp4")},
        {"text watermark", Job::TextWatermark, mp4, QStringLiteral("clip.mp4"), kWatermarkTextStage, {}},
        {"subtitle", Job::Subtitle, mp4, QStringLiteral("clip.mp4"), kSubtitleStage, {}},
    };
    for (const auto &[name, job, extension, file, stage, part] : keepers) {
        if (job == Job::PreciseSplit || job == Job::TextWatermark || extension != mp4)
            QTest::addRow("%s, real tool", name) << job << extension << Tool::Real << file << stage << QString();
        const QString named = fixed(part.isEmpty() ? file : part);
        QTest::addRow("%s, sound left out", name) << job << extension << Tool::DropSound << file << stage
                                                  << QStringLiteral("输出文件不完整，没有音频流：") + named;
        if (job == Job::Convert)
            QTest::addRow("%s, picture left out", name) << job << extension << Tool::DropPicture << file << stage
                                                        << QStringLiteral("输出文件不完整，没有视频流：") + named;
    }
    // Where the step knows a stream's own length: the chosen sound of a
    // subtitle burn (cut to the video's 3 s), the picture of a fake MTV.
    QTest::newRow("subtitle with sound, real tool")
        << Job::SubtitleWithSound << mp4 << Tool::Real << QStringLiteral("clip.mp4") << kSubtitleStage << QString();
    QTest::newRow("subtitle with sound, sound ends after a second")
        << Job::SubtitleWithSound << mp4 << Tool::SoundEndsAfterASecond << QStringLiteral("clip.mp4") << kSubtitleStage
        << QStringLiteral("输出文件不完整，音频时长1(\\.[0-9]+)?秒，应为3秒：clip\\.mp4");
    QTest::newRow("fake MTV, picture ends after a second")
        << Job::FakeMtv << mp4 << Tool::PictureEndsAfterASecond << QStringLiteral("clip.mp4") << kFakeMtvStage
        << QStringLiteral("输出文件不完整，视频时长1(\\.[0-9]+)?秒，应为3秒：clip\\.mp4");
}

void TestCutOffOutputs::checkJobRow() const
{
    QFETCH(Job, job);
    QFETCH(QString, extension);
    QFETCH(Tool, tool);
    QFETCH(QString, file);
    QFETCH(QString, stage);
    QFETCH(QString, reason);

    QString work, out;
    const QString earlier = prepareRun(tool, file, work, out);
    QVERIFY(!earlier.isEmpty());

    const JobResult result = runJob(job, extension, work, out, test::mediaRow(m_clip, 3.0, 160, 120));
    QCOMPARE(result.output, earlier);
    if (reason.isEmpty()) {
        QVERIFY2(result.status.state == RowState::Ok, qPrintable(result.status.detail));
        const test::MediaFacts facts = test::mediaFacts(earlier);
        QCOMPARE(facts.videoStreams, extension == u"mp3" ? 0 : 1);
        QCOMPARE(facts.audioStreams, 1);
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

void TestCutOffOutputs::outputsWithoutALengthInTheirHeaders_data()
{
    QTest::addColumn<Job>("job");
    QTest::addColumn<QString>("extension"); // the conversion's output type
    QTest::addColumn<Tool>("tool");
    QTest::addColumn<QString>("file");   // the output's name
    QTest::addColumn<QString>("reason"); // pattern of the cell's text after "失败：" (empty: Ok)

    const auto fixed = [](const QString &text) { return QRegularExpression::escape(text); };
    // A 60 s sound copied into a raw AAC stream: its length is in its frames
    // alone.
    const QString aac = QStringLiteral("long.aac");
    QTest::newRow("aac, real tool") << Job::Convert << QStringLiteral("aac") << Tool::Real << aac << QString();
    for (const auto &[name, tool] : {std::pair{"a third", Tool::CutToAThird}, std::pair{"97 %", Tool::CutBy3Percent},
                                     std::pair{"a sixtieth", Tool::CutToASixtieth}})
        QTest::addRow("aac cut to %s", name)
            << Job::Convert << QStringLiteral("aac") << tool << aac
            << QStringLiteral("输出文件不完整，时长[0-9.]+秒，应为60秒：") + fixed(aac);
    // A WAV from a source with AAC that states no bit rate: AAC copied into
    // it would leave nothing in the file that tells its length; the WAV holds
    // PCM, whose length its header states.
    QTest::newRow("wav from AAC, real tool")
        << Job::Convert << QStringLiteral("wav") << Tool::Real << QStringLiteral("clip.wav") << QString();
    // A source longer in the list than in its frames: the second piece
    // starts where the frames end and holds none.
    QTest::newRow("piece without a frame")
        << Job::Split << QStringLiteral("mp4") << Tool::Real << QStringLiteral("clip_2.mp4")
        << fixed(QStringLiteral("输出文件不完整，无法读取时长：clip_2.mp4"));
}

void TestCutOffOutputs::outputsWithoutALengthInTheirHeaders()
{
    QFETCH(Job, job);
    QFETCH(QString, extension);
    QFETCH(Tool, tool);
    QFETCH(QString, file);
    QFETCH(QString, reason);

    QString work, out;
    const QString earlier = prepareRun(tool, file, work, out);
    QVERIFY(!earlier.isEmpty());

    MediaRow row = test::mediaRow(m_longSound, 60);
    if (extension == u"wav")
        row = test::mediaRow(m_mkvClip, 3.0, 160, 120);
    else if (job == Job::Split)
        row = test::mediaRow(m_clip, 6.0, 160, 120);
    const JobResult result = runJob(job, extension, work, out, row, 3);
    QCOMPARE(result.output, earlier);
    if (reason.isEmpty()) {
        QVERIFY2(result.status.state == RowState::Ok, qPrintable(result.status.detail));
        const std::optional<MediaShape> made = GetMediaShapeReadingItAll(earlier);
        QVERIFY(made);
        QVERIFY2(std::abs(made->seconds - row.duration) < 0.5, qPrintable(QString::number(made->seconds)));
    } else {
        QCOMPARE(result.status.state, RowState::Failed);
        const QString cell = statusCellText(result.status);
        const QRegularExpression expected(QRegularExpression::anchoredPattern(
            QRegularExpression::escape(job == Job::Split ? kSplitStage : kConvertStage) + QStringLiteral("失败：")
            + reason));
        QVERIFY2(expected.match(cell).hasMatch(), qPrintable(cell));
        QCOMPARE(test::fileBytes(earlier), QByteArray(kEarlier));
    }
    // The first piece of the split stays beside the refused second; no
    // temporary is left behind.
    const QStringList kept = job == Job::Split ? QStringList{QStringLiteral("clip_1.mp4"), file} : QStringList{file};
    QCOMPARE(test::folderEntries(out), kept);
}

QTEST_GUILESS_MAIN(TestCutOffOutputs)
#include "test_cut_off_outputs.moc"
