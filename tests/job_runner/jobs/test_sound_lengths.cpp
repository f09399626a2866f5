// Sound files whose headers state no length, or one they do not hold, through
// the jobs that cut and join by stream copy: a FLAC file (its header states
// its length in samples, which a copied stream keeps) and a raw AAC stream
// (no header states a length; the media list reads it from the frames). Each
// output is judged by what its header states and by the sound it holds.
#include "job_runner/job_runner.h"
#include "job_runner/jobs/merge_job.h"
#include "job_runner/jobs/middle_cut_job.h"
#include "job_runner/jobs/split_job.h"
#include "job_runner/jobs/trim_job.h"
#include "job_runner/run_values.h"
#include "job_runner/tool_check.h"
#include "job_fixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

using namespace vtr;

namespace {

// How far a piece's length may be from the one asked: a few AAC frames of
// 23 ms (the encoder's priming, a frame started before the cut).
constexpr double kSlack = 0.1;

// Each test runs over both files.
void sources()
{
    QTest::addColumn<QString>("source");
    QTest::newRow("FLAC") << QStringLiteral("tone.flac");
    QTest::newRow("raw AAC") << QStringLiteral("tone.aac");
}

QString lengthsText(double stated, double held)
{
    return QStringLiteral("stated %1 s, holds %2 s").arg(stated).arg(held);
}

} // namespace

class TestSoundLengths : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void rowsHaveTheirLengths();
    void splitByCopy_data();
    void splitByCopy();
    void trimByCopy_data();
    void trimByCopy();
    void middleCutByCopy();
    void streamCopyMerge_data();
    void streamCopyMerge();

private:
    QString outFolder(const QString &name);
    // The output's length as its header states it (none for a raw AAC
    // stream: what it holds stands for it) and as it holds it, each within
    // kSlack of `seconds`.
    void verifyLength(const QString &path, double seconds);

    QTemporaryDir m_dir;
    QString m_work;
    QString m_flac; // 6 s
    QString m_aac;  // 6 s, raw ADTS
};

void TestSoundLengths::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_work = m_dir.filePath(QStringLiteral("work"));
    QVERIFY(QDir().mkpath(m_work));
    refreshToolCopies(test::appDir(), m_work);
    QVERIFY(missingTools(m_work, {kToolExe, kToolExe64}).isEmpty());
    test::ClipSpec sound;
    sound.video = false;
    sound.seconds = 6;
    m_flac = test::makeClip(m_dir.path(), QStringLiteral("tone.flac"), sound);
    m_aac = test::makeClip(m_dir.path(), QStringLiteral("tone.aac"), sound);
    QVERIFY(!m_flac.isEmpty() && !m_aac.isEmpty());
    QCOMPARE(test::mediaFacts(m_aac).format, QStringLiteral("ADTS"));
}

QString TestSoundLengths::outFolder(const QString &name)
{
    const QString path = m_dir.filePath(name);
    QDir(path).removeRecursively();
    QDir().mkpath(path);
    return path;
}

void TestSoundLengths::verifyLength(const QString &path, double seconds)
{
    const double held = test::decodedSeconds(path);
    const double stated = path.endsWith(QLatin1String(".aac")) ? held : test::mediaFacts(path).duration;
    QVERIFY2(qAbs(held - seconds) <= kSlack && qAbs(stated - seconds) <= kSlack,
             qPrintable(path + QStringLiteral(": ") + lengthsText(stated, held)));
}

// The media list's rows of both files have their lengths, so the jobs can cut
// them.
void TestSoundLengths::rowsHaveTheirLengths()
{
    for (const QString &file : {m_flac, m_aac}) {
        const MediaRow row = test::probedRow(file);
        QVERIFY2(qAbs(row.duration - 6.0) <= kSlack, qPrintable(file + u' ' + QString::number(row.duration)));
        QVERIFY(!row.truncated);
    }
}

void TestSoundLengths::splitByCopy_data()
{
    sources();
}

