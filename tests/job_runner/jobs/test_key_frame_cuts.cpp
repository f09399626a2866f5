// A stream copy can only begin at a key frame. From a source whose key
// frames lie 10 s apart, a middle cut (2 s at 4 s) or an equal split into 3
// by stream copy lands far from where it was asked: the part after the span
// starts again at 0 s, the pieces overlap. Such a row fails, says that the
// cut cannot be made there by stream copy and names the precise cut, and the
// earlier output of that name stays. The precise cut of the same source, and
// pieces from a source with key frames 2 s apart (each a little longer than
// asked), are fine.
#include "job_runner/job_runner.h"
#include "job_runner/jobs/crop_trim_job.h"
#include "job_runner/jobs/split_job.h"
#include "job_runner/run_values.h"
#include "job_runner/tool_check.h"
#include "job_fixture.h"
#include "test_support.h"

#include <QDir>
#include <QRegularExpression>
#include <QTest>

using namespace vtr;

namespace {

enum class Cut { MiddleSpan, ThreeEqualParts, PiecesOf29Seconds };

const char kKeptEarlierOutput[] = "the good output of an earlier run";

} // namespace

Q_DECLARE_METATYPE(Cut)

class TestKeyFrameCuts : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void streamCopyCutsWhereAsked_data();
    void streamCopyCutsWhereAsked();

private:
    QTemporaryDir m_dir;
    QString m_sparse;   // 20 s, key frames at 0 s and 10 s
    QString m_ordinary; // 60 s, a key frame every 2 s
};

void TestKeyFrameCuts::initTestCase()
{
    QVERIFY(m_dir.isValid());
    const QString sources = m_dir.filePath(QStringLiteral("sources"));
    QVERIFY(QDir().mkpath(sources));
    const auto keyFramesEvery = [](int frames) {
        return QStringList{QStringLiteral("-c:v"),
                           QStringLiteral("libx264"),
                           QStringLiteral("-g"),
                           QString::number(frames),
                           QStringLiteral("-keyint_min"),
                           QString::number(frames),
                           QStringLiteral("-sc_threshold"),
                           QStringLiteral("0"),
                           QStringLiteral("-c:a"),
                           QStringLiteral("aac")};
    };
    test::ClipSpec sparse;
    sparse.seconds = 20;
    sparse.extra = keyFramesEvery(250);
    m_sparse = test::makeClip(sources, QStringLiteral("sparse.mkv"), sparse);
    QVERIFY(!m_sparse.isEmpty());
    test::ClipSpec ordinary;
    ordinary.seconds = 60;
    ordinary.extra = keyFramesEvery(50);
    m_ordinary = test::makeClip(sources, QStringLiteral("ordinary.mkv"), ordinary);
    QVERIFY(!m_ordinary.isEmpty());
}

void TestKeyFrameCuts::streamCopyCutsWhereAsked_data()
{
    QTest::addColumn<Cut>("cut");
    QTest::addColumn<bool>("precise");
    QTest::addColumn<QStringList>("made");    // the outputs the row puts in place
    QTest::addColumn<QString>("kept");        // an output that keeps its earlier bytes (empty: none)
    QTest::addColumn<QString>("reason");      // pattern of the cell's text after "失败：" (empty: Ok)
    QTest::addColumn<QList<double>>("lasts"); // the made outputs' lengths asked
    QTest::addColumn<double>("longer");       // how much longer they may be (where they begin)

    const QString copyFailed = QStringLiteral("流复制无法在此处裁剪（时长[0-9.]+秒，应为%1秒），请勾选精确裁剪：%2");
    // The end part (from 6 s) starts at the key frame at 0 s.
    QTest::newRow("middle cut by stream copy")
        << Cut::MiddleSpan << false << QStringList() << QStringLiteral("sparse.mkv")
        << copyFailed.arg(QStringLiteral("14(\\.[0-9]+)?"), QStringLiteral("End\\.mkv")) << QList<double>() << 0.0;
    QTest::newRow("middle cut, precise") << Cut::MiddleSpan << true << QStringList{QStringLiteral("sparse.mkv")}
                                         << QString() << QString() << QList<double>{18} << 0.0;
    // The second piece (from 6.667 s) starts at 0 s; the first stays made.
    QTest::newRow("equal split by stream copy")
        << Cut::ThreeEqualParts << false << QStringList{QStringLiteral("sparse_1.mkv")}
        << QStringLiteral("sparse_2.mkv") << copyFailed.arg(QStringLiteral("6.67"), QStringLiteral("sparse_2\\.mkv"))
        << QList<double>{6.67} << 0.0;
    QTest::newRow("equal split, precise")
        << Cut::ThreeEqualParts << true
        << QStringList{QStringLiteral("sparse_1.mkv"), QStringLiteral("sparse_2.mkv"), QStringLiteral("sparse_3.mkv")}
        << QString() << QString() << QList<double>{6.67, 6.67, 6.67} << 0.0;
    // Each piece begins at the key frame before its start: up to 2 s longer.
    QTest::newRow("pieces of 29 s, key frames 2 s apart")
        << Cut::PiecesOf29Seconds << false
        << QStringList{QStringLiteral("ordinary_1.mkv"), QStringLiteral("ordinary_2.mkv"),
                       QStringLiteral("ordinary_3.mkv")}
        << QString() << QString() << QList<double>{29, 29, 2} << 2.1;
}

