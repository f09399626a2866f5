/*
 * Tests the middle cut job, which cuts a span out of a video. buildMiddleCutPlan turns
 * MiddleCutOptions and a MediaRow into a plan with three pieces: a parts step holding the head
 * command (before the span) and the end command (after it), and a join step that concatenates them
 * through a list file. Table tests compare the exact command texts, the chosen pair letter, the
 * time values and which parts exist at the edges, without running anything. The other tests run
 * the plan with runMiddleCut on the 4 s clip made once in initTestCase, and check the output's
 * duration and the folders' contents.
 */
#include "job_runner/jobs/middle_cut_job.h"
#include "picture_checks.h"
#include "job_fixture.h"
#include "test_support.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

using namespace vtr;
using namespace vtr::test;

// Registered so MiddleCutOptions can be a QTest data column in commandPairs_data.
Q_DECLARE_METATYPE(vtr::MiddleCutOptions)

namespace {

// Base options for the table tests: the span is 3 s to 6 s, and the folders are fixed strings, so
// the expected texts can hold literal paths.
MiddleCutOptions tableRow()
{
    MiddleCutOptions o;
    o.spanStartMs = 3000;
    o.spanLengthMs = 3000;
    o.outputDir = QStringLiteral("/out");
    o.workDir = QStringLiteral("/work");
    return o;
}

// The row of the table: "/src/clip.mp4", 60 seconds.
const MediaRow kRow{QStringLiteral("clip"), QStringLiteral("mp4"), QStringLiteral("/src"), 0, 0, 60};

// Takes the options by value, so the lambda changes a copy and each table row starts from an
// untouched base.
MiddleCutOptions with(MiddleCutOptions o, const std::function<void(MiddleCutOptions &)> &change)
{
    change(o);
    return o;
}

// Collects the text of each part command, in plan order (head first, then end), for comparison
// with one expected list.
QStringList partTexts(const MiddleCutPlan &plan)
{
    QStringList texts;
    for (const ToolCommand &c : plan.parts.commands)
        texts += c.text();
    return texts;
}

// The parts (both started at once, one wait), then the join.
StepOutcome runMiddleCut(const MiddleCutPlan &plan, const QString &workDir, const QStringList &sources)
{
    // The join reads the files the parts write. If the parts fail, their outcome is returned and
    // the join never runs against missing or partial parts.
    const StepOutcome parts = runJobStep(plan.parts, workDir, sources);
    if (rowStateFrom(parts) != RowState::Ok)
        return parts;
    return runJobStep(plan.join, workDir, sources);
}

} // namespace

class TestMiddleCutJob : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();

    void commandPairs_data();
    void commandPairs();
    void joinAndValues();
    void partsOfNoLength_data();
    void partsOfNoLength();
    void namesNeverCollide();
    void listFile();

    void cutDuration_data();
    void cutDuration();
    void hostileNames();

private:
    // Owns the clip and the work folder for the whole test case; both are removed when the object
    // is destroyed.
    QTemporaryDir m_dir;
    QString m_clip4; // 4 s, 64x48
    QString m_work;  // the tool's working folder
};

void TestMiddleCutJob::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_work = m_dir.filePath(QStringLiteral("work"));
    QVERIFY(QDir().mkpath(m_work));
    // The clip is 4 s long. The run tests work out their expected durations from it, e.g. cutting
    // 1 s leaves 3 s.
    m_clip4 = test::makeCutClip(m_dir.path(), QStringLiteral("clip4.mp4"), 4);
    QVERIFY(!m_clip4.isEmpty());
}

