/*
 * Tests the middle cut job, which removes a span from a clip by cutting a head part before the
 * span and an end part after it, listing both in a concat list file and joining them into the
 * output. Plans from buildMiddleCutPlan are first checked as text: command pairs, derived seconds,
 * which parts exist and file name clashes. They are then run against a real 4 s clip made once in
 * initTestCase. runMiddleCut shows the order a run needs: both part steps, then
 * writeMiddleCutList, then the join, which reads that list. Output durations are measured with
 * mediaFacts and compared within small tolerances.
 */
#include "crop_trim_runs.h"

#include "job_runner/middle_cut_job.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

using namespace vtr;
using namespace vtr::test;

Q_DECLARE_METATYPE(vtr::MiddleCutOptions)

namespace {

// Base row for the text-only tests: a 60 s source with a span starting at 3 s and lasting 3 s, so
// the head covers 0 to 3 s and the end starts at 6 s; these paths are never touched on disk.
MiddleCutOptions tableRow()
{
    MiddleCutOptions o;
    o.spanStartMs = 3000;
    o.spanLengthMs = 3000;
    o.duration = 60;
    o.inputPath = QStringLiteral("/src/clip.mp4");
    o.name = QStringLiteral("clip");
    o.extension = QStringLiteral("mp4");
    o.outputDir = QStringLiteral("/out");
    o.workDir = QStringLiteral("/work");
    return o;
}

// Takes the options by value, so each data row gets its own changed copy and the shared base row
// stays as it was.
MiddleCutOptions with(MiddleCutOptions o, const std::function<void(MiddleCutOptions &)> &change)
{
    change(o);
    return o;
}

// Collects each part's command text in plan order, head before end, so rows can compare whole
// command lines at once.
QStringList partTexts(const MiddleCutPlan &plan)
{
    QStringList texts;
    for (const CropTrimStep &s : plan.parts)
        texts += s.command.text();
    return texts;
}

// Stops at the first failing stage. The list is written only after both parts ran, and a list
// error is appended to the log so the caller's failure message shows it.
bool runMiddleCut(const MiddleCutPlan &plan, const QString &workDir, QString *log)
{
    if (!runTogether(plan.parts, workDir, log))
        return false;
    QString error;
    if (!writeMiddleCutList(plan, &error)) {
        *log += error;
        return false;
    }
    return runStep(plan.join, workDir, log);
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
    QTemporaryDir m_dir;
    QString m_clip4; // 4 s, 64x48
};

void TestMiddleCutJob::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // Made once for the whole class; every run-based test reads this clip or copies it.
    m_clip4 = makeCutClip(m_dir.path(), QStringLiteral("clip4.mp4"), 4);
    QVERIFY(!m_clip4.isEmpty());
}

