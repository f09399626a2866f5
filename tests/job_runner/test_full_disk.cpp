// A run that fills the disk: the tool may end well all the same, leaving a
// cut-off output. The step fails, no output is left under either name, and
// the reason names the output's own name and says the disk is full.
//
// The disk is a real one where this program may make it: a child of this
// test enters a mount namespace of its own and writes into a tiny tmpfs
// there, which nothing outside the child sees. Where it may not (no root),
// a stand-in tool writes the media tool's lines of a full disk.
#include "job_runner/job_runner.h"
#include "job_runner/row_status.h"
#include "job_runner/tool_check.h"
#include "test_support.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>

using namespace vtr;

namespace {

const char kChildFlag[] = "--write-to-full-volume";

// The step of the test: a clip re-encoded at a high bit rate into the folder.
JobStep encodeStep(const QString &source, const QString &output)
{
    JobStep step;
    step.stage = QStringLiteral("转换中...");
    step.doneText = QStringLiteral("Ok！");
    step.commands = {ToolCommand(QStringLiteral(R"(-i "{in}" -y -c:v mpeg4 -q:v 1 "{out}")"))
                         .input(QStringLiteral("in"), source)
                         .output(QStringLiteral("out"), output)};
    step.expect(output, ExpectedMedia::noLength(true, false));
    return step;
}

// What the step gave, as the row's cell shows it, and what the folder holds.
QStringList runStep(const QString &source, const QString &folder, const QString &workDir)
{
    // The tool's lines are read from the run's log, as in the program.
    JobRunner runner(workDir, workDir + QStringLiteral("/logs"));
    runner.beginJob();
    runner.beginRow();
    const StepOutcome outcome = runner.runStep(encodeStep(source, folder + QStringLiteral("/result.mp4")));
    RowStatus status;
    status.state = rowStateFrom(outcome);
    status.stage = QStringLiteral("转换中...");
    status.detail = outcome.detail;
    return {statusCellText(status), test::folderEntries(folder).join(u','), outcome.detail};
}

// The child: a private mount namespace, a 96 kB tmpfs on the folder, the step.
int runOnFullVolume(int argc, char **argv)
{
    if (argc < 5)
        return 2;
    const QByteArray folder = argv[2];
    if (!test::mountSmallVolume(QString::fromLocal8Bit(folder), "96k")) {
        std::fputs("no volume", stdout);
        return 0;
    }
    QCoreApplication app(argc, argv);
    const QStringList result =
        runStep(QString::fromLocal8Bit(argv[3]), QString::fromLocal8Bit(folder), QString::fromLocal8Bit(argv[4]));
    std::fputs(result.join(u'\t').toUtf8().constData(), stdout);
    return 0;
}

} // namespace

class TestFullDisk : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void fullDiskFailsAndNamesTheOutput();
};

void TestFullDisk::fullDiskFailsAndNamesTheOutput()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString work = dir.filePath(QStringLiteral("work"));
    const QString full = dir.filePath(QStringLiteral("full"));
    QVERIFY(QDir().mkpath(work) && QDir().mkpath(full));
    test::ClipSpec shape;
    shape.seconds = 3;
    shape.width = 320;
    shape.height = 240;
    const QString source = test::makeClip(dir.path(), QStringLiteral("source.mp4"), shape);
    QVERIFY(!source.isEmpty());
    refreshToolCopies(test::appDir(), work);

    QProcess child;
    child.start(QCoreApplication::applicationFilePath(), {QLatin1String(kChildFlag), full, source, work});
    QVERIFY(child.waitForFinished(120000));
    QStringList result = QString::fromUtf8(child.readAllStandardOutput()).split(u'\t');
    if (result == QStringList{QStringLiteral("no volume")}) {
        // The stand-in writes a few bytes and the media tool's lines of a
        // full disk, and ends well, as the media tool does.
        const QString tool = QDir(work).filePath(kToolExe);
        QVERIFY(test::writeFileBytes(tool,
                                     "#!/bin/sh\nfor last; do :; done\nprintf 'cut off' > \"$last\"\n"
                                     "echo \"Error writing trailer of $last: No space left on device\" >&2\n"
                                     "echo \"Error closing file $last: No space left on device\" >&2\nexit 0\n",
                                     true));
        result = runStep(source, full, work);
    }
    QCOMPARE(result.size(), 3);
    QCOMPARE(result.at(0), QStringLiteral("转换中...失败：磁盘空间已满，无法写入输出文件：result.mp4"));
    QCOMPARE(result.at(1), QString()); // nothing left, under either name
    QVERIFY2(result.at(2).contains(full + QStringLiteral("/result.mp4")), qPrintable(result.at(2)));
    QVERIFY2(!result.at(2).contains(QStringLiteral("/.vtr-")), qPrintable(result.at(2)));
}

int main(int argc, char **argv)
{
    if (argc > 1 && qstrcmp(argv[1], kChildFlag) == 0)
        return runOnFullVolume(argc, argv);
    QCoreApplication app(argc, argv);
    TestFullDisk test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_full_disk.moc"