void TestMiddleCutJob::commandPairs_data()
{
    QTest::addColumn<MiddleCutOptions>("options");
    QTest::addColumn<QString>("pair");
    QTest::addColumn<QStringList>("texts");

    // Span 3000 ms from 3000 ms gives a head of "-ss 0 -t 3" and an end from "-ss 6" (3 + 3). Each
    // pair lists the head text first, then the end text.
    const MiddleCutOptions base = tableRow();
    const QString in = QStringLiteral("\"/src/clip.mp4\"");
    const QString head = QStringLiteral("\"/work/Head.mp4\"");
    const QString end = QStringLiteral("\"/work/End.mp4\"");
    const QStringList pairA = {"-ss 0 -t 3 -i " + in + " -y -c copy  -q:v 0 -q:a 0 " + head,
                               "-ss 6 -i " + in + " -y -c copy  -q:v 0 -q:a 0 " + end};
    const QStringList pairB = {"-ss 0 -t 3 -i " + in + " -y -acodec copy -q:v 0 -q:a 0 " + head,
                               "-ss 6 -i " + in + " -y  -acodec copy  -q:v 0 -q:a 0 " + end};
    const QStringList pairC = {"-ss 0 -t 3 -i " + in + " -y -q:v 0 -q:a 0 " + head,
                               "-ss 6 -i " + in + " -y  -q:v 0 -q:a 0 " + end};
    const QStringList pairD = {
        "-c:v h264_qsv  -noautorotate  -ss 0 -t 3 -i " + in + " -y  -q:v 0 -q:a 0   -c:v h264_qsv  " + head,
        "-c:v h264_qsv  -noautorotate  -ss 6 -i " + in + " -y  -q:v 0 -q:a 0    -c:v h264_qsv  " + end};
    const QStringList pairE = {" -c:v h264_cuvid   -noautorotate -ss 0 -t 3 -i " + in
                                   + " -y -acodec copy -q:v 0 -q:a 0   -c:v h264_nvenc  " + head,
                               " -c:v h264_cuvid   -noautorotate -ss 6 -i " + in
                                   + " -y  -acodec copy  -q:v 0 -q:a 0   -c:v h264_nvenc  " + end};
    const QString cropText = QStringLiteral(" -vf crop=28:48:18:0  ");

    // A plain cut with no crop and not precise gives pair A, which stream-copies both parts.
    QTest::newRow("stream copy") << base << "A" << pairA;
    // Turning on the accelerator without precise leaves pair A, because nothing is encoded.
    QTest::newRow("accelerator alone changes nothing")
        << with(base, [](MiddleCutOptions &o) { o.accel.use = true; }) << "A" << pairA;
    // Even a crop of a single space counts as set, so the picture is re-encoded (pair B) while the
    // audio is still copied.
    QTest::newRow("blank crop re-encodes the picture")
        << with(base, [](MiddleCutOptions &o) { o.cropArgs = " "; }) << "B" << pairB;
    QTest::newRow("precise") << with(base, [](MiddleCutOptions &o) { o.precise = true; }) << "C" << pairC;
    // With a crop, precise still gives pair B, not C, and the crop text does not appear in the
    // expected B texts.
    QTest::newRow("precise with crop") << with(base, [&](MiddleCutOptions &o) {
        o.precise = true;
        o.cropArgs = cropText;
    }) << "B" << pairB;
    // Precise together with the accelerator picks pair D, and D is chosen again with a crop. The
    // accelerator defaults to the one that yields the h264_qsv texts.
    QTest::newRow("precise Intel") << with(base, [](MiddleCutOptions &o) { o.precise = o.accel.use = true; }) << "D"
                                   << pairD;
    QTest::newRow("precise Intel with crop") << with(base, [&](MiddleCutOptions &o) {
        o.precise = o.accel.use = true;
        o.cropArgs = cropText;
    }) << "D" << pairD;
    // Choosing the Nvidia accelerator switches to pair E, which decodes with cuvid, encodes with
    // nvenc and copies the audio.
    QTest::newRow("precise NVIDIA") << with(base, [](MiddleCutOptions &o) {
        o.precise = o.accel.use = true;
        o.accel.accelerator = Accelerator::Nvidia;
    }) << "E" << pairE;
}

void TestMiddleCutJob::commandPairs()
{
    QFETCH(MiddleCutOptions, options);
    QFETCH(QString, pair);
    QFETCH(QStringList, texts);
    // Only the plan is built here; no tool runs. plan.ok() is true when error is empty.
    const MiddleCutPlan plan = buildMiddleCutPlan(options, kRow);
    QVERIFY2(plan.ok(), qPrintable(plan.error));
    QCOMPARE(QString(plan.pair), pair);
    // The expected texts pass through a test helper before comparison, so one table serves
    // whatever the helper adjusts in the encoded picture options.
    for (QString &text : texts)
        text = test::withH264PictureWhereEncoded(text);
    QCOMPARE(partTexts(plan), texts);
    const JobStep &parts = plan.parts;
    QCOMPARE(parts.toolName, kToolExe);
    QCOMPARE(parts.stage, QStringLiteral("裁剪中..."));
    // Both parts are temporary files and are also the paths whose size is tracked while the step
    // runs.
    QCOMPARE(parts.tempFiles, QStringList({"/work/Head.mp4", "/work/End.mp4"}));
    QCOMPARE(parts.sizePaths, QStringList({"/work/Head.mp4", "/work/End.mp4"}));
    for (const ToolCommand &c : parts.commands) {
        // Pair E's text begins with a space, but the first argument must still start with '-'. The
        // split must not leave an empty leading argument.
        QCOMPARE(c.arguments().first().at(0), QLatin1Char('-')); // no empty argument
        QCOMPARE(c.inputs(), QStringList{"/src/clip.mp4"});
    }
    QCOMPARE(parts.commands[0].outputs(), QStringList{"/work/Head.mp4"});
    QCOMPARE(parts.commands[1].outputs(), QStringList{"/work/End.mp4"});
}