// 2 s pieces of 6 s: each piece states and holds 2 s (a FLAC piece of a
// copy stated the source's 6 s, which the check took for a cut far from
// where it was asked).
void TestSoundLengths::splitByCopy()
{
    QFETCH(QString, source);
    const MediaRow row = test::probedRow(m_dir.filePath(source));
    SplitOptions o;
    o.pieceSeconds = 2;
    o.outputFolder = outFolder(QStringLiteral("split"));
    JobRunner runner(m_work, m_work + QStringLiteral("/logs"));
    runner.setProtectedInputs({row.inputPath()});
    runner.beginJob();
    runner.beginRow();
    RunValues run;
    const RowStatus status = runSplitRow(runner, row, o, run);
    QVERIFY2(status.state == RowState::Ok, qPrintable(statusCellText(status)));
    QVERIFY2(statusCellText(status).startsWith(QStringLiteral("Ok！3/3；")), qPrintable(statusCellText(status)));
    for (int k = 1; k <= 3; ++k)
        verifyLength(splitOutputPath(o, row, k), 2);
}

void TestSoundLengths::trimByCopy_data()
{
    sources();
}

// 1 s off the head and 2 s off the tail by copy: 3 s left, stated and held.
void TestSoundLengths::trimByCopy()
{
    QFETCH(QString, source);
    const MediaRow row = test::probedRow(m_dir.filePath(source));
    TrimOptions o;
    o.headMs = 1000;
    o.trimTail = true;
    o.tailMs = 2000;
    o.outputDir = outFolder(QStringLiteral("trim"));
    const TrimPlan plan = buildTrimPlan(o, row);
    QVERIFY2(plan.ok(), qPrintable(plan.error));
    const StepOutcome outcome = test::runJobStep(plan.step, m_work, {row.inputPath()});
    QVERIFY2(rowStateFrom(outcome) == RowState::Ok, qPrintable(outcome.detail));
    verifyLength(mainOutput(plan.step), 3);
}

// 2 s cut out of the middle of a FLAC by copy: the parts and their join
// state what they hold, the join 4 s.
void TestSoundLengths::middleCutByCopy()
{
    const MediaRow row = test::probedRow(m_flac);
    MiddleCutOptions o;
    o.spanStartMs = 2000;
    o.spanLengthMs = 2000;
    o.outputDir = outFolder(QStringLiteral("middle"));
    o.workDir = outFolder(QStringLiteral("middle_work"));
    const MiddleCutPlan plan = buildMiddleCutPlan(o, row);
    QVERIFY2(plan.error.isEmpty(), qPrintable(plan.error));
    QCOMPARE(plan.pair, QChar(u'A'));
    StepOutcome outcome = test::runJobStep(plan.parts, m_work, {row.inputPath()});
    QVERIFY2(rowStateFrom(outcome) == RowState::Ok, qPrintable(outcome.detail));
    outcome = test::runJobStep(plan.join, m_work, {row.inputPath()});
    QVERIFY2(rowStateFrom(outcome) == RowState::Ok, qPrintable(outcome.detail));
    verifyLength(mainOutput(plan.join), 4);
}

void TestSoundLengths::streamCopyMerge_data()
{
    sources();
}

// Two files joined by copy: the output states and holds both (a copied
// FLAC stated the first one's 6 s and failed the check for 12 s). The FLAC
// join holds every sample of both, as they were.
void TestSoundLengths::streamCopyMerge()
{
    QFETCH(QString, source);
    const QString second = m_dir.filePath(QStringLiteral("second.") + QFileInfo(source).suffix());
    QFile::remove(second);
    QVERIFY(QFile::copy(m_dir.filePath(source), second));
    const QList<MediaRow> rows = {test::probedRow(m_dir.filePath(source)), test::probedRow(second)};
    MergeOptions o;
    o.mergeName = QStringLiteral("joined");
    o.outputFolder = outFolder(QStringLiteral("merge"));
    o.workDir = m_work;
    JobRunner runner(m_work, {});
    runner.setProtectedInputs({rows.at(0).inputPath(), rows.at(1).inputPath()});
    runner.beginJob();
    runner.beginRow();
    const RowStatus status = runStreamCopyMerge(runner, rows, o);
    QVERIFY2(status.state == RowState::Ok, qPrintable(statusCellText(status)));
    const QString out = QDir(o.outputFolder).filePath(QStringLiteral("joined.") + QFileInfo(source).suffix());
    verifyLength(out, 12);
    if (source.endsWith(QLatin1String(".flac"))) {
        const QByteArray one = test::decodedSound(m_flac);
        QVERIFY(!one.isEmpty());
        QVERIFY(test::decodedSound(out) == one + one);
    }
}

QTEST_GUILESS_MAIN(TestSoundLengths)
#include "test_sound_lengths.moc"
