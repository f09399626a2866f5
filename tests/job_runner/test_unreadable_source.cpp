// A source the user may not read is named as such before the tool runs: the
// row's check and the runner's check of a step's inputs say "文件无法读取",
// and the tool never starts. Root reads any file, so the checks run in a
// child of this program under an unprivileged user.
#include "job_runner/job_runner.h"
#include "job_runner/source_check.h"
#include "job_runner/tool_check.h"
#include "test_support.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTest>
#include <QTextStream>

using namespace vtr;

namespace {

constexpr QFileDevice::Permissions kEveryoneMay = QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                  | QFileDevice::ExeOwner | QFileDevice::ReadOther
                                                  | QFileDevice::WriteOther | QFileDevice::ExeOther;

// Child mode: the row's check of the source, then one step that reads it;
// prints the check's text, the step's detail and whether the tool started.
int checkAsChild(const QString &source, const QString &work, const QString &out)
{
    JobStep step;
    step.stage = QStringLiteral("转换中...");
    const QString output = out + QStringLiteral("/x.mkv");
    step.commands = {ToolCommand(QStringLiteral(R"(-i "{in}" -y "{out}")"))
                         .input(QStringLiteral("in"), source)
                         .output(QStringLiteral("out"), output)};
    step.expect(output, ExpectedMedia::noLength(true, false));
    JobRunner runner(work, {});
    runner.beginJob();
    runner.beginRow();
    const StepOutcome outcome = runner.runStep(step);
    QTextStream(stdout) << sourceFileProblem(source, true) << '\t' << outcome.detail << '\t'
                        << (outcome.started ? "started" : "not started");
    return 0;
}

} // namespace

class TestUnreadableSource : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void unreadableSourceIsNamed();
};

void TestUnreadableSource::unreadableSourceIsNamed()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(QFile::setPermissions(dir.path(), kEveryoneMay));
    const QString work = dir.filePath(QStringLiteral("work"));
    const QString out = dir.filePath(QStringLiteral("out"));
    QVERIFY(QDir().mkpath(work) && QDir().mkpath(out));
    QVERIFY(QFile::setPermissions(work, kEveryoneMay) && QFile::setPermissions(out, kEveryoneMay));
    // A stand-in for the tool that notes that it ran.
    const QString ran = dir.filePath(QStringLiteral("tool ran"));
    for (const QString &name : {kToolExe, kToolExe64}) {
        const QString tool = QDir(work).filePath(name);
        QVERIFY(test::writeFileBytes(tool, "#!/bin/sh\n: > '" + QFile::encodeName(ran) + "'\nexit 1\n"));
        QVERIFY(QFile::setPermissions(tool, kEveryoneMay));
    }
    // A whole clip no one but root may read.
    const QString source = test::makeClip(dir.path(), QStringLiteral("locked.mp4"));
    QVERIFY(!source.isEmpty());
    QVERIFY(QFile::setPermissions(source, QFileDevice::Permissions()));

    const QStringList said = test::runThisProgramUnprivileged({QStringLiteral("--check"), source, work, out});
    QCOMPARE(said.size(), 3);
    QCOMPARE(said.at(0), QStringLiteral("文件无法读取"));
    QCOMPARE(said.at(1), QStringLiteral("文件无法读取：") + source);
    QCOMPARE(said.at(2), QStringLiteral("not started"));
    QVERIFY(!QFileInfo::exists(ran));
    QCOMPARE(test::folderEntries(out), QStringList());
}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc == 5 && QByteArray(argv[1]) == "--check")
        return checkAsChild(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]),
                            QString::fromLocal8Bit(argv[4]));
    TestUnreadableSource test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_unreadable_source.moc"
