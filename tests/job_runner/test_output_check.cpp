// How an output the probe read is judged against what its step expects: the
// reasons, and the tolerance of the length (one second, or 2 % of a longer
// length), which a shorter output fails, a sound stream (a picture) shorter
// than asked of it as well, and a longer one only past what its inputs hold
// or, cut by a stream copy, where it landed far before its start: more than
// 2.5 s, or more than half of what it was to leave out there. How real outputs
// are read: the headers, and the whole file only when they state no length
// that is asked.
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
    void streamCopyCutLanded_data();
    void streamCopyCutLanded();
    void h264Pictures_data();
    void h264Pictures();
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

std::optional<MediaShape> withSound(std::optional<MediaShape> s, double audioSeconds)
{
    s->audioSeconds = audioSeconds;
    return s;
}

std::optional<MediaShape> withPicture(std::optional<MediaShape> s, double videoSeconds)
{
    s->videoSeconds = videoSeconds;
    return s;
}

} // namespace

void TestOutputCheck::judged_data()
{
    QTest::addColumn<ExpectedMedia>("expected");
    QTest::addColumn<std::optional<MediaShape>>("found");
    QTest::addColumn<double>("inputsHold"); // 0: unknown
    QTest::addColumn<QString>("problem");   // before "：/o/a.mp4"; empty: none

    const ExpectedMedia picture10 = ExpectedMedia::lasting(true, false, 10);
    const ExpectedMedia sound10 = ExpectedMedia::lasting(true, true, 10).soundLasting(10);
    QTest::newRow("what was asked") << picture10 << shape(1, 1, 10) << 0.0 << QString();
    QTest::newRow("unreadable") << picture10 << std::optional<MediaShape>() << 0.0 << "输出文件不完整，无法读取";
    QTest::newRow("cut off, full length in its headers")
        << picture10 << shape(1, 1, 10, true) << 0.0 << "输出文件不完整，文件被截断";
    QTest::newRow("no picture") << picture10 << shape(0, 1, 10) << 0.0 << "输出文件不完整，没有视频流";
    QTest::newRow("no sound") << ExpectedMedia::noLength(false, true) << shape(1, 0, 10) << 0.0
                              << "输出文件不完整，没有音频流";
    QTest::newRow("any stream will do") << ExpectedMedia::noLength(false, false) << shape(0, 1, 1) << 0.0 << QString();
    QTest::newRow("a second short of 10 s") << picture10 << shape(1, 0, 9) << 0.0 << QString();
    QTest::newRow("more than a second short of 10 s")
        << picture10 << shape(1, 0, 8.99) << 0.0 << "输出文件不完整，时长8.99秒，应为10秒";
    QTest::newRow("2 % short of 100 s") << ExpectedMedia::lasting(true, false, 100) << shape(1, 0, 98) << 0.0
                                        << QString();
    QTest::newRow("more than 2 % short of 100 s") << ExpectedMedia::lasting(true, false, 100) << shape(1, 0, 97.9)
                                                  << 0.0 << "输出文件不完整，时长97.9秒，应为100秒";
    QTest::newRow("much longer than asked") << picture10 << shape(1, 0, 60) << 0.0 << QString();
    QTest::newRow("length the probe cannot find")
        << picture10 << shape(1, 0, 0) << 0.0 << "输出文件不完整，无法读取时长";
    QTest::newRow("no length, none asked")
        << ExpectedMedia::noLength(true, false) << shape(1, 0, 0) << 0.0 << QString();
    // The sound stream judged on its own, where the step asks it a length.
    QTest::newRow("sound as long as asked") << sound10 << withSound(shape(1, 1, 10), 9.5) << 0.0 << QString();
    QTest::newRow("sound ends early in a file of full length")
        << sound10 << withSound(shape(1, 1, 10), 5) << 0.0 << "输出文件不完整，音频时长5秒，应为10秒";
    QTest::newRow("sound of no length of its own: the file's") << sound10 << shape(1, 1, 10) << 0.0 << QString();
    QTest::newRow("sound not asked a length") << picture10 << withSound(shape(1, 1, 10), 5) << 0.0 << QString();
    // The picture the same way (a picture that ends early under a sound).
    const ExpectedMedia pictureOf10 = ExpectedMedia::lasting(true, true, 10).pictureLasting(10);
    QTest::newRow("picture as long as asked") << pictureOf10 << withPicture(shape(1, 1, 10), 9.5) << 0.0 << QString();
    QTest::newRow("picture ends early in a file of full length")
        << pictureOf10 << withPicture(shape(1, 1, 10), 5) << 0.0 << "输出文件不完整，视频时长5秒，应为10秒";
    QTest::newRow("picture of no length of its own: the file's") << pictureOf10 << shape(1, 1, 10) << 0.0 << QString();
    // No output holds more than its inputs (a wrapped length of a piece cut
    // past its source's end).
    QTest::newRow("longer than asked, within the inputs") << picture10 << shape(1, 0, 60) << 60.0 << QString();
    QTest::newRow("within the tolerance of the inputs") << picture10 << shape(1, 0, 61) << 60.0 << QString();
    QTest::newRow("longer than the inputs hold")
        << picture10 << shape(1, 0, 4294962.944) << 60.0 << "输出文件无效，时长4294962.94秒，超出输入文件的60秒";
}

void TestOutputCheck::judged()
{
    QFETCH(ExpectedMedia, expected);
    QFETCH(std::optional<MediaShape>, found);
    QFETCH(double, inputsHold);
    QFETCH(QString, problem);
    const QString path = QStringLiteral("/o/a.mp4");
    QCOMPARE(outputMediaProblem(expected, found, path, inputsHold),
             problem.isEmpty() ? QString() : problem + u'：' + path);
}