void TestMiddleCutJob::commandPairs_data()
{
    QTest::addColumn<MiddleCutOptions>("options");
    QTest::addColumn<QString>("pair");
    QTest::addColumn<QStringList>("texts");

    const MiddleCutOptions base = tableRow();
    // Paths appear quoted in the command text, so the expected strings carry the quotes too.
    const QString in = QStringLiteral("\"/src/clip.mp4\"");
    const QString head = QStringLiteral("\"/work/Head.mp4\"");
    const QString end = QStringLiteral("\"/work/End.mp4\"");
    // The head starts at 0 and runs for the span start with -t; the end seeks to span start plus
    // length (3 + 3 = 6) and has no -t, so it runs to the clip's end. The comparison is exact, so
    // the doubled blanks in the expected text matter.
    const QStringList pairA = {"-ss 0 -t 3 -i " + in + " -y -c copy  -q:v 0 -q:a 0 " + head,
                               "-ss 6 -i " + in + " -y -c copy  -q:v 0 -q:a 0 " + end};
    const QStringList pairB = {"-ss 0 -t 3 -i " + in + " -y -acodec copy -q:v 0 -q:a 0 " + head,
                               "-ss 6 -i " + in + " -y  -acodec copy  -q:v 0 -q:a 0 " + end};
    const QStringList pairC = {"-ss 0 -t 3 -i " + in + " -y -q:v 0 -q:a 0 " + head,
                               "-ss 6 -i " + in + " -y  -q:v 0 -q:a 0 " + end};
    const QStringList pairD = {
        "-c:v h264_qsv  -noautorotate  -ss 0 -t 3 -i " + in + " -y  -q:v 0 -q:a 0   -c:v h264_qsv  " + head,
        "-c:v h264_qsv  -noautorotate  -ss 6 -i " + in + " -y  -q:v 0 -q:a 0    -c:v h264_qsv  " + end};
    const QStringList pairE = {
        " -c:v h264_cuvid   -noautorotate -ss 0 -t 3 -i " + in + " -y -acodec copy -q:v 0 -q:a 0   -c:v h264_nvenc  " + head,
        " -c:v h264_cuvid   -noautorotate -ss 6 -i " + in + " -y  -acodec copy  -q:v 0 -q:a 0   -c:v h264_nvenc  " + end};
    const QString cropText = QStringLiteral(" -vf crop=28:48:18:0  ");

    // Per these rows, acceleration alone keeps pair A, and only counts together with precise. Any
    // crop text, even a single blank, moves to pair B, which copies the audio. Precise with a crop
    // also gives B. intelAccel chooses between D and E.
    QTest::newRow("stream copy") << base << "A" << pairA;
    QTest::newRow("accelerator alone changes nothing") << with(base, [](MiddleCutOptions &o) { o.accelerate = true; })
        << "A" << pairA;
    QTest::newRow("blank crop re-encodes the picture") << with(base, [](MiddleCutOptions &o) { o.cropArgs = " "; })
        << "B" << pairB;
    QTest::newRow("precise") << with(base, [](MiddleCutOptions &o) { o.precise = true; }) << "C" << pairC;
    QTest::newRow("precise with crop") << with(base, [&](MiddleCutOptions &o) { o.precise = true; o.cropArgs = cropText; })
        << "B" << pairB;
    QTest::newRow("precise Intel") << with(base, [](MiddleCutOptions &o) { o.precise = o.accelerate = true; })
        << "D" << pairD;
    QTest::newRow("precise Intel with crop") << with(base, [&](MiddleCutOptions &o) {
        o.precise = o.accelerate = true;
        o.cropArgs = cropText;
    }) << "D" << pairD;
    QTest::newRow("precise NVIDIA") << with(base, [](MiddleCutOptions &o) {
        o.precise = o.accelerate = true;
        o.intelAccel = false;
    }) << "E" << pairE;
}

void TestMiddleCutJob::commandPairs()
{
    QFETCH(MiddleCutOptions, options);
    QFETCH(QString, pair);
    QFETCH(QStringList, texts);
    const MiddleCutPlan plan = buildMiddleCutPlan(options);
    QVERIFY2(plan.ok(), qPrintable(plan.error));
    QCOMPARE(QString(plan.pair), pair);
    QCOMPARE(partTexts(plan), texts);
    for (const CropTrimStep &s : plan.parts) {
        QCOMPARE(s.toolName, kToolExe);
        QCOMPARE(s.stage, QStringLiteral("裁剪中..."));
        // Each part deletes only its own output beforehand, while both parts report sizes for both
        // part files.
        QCOMPARE(s.removeBefore, QStringList{s.outputPath});
        QCOMPARE(s.sizePaths, QStringList({"/work/Head.mp4", "/work/End.mp4"}));
        // The first argument starts with '-', so the leading blanks in the pair E template do not
        // become an empty argument.
        QCOMPARE(s.command.arguments().first().at(0), QLatin1Char('-')); // no empty argument
        QCOMPARE(s.command.inputs(), QStringList{"/src/clip.mp4"});
        QCOMPARE(s.command.outputs(), QStringList{s.outputPath});
    }
}