void TestMiddleCutJob::joinAndValues()
{
    MiddleCutPlan plan = buildMiddleCutPlan(tableRow(), kRow);
    // The times are seconds written without trailing zeros: 3000 ms becomes "3", and start plus
    // length (3000 + 3000) becomes "6".
    QCOMPARE(plan.spanStart, QStringLiteral("3"));
    QCOMPARE(plan.partEnd, QStringLiteral("6"));
    // The join reads List.txt in the work folder and writes the output under the row's own name
    // and extension in outputDir.
    QCOMPARE(plan.join.concatListPath, QStringLiteral("/work/List.txt"));
    QCOMPARE(plan.join.concatEntries, QStringList({"/work/Head.mp4", "/work/End.mp4"}));
    QCOMPARE(plan.join.commands.size(), 1);
    QCOMPARE(plan.join.commands.first().text(),
             QStringLiteral(R"(-safe 0 -f concat -i "/work/List.txt" -y -q:v 0 -q:a 0 -c copy "/out/clip.mp4")"));
    QCOMPARE(plan.join.toolName, kToolExe);
    QCOMPARE(plan.join.stage, QStringLiteral("裁剪中..."));
    QCOMPARE(plan.join.doneText, QStringLiteral("裁剪Ok"));
    QCOMPARE(mainOutput(plan.join), QStringLiteral("/out/clip.mp4"));

    MiddleCutOptions o = tableRow();
    o.spanStartMs = 1500;
    o.spanLengthMs = 2250;
    plan = buildMiddleCutPlan(o, kRow);
    QCOMPARE(plan.spanStart, QStringLiteral("1.5"));
    QCOMPARE(plan.partEnd, QStringLiteral("3.75"));
    // The end part seeks to partEnd: 1500 + 2250 = 3750 ms, written as "3.75".
    QCOMPARE(plan.parts.commands[1].arguments().mid(0, 2), QStringList({"-ss", "3.75"}));
}

void TestMiddleCutJob::partsOfNoLength_data()
{
    QTest::addColumn<int>("startMs");
    QTest::addColumn<int>("lengthMs");
    QTest::addColumn<double>("duration");
    // Each expected part list is compared with the join's concat entries by file name, so it also
    // gives the order of the parts.
    QTest::addColumn<QStringList>("parts"); // empty: refused

    // A start of 0 leaves nothing before the span, so the head part is dropped and only the end is
    // joined.
    QTest::newRow("span from 0: no head part") << 0 << 3000 << 60.0 << QStringList{"End.mp4"};
    // 3000 + 57000 reaches exactly the 60 s duration, so the end part would be empty and is
    // dropped.
    QTest::newRow("span to the end: no end part") << 3000 << 57000 << 60.0 << QStringList{"Head.mp4"};
    // 58000 + 5000 runs past 60 s. The span is clipped and only the head (0 to 58 s) remains.
    QTest::newRow("span past the end") << 58000 << 5000 << 60.0 << QStringList{"Head.mp4"};
    // A duration of 0 is treated as unknown, so no part is dropped for lying past the end.
    QTest::newRow("unknown duration keeps both") << 3000 << 3000 << 0.0 << QStringList({"Head.mp4", "End.mp4"});
    // No part is left when the span covers the whole video, and the plan is refused.
    QTest::newRow("span covers the video") << 0 << 60000 << 60.0 << QStringList();
    QTest::newRow("span starts after the end") << 61000 << 1000 << 60.0 << QStringList();
    // A negative start is refused, as is a start after the end, even though part of the span may
    // be valid.
    QTest::newRow("negative start") << -1000 << 1000 << 60.0 << QStringList();
}

void TestMiddleCutJob::partsOfNoLength()
{
    QFETCH(int, startMs);
    QFETCH(int, lengthMs);
    QFETCH(double, duration);
    QFETCH(QStringList, parts);
    MiddleCutOptions o = tableRow();
    o.spanStartMs = startMs;
    o.spanLengthMs = lengthMs;
    MediaRow row = kRow;
    row.duration = duration;
    const MiddleCutPlan plan = buildMiddleCutPlan(o, row);
    QStringList names;
    for (const QString &entry : plan.join.concatEntries)
        names += QFileInfo(entry).fileName();
    QCOMPARE(names, parts);
    // A plan is ok exactly when at least one part is left, and it has one part command per part.
    QCOMPARE(plan.ok(), !parts.isEmpty());
    QCOMPARE(plan.parts.commands.size(), parts.size());
}

