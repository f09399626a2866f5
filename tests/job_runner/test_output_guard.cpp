// Where outputs may go: an output folder that is chosen and there, never a
// source under another spelling or another name of its file, and the step
// that would write one refused before the tool starts.
#include "job_runner/job_runner.h"
#include "job_runner/output_guard.h"
#include "job_runner/row_status.h"
#include "job_runner/tool_check.h"
#include "shared/file_set.h"
#include "test_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

#include <filesystem>

using namespace vtr;

// Shared by every test here: the temporary folder m_dir holds the work folder and one clip. These
// are made once in initTestCase, and each test builds its sources and outputs beside them.
class TestOutputGuard : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Runs once before any test. refreshToolCopies fills m_work so that each JobRunner built on it
    // can start its tools. The check on an empty m_clip stops the run before any test copies a
    // clip that was never made.
    void initTestCase();

    void outputGuard();
    void guardByFileIdentity_data();
    void guardByFileIdentity();
    void noFolderIsNoPath();

private:
    QTemporaryDir m_dir;
    // Folder handed to every JobRunner in these tests.
    QString m_work;
    // Path of the clip that tests copy or hard-link as a source.
    QString m_clip;
};

void TestOutputGuard::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_work = m_dir.filePath(QStringLiteral("work"));
    QVERIFY(QDir().mkpath(m_work));
    refreshToolCopies(test::appDir(), m_work);
    m_clip = test::makeClip(m_dir.path(), QStringLiteral("clip.mp4"));
    QVERIFY(!m_clip.isEmpty());
}

// Checks folder and path checks directly, without running a step.
void TestOutputGuard::outputGuard()
{
    const QString src = m_dir.filePath(QStringLiteral("src"));
    QVERIFY(QDir().mkpath(src));
    const QString input = src + QStringLiteral("/a.mp4");
    QVERIFY(QFile::copy(m_clip, input));
    // A symbolic link to src, so that alias/a.mp4 reaches the input's file by another path.
    QVERIFY(QFile::link(src, m_dir.filePath(QStringLiteral("alias"))));

    QVERIFY(outputFolderProblem(QString()).contains(QStringLiteral("未指定")));
    QVERIFY(outputFolderProblem(m_dir.filePath(QStringLiteral("missing"))).contains(QStringLiteral("不存在")));
    // An existing folder passes even while it holds the input, because only a path naming an input
    // itself is refused.
    QVERIFY(outputFolderProblem(src).isEmpty());

    const QStringList inputs{input};
    QVERIFY(outputRefusal(src + QStringLiteral("/a_1.mp4"), inputs).isEmpty());
    // Three spellings of the input's file: a "." component, a ".." back into src, and the linked
    // folder. Each must be refused with the "相同" text, so the comparison looks past string
    // equality.
    for (const QString &same : {src + QStringLiteral("/./a.mp4"), src + QStringLiteral("/../src/a.mp4"),
                                m_dir.filePath(QStringLiteral("alias/a.mp4"))})
        QVERIFY2(outputRefusal(same, inputs).contains(QStringLiteral("相同")), qPrintable(same));
    // An empty path, a bare relative name, a path inside a missing folder (with the "不存在" text)
    // and the folder itself are each refused.
    QVERIFY(!outputRefusal(QString(), inputs).isEmpty());
    QVERIFY(!outputRefusal(QStringLiteral("a_1.mp4"), inputs).isEmpty());
    QVERIFY(
        outputRefusal(m_dir.filePath(QStringLiteral("missing/a_1.mp4")), inputs).contains(QStringLiteral("不存在")));
    QVERIFY(!outputRefusal(src, inputs).isEmpty());
}

