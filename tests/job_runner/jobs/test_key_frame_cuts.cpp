// A stream copy can only begin at a key frame, so a cut by stream copy holds
// what lies between the key frame before its start and the start. From a
// Matroska file (no edit list hides it) whose key frames lie 10 s apart, a
// trim, a piece of a split or the part after a middle cut's span can keep
// the head it was asked to remove or repeat the piece before. Such a row
// fails when the cut holds more than 2.5 s beyond what was asked, or more
// than half of what was to be left out before its start, whatever its
// length; it says that the cut cannot be made there by stream copy, names
// the user's file and the precise cut, and the earlier output of that name
// stays. The precise cut of the same source, a cut a second from a key
// frame, and pieces of a phone-like file with key frames 2 s apart (Matroska
// and MP4) are fine.
#include "job_runner/job_runner.h"
#include "job_runner/jobs/crop_trim_job.h"
#include "job_runner/jobs/split_job.h"
#include "job_runner/run_values.h"
#include "job_runner/tool_check.h"
#include "job_fixture.h"
#include "test_support.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTest>

using namespace vtr;

namespace {

enum class Cut { Trim, Pieces, EqualParts, MiddleSpan };
enum class Source { Sparse, EverySecond, Ordinary, OrdinaryMp4 };

const char kKeptEarlierOutput[] = "the good output of an earlier run";

} // namespace

Q_DECLARE_METATYPE(Cut)
Q_DECLARE_METATYPE(Source)

class TestKeyFrameCuts : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void streamCopyCutsWhereAsked_data();
    void streamCopyCutsWhereAsked();

private:
    QString sourcePath(Source source) const;

    QTemporaryDir m_dir;
    QString m_sparse;      // 86 s, key frames 10 s apart
    QString m_everySecond; // 6 s, a key frame every second
    QString m_ordinary;    // 60 s, a key frame every 2 s
    QString m_ordinaryMp4; // the same in MP4
};

void TestKeyFrameCuts::initTestCase()
{
    QVERIFY(m_dir.isValid());
    const QString sources = m_dir.filePath(QStringLiteral("sources"));
    QVERIFY(QDir().mkpath(sources));
    const auto clip = [&](const QString &name, double seconds, int keyFrameEvery) {
        test::ClipSpec shape;
        shape.seconds = seconds;
        shape.width = 32;
        shape.height = 24;
        shape.extra = QStringList{QStringLiteral("-c:v"),
                                  QStringLiteral("libx264"),
                                  QStringLiteral("-g"),
                                  QString::number(keyFrameEvery),
                                  QStringLiteral("-keyint_min"),
                                  QString::number(keyFrameEvery),
                                  QStringLiteral("-sc_threshold"),
                                  QStringLiteral("0"),
                                  QStringLiteral("-c:a"),
                                  QStringLiteral("aac")};
        return test::makeClip(sources, name, shape);
    };
    m_sparse = clip(QStringLiteral("sparse.mkv"), 86, 250);
    QVERIFY(!m_sparse.isEmpty());
    m_everySecond = clip(QStringLiteral("second.mkv"), 6, 25);
    QVERIFY(!m_everySecond.isEmpty());
    m_ordinary = clip(QStringLiteral("ordinary.mkv"), 60, 50);
    QVERIFY(!m_ordinary.isEmpty());
    m_ordinaryMp4 = QDir(sources).filePath(QStringLiteral("ordinary.mp4"));
    QCOMPARE(
        test::runProgram(test::ffmpegPath(), {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-i"),
                                              m_ordinary, QStringLiteral("-c"), QStringLiteral("copy"), m_ordinaryMp4}),
        0);
}

QString TestKeyFrameCuts::sourcePath(Source source) const
{
    switch (source) {
    case Source::Sparse:
        return m_sparse;
    case Source::EverySecond:
        return m_everySecond;
    case Source::Ordinary:
        return m_ordinary;
    case Source::OrdinaryMp4:
        return m_ordinaryMp4;
    }
    return {};
}

