/*
 * Tests the byte protocol between a probing worker and its reader. encodeProbeResult turns a
 * DurationAndSize into a record, and takeProbeResult reads one record off the front of a buffer.
 * The path, greeting and start-mark helpers do the same for their own messages. Each take function
 * has three outcomes: while the bytes are incomplete it returns nothing and leaves the buffer as
 * it was; for a whole message it removes exactly that message's bytes; for bytes that can never
 * become valid it sets the malformed flag and consumes nothing. The tests check these outcomes
 * with every prefix of a message, with messages sent back to back, and with hand-built bad
 * records.
 */
#include "shared/probe_protocol.h"

#include "test_support.h"

#include <QTest>

#include <limits>

using namespace vtr;

namespace {

// Builds a DurationAndSize from the two durations and an optional picture size; truncated keeps
// its default, so the cut-off rows set it by hand.
DurationAndSize facts(double whole, double exact, std::optional<VideoSize> size = std::nullopt)
{
    DurationAndSize f;
    f.duration = whole;
    f.exactDuration = exact;
    f.size = size;
    return f;
}

} // namespace

Q_DECLARE_METATYPE(DurationAndSize)

class TestProbeProtocol : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void resultsReadBackUnchanged_data()
    {
        QTest::addColumn<DurationAndSize>("sent");
        // A default-constructed value, so the empty record must also round-trip.
        QTest::newRow("nothing found") << DurationAndSize{};
        QTest::newRow("audio only") << facts(2, 2.043);
        QTest::newRow("picture") << facts(4, 4.6, VideoSize{QStringLiteral("1920"), QStringLiteral("1080"), 4821});
        QTest::newRow("picture without a number")
            << facts(1, 0.52, VideoSize{QStringLiteral("0"), QStringLiteral("0"), 0});
        // Sums that have no short decimal form must come back to the last bit.
        QTest::newRow("inexact double") << facts(0, 0.1 + 0.2);
        // The smallest subnormal and a value near the top of the range check that the number text
        // keeps the full double range.
        QTest::newRow("tiny and huge") << facts(std::numeric_limits<double>::denorm_min(), 1e300);
        // -0.0 compares equal to 0.0, so the signbit comparison in the read-back test is what
        // proves the sign survives.
        QTest::newRow("negative zero") << facts(-0.0, 1.5);
        // A partial download: the length its headers say, or nothing readable.
        DurationAndSize cutOff = facts(10, 10.023, VideoSize{QStringLiteral("160"), QStringLiteral("120"), 0});
        cutOff.truncated = true;
        QTest::newRow("cut off") << cutOff;
        // The struct is reset before truncated is set, so this row carries the flag alone with
        // every other field at its default.
        cutOff = DurationAndSize{};
        cutOff.truncated = true;
        QTest::newRow("cut off, nothing found") << cutOff;
        // A negative bit rate is still a whole number and must be accepted, unlike the fractional
        // one in the refused records.
        QTest::newRow("negative bit rate") << facts(3, 3.001, VideoSize{QStringLiteral("2"), QStringLiteral("4"), -1});
    }

    void resultsReadBackUnchanged()
    {
        QFETCH(DurationAndSize, sent);
        const QByteArray record = encodeProbeResult(sent);
        // Whole, and after every possible cut: incomplete until the last byte.
        for (qsizetype cut = 0; cut < record.size(); ++cut) {
            QByteArray part = record.left(cut);
            bool malformed = false;
            // The cut length is the failure message, so a failing run names the prefix that was
            // misread.
            QVERIFY2(!takeProbeResult(part, malformed), qPrintable(QString::number(cut)));
            QVERIFY(!malformed);
            // An incomplete read must not consume anything, so the caller can append more bytes
            // and try again.
            QCOMPARE(part.size(), cut);
        }
        // Two whole records are followed by the start of a third. Both loop passes must each take
        // one record, and only the partial third may be left over.
        QByteArray buffer = record + record + QByteArrayLiteral("1:");
        for (int k = 0; k < 2; ++k) {
            bool malformed = false;
            const std::optional<DurationAndSize> got = takeProbeResult(buffer, malformed);
            QVERIFY(got);
            QVERIFY(!malformed);
            QCOMPARE(got->duration, sent.duration);
            QCOMPARE(std::signbit(got->duration), std::signbit(sent.duration));
            QCOMPARE(got->exactDuration, sent.exactDuration);
            // Comparing the whole struct covers size and truncated; the separate double
            // comparisons before it give clearer output on failure.
            QVERIFY(*got == sent);
        }
        QCOMPARE(buffer, QByteArrayLiteral("1:"));
    }

    void malformedRecordsAreRefused_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        // The hand-written records are length-prefixed fields separated by blanks and ended by a
        // newline. As the row names place them, there are seven fields: two durations, a size
        // flag, width, height, bit rate and a cut-off flag.
        QTest::newRow("no length") << QByteArrayLiteral(":1 1:1 1:0 0: 0: 1:0 1:0\n");
        QTest::newRow("letter in length") << QByteArrayLiteral("x:1 1:1 1:0 0: 0: 1:0 1:0\n");
        // The record is not finished, yet it must be flagged at once: a length field this long is
        // refused instead of waiting for more bytes.
        QTest::newRow("length too long") << QByteArrayLiteral("123456789:");
        QTest::newRow("line in place of blank") << QByteArrayLiteral("1:1\n1:1 1:0 0: 0: 1:0 1:0\n");
        QTest::newRow("blank in place of line") << QByteArrayLiteral("1:1 1:1 1:0 0: 0: 1:0 1:0 ");
        QTest::newRow("number with text") << QByteArrayLiteral("2:1s 1:1 1:0 0: 0: 1:0 1:0\n");
        QTest::newRow("empty number") << QByteArrayLiteral("0: 1:1 1:0 0: 0: 1:0 1:0\n");
        QTest::newRow("size flag not 0 or 1") << QByteArrayLiteral("1:1 1:1 1:2 0: 0: 1:0 1:0\n");
        QTest::newRow("texts without a size") << QByteArrayLiteral("1:1 1:1 1:0 1:5 0: 1:0 1:0\n");
        QTest::newRow("bit rate not whole") << QByteArrayLiteral("1:1 1:1 1:1 1:5 1:6 3:1.5 1:0\n");
        QTest::newRow("cut-off flag not 0 or 1") << QByteArrayLiteral("1:1 1:1 1:0 0: 0: 1:0 3:yes\n");
        // Only six fields before the newline, so the cut-off flag is required and not optional.
        QTest::newRow("a record without the cut-off flag") << QByteArrayLiteral("1:1 1:1 1:0 0: 0: 1:0\n");
        // Plain text that does not start with a length must be flagged, not waited on.
        QTest::newRow("an error text") << QByteArrayLiteral("Segmentation fault\n");
        // Whole records as a worker could write them, with values no probe gives.
        const double nan = std::numeric_limits<double>::quiet_NaN();
        const double inf = std::numeric_limits<double>::infinity();
        const VideoSize size{QStringLiteral("64"), QStringLiteral("48"), 96};
        // encodeProbeResult writes these values as given, so the range checks for durations and
        // sizes are made on the reading side.
        QTest::newRow("duration nan") << encodeProbeResult(facts(nan, 1));
        QTest::newRow("exact duration nan") << encodeProbeResult(facts(1, nan));
        QTest::newRow("duration inf") << encodeProbeResult(facts(inf, 1, size));
        QTest::newRow("exact duration -inf") << encodeProbeResult(facts(1, -inf));
        QTest::newRow("negative duration") << encodeProbeResult(facts(-1, 1));
        QTest::newRow("negative exact duration") << encodeProbeResult(facts(1, -1.5, size));
        QTest::newRow("width not a number") << encodeProbeResult(facts(1, 1, VideoSize{"64px", "48", 0}));
        QTest::newRow("height empty") << encodeProbeResult(facts(1, 1, VideoSize{"64", "", 0}));
        QTest::newRow("width nan") << encodeProbeResult(facts(1, 1, VideoSize{"nan", "48", 0}));
        QTest::newRow("height inf") << encodeProbeResult(facts(1, 1, VideoSize{"64", "inf", 0}));
        // The length prefixes keep this width in one field despite its blank, colon and newline,
        // yet the record is still refused.
        QTest::newRow("width with separators") << encodeProbeResult(facts(7, 7.25, VideoSize{"1 2:3\n4", "5", 96}));
        // A height written in a non-Latin script is refused just like other non-numeric text.
        QTest::newRow("Chinese height") << encodeProbeResult(facts(9, 9.5, VideoSize{"64", "高", 0}));
    }

    void malformedRecordsAreRefused()
    {
        QFETCH(QByteArray, bytes);
        QByteArray buffer = bytes;
        bool malformed = false;
        QVERIFY(!takeProbeResult(buffer, malformed));
        QVERIFY(malformed);
        // A refused record consumes nothing, so the offending bytes are still in the buffer
        // afterwards.
        QCOMPARE(buffer, bytes);
    }

    // Paths end at a NUL byte. Newlines, tabs, spaces, a bare slash and a relative name must
    // therefore come back unchanged.
    void pathsReadBackUnchanged()
    {
        QStringList paths;
        for (const QString &name : test::hostileFileNames())
            paths << QStringLiteral("/tmp/") + name + QStringLiteral(".mp4");
        paths << QStringLiteral("/tmp/line\nbreak.mp4") << QStringLiteral("/tmp/tab\there.mkv")
              << QStringLiteral("relative name") << QStringLiteral(" ") << QStringLiteral("/");
        QByteArray stream;
        for (const QString &path : paths)
            stream += encodeProbePath(path);
        // Each path as its bytes arrive: none before its NUL byte.
        QByteArray buffer;
        QStringList got;
        // Bytes arrive one at a time, so each path must appear on exactly the byte that completes
        // it and on no earlier byte.
        for (const char byte : std::as_const(stream)) {
            buffer += byte;
            if (const std::optional<QString> path = takeProbePath(buffer))
                got << *path;
            else
                QVERIFY(byte != '\0');
        }
        QCOMPARE(got, paths);
        // Each NUL consumed its path, so nothing remains after the last one.
        QVERIFY(buffer.isEmpty());
    }

    void pathsThatCannotBeSent()
    {
        // An empty path and a path with an embedded NUL both encode to nothing: a NUL inside would
        // end the path early on the reading side.
        QVERIFY(encodeProbePath(QString()).isEmpty());
        QVERIFY(encodeProbePath(QStringLiteral("/tmp/a") + QChar(u'\0') + QStringLiteral("b")).isEmpty());
    }

    // A greeting is incomplete on every proper prefix, and whole it is taken with any following
    // bytes left in place. A start mark comes before a result record.
    void greetingAndStartMark()
    {
        const QByteArray greeting = probeGreeting();
        for (qsizetype cut = 0; cut < greeting.size(); ++cut) {
            QByteArray part = greeting.left(cut);
            bool malformed = false;
            QVERIFY(!takeProbeGreeting(part, malformed));
            QVERIFY(!malformed);
        }
        QByteArray buffer = greeting + QByteArrayLiteral("1:");
        bool malformed = false;
        QVERIFY(takeProbeGreeting(buffer, malformed));
        QCOMPARE(buffer, QByteArrayLiteral("1:"));
        // The start mark on a file, then the record.
        buffer = probeStartMark() + encodeProbeResult({});
        QVERIFY(takeProbeStart(buffer, malformed));
        QVERIFY(!malformed);
        QCOMPARE(buffer, encodeProbeResult({}));
        // The mark has already been consumed, so a record now sits at the front, which is not a
        // start mark and is flagged.
        QVERIFY(!takeProbeStart(buffer, malformed));
        QVERIFY(malformed);
        buffer.clear();
        // The flag is reset by hand so the empty-buffer check does not depend on takeProbeStart
        // clearing it.
        malformed = false;
        QVERIFY(!takeProbeStart(buffer, malformed));
        QVERIFY(!malformed);
        // Another program's output.
        for (const QByteArray &other : {QByteArrayLiteral("VtrProbe 1\n"), QByteArrayLiteral("usage: x\n"),
                                        QByteArrayLiteral("1:1 1:1 1:0 0: 0: 1:0 1:0\n")}) {
            buffer = other;
            malformed = false;
            QVERIFY(!takeProbeGreeting(buffer, malformed));
            QVERIFY(malformed);
        }
    }
};

QTEST_GUILESS_MAIN(TestProbeProtocol)
#include "test_probe_protocol.moc"
