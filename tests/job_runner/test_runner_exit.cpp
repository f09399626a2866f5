// A program that runs a job and ends right after must end cleanly: the
// runner reads each output on a thread of its own, and that thread's probe
// handle must be gone before the program's end frees the probe library's own
// state. Freed later, it ended such a program now and then with "double free
// or corruption" or a segmentation fault after its last line. The test runs
// a child of its own many times, each a job of one step and the end of the
// process, and counts the children that did not end well (under the
// sanitizers a report ends the child with a failure too).
#include "job_runner/job_runner.h"
#include "job_runner/row_status.h"
#include "job_runner/tool_check.h"
#include "test_support.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <memory>
#include <vector>

using namespace vtr;

namespace {

const char kChildFlag[] = "--run-one-job";
const char kLastLine[] = "job ended";

// Children run in all, and at a time.
constexpr int kRuns = 48;
constexpr int kAtOnce = 4;

// The child: one step whose output the runner reads (a stand-in tool copies
// a clip), the row's state, then the end of the program.
int runOneJob(int argc, char **argv)
{
    if (argc < 4)
        return 2;
    QCoreApplication app(argc, argv);
    const QString work = QString::fromLocal8Bit(argv[2]);
    const QString out = QString::fromLocal8Bit(argv[3]);
    RowState state = RowState::Failed;
    {
        JobRunner runner(work, {});
        runner.beginJob();
        runner.beginRow();
        JobStep step;
        step.commands = {ToolCommand(QStringLiteral(R"(-y "{out}")")).output(QStringLiteral("out"), out)};
        step.expect(out, ExpectedMedia::lasting(true, true, 1));
        state = rowStateFrom(runner.runStep(step));
        runner.endJob();
    }
    std::printf("%s %d\n", kLastLine, static_cast<int>(state));
    std::fflush(stdout);
    return 0;
}

} // namespace

class TestRunnerExit : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void programEndsCleanlyAfterAJob();
};

void TestRunnerExit::programEndsCleanlyAfterAJob()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString clip = test::makeClip(dir.path(), QStringLiteral("clip.mp4"));
    QVERIFY(!clip.isEmpty());
    const QString okLine = QStringLiteral("%1 %2").arg(QLatin1String(kLastLine)).arg(int(RowState::Ok));

    // Every child has its own work folder and output; their stand-in tools
    // copy the clip (a quick run, so that the children's ends are what the
    // test spends its time on).
    QStringList bad;
    std::vector<std::unique_ptr<QProcess>> running;
    int started = 0;
    int ended = 0;
    const auto startChild = [&] {
        const QString work = dir.filePath(QStringLiteral("work%1").arg(started));
        QVERIFY(QDir().mkpath(work));
        QVERIFY(test::writeFileBytes(
            QDir(work).filePath(kToolExe),
            "#!/bin/sh\nfor last; do :; done\nexec cp '" + QFile::encodeName(clip) + "' \"$last\"\n", true));
        auto child = std::make_unique<QProcess>();
        child->setProcessChannelMode(QProcess::SeparateChannels);
        child->start(QCoreApplication::applicationFilePath(),
                     {QLatin1String(kChildFlag), work, dir.filePath(QStringLiteral("out%1.mp4").arg(started))});
        ++started;
        running.push_back(std::move(child));
    };
    while (ended < kRuns) {
        while (started < kRuns && static_cast<int>(running.size()) < kAtOnce)
            startChild();
        QProcess &child = *running.front();
        QVERIFY(child.waitForFinished(120000));
        const QString out = QString::fromUtf8(child.readAllStandardOutput()).trimmed();
        if (child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0 || out != okLine)
            bad +=
                QStringLiteral("exit %1 %2, \"%3\": %4")
                    .arg(child.exitStatus() == QProcess::NormalExit ? QStringLiteral("code") : QStringLiteral("signal"))
                    .arg(child.exitCode())
                    .arg(out, QString::fromUtf8(child.readAllStandardError()).trimmed().left(300));
        running.erase(running.begin());
        ++ended;
    }
    QVERIFY2(bad.isEmpty(), qPrintable(QString::number(bad.size()) + QStringLiteral(" of %1 ended badly:\n").arg(kRuns)
                                       + bad.join(u'\n')));
}

int main(int argc, char **argv)
{
    if (argc > 1 && qstrcmp(argv[1], kChildFlag) == 0)
        return runOneJob(argc, argv);
    QCoreApplication app(argc, argv);
    TestRunnerExit test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_runner_exit.moc"