void TestMiddleCutJob::namesNeverCollide()
{
    QTemporaryDir work;
    // The source sits in the work folder under the head part's own name, so writing the head part
    // there would overwrite the input.
    const QString headSource = work.path() + QStringLiteral("/Head.mp4");
    QVERIFY(QFile::copy(m_clip4, headSource));

    // The source is named like the head part, the output folder is the work
    // folder and the row's name is that of the end part.
    MiddleCutOptions o = tableRow();
    o.workDir = work.path();
    o.outputDir = work.path();
    o.spanStartMs = 1000;
    o.spanLengthMs = 1000;
    MediaRow row = mediaRow(headSource, 4);
    MiddleCutPlan plan = buildMiddleCutPlan(o, row);
    // The head part takes the first free suffix, Head_1, because Head.mp4 is the source.
    QCOMPARE(QFileInfo(plan.join.concatEntries[0]).fileName(), QStringLiteral("Head_1.mp4"));
    QCOMPARE(QFileInfo(plan.join.concatEntries[1]).fileName(), QStringLiteral("End.mp4"));
    // The output shares the folder and the source's name Head, so it skips Head.mp4 and
    // Head_1.mp4, which are now taken, and becomes Head_2.mp4.
    QCOMPARE(QFileInfo(mainOutput(plan.join)).fileName(), QStringLiteral("Head_2.mp4"));

    const StepOutcome run = runMiddleCut(plan, work.path(), {headSource});
    QVERIFY2(rowStateFrom(run) == RowState::Ok, qPrintable(run.detail));
    // The source must survive the run at its full 4 s. The output is 4 - 1 = 3 s, within the
    // tolerance.
    QVERIFY(qAbs(mediaFacts(headSource).duration - 4.0) <= 0.05);
    QVERIFY(qAbs(mediaFacts(mainOutput(plan.join)).duration - 3.0) <= 0.08);

    // A source elsewhere whose name is that of the end part.
    row = mediaRow(m_clip4, 4);
    row.name = QStringLiteral("End");
    plan = buildMiddleCutPlan(o, row);
    // Only the plan is built. The output name End clashes with the end part's name in the shared
    // folder, so it becomes End_1.
    QCOMPARE(QFileInfo(mainOutput(plan.join)).fileName(), QStringLiteral("End_1.mp4"));
}

void TestMiddleCutJob::listFile()
{
    // The runner writes the join's list before the join runs.
    QTemporaryDir root, out;
    MiddleCutOptions o;
    o.spanStartMs = 1000;
    o.spanLengthMs = 1000;
    o.outputDir = out.path();
    // The work folder's name holds a single quote and non-ASCII text, and the list file must quote
    // it.
    o.workDir = root.path() + QStringLiteral("/it's 中文");
    QVERIFY(QDir().mkpath(o.workDir));
    const MiddleCutPlan plan = buildMiddleCutPlan(o, mediaRow(m_clip4, 4));
    const StepOutcome run = runMiddleCut(plan, o.workDir, {m_clip4});
    QVERIFY2(rowStateFrom(run) == RowState::Ok, qPrintable(run.detail));
    QFile list(plan.join.concatListPath);
    QVERIFY(list.open(QIODevice::ReadOnly));
    // The expected list wraps each path in single quotes and writes an inner quote as '\''. Each
    // line ends in CRLF and the text is UTF-8.
    const QString escaped = root.path() + QStringLiteral("/it'\\''s 中文");
    QCOMPARE(QString::fromUtf8(list.readAll()),
             "file '" + escaped + "/Head.mp4'\r\nfile '" + escaped + "/End.mp4'\r\n");
    QVERIFY(qAbs(mediaFacts(mainOutput(plan.join)).duration - 3.0) <= 0.08);
}

void TestMiddleCutJob::cutDuration_data()
{
    QTest::addColumn<bool>("precise");
    QTest::addColumn<QString>("cropArgs");
    QTest::addColumn<int>("startMs");
    QTest::addColumn<int>("lengthMs");
    QTest::addColumn<double>("expected");
    // Cutting 1 s out of 4 s leaves 3 s. Row B cuts 2 s and leaves 2 s.
    QTest::newRow("A stream copy") << false << QString() << 1000 << 1000 << 3.0;
    QTest::newRow("B picture re-encoded") << false << QStringLiteral(" ") << 1000 << 2000 << 2.0;
    // Precise cutting takes out exactly 1.1 s: 4 - 1.1 = 2.9.
    QTest::newRow("C precise") << true << QString() << 1300 << 1100 << 2.9;
    QTest::newRow("span from 0") << false << QString() << 0 << 1000 << 3.0;
    // The span starts at 3 s and runs past the clip's end, so only the 3 s head is kept.
    QTest::newRow("span past the end") << true << QString() << 3000 << 5000 << 3.0;
}

