/*
 * Exercises settleAcceleration, the start-up step that tests hardware encoding by running the
 * media tool, fills the speed check box and accelerator combo box, and stores the outcome in
 * settings. Each case builds an install folder with copies of the tool and the clip, plus a
 * private work folder, all in one temporary tree. It then calls settle, which wraps both in an
 * AccelStepConfig. initTestCase points XDG_CONFIG_HOME into that tree and tries to compile
 * kFakeToolSource with a C compiler found on PATH; the cases needing that fake tool skip when none
 * is built. Before every case, init clears the accelerator settings, appState().bestAccelIndex and
 * the three environment switches, and makes fresh widgets.
 */
#include "main_window/accel_test.h"
#include "platform/settings_store.h"
#include "shared/app_state.h"
#include "shared/settings.h"
#include "test_support.h"

#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QStandardPaths>
#include <QTest>

#include <sys/stat.h>

using namespace vtr;

namespace {

// The combo box texts the step may list: fakeToolOutcomes compares the combo against them, and
// restoresStoredChoice joins them with CRLF as stored Accs text.
const QString kIntel = QStringLiteral("Intel显卡硬件加速");
const QString kNvidia = QStringLiteral("NVIDIA显卡硬件加速");

// A stand-in for the media tool: it ignores its options, waits a little and
// writes its last argument (the output) as VTR_FAKE_TOOL says.
const char *kFakeToolSource = R"(
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>
int main(int argc, char **argv)
{
    const char *mode = getenv("VTR_FAKE_TOOL");
    int nvidia = 0;
    for (int i = 1; i < argc; ++i)
        if (strstr(argv[i], "nvenc"))
            nvidia = 1;
    const char *delay = getenv(nvidia ? "VTR_FAKE_NVIDIA_MS" : "VTR_FAKE_INTEL_MS");
    if (delay)
        usleep(atoi(delay) * 1000);
    if (!mode)
        mode = "ok";
    if (!strcmp(mode, "hang"))
        for (;;)
            pause();
    int works = !strcmp(mode, "ok") || (!strcmp(mode, "nvidia") && nvidia) || (!strcmp(mode, "intel") && !nvidia);
    FILE *f = fopen(argv[argc - 1], "wb");
    if (!f)
        return 2;
    if (works || !strcmp(mode, "fail_with_output"))
        fputs("encoded picture data", f);
    fclose(f);
    if (!strcmp(mode, "empty"))
        return 0;
    return works ? 0 : 1;
}
)";

// Lists regular and hidden files sorted by name, so comparisons with expected lists do not depend
// on directory order.
QStringList listing(const QString &dir)
{
    return QDir(dir).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

} // namespace

class TestAccelTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();

    void realToolWithoutAcceleratorStoresNothing();
    void testFolderMustBePrivate_data();
    void testFolderMustBePrivate();
    void fakeToolOutcomes_data();
    void fakeToolOutcomes();
    void hangingToolIsStoppedAtTheLimit();
    void restoresStoredChoice_data();
    void restoresStoredChoice();

private:
    QString makeInstallDir(const QString &name, bool fakeTool);
    QString makeWorkDir(const QString &name);
    AccelStepResult settle(const QString &installDir, const QString &testDir, int limitMs = 20000);

    // One temporary tree holds config, compiled tool, install folders and work folders;
    // QTemporaryDir removes it when the test object is destroyed.
    QTemporaryDir m_tmp;
    // Path of the compiled fake tool; it stays empty when no compiler was found or compiling
    // failed, and then the fake-tool cases skip.
    QString m_fakeTool;
    // Recreated in init, so each case starts with a disabled check box and an empty combo box.
    std::unique_ptr<QCheckBox> m_chSpeed;
    std::unique_ptr<QComboBox> m_cmbAcc;
};