void TestMiddleCutJob::joinAndValues()
{
    MiddleCutPlan plan = buildMiddleCutPlan(tableRow());
    // Seconds are written without trailing zeros: 3000 ms gives "3", and partEnd is start plus
    // length, 3000 + 3000 = 6000 ms, giving "6".
    QCOMPARE(plan.spanStart, QStringLiteral("3"));
    QCOMPARE(plan.partEnd, QStringLiteral("6"));
    QCOMPARE(plan.listPath, QStringLiteral("/work/List.txt"));
    QCOMPARE(plan.listEntries, QStringList({"/work/Head.mp4", "/work/End.mp4"}));
    // The join concatenates the list entries by stream copy into outputDir/name.extension; -safe 0
    // lets ffmpeg's concat reader accept the absolute paths in the list.
    QCOMPARE(plan.join.command.text(),
             QStringLiteral(R"(-safe 0 -f concat -i "/work/List.txt" -y -q:v 0 -q:a 0 -c copy "/out/clip.mp4")"));
    QCOMPARE(plan.join.toolName, kToolExe);
    QCOMPARE(plan.join.stage, QStringLiteral("裁剪中..."));
    QCOMPARE(plan.join.doneText, QStringLiteral("裁剪Ok"));
    QCOMPARE(plan.join.panelDoneText, QStringLiteral("状态：裁剪Ok！"));
    QCOMPARE(plan.join.sizePaths, QStringList{"/out/clip.mp4"});

    MiddleCutOptions o = tableRow();
    // 1500 ms gives "1.5", and 1500 + 2250 = 3750 ms gives "3.75", which the end part then uses as
    // its seek.
    o.spanStartMs = 1500;
    o.spanLengthMs = 2250;
    plan = buildMiddleCutPlan(o);
    QCOMPARE(plan.spanStart, QStringLiteral("1.5"));
    QCOMPARE(plan.partEnd, QStringLiteral("3.75"));
    QCOMPARE(plan.parts[1].command.arguments().mid(0, 2), QStringList({"-ss", "3.75"}));
}

void TestMiddleCutJob::partsOfNoLength_data()
{
    QTest::addColumn<int>("startMs");
    QTest::addColumn<int>("lengthMs");
    QTest::addColumn<double>("duration");
    QTest::addColumn<QStringList>("parts"); // empty: refused

    // A span starting at 0 leaves a zero-length head, which is dropped. A span reaching or passing
    // the duration drops the end part. Duration 0 counts as unknown, so both parts are kept. No
    // part at all means the plan is refused.
    QTest::newRow("span from 0: no head part") << 0 << 3000 << 60.0 << QStringList{"End.mp4"};
    QTest::newRow("span to the end: no end part") << 3000 << 57000 << 60.0 << QStringList{"Head.mp4"};
    // 58000 + 5000 ms ends at 63 s, past the 60 s duration, so only the head from 0 to 58 s
    // remains.
    QTest::newRow("span past the end") << 58000 << 5000 << 60.0 << QStringList{"Head.mp4"};
    QTest::newRow("unknown duration keeps both") << 3000 << 3000 << 0.0 << QStringList({"Head.mp4", "End.mp4"});
    QTest::newRow("span covers the video") << 0 << 60000 << 60.0 << QStringList();
    QTest::newRow("span starts after the end") << 61000 << 1000 << 60.0 << QStringList();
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
    o.duration = duration;
    const MiddleCutPlan plan = buildMiddleCutPlan(o);
    QStringList names;
    for (const QString &entry : plan.listEntries)
        names += QFileInfo(entry).fileName();
    QCOMPARE(names, parts);
    // A plan is ok exactly when at least one part remains, and there is one step per list entry.
    QCOMPARE(plan.ok(), !parts.isEmpty());
    QCOMPARE(plan.parts.size(), parts.size());
}

