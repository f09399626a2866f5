/*
 * Tests the option helpers that turn settings into ffmpeg argument text: the forced size argument
 * and its caption, the pitch filter, the cleaned merge output name, appending the H.264 picture
 * filter to a template, and deciding whether a command encodes H.264. Most tests compare strings
 * directly. The pitch tests run ffmpeg through runPitch on a 2 s, 48 kHz tone made in initTestCase
 * and compare durations and sample rates.
 */
#include "job_runner/option_args.h"
#include "shared/tool_command.h"
#include "test_support.h"

#include <QTemporaryDir>
#include <QTest>

using namespace vtr;

class TestOptionArgs : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void forcedSize_data();
    void forcedSize();
    void pitchFilterText_data();
    void pitchFilterText();
    void pitchFilterKeepsLength_data();
    void pitchFilterKeepsLength();
    void fixedRateFilterStretches48kAudio();
    void mergeName_data();
    void mergeName();
    void h264PictureEndsTheVideoFilter_data();
    void h264PictureEndsTheVideoFilter();
    void h264Outputs_data();
    void h264Outputs();

private:
    QString runPitch(const QString &in, const QString &filter, const QString &outName);
    QTemporaryDir m_dir;
    QString m_tone; // 2 s at 48 kHz
};

void TestOptionArgs::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // The tone is audio only and at 48 kHz, so a filter written for 44100 Hz visibly stretches it.
    test::ClipSpec shape;
    shape.video = false;
    shape.sampleRate = 48000;
    m_tone = test::makeClip(m_dir.path(), QStringLiteral("tone48k.wav"), shape);
    QVERIFY(!m_tone.isEmpty());
}

void TestOptionArgs::forcedSize_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<bool>("forced");
    QTest::addColumn<QString>("arg");
    QTest::addColumn<QString>("caption");
    // Index 0 gives no argument and an automatic caption. Indices 1 to 3 give -s with a matching
    // caption. When not forced, there is no argument but the caption stays. Indices -1 and 4 fall
    // outside the list and give empty text for both.
    QTest::newRow("margins") << 0 << true << ""
                             << "分辨率：0x0，自动";
    QTest::newRow("9:16") << 1 << true << " -s 720:1280 "
                          << "分辨率：720x1280";
    QTest::newRow("16:9") << 2 << true << " -s 1280:720 "
                          << "分辨率：1280x720";
    QTest::newRow("3:4 caption matches size") << 3 << true << " -s 720:960 "
                                              << "分辨率：720x960";
    QTest::newRow("3:4 not forced") << 3 << false << ""
                                    << "分辨率：720x960";
    QTest::newRow("no entry") << -1 << true << ""
                              << "";
    QTest::newRow("past the list") << 4 << true << ""
                                   << "";
}

void TestOptionArgs::forcedSize()
{
    QFETCH(int, index);
    QFETCH(bool, forced);
    QFETCH(QString, arg);
    QFETCH(QString, caption);
    QCOMPARE(forcedSizeArg(index, forced), arg);
    QCOMPARE(forcedSizeCaption(index), caption);
}

void TestOptionArgs::pitchFilterText_data()
{
    QTest::addColumn<int>("level");
    QTest::addColumn<int>("rate");
    QTest::addColumn<QString>("text");
    // Level 0 gives a single blank. Levels 1 to 5 scale the rate by 0.9 down to 0.5, with atempo
    // near the inverse: 1.1, 1.25, 1.43, 1.67, 2.0. Rate 0 falls back to 44100.
    QTest::newRow("no change") << 0 << 44100 << " ";
    QTest::newRow("1 at 44100") << 1 << 44100 << " -af asetrate=44100*0.9,aresample=44100,atempo=1.1 ";
    QTest::newRow("2 at 44100") << 2 << 44100 << " -af asetrate=44100*0.8,aresample=44100,atempo=1.25 ";
    QTest::newRow("3 at 44100") << 3 << 44100 << " -af asetrate=44100*0.7,aresample=44100,atempo=1.43 ";
    QTest::newRow("4 at 44100") << 4 << 44100 << " -af asetrate=44100*0.6,aresample=44100,atempo=1.67 ";
    QTest::newRow("5 at 44100") << 5 << 44100 << " -af asetrate=44100*0.5,aresample=44100,atempo=2.0 ";
    QTest::newRow("1 at 48000") << 1 << 48000 << " -af asetrate=48000*0.9,aresample=48000,atempo=1.1 ";
    QTest::newRow("5 at 22050") << 5 << 22050 << " -af asetrate=22050*0.5,aresample=22050,atempo=2.0 ";
    QTest::newRow("unknown rate") << 2 << 0 << " -af asetrate=44100*0.8,aresample=44100,atempo=1.25 ";
    QTest::newRow("level past the list") << 6 << 48000 << " ";
    QTest::newRow("no level") << -1 << 48000 << " ";
}