void TestAccelTest::initTestCase()
{
    QVERIFY(m_tmp.isValid());
    // Settings go to a folder of this test, never the user's own.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_tmp.filePath(QStringLiteral("config"))));

    // The first of cc, gcc and clang found on PATH is used. With none, initTestCase returns
    // without failing.
    QString compiler;
    for (const char *name : {"cc", "gcc", "clang"}) {
        compiler = QStandardPaths::findExecutable(QString::fromLatin1(name));
        if (!compiler.isEmpty())
            break;
    }
    if (compiler.isEmpty())
        return;
    const QString source = m_tmp.filePath(QStringLiteral("fake_tool.c"));
    QFile f(source);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(kFakeToolSource);
    f.close();
    const QString binary = m_tmp.filePath(QStringLiteral("fake_tool"));
    // The binary is only kept when the compiler exits with 0.
    if (test::runProgram(compiler, {QStringLiteral("-O0"), QStringLiteral("-o"), binary, source}) == 0)
        m_fakeTool = binary;
}

void TestAccelTest::init()
{
    // Removing all five keys makes every case start as if acceleration had never been tested;
    // restoresStoredChoice writes its own values afterwards.
    for (const char *key : {"Accelerate", "AccIndex", "Accs", "Speed", "CmbAcc"})
        platform::removeSetting(QString::fromLatin1(key));
    appState().bestAccelIndex = 0;
    m_chSpeed = std::make_unique<QCheckBox>();
    m_chSpeed->setEnabled(false);
    m_cmbAcc = std::make_unique<QComboBox>();
    qunsetenv("VTR_FAKE_TOOL");
    qunsetenv("VTR_FAKE_INTEL_MS");
    qunsetenv("VTR_FAKE_NVIDIA_MS");
}

// The tool copy, always named VtrMediaTool.dll, is either the compiled fake or the real tool
// beside the test binary. Old copies are removed first because QFile::copy does not overwrite an
// existing file. An empty return means a copy failed, and callers check for it.
QString TestAccelTest::makeInstallDir(const QString &name, bool fakeTool)
{
    const QString dir = m_tmp.filePath(name);
    QDir().mkpath(dir);
    const QString tool = QDir(dir).filePath(QStringLiteral("VtrMediaTool.dll"));
    const QString clip = QDir(dir).filePath(QStringLiteral("Accelerate.dll"));
    QFile::remove(tool);
    QFile::remove(clip);
    if (!QFile::copy(fakeTool ? m_fakeTool : test::appDir() + QStringLiteral("/VtrMediaTool.dll"), tool))
        return {};
    if (!QFile::copy(test::appDir() + QStringLiteral("/Accelerate.dll"), clip))
        return {};
    return dir;
}

