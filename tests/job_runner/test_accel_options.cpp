/*
 * Table-driven Qt tests of the accelerator helpers. They cover whether a trial run counts as
 * working, which accelerator index is chosen from two measured values, which encoder options
 * follow a stored list entry, the trial command's text and argument forms, and the stored list and
 * integer formats. Each test slot reads one row at a time from its _data slot through QFETCH and
 * compares one helper's result with that row's expectation. Columns must be added in the same
 * order as each row streams its values.
 */
#include "job_runner/accel_options.h"

#include <QTest>

using namespace vtr;

class TestAccelOptions : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void decidesWhetherAnAcceleratorWorks_data();
    void decidesWhetherAnAcceleratorWorks();
    void choosesTheFasterAccelerator_data();
    void choosesTheFasterAccelerator();
    void optionsFollowTheEntry_data();
    void optionsFollowTheEntry();
    void testCommands_data();
    void testCommands();
    void storedListRoundTrip();
    void storedIntegers_data();
    void storedIntegers();
};

// The rows expect a run to work only if it started, exited with 0 and left a non-empty output.
// Each of the other rows breaks at least one of these three conditions.
void TestAccelOptions::decidesWhetherAnAcceleratorWorks_data()
{
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<bool>("started");
    QTest::addColumn<qint64>("outputSize");
    QTest::addColumn<bool>("works");

    QTest::newRow("ok with output") << 0 << true << qint64(4096) << true;
    QTest::newRow("ok but empty output") << 0 << true << qint64(0) << false;
    QTest::newRow("failed, empty output left") << 1 << true << qint64(0) << false;
    QTest::newRow("failed with partial output") << 1 << true << qint64(4096) << false;
    // An exit code of -1 marks a run killed at the time limit, so the 4096-byte output it left
    // does not make it count.
    QTest::newRow("killed after the time limit") << -1 << true << qint64(4096) << false;
    QTest::newRow("never started") << 0 << false << qint64(0) << false;
    // An output file left over from an earlier run must not count when this run never started.
    QTest::newRow("never started, stale output") << 0 << false << qint64(4096) << false;
}

void TestAccelOptions::decidesWhetherAnAcceleratorWorks()
{
    QFETCH(int, exitCode);
    QFETCH(bool, started);
    QFETCH(qint64, outputSize);
    QFETCH(bool, works);
    QCOMPARE(acceleratorWorks(exitCode, started, outputSize), works);
}

// A value of 0 means that accelerator did not work, and of two working ones the smaller value is
// faster. The current index is what the caller holds now.
void TestAccelOptions::choosesTheFasterAccelerator_data()
{
    QTest::addColumn<qint64>("intel");
    QTest::addColumn<qint64>("nvidia");
    QTest::addColumn<int>("current");
    QTest::addColumn<int>("best");

    // Equal values choose index 1, the NVIDIA side.
    QTest::newRow("tie goes to NVIDIA") << qint64(3) << qint64(3) << 0 << 1;
    QTest::newRow("Intel faster") << qint64(2) << qint64(3) << 1 << 0;
    QTest::newRow("NVIDIA faster") << qint64(3) << qint64(2) << 0 << 1;
    // When only one accelerator worked, the expected index is 0 whichever one it was, so the index
    // is not tied to a vendor.
    QTest::newRow("Intel did not work") << qint64(0) << qint64(2) << 0 << 0;
    QTest::newRow("NVIDIA did not work") << qint64(2) << qint64(0) << 0 << 0;
    // With neither working, the current index comes back unchanged.
    QTest::newRow("neither, value kept") << qint64(0) << qint64(0) << 1 << 1;
}

void TestAccelOptions::choosesTheFasterAccelerator()
{
    QFETCH(qint64, intel);
    QFETCH(qint64, nvidia);
    QFETCH(int, current);
    QFETCH(int, best);
    QCOMPARE(chooseBestAccelIndex(intel, nvidia, current), best);
}

// The caption decides the options whenever it names an accelerator: an NVIDIA caption at position
// 0 still gets the NVIDIA options. With an empty caption, position -1 gives NVIDIA and position 0
// gives Intel.
void TestAccelOptions::optionsFollowTheEntry_data()
{
    QTest::addColumn<QString>("caption");
    QTest::addColumn<int>("position");
    QTest::addColumn<QString>("beforeInput");
    QTest::addColumn<QString>("beforeOutput");

    // The blanks inside these strings are part of the expected text and are compared exactly.
    const QString qsvIn = QStringLiteral("-c:v h264_qsv  -noautorotate  ");
    const QString qsvOut = QStringLiteral("  -c:v h264_qsv ");
    const QString nvIn = QStringLiteral(" -c:v h264_cuvid   -noautorotate ");
    const QString nvOut = QStringLiteral(" -c:v h264_nvenc ");
    QTest::newRow("Intel at 0") << "Intel显卡硬件加速" << 0 << qsvIn << qsvOut;
    QTest::newRow("NVIDIA at 1") << "NVIDIA显卡硬件加速" << 1 << nvIn << nvOut;
    QTest::newRow("NVIDIA alone at 0") << "NVIDIA显卡硬件加速" << 0 << nvIn << nvOut;
    QTest::newRow("empty list, position -1") << "" << -1 << nvIn << nvOut;
    QTest::newRow("empty list, position 0") << "" << 0 << qsvIn << qsvOut;
}

