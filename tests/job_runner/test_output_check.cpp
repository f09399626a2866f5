// How an output the probe read is judged against what its step expects: the
// reasons, and the tolerance of the length (one second, or 2 % of a longer
// length), which only a shorter output fails. How real outputs are read: the
// headers, and the whole file only when they state no length that is asked.
#include "job_runner/output_check.h"

#include "test_support.h"

#include <QFile>
#include <QTest>

#include <atomic>

using namespace vtr;

Q_DECLARE_METATYPE(ExpectedMedia)
Q_DECLARE_METATYPE(std::optional<MediaShape>)

class TestOutputCheck : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void judged_data();
    void judged();
    void readToTheEndOnlyWithoutALength_data();
    void readToTheEndOnlyWithoutALength();

private:
    QTemporaryDir m_dir;
};

namespace {

std::optional<MediaShape> shape(int video, int audio, double seconds, bool truncated = false)
{
    MediaShape s;
    s.videoStreams = video;
    s.audioStreams = audio;
    s.seconds = seconds;
    s.truncated = truncated;
    return s;
}

} // namespace

void TestOutputCheck::judged_data()
{
    QTest::addColumn<ExpectedMedia>("expected");
    QTest::addColumn<std::optional<MediaShape>>("found");
    QTest::addColumn<QString>("problem"); // before "：/o/a.mp4"; empty: none

    const ExpectedMedia picture10{true, false, 10};
    QTest::newRow("what was asked") << picture10 << shape(1, 1, 10) << QString();
    QTest::newRow("unreadable") << picture10 << std::optional<MediaShape>() << "输出文件不完整，无法读取";
    QTest::newRow("cut off, full length in its headers")
        << picture10 << shape(1, 1, 10, true) << "输出文件不完整，文件被截断";
    QTest::newRow("no picture") << picture10 << shape(0, 1, 10) << "输出文件不完整，没有视频流";
    QTest::newRow("no sound") << ExpectedMedia{false, true, 0} << shape(1, 0, 10) << "输出文件不完整，没有音频流";
    QTest::newRow("any stream will do") << ExpectedMedia{} << shape(0, 1, 1) << QString();
    QTest::newRow("a second short of 10 s") << picture10 << shape(1, 0, 9) << QString();
    QTest::newRow("more than a second short of 10 s")
        << picture10 << shape(1, 0, 8.99) << "输出文件不完整，时长8.99秒，应为10秒";
    QTest::newRow("2 % short of 100 s") << ExpectedMedia{true, false, 100} << shape(1, 0, 98) << QString();
    QTest::newRow("more than 2 % short of 100 s")
        << ExpectedMedia{true, false, 100} << shape(1, 0, 97.9) << "输出文件不完整，时长97.9秒，应为100秒";
    QTest::newRow("much longer than asked") << picture10 << shape(1, 0, 60) << QString();
    QTest::newRow("length the probe cannot find") << picture10 << shape(1, 0, 0) << "输出文件不完整，无法读取时长";
    QTest::newRow("no length, none asked") << ExpectedMedia{true, false, 0} << shape(1, 0, 0) << QString();
}

void TestOutputCheck::judged()
{
    QFETCH(ExpectedMedia, expected);
    QFETCH(std::optional<MediaShape>, found);
    QFETCH(QString, problem);
    const QString path = QStringLiteral("/o/a.mp4");
    QCOMPARE(outputMediaProblem(expected, found, path), problem.isEmpty() ? QString() : problem + u'：' + path);
}

namespace {

std::atomic_int g_opens{0};

void countOpen(const QString &)
{
    ++g_opens;
}

} // namespace

void TestOutputCheck::readToTheEndOnlyWithoutALength_data()
{
    // Made by ffmpeg (arguments after "-v error -y"), then kept to a share of
    // its bytes; what the step asks; how often the file is opened; the
    // length found; the judgement.
    QTest::addColumn<QString>("made");
    QTest::addColumn<int>("keptThirds");
    QTest::addColumn<double>("asked");
    QTest::addColumn<int>("opens");
    QTest::addColumn<double>("seconds");
    QTest::addColumn<QString>("problem");
    const QString mp4 = QStringLiteral("-f lavfi -i testsrc=size=64x48:rate=25:duration=3 -f lavfi -i sine=duration=3 "
                                       "-shortest out.mp4");
    const QString aac = QStringLiteral("-f lavfi -i sine=duration=3 -c:a aac out.aac");
    QTest::newRow("length in the headers") << mp4 << 3 << 3.0 << 1 << 3.0 << QString();
    QTest::newRow("raw AAC") << aac << 3 << 3.0 << 2 << 3.0 << QString();
    QTest::newRow("raw AAC, no length asked") << aac << 3 << 0.0 << 1 << 0.0 << QString();
    QTest::newRow("raw AAC cut to a third")
        << aac << 1 << 3.0 << 2 << 1.0 << QStringLiteral("输出文件不完整，时长1秒，应为3秒：out");
}

void TestOutputCheck::readToTheEndOnlyWithoutALength()
{
    QFETCH(QString, made);
    QFETCH(int, keptThirds);
    QFETCH(double, asked);
    QFETCH(int, opens);
    QFETCH(double, seconds);
    QFETCH(QString, problem);
    QVERIFY(m_dir.isValid());
    const QString file = m_dir.filePath(made.split(u' ').constLast());
    QStringList args = {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y")};
    args += made.split(u' ');
    args.last() = file;
    QCOMPARE(test::runProgram(test::ffmpegPath(), args), 0);
    QFile f(file);
    QVERIFY(f.resize(f.size() * keptThirds / 3));

    const ExpectedMedia expected{false, true, asked};
    g_opens = 0;
    setMediaOpenObserver(countOpen);
    const std::optional<MediaShape> found = readOutputShape(expected, file);
    setMediaOpenObserver(nullptr);
    QCOMPARE(g_opens.load(), opens);
    QVERIFY(found);
    QVERIFY2(std::abs(found->seconds - seconds) < 0.1, qPrintable(QString::number(found->seconds)));
    const QString out = QStringLiteral("out");
    QCOMPARE(outputMediaProblem(expected, found, out), problem);
}

QTEST_GUILESS_MAIN(TestOutputCheck)
#include "test_output_check.moc"
