/*
 * Data-driven QtTest cases for the MediaInfo report helpers. They cover turning milliseconds into
 * h:mm:ss text and back, taking a total duration from the complete report, finding the Video
 * section, and reading the video's width, height and bit rate. The helpers in the anonymous
 * namespace build report text in the label-column layout with CRLF line ends, so each row changes
 * only the part under test. Every *_data slot fills a table that its partner slot reads by column
 * name, so names and types must match in both.
 */
#include "shared/media_report.h"

#include <QTest>

#include <optional>

using namespace vtr;

namespace {

// One report line as MediaInfo writes it: the label in a 41-wide column.
QString line(const QString &label, const QString &value)
{
    // leftJustified pads the label with blanks to 41 characters and never cuts a longer one, so
    // "Width" gets 36 blanks before ": ".
    return label.leftJustified(41) + QStringLiteral(": ") + value + QStringLiteral("\r\n");
}

// The block is the title line, then the lines joined as they are (each already ends in CRLF), then
// one empty line that closes the section.
QString section(const QString &title, const QStringList &lines)
{
    return title + QStringLiteral("\r\n") + lines.join(QString()) + QStringLiteral("\r\n");
}

// The path goes into Complete name, so cases can plant words such as Video, Width or pixels
// outside the video section.
QString general(const QString &path = QStringLiteral("/media/clip.mp4"))
{
    return section(QStringLiteral("General"), {line("Complete name", path), line("Format", "MPEG-4"),
                                               line("Duration", "2 s 0 ms"), line("Overall bit rate", "96.5 kb/s")});
}

// This section is built by hand, not with section(), so that bitRateLines lands between Duration
// and Width; it may hold several lines or none. The width and height arguments are whole field
// values, units included.
QString video(const QString &bitRateLines, const QString &width = QStringLiteral("64 pixels"),
              const QString &height = QStringLiteral("48 pixels"))
{
    return QStringLiteral("Video\r\n") + line("ID", "1") + line("Format", "AVC") + line("Codec ID", "avc1")
           + line("Duration", "2 s 0 ms") + bitRateLines + line("Width", width) + line("Height", height)
           + line("Display aspect ratio", "4:3") + line("Frame rate", "25.000 FPS") + QStringLiteral("\r\n");
}

// This section has its own Bit rate and a Video_Delay line, so video lookups must not read the
// audio bit rate or take Video_Delay for a section header.
QString audio()
{
    return section(QStringLiteral("Audio"),
                   {line("ID", "2"), line("Format", "AAC LC"), line("Duration", "2 s 0 ms"),
                    line("Bit rate mode", "Constant"), line("Bit rate", "69.7 kb/s"), line("Video_Delay", "0 ms")});
}

QString repeated(const QString &text, int times)
{
    QString out;
    for (int i = 0; i < times; ++i)
        out += text;
    return out;
}

} // namespace