void TestKeyFrameCuts::streamCopyCutsWhereAsked_data()
{
    QTest::addColumn<Cut>("cut");
    QTest::addColumn<Source>("source");
    // Trim: head and tail; pieces: their length; equal parts: their count;
    // middle span: its start and length (seconds).
    QTest::addColumn<double>("a");
    QTest::addColumn<double>("b");
    QTest::addColumn<bool>("precise");
    QTest::addColumn<QStringList>("made");    // the outputs the row puts in place
    QTest::addColumn<QString>("kept");        // an output that keeps its earlier bytes (empty: none)
    QTest::addColumn<double>("failedAsked");  // the length asked of the cut that fails (0: the row is Ok)
    QTest::addColumn<QList<double>>("lasts"); // the made outputs' lengths asked
    QTest::addColumn<double>("longer");       // how much longer they may be (where they begin)

    const QString sparse = QStringLiteral("sparse.mkv");
    const QStringList none;
    const QList<double> no;
    // The trimmed head kept whole: the cut begins at the key frame at 0 s.
    QTest::newRow("trim 5 s head, 20 s tail")
        << Cut::Trim << Source::Sparse << 5.0 << 20.0 << false << none << sparse << 61.0 << no << 0.0;
    QTest::newRow("trim 2 s head") << Cut::Trim << Source::Sparse << 2.0 << 20.0 << false << none << sparse << 64.0
                                   << no << 0.0;
    QTest::newRow("trim 0.5 s head, a key frame every second")
        << Cut::Trim << Source::EverySecond << 0.5 << 0.0 << false << none << QStringLiteral("second.mkv") << 5.5 << no
        << 0.0;
    // 13 s asked, the key frame at 10 s: 3 s early.
    QTest::newRow("trim 13 s head") << Cut::Trim << Source::Sparse << 13.0 << 20.0 << false << none << sparse << 53.0
                                    << no << 0.0;
    // 11 s asked: 1 s early, a tenth of the head.
    QTest::newRow("trim 11 s head") << Cut::Trim << Source::Sparse << 11.0 << 20.0 << false << QStringList{sparse}
                                    << QString() << 0.0 << QList<double>{55} << 1.3;
    QTest::newRow("trim 5 s head, precise") << Cut::Trim << Source::Sparse << 5.0 << 20.0 << true << QStringList{sparse}
                                            << QString() << 0.0 << QList<double>{61} << 0.0;
    // The second piece begins at the key frame at 40 s: 3 s of the first.
    QTest::newRow("pieces of 43 s") << Cut::Pieces << Source::Sparse << 43.0 << 0.0 << false
                                    << QStringList{QStringLiteral("sparse_1.mkv")} << QStringLiteral("sparse_2.mkv")
                                    << 43.0 << QList<double>{43} << 0.0;
    // The second of 28.67 s begins at the key frame at 20 s.
    QTest::newRow("equal split into 3") << Cut::EqualParts << Source::Sparse << 3.0 << 0.0 << false
                                        << QStringList{QStringLiteral("sparse_1.mkv")} << QStringLiteral("sparse_2.mkv")
                                        << 28.67 << QList<double>{28.67} << 0.0;
    QTest::newRow("equal split into 3, precise")
        << Cut::EqualParts << Source::Sparse << 3.0 << 0.0 << true
        << QStringList{QStringLiteral("sparse_1.mkv"), QStringLiteral("sparse_2.mkv"), QStringLiteral("sparse_3.mkv")}
        << QString() << 0.0 << QList<double>{28.67, 28.67, 28.67} << 0.0;
    // Each piece begins at the key frame before its start: up to 2 s longer
    // (an MP4's edit list hides them).
    QTest::newRow("pieces of 29 s, key frames 2 s apart")
        << Cut::Pieces << Source::Ordinary << 29.0 << 0.0 << false
        << QStringList{QStringLiteral("ordinary_1.mkv"), QStringLiteral("ordinary_2.mkv"),
                       QStringLiteral("ordinary_3.mkv")}
        << QString() << 0.0 << QList<double>{29, 29, 2} << 2.2;
    QTest::newRow("MP4 pieces of 29 s, key frames 2 s apart")
        << Cut::Pieces << Source::OrdinaryMp4 << 29.0 << 0.0 << false
        << QStringList{QStringLiteral("ordinary_1.mp4"), QStringLiteral("ordinary_2.mp4"),
                       QStringLiteral("ordinary_3.mp4")}
        << QString() << 0.0 << QList<double>{29, 29, 2} << 2.2;
    // The part after the span (from 6 s) begins at the key frame at 0 s.
    QTest::newRow("middle cut, 2 s at 4 s")
        << Cut::MiddleSpan << Source::Sparse << 4.0 << 2.0 << false << none << sparse << 80.0 << no << 0.0;
    QTest::newRow("middle cut, 2 s at 4 s, precise")
        << Cut::MiddleSpan << Source::Sparse << 4.0 << 2.0 << true << QStringList{sparse} << QString() << 0.0
        << QList<double>{84} << 0.0;
    // The part after the span (from 22 s) begins at 20 s: the span kept.
    QTest::newRow("middle cut, 1.5 s at 20.5 s")
        << Cut::MiddleSpan << Source::Sparse << 20.5 << 1.5 << false << none << sparse << 64.0 << no << 0.0;
    // From 21 s: 1 s early, a seventh of the span.
    QTest::newRow("middle cut, 7 s at 14 s") << Cut::MiddleSpan << Source::Sparse << 14.0 << 7.0 << false
                                             << QStringList{sparse} << QString() << 0.0 << QList<double>{79} << 1.3;
}

