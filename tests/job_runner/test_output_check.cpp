// How an output the probe read is judged against what its step expects: the
// reasons, and the tolerance of the length (one second, or 2 % of a longer
// length), which only a shorter output fails.
#include "job_runner/output_check.h"

#include <QtTest>

using namespace vtr;

Q_DECLARE_METATYPE(ExpectedMedia)
Q_DECLARE_METATYPE(std::optional<MediaShape>)

class TestOutputCheck : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void judged_data();
    void judged();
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
    QTest::newRow("length the probe cannot find") << picture10 << shape(1, 0, 0) << QString();
}

void TestOutputCheck::judged()
{
    QFETCH(ExpectedMedia, expected);
    QFETCH(std::optional<MediaShape>, found);
    QFETCH(QString, problem);
    const QString path = QStringLiteral("/o/a.mp4");
    QCOMPARE(outputMediaProblem(expected, found, path), problem.isEmpty() ? QString() : problem + u'：' + path);
}

QTEST_GUILESS_MAIN(TestOutputCheck)
#include "test_output_check.moc"