class TestMediaReport : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Milliseconds become h:mm:ss with the fraction of a second dropped, not rounded: 3723500 ms
    // is 3723.5 s, which is 1 h 2 min 3 s, shown as 1:02:03. Empty, non-numeric or negative text
    // gives an empty result.
    void lengthFromMilliseconds_data()
    {
        QTest::addColumn<QString>("ms");
        QTest::addColumn<QString>("text");

        QTest::newRow("two seconds") << "2000"
                                     << "0:00:02";
        QTest::newRow("fraction cut off") << "1999.9"
                                          << "0:00:01";
        QTest::newRow("hours") << "3723500"
                               << "1:02:03";
        QTest::newRow("under a second") << "40"
                                        << "0:00:00";
        QTest::newRow("empty") << ""
                               << "";
        QTest::newRow("not a number") << "abc"
                                      << "";
        QTest::newRow("negative") << "-5"
                                  << "";
    }

    void lengthFromMilliseconds()
    {
        QFETCH(QString, ms);
        QFETCH(QString, text);
        QCOMPARE(lengthTextFromMilliseconds(ms), text);
    }

    // Exactly three colon-separated parts are needed, with whole hours and minutes; only the
    // seconds may have a fraction. 1:02:03.5 is 3600 + 120 + 3.5 = 3723.5 s. The seconds column is
    // ignored for invalid rows.
    void lengthSeconds_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<double>("seconds");

        QTest::newRow("01:02:03") << "01:02:03" << true << 3723.0;
        QTest::newRow("00:00:59") << "00:00:59" << true << 59.0;
        QTest::newRow("h:mm:ss") << "1:02:03" << true << 3723.0;
        QTest::newRow("fraction") << "1:02:03.5" << true << 3723.5;
        QTest::newRow("two parts") << "02:03" << false << 0.0;
        QTest::newRow("hours not a number") << "a:02:03" << false << 0.0;
        QTest::newRow("minutes with decimals") << "0:1.5:03" << false << 0.0;
        QTest::newRow("empty") << "" << false << 0.0;
    }

    void lengthSeconds()
    {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        QFETCH(double, seconds);
        const std::optional<double> got = lengthTextSeconds(text);
        QCOMPARE(got.has_value(), valid);
        if (valid)
            QCOMPARE(*got, seconds);
    }

    // The duration comes from the ninth occurrence of Duration, read up to the next carriage
    // return; 0 means no usable value. The eight padded lines put the case under test in ninth
    // place. The padded column layout leaves two parts and gives 0, while a label followed by two
    // letters parses. Lower-case duration never counts.
    void completeDuration_data()
    {
        QTest::addColumn<QString>("report");
        QTest::addColumn<double>("seconds");

        const QString eight = repeated(line("Duration", "2000"), 8);
        QTest::newRow("ninth: two letters then the time")
            << "General\r\n" + eight + "Durationxy   : 01:02:03.5\r\n" + line("Duration", "x") << 3723.5;
        QTest::newRow("ninth: column layout leaves two parts")
            << "General\r\n" + eight + "Duration   : 00:09:56.458\r\n"
            << 0.0;
        // With only eight matches the value is still read, here from character 8 of the report.
        QTest::newRow("exactly eight: read from character 8") << "ABCDEFGxy   : 01:02:03.5\r\n" + eight << 3723.5;
        // With ten matches the ninth one wins: 0:00:07 gives 7, not the tenth's 9.
        QTest::newRow("ninth of ten") << eight + "Durationxy : 0:00:07\r\n" + "Durationxy : 0:00:09\r\n" << 7.0;
        QTest::newRow("no carriage return after the time") << eight + "Durationxy : 01:02:03" << 0.0;
        QTest::newRow("no Duration") << general().remove("Duration") << 0.0;
        QTest::newRow("lower-case only") << repeated("duration : 0:00:05\r\n", 9) << 0.0;
        QTest::newRow("empty") << QString() << 0.0;
    }

    void completeDuration()
    {
        QFETCH(QString, report);
        QFETCH(double, seconds);
        QCOMPARE(completeReportDuration(report), seconds);
    }

    // opening is the text the found index must start at, and an empty opening means the result
    // must be -1. Video in a folder or file name does not count, and neither does the Video_Delay
    // field. Video #1 and LF-only line ends do count.
    void videoSection_data()
    {
        QTest::addColumn<QString>("report");
        QTest::addColumn<QString>("opening");

        QTest::newRow("plain") << general() + video(QString()) + audio() << "Video\r\nID";
        QTest::newRow("numbered") << general() + video(QString()).replace("Video\r\n", "Video #1\r\n")
                                  << "Video #1\r\nID";
        QTest::newRow("video words in the path")
            << general("/home/u/Video/video Video.mp4") + video(QString()) << "Video\r\nID";
        QTest::newRow("Video_Delay is no section") << general() + audio() << "";
        QTest::newRow("audio only") << general() + audio() << "";
        QTest::newRow("header at the very start") << video(QString()) << "Video\r\nID";
        QTest::newRow("LF line ends") << "General\nVideo\nWidth : 1 pixels\n"
                                      << "Video\nWidth";
    }

    void videoSection()
    {
        QFETCH(QString, report);
        QFETCH(QString, opening);
        const qsizetype at = videoSectionStart(report);
        if (opening.isEmpty())
            QCOMPARE(at, qsizetype(-1));
        else
            QVERIFY2(report.mid(at).startsWith(opening), qPrintable(report.mid(at, 20)));
    }

    // Width and height come back as digit text with blanks removed, so 1 920 pixels gives 1920. A
    // field with no number still counts and gives "0". A missing Height line, or no pixels unit
    // after Height, gives no value, and path words before the section are not read.
    void size_data()
    {
        QTest::addColumn<QString>("report");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QString>("width");
        QTest::addColumn<QString>("height");

        QTest::newRow("small") << general() + video(QString()) + audio() << true << "64"
                               << "48";
        QTest::newRow("blanks inside the numbers")
            << general() + video(QString(), "1 920 pixels", "1 080 pixels") << true << "1920"
            << "1080";
        QTest::newRow("Width and pixels in the path")
            << general("/m/Width 99 pixels Height 7 pixels.mp4") + video(QString()) << true << "64"
            << "48";
        QTest::newRow("no number in the field") << general() + video(QString(), "pixels", "n/a pixels") << true << "0"
                                                << "0";
        QTest::newRow("audio only") << general() + audio() << false << ""
                                    << "";
        QTest::newRow("no Height") << general() + video(QString()).replace("Height", "Tall") << false << ""
                                   << "";
        QTest::newRow("no pixels after Height") << general() + video(QString(), "64 pixels", "48 px") << false << ""
                                                << "";
        QTest::newRow("no Width, no pixels") << "Video\r\n" + line("Format", "AVC") << false << ""
                                             << "";
        QTest::newRow("empty") << QString() << false << ""
                               << "";
    }

    void size()
    {
        QFETCH(QString, report);
        QFETCH(bool, valid);
        QFETCH(QString, width);
        QFETCH(QString, height);
        const std::optional<VideoSize> got = reportVideoSize(report);
        QCOMPARE(got.has_value(), valid);
        if (valid) {
            QCOMPARE(got->width, width);
            QCOMPARE(got->height, height);
            // The size lookup leaves the bit rate at 0.
            QCOMPARE(got->bitrate, 0);
        }
    }

    // The video bit rate is given in kb/s, rounded half to even: 1 234.5 gives 1234 and 13.5 gives
    // 14. Mb/s is scaled by 1000 and Gb/s by 1 000 000. For b/s, 800 becomes 0.8 and rounds to 1.
    // A later Maximum bit rate line does not replace the bit rate, and a bit rate only in the
    // audio section gives no value.
    void bitrate_data()
    {
        QTest::addColumn<QString>("report");
        QTest::addColumn<int>("kbps"); // -1: no value

        const QString mode = line("Bit rate mode", "Variable");
        QTest::newRow("1 000 kb/s") << general() + video(mode + line("Bit rate", "1 000 kb/s")) << 1000;
        QTest::newRow("1 234.5 kb/s, half to even")
            << general() + video(mode + line("Bit rate", "1 234.5 kb/s")) << 1234;
        QTest::newRow("13.5 kb/s, half to even") << general() + video(mode + line("Bit rate", "13.5 kb/s")) << 14;
        QTest::newRow("2.5 Mb/s is 2500 kb/s") << general() + video(mode + line("Bit rate", "2.5 Mb/s")) << 2500;
        QTest::newRow("1.2 Gb/s") << general() + video(line("Bit rate", "1.2 Gb/s")) << 1200000;
        QTest::newRow("800 b/s") << general() + video(line("Bit rate", "800 b/s")) << 1;
        QTest::newRow("no bit rate mode line") << general() + video(line("Bit rate", "31.4 kb/s")) + audio() << 31;
        QTest::newRow("maximum after the bit rate")
            << general() + video(mode + line("Bit rate", "500 kb/s") + line("Maximum bit rate", "9 000 kb/s")) << 500;
        QTest::newRow("video words in the path, numbers in General")
            << general("/home/u/Video/video.mp4") + video(line("Bit rate", "750 kb/s")) << 750;
        QTest::newRow("numbered section")
            << general() + video(line("Bit rate", "640 kb/s")).replace("Video\r\n", "Video #1\r\n") << 640;
        QTest::newRow("video without a bit rate, audio with one") << general() + video(QString()) + audio() << -1;
        QTest::newRow("audio only") << general() + audio() << -1;
        QTest::newRow("empty") << QString() << -1;
    }

    void bitrate()
    {
        QFETCH(QString, report);
        QFETCH(int, kbps);
        const std::optional<int> got = reportVideoBitrate(report);
        QCOMPARE(got.has_value(), kbps >= 0);
        if (got)
            QCOMPARE(*got, kbps);
    }
};

QTEST_GUILESS_MAIN(TestMediaReport)
#include "test_media_report.moc"