void TestMiddleCutJob::namesNeverCollide()
{
    QTemporaryDir work;
    const QString headSource = work.path() + QStringLiteral("/Head.mp4");
    QVERIFY(QFile::copy(m_clip4, headSource));

    // The source is named like the head part, the output folder is the work
    // folder and the row's name is that of the end part.
    MiddleCutOptions o = tableRow();
    o.inputPath = headSource;
    o.name = QStringLiteral("Head");
    o.workDir = work.path();
    o.outputDir = work.path();
    o.spanStartMs = 1000;
    o.spanLengthMs = 1000;
    o.duration = 4;
    MiddleCutPlan plan = buildMiddleCutPlan(o);
    QCOMPARE(QFileInfo(plan.listEntries[0]).fileName(), QStringLiteral("Head_1.mp4"));
    QCOMPARE(QFileInfo(plan.listEntries[1]).fileName(), QStringLiteral("End.mp4"));
    QCOMPARE(QFileInfo(plan.join.outputPath).fileName(), QStringLiteral("Head_2.mp4"));

    QString log;
    QVERIFY2(runMiddleCut(plan, work.path(), &log), qPrintable(log));
    // The source must still be 4 s long, so the head part did not overwrite it; the output is 4 −
    // 1 = 3 s.
    QVERIFY(qAbs(mediaFacts(headSource).duration - 4.0) <= 0.05);
    QVERIFY(qAbs(mediaFacts(plan.join.outputPath).duration - 3.0) <= 0.08);

    // With the name End, the output End.mp4 would be the end part's file, so the output becomes
    // End_1.
    o.name = QStringLiteral("End");
    o.inputPath = m_clip4;
    plan = buildMiddleCutPlan(o);
    QCOMPARE(QFileInfo(plan.join.outputPath).fileName(), QStringLiteral("End_1.mp4"));
}

void TestMiddleCutJob::listFile()
{
    QTemporaryDir root;
    MiddleCutOptions o = tableRow();
    // A work folder with an apostrophe and non-ASCII text tests the quoting and encoding of the
    // list file.
    o.workDir = root.path() + QStringLiteral("/it's 中文");
    QVERIFY(QDir().mkpath(o.workDir));
    const MiddleCutPlan plan = buildMiddleCutPlan(o);
    QString error;
    QVERIFY2(writeMiddleCutList(plan, &error), qPrintable(error));
    QFile list(plan.listPath);
    QVERIFY(list.open(QIODevice::ReadOnly));
    // Inside the list's single quotes, each ' becomes '\'' (close the quote, an escaped quote,
    // reopen the quote). Entries are written as UTF-8, each ending in CRLF.
    const QString escaped = root.path() + QStringLiteral("/it'\\''s 中文");
    QCOMPARE(QString::fromUtf8(list.readAll()),
             "file '" + escaped + "/Head.mp4'\r\nfile '" + escaped + "/End.mp4'\r\n");

    // A path the list cannot carry is refused, and the old list stays.
    o.workDir = root.path() + QStringLiteral("/line\nbreak");
    MiddleCutPlan broken = buildMiddleCutPlan(o);
    // The broken plan aims at the good list's path, so the test can check that the refusal leaves
    // that file in place.
    broken.listPath = plan.listPath;
    QVERIFY(!writeMiddleCutList(broken, &error));
    QVERIFY(!error.isEmpty());
    QVERIFY(QFileInfo(plan.listPath).size() > 0);
}

void TestMiddleCutJob::cutDuration_data()
{
    QTest::addColumn<bool>("precise");
    QTest::addColumn<QString>("cropArgs");
    QTest::addColumn<int>("startMs");
    QTest::addColumn<int>("lengthMs");
    QTest::addColumn<double>("expected");
    // The clip is 4 s long. Row A removes 1 s, leaving 3. Row B removes 2, leaving 2. Row C
    // removes 1.1, leaving 2.9. From 0 there is no head, leaving 3 s. Past the end, the end part
    // is dropped and the head from 0 to 3 s remains.
    QTest::newRow("A stream copy") << false << QString() << 1000 << 1000 << 3.0;
    QTest::newRow("B picture re-encoded") << false << QStringLiteral(" ") << 1000 << 2000 << 2.0;
    QTest::newRow("C precise") << true << QString() << 1300 << 1100 << 2.9;
    QTest::newRow("span from 0") << false << QString() << 0 << 1000 << 3.0;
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
    // Measured from the clip itself, so the plan drops parts against the real length.
    o.duration = mediaFacts(m_clip4).duration;
    o.inputPath = m_clip4;
    o.name = QStringLiteral("clip4");
    o.extension = QStringLiteral("mp4");
    o.outputDir = out.path();
    o.workDir = work.path();
    const MiddleCutPlan plan = buildMiddleCutPlan(o);
    QVERIFY2(plan.ok(), qPrintable(plan.error));
    QString log;
    QVERIFY2(runMiddleCut(plan, work.path(), &log), qPrintable(log));
    const MediaFacts facts = mediaFacts(plan.join.outputPath);
    QVERIFY2(qAbs(facts.duration - expected) <= 0.08, qPrintable(QString::number(facts.duration)));
    QCOMPARE(facts.videoStreams, 1);
    QCOMPARE(facts.audioStreams, 1);
    // Width stays 64 even with blank crop text in row B.
    QCOMPARE(facts.width, 64);
}

