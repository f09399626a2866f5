// The work folder's copies of the media tool: made from the install folder,
// a copy that cannot run counts as missing, and the check runs a copy only
// when it changed.
#include "job_runner/tool_check.h"
#include "shared/app_state.h"
#include "shared/process_control.h"
#include "sleeping_processes.h"
#include "test_support.h"

#include <QDir>
#include <QFile>
#include <QTest>

using namespace vtr;

namespace {

// A stand-in tool: a shell script that notes each run in `runs` and ends
// with the exit code.
bool writeScriptTool(const QString &path, const QString &runs, const QByteArray &exitCode)
{
    return test::writeFileBytes(
        path, "#!/bin/sh\necho run >> '" + QFile::encodeName(runs) + "'\nexit " + exitCode + "\n", true);
}

// How many times a script tool of writeScriptTool has run.
qsizetype runsWritten(const QString &runs)
{
    QFile f(runs);
    return f.open(QIODevice::ReadOnly) ? f.readAll().count('\n') : 0;
}

} // namespace

class TestToolCheck : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();

    void toolCopies();
    void versionRunOncePerCopy();
    void versionRunIgnoresOthersOfTheName();
    void slowToolIsNotMissing();

private:
    QTemporaryDir m_dir;
};

void TestToolCheck::initTestCase()
{
    QVERIFY(m_dir.isValid());
}

void TestToolCheck::toolCopies()
{
    const QString work = m_dir.filePath(QStringLiteral("copies"));
    QVERIFY(QDir().mkpath(work));
    QCOMPARE(missingTools(work, {kToolExe, kToolExe64}), QStringList({kToolExe, kToolExe64}));
    refreshToolCopies(test::appDir(), work);
    QVERIFY(missingTools(work, {kToolExe, kToolExe64}).isEmpty());
    // A copy that cannot run counts as missing.
    QFile broken(work + u'/' + kToolExe64);
    QVERIFY(broken.open(QIODevice::WriteOnly | QIODevice::Truncate));
    broken.write("not a program");
    broken.close();
    QCOMPARE(missingTools(work, {kToolExe, kToolExe64}), QStringList{kToolExe64});
    QVERIFY(missingToolsMessage({kToolExe64}).startsWith(QStringLiteral("本机缺失资源文件")));
    // A refresh mends it; an install folder without the files leaves the copies.
    refreshToolCopies(test::appDir(), work);
    QVERIFY(missingTools(work, {kToolExe64}).isEmpty());
    refreshToolCopies(m_dir.filePath(QStringLiteral("nothing")), work);
    QVERIFY(missingTools(work, {kToolExe}).isEmpty());
}

// A click on the run button must not redo what the last click did: a copy
// that ran well runs again only once it has changed.
void TestToolCheck::versionRunOncePerCopy()
{
    const QString work = m_dir.filePath(QStringLiteral("counted"));
    QVERIFY(QDir().mkpath(work));
    const QString runs = m_dir.filePath(QStringLiteral("runs.txt"));
    const QString tool = QDir(work).filePath(kToolExe);
    const auto writeTool = [&](const QByteArray &exitCode) { QVERIFY(writeScriptTool(tool, runs, exitCode)); };
    const auto runCount = [&] { return runsWritten(runs); };
    writeTool("0");
    QVERIFY(missingTools(work, {kToolExe}).isEmpty());
    QVERIFY(missingTools(work, {kToolExe}).isEmpty());
    QCOMPARE(runCount(), 1);
    // Changed (here: it now fails): run again, and a failing copy is run
    // every time, since it may be mended meanwhile.
    writeTool("1");
    QCOMPARE(missingTools(work, {kToolExe}), QStringList{kToolExe});
    QCOMPARE(missingTools(work, {kToolExe}), QStringList{kToolExe});
    QCOMPARE(runCount(), 3);
}

// Another process of the tool's name (a leftover, a job of another copy)
// neither holds the check up to its time limit nor makes a good copy look
// missing; only the check's own run is judged.
void TestToolCheck::versionRunIgnoresOthersOfTheName()
{
    test::SleepingProcesses others;
    QVERIFY(others.isValid());
    const QString name = others.uniqueName(QStringLiteral("Tool"));
    QVERIFY(others.startCopy(name));
    QVERIFY(IsProcessRunning(name));
    const QString work = m_dir.filePath(QStringLiteral("stray"));
    QVERIFY(QDir().mkpath(work));
    const QString tool = QDir(work).filePath(name);
    const QString runs = m_dir.filePath(QStringLiteral("stray-runs.txt"));

    const auto runCount = [&] { return runsWritten(runs); };
    QVERIFY(writeScriptTool(tool, runs, "0"));
    QVERIFY(missingTools(work, {name}).isEmpty());
    // Its own run was judged as it ended, not cut off at the limit as a
    // slow one (run again at the next check) while the other still sleeps.
    QVERIFY(missingTools(work, {name}).isEmpty());
    QCOMPARE(runCount(), 1);
    // A copy that fails still counts as missing, however long the other runs.
    QVERIFY(writeScriptTool(tool, runs, "1"));
    QCOMPARE(missingTools(work, {name}), QStringList{name});
    QCOMPARE(runCount(), 2);
    QVERIFY(IsProcessRunning(name)); // the other process was left alone
}

// On a loaded machine "-version" can take longer than the check waits: a
// tool that started and has not answered yet is there, not missing (the
// job would otherwise be refused with the message to install it again).
// The stand-in never answers; the check ends it.
void TestToolCheck::slowToolIsNotMissing()
{
    const QString work = m_dir.filePath(QStringLiteral("slow"));
    QVERIFY(QDir().mkpath(work));
    const QString runs = m_dir.filePath(QStringLiteral("slow-runs.txt"));
    QVERIFY(test::writeFileBytes(
        QDir(work).filePath(kToolExe),
        "#!/bin/sh\necho run >> '" + QFile::encodeName(runs) + "'\nwhile :; do sleep 0.1; done\n", true));
    QVERIFY(missingTools(work, {kToolExe}).isEmpty());
    QFile f(runs);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll().count('\n'), 1);
    QVERIFY(test::toolProcessesIn(work).isEmpty());
}

QTEST_GUILESS_MAIN(TestToolCheck)
#include "test_tool_check.moc"