void TestOptionArgs::pitchFilterText()
{
    QFETCH(int, level);
    QFETCH(int, rate);
    QFETCH(QString, text);
    QCOMPARE(pitchFilterArg(level, rate), text);
}

QString TestOptionArgs::runPitch(const QString &in, const QString &filter, const QString &outName)
{
    const QString out = m_dir.filePath(outName);
    // The placeholders are filled by input, options and output; -v error keeps ffmpeg's output to
    // errors only.
    ToolCommand cmd(QStringLiteral(R"(-v error -y -i "{in}" {pitch} "{out}")"));
    cmd.input(QStringLiteral("in"), in).options(QStringLiteral("pitch"), filter).output(QStringLiteral("out"), out);
    // Returns an empty path when ffmpeg exits nonzero, so the caller's isEmpty check fails.
    if (test::runProgram(test::ffmpegPath(), cmd.arguments()) != 0)
        return {};
    return out;
}

void TestOptionArgs::pitchFilterKeepsLength_data()
{
    QTest::addColumn<int>("level");
    // Only levels 1 to 5 are run, since level 0 adds no filter.
    for (int level = 1; level <= 5; ++level)
        QTest::addRow("level %d", level) << level;
}

void TestOptionArgs::pitchFilterKeepsLength()
{
    QFETCH(int, level);
    const test::MediaFacts source = test::mediaFacts(m_tone);
    QCOMPARE(source.sampleRate, 48000);

    const QString out =
        runPitch(m_tone, pitchFilterArg(level, source.sampleRate), QStringLiteral("pitch%1.wav").arg(level));
    QVERIFY(!out.isEmpty());
    const test::MediaFacts result = test::mediaFacts(out);
    // asetrate lowers pitch and slows the audio, and atempo speeds it back, so the length stays
    // within 0.05 s; aresample restores 48000 Hz.
    QVERIFY2(qAbs(result.duration - source.duration) <= 0.05,
             qPrintable(QStringLiteral("%1 s became %2 s").arg(source.duration).arg(result.duration)));
    QCOMPARE(result.sampleRate, 48000);
}

// The filter written for 44100 Hz stretches a 48 kHz source by about a tenth.
void TestOptionArgs::fixedRateFilterStretches48kAudio()
{
    // 48000 samples a second read at 44100 × 0.9 = 39690 Hz make 2 s last about 2.42 s, and atempo
    // 1.1 shortens that only to about 2.2 s.
    const QString out = runPitch(m_tone, pitchFilterArg(1, 44100), QStringLiteral("fixed.wav"));
    QVERIFY(!out.isEmpty());
    QVERIFY(test::mediaFacts(out).duration > 2.15);
}

void TestOptionArgs::mergeName_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("name");
    const QString fallback = kMergeNameDefault;
    QTest::newRow("plain") << "my video"
                           << "my video";
    // Per these rows, '-', ':', '?', '*', '<', '>', '|', quotes, slashes and control characters
    // are removed and edge blanks trimmed. A result that is empty or only dots falls back to the
    // default, while an inner dot is kept.
    QTest::newRow("refused characters go") << "  a-b:c?  "
                                           << "abc";
    QTest::newRow("blanks only") << "   " << fallback;
    QTest::newRow("empty") << "" << fallback;
    QTest::newRow("only refused characters") << "-:?*<>|" << fallback;
    QTest::newRow("quote and slashes") << "\"a/b\\c\""
                                       << "abc";
    QTest::newRow("blanks left at the edges") << " - x - "
                                              << "x";
    QTest::newRow("dots only") << "..." << fallback;
    QTest::newRow("refused then dots") << "-.-" << fallback;
    QTest::newRow("control characters") << "tab\tname\n"
                                        << "tabname";
    QTest::newRow("chinese kept") << "合并<1>"
                                  << "合并1";
    QTest::newRow("inner dot kept") << "v1.2"
                                    << "v1.2";
}

void TestOptionArgs::mergeName()
{
    QFETCH(QString, typed);
    QFETCH(QString, name);
    QCOMPARE(mergeOutputName(typed), name);
}