void TestKeyFrameCuts::streamCopyCutsWhereAsked()
{
    QFETCH(Cut, cut);
    QFETCH(bool, precise);
    QFETCH(QStringList, made);
    QFETCH(QString, kept);
    QFETCH(QString, reason);
    QFETCH(QList<double>, lasts);
    QFETCH(double, longer);

    const QString folder = m_dir.filePath(QString::fromLatin1(QTest::currentDataTag()));
    const QString work = folder + QStringLiteral("/work");
    const QString out = folder + QStringLiteral("/out");
    QVERIFY(QDir().mkpath(work) && QDir().mkpath(out));
    refreshToolCopies(test::appDir(), work);
    if (!kept.isEmpty())
        QVERIFY(test::writeFileBytes(QDir(out).filePath(kept), kKeptEarlierOutput));

    const QString source = cut == Cut::PiecesOf29Seconds ? m_ordinary : m_sparse;
    const MediaRow row = test::probedRow(source);
    JobRunner runner(work, {});
    runner.setProtectedInputs({m_sparse, m_ordinary});
    runner.beginJob();
    runner.beginRow();
    RunValues run;
    RowStatus status;
    QString stage;
    if (cut == Cut::MiddleSpan) {
        CropTrimOptions o;
        o.middleCut = true;
        o.middle.spanStartMs = 4000;
        o.middle.spanLengthMs = 2000;
        o.middle.precise = precise;
        o.middle.outputDir = out;
        o.middle.workDir = work;
        status = runCropTrimRow(runner, row, o, run);
        stage = kCutStage;
    } else {
        SplitOptions o;
        o.equalParts = cut == Cut::ThreeEqualParts;
        o.parts = 3;
        o.pieceSeconds = 29;
        o.preciseCut = precise;
        o.outputFolder = out;
        status = runSplitRow(runner, row, o, run);
        stage = kSplitStage;
    }
    runner.endJob();

    if (reason.isEmpty()) {
        QVERIFY2(status.state == RowState::Ok, qPrintable(status.detail));
    } else {
        QCOMPARE(status.state, RowState::Failed);
        const QString cell = statusCellText(status);
        const QRegularExpression expected(
            QRegularExpression::anchoredPattern(QRegularExpression::escape(stage + QStringLiteral("失败：")) + reason));
        QVERIFY2(expected.match(cell).hasMatch(), qPrintable(cell));
    }
    QStringList entries = made;
    if (!kept.isEmpty()) {
        entries += kept;
        QCOMPARE(test::fileBytes(QDir(out).filePath(kept)), QByteArray(kKeptEarlierOutput));
    }
    entries.sort();
    QCOMPARE(test::folderEntries(out), entries);
    for (qsizetype i = 0; i < made.size(); ++i) {
        const double seconds = test::mediaFacts(QDir(out).filePath(made.at(i))).duration;
        QVERIFY2(seconds >= lasts.at(i) - 0.3 && seconds <= lasts.at(i) + longer + 0.3,
                 qPrintable(made.at(i) + u' ' + QString::number(seconds)));
    }
}

QTEST_GUILESS_MAIN(TestKeyFrameCuts)
#include "test_key_frame_cuts.moc"