void TestKeyFrameCuts::streamCopyCutsWhereAsked()
{
    QFETCH(Cut, cut);
    QFETCH(Source, source);
    QFETCH(double, a);
    QFETCH(double, b);
    QFETCH(bool, precise);
    QFETCH(QStringList, made);
    QFETCH(QString, kept);
    QFETCH(double, failedAsked);
    QFETCH(QList<double>, lasts);
    QFETCH(double, longer);

    const QString folder = m_dir.filePath(QString::fromLatin1(QTest::currentDataTag()));
    const QString work = folder + QStringLiteral("/work");
    const QString out = folder + QStringLiteral("/out");
    QVERIFY(QDir().mkpath(work) && QDir().mkpath(out));
    refreshToolCopies(test::appDir(), work);
    if (!kept.isEmpty())
        QVERIFY(test::writeFileBytes(QDir(out).filePath(kept), kKeptEarlierOutput));

    const QString path = sourcePath(source);
    const MediaRow row = test::probedRow(path);
    JobRunner runner(work, {});
    runner.setProtectedInputs({m_sparse, m_everySecond, m_ordinary, m_ordinaryMp4});
    runner.beginJob();
    runner.beginRow();
    RunValues run;
    RowStatus status;
    QString stage = kCutStage;
    if (cut == Cut::Trim || cut == Cut::MiddleSpan) {
        CropTrimOptions o;
        o.middleCut = cut == Cut::MiddleSpan;
        o.middle.spanStartMs = qRound64(a * 1000);
        o.middle.spanLengthMs = qRound64(b * 1000);
        o.middle.precise = precise;
        o.middle.outputDir = out;
        o.middle.workDir = work;
        o.trim.trimHead = true;
        o.trim.headMs = qRound64(a * 1000);
        o.trim.trimTail = b > 0;
        o.trim.tailMs = qRound64(b * 1000);
        o.trim.precise = precise;
        o.trim.outputDir = out;
        status = runCropTrimRow(runner, row, o, run);
    } else {
        SplitOptions o;
        o.equalParts = cut == Cut::EqualParts;
        o.parts = a;
        o.pieceSeconds = a;
        o.preciseCut = precise;
        o.outputFolder = out;
        status = runSplitRow(runner, row, o, run);
        stage = kSplitStage;
    }
    runner.endJob();

    if (!(failedAsked > 0)) {
        QVERIFY2(status.state == RowState::Ok, qPrintable(status.detail));
    } else {
        // The advice names the user's file, whatever the cut made of it.
        QCOMPARE(status.state, RowState::Failed);
        const QString cell = statusCellText(status);
        const QRegularExpression expected(QRegularExpression::anchoredPattern(
            QRegularExpression::escape(stage + QStringLiteral("失败：流复制无法在此处裁剪（时长"))
            + QStringLiteral("([0-9.]+)秒，应为([0-9.]+)秒")
            + QRegularExpression::escape(QStringLiteral("），请勾选精确裁剪："))
            + QRegularExpression::escape(QFileInfo(path).fileName())));
        const QRegularExpressionMatch match = expected.match(cell);
        QVERIFY2(match.hasMatch(), qPrintable(cell));
        const double asked = match.captured(2).toDouble();
        QVERIFY2(qAbs(asked - failedAsked) < 0.1, qPrintable(cell));
        QVERIFY2(match.captured(1).toDouble() > asked, qPrintable(cell));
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