void TestOutputGuard::guardByFileIdentity_data()
{
    QTest::addColumn<QString>("sourceName");
    // avoided is the path, relative to the row's temporary folder, that avoidProtectedPath must
    // return: the output's name with "_1" before its extension.
    QTest::addColumn<QString>("outputName"); // a second name of the source's file
    QTest::addColumn<QString>("avoided");
    // A hard link in another folder, and the same file under another letter
    // case as a volume that ignores case shows it (two names of one inode).
    QTest::newRow("hard link elsewhere") << "a.mp4"
                                         << "linked/a.mp4"
                                         << "linked/a_1.mp4";
    QTest::newRow("other letter case") << "Clip.MP4"
                                       << "Clip.mp4"
                                       << "Clip_1.mp4";
}

void TestOutputGuard::guardByFileIdentity()
{
    QFETCH(QString, sourceName);
    QFETCH(QString, outputName);
    QFETCH(QString, avoided);
    // A fresh folder per row, so that one row's linked names never meet another's.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("linked")));
    const QString source = dir.filePath(sourceName);
    const QString output = dir.filePath(outputName);
    QVERIFY(QFile::copy(m_clip, source));
    std::error_code error;
    // The error_code overload reports failure through error instead of throwing, and QVERIFY2
    // prints its message.
    std::filesystem::create_hard_link(QFileInfo(source).filesystemFilePath(), QFileInfo(output).filesystemFilePath(),
                                      error);
    QVERIFY2(!error, error.message().c_str());
    // Kept so the end of the test can prove that the step left the file's bytes untouched under
    // both names.
    const QByteArray before = test::fileBytes(source);

    QVERIFY(isSameFile(source, output));
    QVERIFY(outputRefusal(output, {source}).contains(QStringLiteral("相同")));
    // The two names are one file, so a free name is chosen beside the output, e.g. linked/a.mp4
    // becomes linked/a_1.mp4.
    QCOMPARE(avoidProtectedPath(output, {source}), dir.filePath(avoided));

    // The step that would truncate the source while reading it never starts.
    JobRunner runner(m_work, {});
    // The protected inputs are set before the job begins and the step runs, so runStep can check
    // the output against them.
    runner.setProtectedInputs({source});
    runner.beginJob();
    JobStep step;
    // With -y, ffmpeg would truncate the output, which is the source, while reading it.
    step.commands = {ToolCommand(QStringLiteral("-v error -i \"{in}\" -y -t 0.5 -c copy \"{out}\""))
                         .input(QStringLiteral("in"), source)
                         .output(QStringLiteral("out"), output)};
    step.expect(output, ExpectedMedia::noLength(false, false));
    const StepOutcome o = runner.runStep(step);
    QCOMPARE(rowStateFrom(o), RowState::Failed);
    // Failed together with started false shows that the refusal came before the tool was launched.
    QVERIFY(!o.started);
    QVERIFY(test::fileBytes(source) == before);
    QVERIFY(test::fileBytes(output) == before);
}

void TestOutputGuard::noFolderIsNoPath()
{
    // An output folder that was never chosen never becomes the root.
    for (const QString &blank : {QString(), QStringLiteral("  ")})
        QVERIFY(pathInFolder(blank, QStringLiteral("a.mp4")).isEmpty());
    QCOMPARE(pathInFolder(QStringLiteral("/out/"), QStringLiteral("a.mp4")), QStringLiteral("/out/a.mp4"));
    JobRunner runner(m_work, {});
    runner.beginJob();
    JobStep step;
    // The output slot gets the empty path, so the runner must refuse the step with a reason before
    // ffmpeg starts.
    step.commands = {ToolCommand(QStringLiteral("-v error -f lavfi -i testsrc=duration=1 -y \"{out}\""))
                         .output(QStringLiteral("out"), pathInFolder({}, QStringLiteral("a.mp4")))};
    const StepOutcome o = runner.runStep(step);
    QCOMPARE(rowStateFrom(o), RowState::Failed);
    QVERIFY(!o.started);
    QVERIFY(!o.refusal.isEmpty());
}

QTEST_GUILESS_MAIN(TestOutputGuard)
#include "test_output_guard.moc"