QTEST_GUILESS_MAIN(TestOptionArgs)
void TestOptionArgs::h264PictureEndsTheVideoFilter_data()
{
    QTest::addColumn<QString>("templ");
    QTest::addColumn<QString>("expected");
    // The rows expect this filter text to contain format=yuv420p, as the check in the test below
    // counts.
    const QString f = h264PictureFilter();
    // With no -vf, " -vf " plus the filter goes right before the output. An existing chain gets
    // ",filter" appended inside the same argument, even within quotes or after a placeholder.
    QTest::newRow("no filter: its own before the output")
        << R"(-ss {t0} -t {len} -i "{in}" -y -q:v 0 -q:a 0 "{out}")"
        << R"(-ss {t0} -t {len} -i "{in}" -y -q:v 0 -q:a 0 -vf )" + f + R"( "{out}")";
    QTest::newRow("a crop's chain") << R"(-i "{in}"  -vf crop=10:20:0:0  -s 720:1280  -y "{out}")"
                                    << R"(-i "{in}"  -vf crop=10:20:0:0,)" + f + R"(  -s 720:1280  -y "{out}")";
    QTest::newRow("a quoted graph")
        << R"(-i "{in}" -y -vf "movie={png}:f=image2[watermark];[in][watermark] overlay={x}:{y}" -q:v 0 "{out}")"
        << R"(-i "{in}" -y -vf "movie={png}:f=image2[watermark];[in][watermark] overlay={x}:{y},)" + f
               + R"(" -q:v 0 "{out}")";
    QTest::newRow("a value in the chain") << R"(-i "{in}" -vf {fit} -y "{out}")"
                                          << R"(-i "{in}" -vf {fit},)" + f + R"( -y "{out}")";
    QTest::newRow("unquoted output") << "-i {in} -y {out}"
                                     << "-i {in} -y -vf " + f + " {out}";
}

void TestOptionArgs::h264PictureEndsTheVideoFilter()
{
    QFETCH(QString, templ);
    QFETCH(QString, expected);
    QCOMPARE(withH264Picture(templ), expected);
    // Still one argument for the filter, and the output last.
    const QStringList args = ToolCommand(withH264Picture(templ)).arguments();
    // The output must stay the last argument, and exactly one argument carries the filter.
    QVERIFY(args.last().contains(QLatin1String("out")));
    QCOMPARE(args.filter(QStringLiteral("format=yuv420p")).size(), 1);
}

void TestOptionArgs::h264Outputs_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("output");
    QTest::addColumn<bool>("h264");
    // With no video codec named, mp4, MKV (case ignored) and mov count as H.264, while avi and
    // webm do not. libx264, h264_nvenc and h264_qsv count. mpeg4, video copy, a later -c copy and
    // -vn do not. An audio-only copy still counts.
    QTest::newRow("mp4 by default") << R"(-i "{in}" -y "{out}")"
                                    << "/o/a.mp4" << true;
    QTest::newRow("MKV by default") << R"(-i "{in}" -y "{out}")"
                                    << "/o/a.MKV" << true;
    QTest::newRow("mov by default") << R"(-i "{in}" -y "{out}")"
                                    << "/o/a.mov" << true;
    QTest::newRow("avi by default") << R"(-i "{in}" -y "{out}")"
                                    << "/o/a.avi" << false;
    QTest::newRow("webm by default") << R"(-i "{in}" -y "{out}")"
                                     << "/o/a.webm" << false;
    QTest::newRow("named encoder into avi") << R"(-i "{in}" -c:v libx264 -crf 22 "{out}")"
                                            << "/o/a.avi" << true;
    QTest::newRow("NVIDIA") << R"( -c:v h264_cuvid -i "{in}" -c:v h264_nvenc "{out}")"
                            << "/o/a.ts" << true;
    QTest::newRow("Intel") << R"(-c:v h264_qsv -i "{in}" -c:v h264_qsv "{out}")"
                           << "/o/a.ts" << true;
    QTest::newRow("other encoder") << R"(-i "{in}" -vcodec mpeg4 "{out}")"
                                   << "/o/a.mp4" << false;
    QTest::newRow("stream copy") << R"(-i "{in}" -c copy "{out}")"
                                 << "/o/a.mp4" << false;
    QTest::newRow("picture copy") << R"(-i "{in}" -c:v copy "{out}")"
                                  << "/o/a.mp4" << false;
    QTest::newRow("copy after the encoder") << R"(-i "{in}" -c:v libx264 -c copy "{out}")"
                                            << "/o/a.mp4" << false;
    QTest::newRow("sound copy only") << R"(-i "{in}" -acodec copy "{out}")"
                                     << "/o/a.mp4" << true;
    QTest::newRow("no picture") << R"(-i "{in}" -vn "{out}")"
                                << "/o/a.mp4" << false;
}

void TestOptionArgs::h264Outputs()
{
    QFETCH(QString, text);
    QFETCH(QString, output);
    QFETCH(bool, h264);
    QCOMPARE(encodesH264(text, output), h264);
}

#include "test_option_args.moc"