// A fresh private work folder (mode 0700, as the start-up makes it).
QString TestAccelTest::makeWorkDir(const QString &name)
{
    const QString dir = m_tmp.filePath(QStringLiteral("work/") + name);
    // Removing first means leftovers from an earlier case with the same name cannot show up in
    // listing().
    QDir(dir).removeRecursively();
    QDir().mkpath(dir);
    QFile::setPermissions(dir, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return dir;
}

// Runs the step with this test's widgets. limitMs is passed as timeLimitMs and defaults to 20000
// ms.
AccelStepResult TestAccelTest::settle(const QString &installDir, const QString &testDir, int limitMs)
{
    AccelStepConfig config;
    config.installDir = installDir;
    config.testDir = testDir;
    config.timeLimitMs = limitMs;
    return settleAcceleration(m_chSpeed.get(), m_cmbAcc.get(), config);
}

void TestAccelTest::realToolWithoutAcceleratorStoresNothing()
{
    const QString install = makeInstallDir(QStringLiteral("real"), false);
    QVERIFY(!install.isEmpty());
    const QString work = makeWorkDir(QStringLiteral("real"));
    const QStringList shipped = listing(install);
    // Two starts in a row: a failed test stores nothing, so the second start tests again instead
    // of restoring.
    for (int start = 0; start < 2; ++start) {
        const AccelStepResult result = settle(install, work);
        QVERIFY2(result.tested, "without a stored success every start tests again");
        // Both accelerator runs start, exit non-zero and leave an empty output file, so neither
        // counts as working.
        QCOMPARE(result.runs.size(), 2);
        for (const AccelTestRun &run : result.runs) {
            QVERIFY(run.started);
            QVERIFY(run.exitCode != 0);
            QCOMPARE(run.outputSize, qint64(0)); // the tool leaves an empty file behind
            QVERIFY(!run.works);
            QVERIFY(!run.timedOut);
        }
        QVERIFY(!m_chSpeed->isEnabled());
        QCOMPARE(m_cmbAcc->count(), 0);
        QVERIFY(!settings::hasAccelerate());
        QVERIFY(!platform::hasSetting(QStringLiteral("AccIndex")));
        QVERIFY(!platform::hasSetting(QStringLiteral("Accs")));
        // The install folder is left as shipped; only the tool copy stays in the work folder.
        QCOMPARE(listing(install), shipped);
        // The tool is copied into the work folder as VtrMediaTool.exe, and the output file does
        // not remain there.
        QCOMPARE(listing(work), QStringList{QStringLiteral("VtrMediaTool.exe")});
    }
}

void TestAccelTest::testFolderMustBePrivate_data()
{
    QTest::addColumn<QString>("folder"); // how the test folder is made
    QTest::addColumn<bool>("tested");

    // Modes are written in octal. Any group or other write bit ("0777", "0770", "0703") refuses
    // the folder, while read and execute for others ("0755") is accepted.
    QTest::newRow("private work folder") << "0700" << true;
    QTest::newRow("readable by all, writable by the user") << "0755" << true;
    QTest::newRow("writable by everybody") << "0777" << false;
    QTest::newRow("writable by the group") << "0770" << false;
    QTest::newRow("writable by others only") << "0703" << false;
    // A symbolic link, the install folder itself and an empty path are refused as well, even
    // though the link points to a private folder.
    QTest::newRow("link to a private folder") << "link" << false;
    QTest::newRow("the install folder itself") << "install" << false;
    QTest::newRow("no folder given") << "none" << false;
}

void TestAccelTest::testFolderMustBePrivate()
{
    QFETCH(QString, folder);
    QFETCH(bool, tested);
    const QString install = makeInstallDir(QStringLiteral("shared install"), false);
    QVERIFY(!install.isEmpty());
    const QStringList shipped = listing(install);

    QString testDir = makeWorkDir(QStringLiteral("checked"));
    // The step is given the link, while the real folder "work/checked" behind it stays private.
    if (folder == u"link") {
        const QString link = m_tmp.filePath(QStringLiteral("work/link"));
        QFile::remove(link);
        QVERIFY(QFile::link(testDir, link));
        testDir = link;
    } else if (folder == u"install") {
        testDir = install;
    } else if (folder == u"none") {
        testDir.clear();
    } else {
        // toUInt with base 8 parses the row's text as octal, so "0755" becomes mode 0755.
        QVERIFY(::chmod(QFile::encodeName(testDir).constData(), folder.toUInt(nullptr, 8)) == 0);
    }

    const AccelStepResult result = settle(install, testDir);
    // tested is true even when the folder is refused; the refusal shows as zero runs.
    QVERIFY(result.tested);
    QCOMPARE(result.runs.size(), tested ? 2 : 0);
    if (tested)
        QVERIFY(result.runs[0].started);
    // The install folder is never written to, whatever the folder given.
    QCOMPARE(listing(install), shipped);
    if (!tested) {
        QVERIFY(!m_chSpeed->isEnabled());
        QVERIFY(!settings::hasAccelerate());
        // A refused folder gets nothing written into it, checked through the real folder rather
        // than the link.
        QCOMPARE(listing(m_tmp.filePath(QStringLiteral("work/checked"))), QStringList());
    }
}

void TestAccelTest::fakeToolOutcomes_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<int>("intelMs");
    QTest::addColumn<int>("nvidiaMs");
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<int>("best");

    // The fake tool sleeps VTR_FAKE_INTEL_MS or VTR_FAKE_NVIDIA_MS before writing, chosen by
    // whether any argument contains "nvenc". The faster working entry becomes best: delays 0 and
    // 1500 pick index 0, and swapping them picks index 1.
    QTest::newRow("both work, Intel faster") << "ok" << 0 << 1500 << QStringList{kIntel, kNvidia} << 0;
    QTest::newRow("both work, NVIDIA faster") << "ok" << 1500 << 0 << QStringList{kIntel, kNvidia} << 1;
    // With one working accelerator the list has one entry, and best is 0 whichever it is.
    QTest::newRow("Intel only") << "intel" << 0 << 0 << QStringList{kIntel} << 0;
    QTest::newRow("NVIDIA only") << "nvidia" << 0 << 0 << QStringList{kNvidia} << 0;
    // Exit 0 with an empty output and exit 1 with output left both count as failures, so a run
    // only works with a zero exit and a non-empty file.
    QTest::newRow("exit 0, empty output") << "empty" << 0 << 0 << QStringList() << 0;
    QTest::newRow("failed, output left") << "fail_with_output" << 0 << 0 << QStringList() << 0;
}