void TestOutputCheck::streamCopyCutLanded_data()
{
    // What the cut was to leave out before its start (the trimmed head, the
    // span cut out, the piece before), the output's frame rate (0: sound
    // only), the length asked and the length read.
    QTest::addColumn<double>("removedBefore");
    QTest::addColumn<double>("frameRate");
    QTest::addColumn<double>("asked");
    QTest::addColumn<double>("found");
    QTest::addColumn<bool>("landedFar");

    // A copy runs a few frames over wherever it begins: 0.25 s, or 4 frames.
    QTest::newRow("from the start, 0.24 s over") << 0.0 << 25.0 << 10.0 << 10.24 << false;
    QTest::newRow("from the start, 0.3 s over") << 0.0 << 25.0 << 10.0 << 10.3 << true;
    QTest::newRow("from the start, 4 frames of 10 fps over") << 0.0 << 10.0 << 10.0 << 10.38 << false;
    QTest::newRow("from the start, 5 frames of 10 fps over") << 0.0 << 10.0 << 10.0 << 10.5 << true;
    QTest::newRow("sound only, 0.2 s over") << 0.0 << 0.0 << 10.0 << 10.2 << false;
    // Half of what was to be left out may stay.
    QTest::newRow("0.5 s head kept whole") << 0.5 << 25.0 << 5.5 << 6.0 << true;
    QTest::newRow("1.4 s of a 3 s head kept") << 3.0 << 25.0 << 57.0 << 58.4 << false;
    QTest::newRow("1.6 s of a 3 s head kept") << 3.0 << 25.0 << 57.0 << 58.6 << true;
    // Never more than 2.5 s, however long the cut.
    QTest::newRow("a key frame 2 s early, pieces of 29 s") << 29.0 << 30.0 << 29.0 << 31.0 << false;
    QTest::newRow("2.5 s early, 10 s piece") << 10.0 << 25.0 << 10.0 << 12.5 << false;
    QTest::newRow("3 s early, 10 s piece") << 10.0 << 25.0 << 10.0 << 13.0 << true;
    QTest::newRow("2.4 s early, long cut") << 100.0 << 25.0 << 500.0 << 502.4 << false;
    QTest::newRow("2.6 s early, long cut") << 100.0 << 25.0 << 500.0 << 502.6 << true;
    QTest::newRow("15 s head of 185 s kept") << 15.0 << 25.0 << 185.0 << 200.0 << true;
    QTest::newRow("100 s piece holding 10 s of the one before") << 100.0 << 25.0 << 100.0 << 110.0 << true;
}

void TestOutputCheck::streamCopyCutLanded()
{
    QFETCH(double, removedBefore);
    QFETCH(double, frameRate);
    QFETCH(double, asked);
    QFETCH(double, found);
    QFETCH(bool, landedFar);
    const QString source = QStringLiteral("/s/clip.mkv");
    std::optional<MediaShape> read = shape(1, 1, found);
    read->frameRate = frameRate;
    const ExpectedMedia copied =
        ExpectedMedia::lasting(true, false, asked).cutByStreamCopy(true, source, removedBefore);
    // The advice names the file the user cut, not the output.
    QCOMPARE(outputMediaProblem(copied, read, QStringLiteral("/o/End.mkv")),
             landedFar ? QStringLiteral("流复制无法在此处裁剪（时长%1秒，应为%2秒），请勾选精确裁剪：")
                                 .arg(QString::number(found), QString::number(asked))
                             + source
                       : QString());
    // Cut precisely, the same output is fine.
    QCOMPARE(outputMediaProblem(ExpectedMedia::lasting(true, false, asked), read, QStringLiteral("/o/End.mkv")),
             QString());
}

void TestOutputCheck::h264Pictures_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("bitDepth");
    QTest::addColumn<QString>("chroma");
    QTest::addColumn<QString>("problem"); // before "：/o/a.mp4"; empty: none
    const QString bad = QStringLiteral("输出文件无效，H.264画面为");
    QTest::newRow("8-bit 4:2:0, even") << "AVC" << 1920 << 1080 << 8 << "4:2:0" << QString();
    QTest::newRow("10-bit") << "AVC" << 1920 << 1080 << 10 << "4:2:0"
                            << bad + "10位4:2:0、1920x1080，应为8位4:2:0且宽高为偶数";
    QTest::newRow("4:4:4") << "AVC" << 64 << 48 << 8 << "4:4:4" << bad + "8位4:4:4、64x48，应为8位4:2:0且宽高为偶数";
    QTest::newRow("odd width") << "AVC" << 853 << 480 << 8 << "4:2:0"
                               << bad + "8位4:2:0、853x480，应为8位4:2:0且宽高为偶数";
    QTest::newRow("odd height") << "AVC" << 64 << 47 << 8 << "4:2:0"
                                << bad + "8位4:2:0、64x47，应为8位4:2:0且宽高为偶数";
    QTest::newRow("not told") << "AVC" << 0 << 0 << 0 << "" << QString();
    QTest::newRow("10-bit HEVC is no H.264") << "HEVC" << 853 << 480 << 10 << "4:2:0" << QString();
}

void TestOutputCheck::h264Pictures()
{
    QFETCH(QString, format);
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(int, bitDepth);
    QFETCH(QString, chroma);
    QFETCH(QString, problem);
    MediaShape found;
    found.videoStreams = 1;
    found.videoFormat = format;
    found.width = width;
    found.height = height;
    found.bitDepth = bitDepth;
    found.chromaSubsampling = chroma;
    const QString path = QStringLiteral("/o/a.mp4");
    QCOMPARE(h264PictureProblem(found, path), problem.isEmpty() ? QString() : problem + u'：' + path);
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

    const ExpectedMedia expected = ExpectedMedia::lasting(false, true, asked);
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