void TestMiddleCutJob::cutDuration()
{
    QFETCH(bool, precise);
    QFETCH(QString, cropArgs);
    QFETCH(int, startMs);
    QFETCH(int, lengthMs);
    QFETCH(double, expected);
    QTemporaryDir work, out;
    MiddleCutOptions o;
    o.spanStartMs = startMs;
    o.spanLengthMs = lengthMs;
    o.precise = precise;
    o.cropArgs = cropArgs;
    o.outputDir = out.path();
    o.workDir = work.path();
    // The row's duration is measured from the clip, so the checks for past-the-end spans use the
    // clip's real length.
    const MiddleCutPlan plan = buildMiddleCutPlan(o, mediaRow(m_clip4, mediaFacts(m_clip4).duration));
    QVERIFY2(plan.ok(), qPrintable(plan.error));
    const StepOutcome run = runMiddleCut(plan, work.path(), {m_clip4});
    QVERIFY2(rowStateFrom(run) == RowState::Ok, qPrintable(run.detail));
    const MediaFacts facts = mediaFacts(mainOutput(plan.join));
    // 0.08 s of slack allows for cut points that land on frame or packet edges.
    QVERIFY2(qAbs(facts.duration - expected) <= 0.08, qPrintable(QString::number(facts.duration)));
    // Whichever pair is used, the output keeps one video stream, one audio stream and the clip's
    // width.
    QCOMPARE(facts.videoStreams, 1);
    QCOMPARE(facts.audioStreams, 1);
    QCOMPARE(facts.width, 64);
}

void TestMiddleCutJob::hostileNames()
{
    // Each name stands in the source, the work folder (and so the list file)
    // and the output.
    QTemporaryDir root;
    int index = 0;
    // index gives each name its own numbered base folder, so names that differ only in ways the
    // file system ignores cannot share folders.
    for (const QString &name : hostileFileNames()) {
        const QByteArray what = name.toUtf8();
        const QString base = root.path() + u'/' + QString::number(index++);
        const QString srcDir = base + QStringLiteral("/src ") + name;
        const QString outDir = base + QStringLiteral("/out 50% ") + name;
        // The work folder's name adds a single quote, brackets and a space, and the output folder
        // adds a percent sign, on top of the hostile name itself.
        const QString work = base + QStringLiteral("/work 'w' [1] ") + name;
        QVERIFY(QDir().mkpath(srcDir) && QDir().mkpath(outDir) && QDir().mkpath(work));
        const QString clip = srcDir + u'/' + name + QStringLiteral(".mp4");
        QVERIFY(QFile::copy(m_clip4, clip));

        MiddleCutOptions o;
        o.spanStartMs = 1000;
        o.spanLengthMs = 2000;
        o.outputDir = outDir;
        o.workDir = work;
        const MiddleCutPlan plan = buildMiddleCutPlan(o, mediaRow(clip, 4));
        QVERIFY2(plan.ok(), qPrintable(plan.error));
        QCOMPARE(mainOutput(plan.join), outDir + u'/' + name + QStringLiteral(".mp4"));
        const StepOutcome run = runMiddleCut(plan, work, {clip});
        // The name is printed with the failure detail, so a failing run shows which name broke it.
        QVERIFY2(rowStateFrom(run) == RowState::Ok, qPrintable(name + u'\n' + run.detail));

        QVERIFY2(qAbs(mediaFacts(mainOutput(plan.join)).duration - 2.0) <= 0.08, what);
        QVERIFY2(folderEntries(outDir) == QStringList{name + QStringLiteral(".mp4")}, what);
        QVERIFY2(folderEntries(srcDir) == QStringList{name + QStringLiteral(".mp4")}, what);
        // After the run, the work folder still holds both parts, the list and the two tool files.
        // The source folder is untouched and the output folder holds only the result.
        QVERIFY2(folderEntries(work) == QStringList({"End.mp4", "Head.mp4", "List.txt", kToolExe, kToolExe64}), what);
    }
}

QTEST_GUILESS_MAIN(TestMiddleCutJob)
#include "test_middle_cut_job.moc"