void TestAccelTest::fakeToolOutcomes()
{
    if (m_fakeTool.isEmpty())
        QSKIP("no C compiler for the stand-in tool");
    QFETCH(QString, mode);
    QFETCH(int, intelMs);
    QFETCH(int, nvidiaMs);
    QFETCH(QStringList, entries);
    QFETCH(int, best);
    // These variables are read by the fake tool in the processes the step starts; init clears them
    // before the next case.
    qputenv("VTR_FAKE_TOOL", mode.toLatin1());
    qputenv("VTR_FAKE_INTEL_MS", QByteArray::number(intelMs));
    qputenv("VTR_FAKE_NVIDIA_MS", QByteArray::number(nvidiaMs));
    const QString install = makeInstallDir(QStringLiteral("fake"), true);
    QVERIFY(!install.isEmpty());

    const QString work = makeWorkDir(QStringLiteral("fake"));
    const AccelStepResult result = settle(install, work);
    QVERIFY(result.tested);
    QStringList listed;
    for (int i = 0; i < m_cmbAcc->count(); ++i)
        listed << m_cmbAcc->itemText(i);
    QCOMPARE(listed, entries);
    QCOMPARE(result.bestIndex, best);
    QCOMPARE(appState().bestAccelIndex, best);
    QCOMPARE(m_chSpeed->isEnabled(), !entries.isEmpty());
    // A fresh test enables the check box when something works but never checks it.
    QVERIFY(!m_chSpeed->isChecked());
    QCOMPARE(settings::hasAccelerate(), !entries.isEmpty());
    if (entries.isEmpty()) {
        QVERIFY(!platform::hasSetting(QStringLiteral("AccIndex")));
        QVERIFY(!platform::hasSetting(QStringLiteral("Accs")));
        QCOMPARE(m_cmbAcc->currentIndex(), -1);
    } else {
        // The flag is stored as "1", AccIndex as the best index in text, and Accs as accsText of
        // the listed entries.
        QVERIFY(settings::accelerate());
        QCOMPARE(platform::readSetting(QStringLiteral("Accelerate")).toString(), QStringLiteral("1"));
        QCOMPARE(platform::readSetting(QStringLiteral("AccIndex")).toString(), QString::number(best));
        QCOMPARE(settings::accs(), accsText(entries));
        QCOMPARE(m_cmbAcc->currentIndex(), best);
        // The selected entry's own accelerator decides the options.
        const AccelOptions options = accelOptionsForEntry(m_cmbAcc->currentText(), m_cmbAcc->currentIndex());
        const bool nvidia = m_cmbAcc->currentText() == kNvidia;
        // The two option strings differ in their leading spaces, and the comparison is exact.
        QCOMPARE(options.beforeOutput,
                 nvidia ? QStringLiteral(" -c:v h264_nvenc ") : QStringLiteral("  -c:v h264_qsv "));
    }
    QCOMPARE(listing(work), QStringList{QStringLiteral("VtrMediaTool.exe")});
    // The install folder still holds exactly the two copies made by makeInstallDir.
    QCOMPARE(listing(install), (QStringList{QStringLiteral("Accelerate.dll"), QStringLiteral("VtrMediaTool.dll")}));
}