void TestAccelOptions::optionsFollowTheEntry()
{
    QFETCH(QString, caption);
    QFETCH(int, position);
    QFETCH(QString, beforeInput);
    QFETCH(QString, beforeOutput);
    const AccelOptions options = accelOptionsForEntry(caption, position);
    QCOMPARE(options.beforeInput, beforeInput);
    QCOMPARE(options.beforeOutput, beforeOutput);
    // The jobs that pick whole commands by accelerator follow the same rule.
    QCOMPARE(accelOptions(acceleratorForEntry(caption, position)).beforeInput, beforeInput);
}

// The text form quotes each path, while the argument form keeps each path as one element with no
// quotes, so no shell is needed to split it.
void TestAccelOptions::testCommands_data()
{
    QTest::addColumn<int>("accelerator");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("arguments");

    // Both paths contain a blank, so the quoting in the text and the single element per path in
    // the arguments are both exercised.
    const QString clip = QStringLiteral("/opt/my tools/Accelerate.mp4");
    const QString out = QStringLiteral("/opt/my tools/Acc.mp4");
    // The middle of both commands is the same; "transpose=1" loses its quotes in the argument
    // form.
    const QStringList tail = {"-vf", "transpose=1", "-s", "720:1280", "-r", "25", "-b:v", "10000k", "-an", "-q:v", "0"};
    QTest::newRow("Intel") << int(Accelerator::Intel)
                           << "-c:v h264_qsv  -noautorotate   -i \"" + clip
                                  + "\" -vf \"transpose=1\" -s 720:1280 -r 25 -b:v 10000k "
                                    "-an -q:v 0   -c:v h264_qsv  -y \""
                                  + out + "\""
                           << QStringList{"-c:v", "h264_qsv", "-noautorotate", "-i", clip} + tail
                                  + QStringList{"-c:v", "h264_qsv", "-y", out};
    QTest::newRow("NVIDIA") << int(Accelerator::Nvidia)
                            << " -c:v h264_cuvid   -noautorotate  -i \"" + clip
                                   + "\" -vf \"transpose=1\" -s 720:1280 -r 25 -b:v 10000k "
                                     "-an -q:v 0  -c:v h264_nvenc  -y \""
                                   + out + "\""
                            << QStringList{"-c:v", "h264_cuvid", "-noautorotate", "-i", clip} + tail
                                   + QStringList{"-c:v", "h264_nvenc", "-y", out};
}

void TestAccelOptions::testCommands()
{
    QFETCH(int, accelerator);
    QFETCH(QString, text);
    QFETCH(QStringList, arguments);
    const ToolCommand command =
        accelTestCommand(static_cast<Accelerator>(accelerator), QStringLiteral("/opt/my tools/Accelerate.mp4"),
                         QStringLiteral("/opt/my tools/Acc.mp4"));
    QCOMPARE(command.text(), text);
    QCOMPARE(command.arguments(), arguments);
    // Only the written file is listed as an output, never the input clip.
    QCOMPARE(command.outputs(), QStringList{QStringLiteral("/opt/my tools/Acc.mp4")});
}

// accsText ends every entry with CRLF, the last one included. parseAccs skips empty lines, so an
// empty string gives no entries and leading blank lines are dropped.
void TestAccelOptions::storedListRoundTrip()
{
    const QStringList both = {QStringLiteral("Intel显卡硬件加速"), QStringLiteral("NVIDIA显卡硬件加速")};
    QCOMPARE(accsText({both.first()}), QStringLiteral("Intel显卡硬件加速\r\n"));
    QCOMPARE(accsText(both), QStringLiteral("Intel显卡硬件加速\r\nNVIDIA显卡硬件加速\r\n"));
    QCOMPARE(parseAccs(accsText(both)), both);
    QCOMPARE(parseAccs(QString()), QStringList());
    QCOMPARE(parseAccs(QStringLiteral("\r\n\r\nNVIDIA显卡硬件加速")), QStringList{both.last()});
}

// Empty text yields the fallback, blanks around a number are ignored, and text that is not a
// number gives no value at all rather than the fallback.
void TestAccelOptions::storedIntegers_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("fallback");
    QTest::addColumn<bool>("hasValue");
    QTest::addColumn<int>("value");
    QTest::newRow("absent") << "" << 1 << true << 1;
    QTest::newRow("number") << "0" << 1 << true << 0;
    QTest::newRow("blanks around") << " 1 " << 0 << true << 1;
    QTest::newRow("not a number") << "yes" << 0 << false << 0;
}

void TestAccelOptions::storedIntegers()
{
    QFETCH(QString, text);
    QFETCH(int, fallback);
    QFETCH(bool, hasValue);
    QFETCH(int, value);
    const std::optional<int> stored = storedInteger(text, fallback);
    QCOMPARE(stored.has_value(), hasValue);
    if (hasValue)
        QCOMPARE(*stored, value);
}

// Runs the slots with a QCoreApplication and no GUI.
QTEST_GUILESS_MAIN(TestAccelOptions)
#include "test_accel_options.moc"