void TestMiddleCutJob::hostileNames()
{
    // Each name stands in the source, the work folder (and so the list file)
    // and the output. The rows run side by side to keep the test short.
    struct Case {
        QString name, srcDir, outDir, work;
        MiddleCutPlan plan;
    };
    QTemporaryDir root;
    QList<Case> cases;
    QList<CropTrimStep> parts, joins;
    for (const QString &name : vtr::test::hostileNames()) {
        Case c;
        c.name = name;
        // A numbered subfolder per case keeps each case's files apart from every other case's.
        const QString base = root.path() + u'/' + QString::number(cases.size());
        // Each folder name adds blanks, a percent sign, quotes and brackets around the hostile
        // name.
        c.srcDir = base + QStringLiteral("/src ") + name;
        c.outDir = base + QStringLiteral("/out 50% ") + name;
        c.work = base + QStringLiteral("/work 'w' [1] ") + name;
        QVERIFY(QDir().mkpath(c.srcDir) && QDir().mkpath(c.outDir) && QDir().mkpath(c.work));
        const QString clip = c.srcDir + u'/' + name + QStringLiteral(".mp4");
        QVERIFY(QFile::copy(m_clip4, clip));

        MiddleCutOptions o;
        o.spanStartMs = 1000;
        o.spanLengthMs = 2000;
        o.duration = 4;
        o.inputPath = clip;
        o.name = name;
        o.extension = QStringLiteral("mp4");
        o.outputDir = c.outDir;
        o.workDir = c.work;
        c.plan = buildMiddleCutPlan(o);
        QVERIFY2(c.plan.ok(), qPrintable(c.plan.error));
        QCOMPARE(c.plan.join.outputPath, c.outDir + u'/' + name + QStringLiteral(".mp4"));
        // Parts from every case are gathered so one runTogether call runs them all. Lists are
        // written only after every part ran, then all joins run.
        parts += c.plan.parts;
        joins += c.plan.join;
        cases.append(c);
    }

    QString log;
    QVERIFY2(runTogether(parts, root.path(), &log), qPrintable(log));
    for (const Case &c : cases)
        QVERIFY(writeMiddleCutList(c.plan));
    QVERIFY2(runTogether(joins, root.path(), &log), qPrintable(log));

    for (const Case &c : cases) {
        const QByteArray what = c.name.toUtf8();
        // Each output is 4 − 2 = 2 s long.
        QVERIFY2(qAbs(mediaFacts(c.plan.join.outputPath).duration - 2.0) <= 0.08, what);
        // Each folder holds exactly the expected files: no stray or renamed outputs. The work
        // folder keeps both parts and the list after the join.
        QVERIFY2(namesIn(c.outDir) == QStringList{c.name + QStringLiteral(".mp4")}, what);
        QVERIFY2(namesIn(c.srcDir) == QStringList{c.name + QStringLiteral(".mp4")}, what);
        QVERIFY2(namesIn(c.work) == QStringList({"End.mp4", "Head.mp4", "List.txt"}), what);
    }
}

QTEST_GUILESS_MAIN(TestMiddleCutJob)
#include "test_middle_cut_job.moc"