void TestAccelTest::hangingToolIsStoppedAtTheLimit()
{
    if (m_fakeTool.isEmpty())
        QSKIP("no C compiler for the stand-in tool");
    // "hang" makes the fake tool pause forever, so only the 400 ms limit ends each run. The 10 s
    // bound on the whole step shows both runs were stopped rather than waited out.
    qputenv("VTR_FAKE_TOOL", "hang");
    const QString install = makeInstallDir(QStringLiteral("hang"), true);
    QElapsedTimer timer;
    timer.start();
    const AccelStepResult result = settle(install, makeWorkDir(QStringLiteral("hang")), 400);
    QVERIFY2(timer.elapsed() < 10000, qPrintable(QString::number(timer.elapsed())));
    QCOMPARE(result.runs.size(), 2);
    for (const AccelTestRun &run : result.runs) {
        QVERIFY(run.timedOut);
        QVERIFY(!run.works);
    }
    QCOMPARE(m_cmbAcc->count(), 0);
    QVERIFY(!settings::hasAccelerate());
}

void TestAccelTest::restoresStoredChoice_data()
{
    QTest::addColumn<QString>("accs");
    QTest::addColumn<QString>("accIndex");
    QTest::addColumn<QString>("cmbAcc"); // empty: not stored
    QTest::addColumn<QString>("speed");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("selected");
    QTest::addColumn<bool>("checked");

    // Accs stores one entry per line, each line ended by CRLF.
    const QString both = kIntel + QStringLiteral("\r\n") + kNvidia + QStringLiteral("\r\n");
    // Without CmbAcc the combo selects AccIndex, and a valid CmbAcc overrides it. A non-numeric or
    // out-of-range CmbAcc leaves no selection (-1), and Speed "1" checks the box.
    QTest::newRow("two entries, best selected") << both << "1"
                                                << ""
                                                << "" << 2 << 1 << false;
    QTest::newRow("stored selection wins") << both << "1"
                                           << "0"
                                           << "1" << 2 << 0 << true;
    QTest::newRow("bad selection skipped") << both << "1"
                                           << "x"
                                           << "0" << 2 << -1 << false;
    QTest::newRow("selection out of range") << both << "0"
                                            << "5"
                                            << "" << 2 << -1 << false;
    QTest::newRow("no entries stored") << ""
                                       << "0"
                                       << ""
                                       << "" << 0 << -1 << false;
}

void TestAccelTest::restoresStoredChoice()
{
    QFETCH(QString, accs);
    QFETCH(QString, accIndex);
    QFETCH(QString, cmbAcc);
    QFETCH(QString, speed);
    QFETCH(int, count);
    QFETCH(int, selected);
    QFETCH(bool, checked);
    // With Accelerate stored, settle restores from settings instead of testing.
    settings::setAccelerate(true);
    settings::setAccs(accs);
    platform::writeSetting(QStringLiteral("AccIndex"), accIndex);
    if (!cmbAcc.isEmpty())
        platform::writeSetting(QStringLiteral("CmbAcc"), cmbAcc);
    if (!speed.isEmpty())
        platform::writeSetting(QStringLiteral("Speed"), speed);

    // No tool at all: a restore must not run one.
    const AccelStepResult result = settle(m_tmp.filePath(QStringLiteral("nothing")), QString());
    QVERIFY(!result.tested);
    QVERIFY(result.runs.isEmpty());
    // The check box is enabled in every row, even when no entries are stored.
    QVERIFY(m_chSpeed->isEnabled());
    QCOMPARE(m_chSpeed->isChecked(), checked);
    QCOMPARE(m_cmbAcc->count(), count);
    QCOMPARE(m_cmbAcc->currentIndex(), selected);
    // bestAccelIndex follows AccIndex, not the restored selection: in "stored selection wins",
    // AccIndex 1 stays best while index 0 is selected.
    QCOMPARE(appState().bestAccelIndex, accIndex.toInt());
}

// QTEST_MAIN creates a QApplication, which the QCheckBox and QComboBox members need, unlike the
// GUI-less main of the media rows test.
QTEST_MAIN(TestAccelTest)
#include "test_accel_test.moc"
