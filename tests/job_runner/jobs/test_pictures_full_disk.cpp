// Video to pictures onto a volume that fills up: the row fails, its cell
// says the disk is full and names where the pictures were to go (never the
// hidden folder they are written in), and nothing of the row is left.
//
// The volume is a real tmpfs where this program may make one (a child of
// this test in a mount namespace of its own, as tests/job_runner/
// test_full_disk.cpp does); where it may not, a stand-in tool writes the
// media tool's line of a full disk.
#include "job_runner/job_runner.h"
#include "job_runner/jobs/crop_trim_job.h"
#include "job_runner/run_values.h"
#include "job_runner/tool_check.h"
#include "job_fixture.h"
#include "test_support.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>

using namespace vtr;

namespace {

const char kChildFlag[] = "--pictures-to-full-volume";

// The row's cell, what the output folder holds, and the row's detail.
QStringList runPictures(const QString &source, const QString &out, const QString &workDir, bool perSecond)
{
    CropTrimOptions o;
    o.pictures = true;
    o.pictureOptions.perSecond = perSecond;
    o.pictureOptions.frames = 10;
    o.pictureOptions.outputDir = out;
    JobRunner runner(workDir, workDir + QStringLiteral("/logs"));
    runner.setProtectedInputs({source});
    runner.beginJob();
    runner.beginRow();
    RunValues run;
    const RowStatus status = runCropTrimRow(runner, test::mediaRow(source, 3, 640, 360), o, run);
    runner.endJob();
    return {statusCellText(status), test::folderEntries(out).join(u','), status.detail};
}

// The child: a 96 kB tmpfs on the output folder, the row.
int runOnFullVolume(int argc, char **argv)
{
    if (argc < 6)
        return 2;
    const QString out = QString::fromLocal8Bit(argv[2]);
    if (!test::mountSmallVolume(out, "96k")) {
        std::fputs("no volume", stdout);
        return 0;
    }
    QCoreApplication app(argc, argv);
    const QStringList result = runPictures(QString::fromLocal8Bit(argv[3]), out, QString::fromLocal8Bit(argv[4]),
                                           qstrcmp(argv[5], "per-second") == 0);
    std::fputs(result.join(u'\t').toUtf8().constData(), stdout);
    return 0;
}

} // namespace

class TestPicturesFullDisk : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void fullDiskNamesThePictures_data();
    void fullDiskNamesThePictures();
};

void TestPicturesFullDisk::fullDiskNamesThePictures_data()
{
    QTest::addColumn<bool>("perSecond");
    QTest::addColumn<QString>("cellStart");
    const QString full = QStringLiteral("失败：磁盘空间已满，无法写入输出文件：");
    // Per second the tool writes a numbered sequence: the picture folder is
    // named. Per video each picture is a step of its own: the picture is.
    QTest::newRow("per second") << true << QStringLiteral("截图中...") + full + QStringLiteral("source");
    QTest::newRow("per video") << false << QStringLiteral("转换中...") + full + u'0';
}

void TestPicturesFullDisk::fullDiskNamesThePictures()
{
    QFETCH(bool, perSecond);
    QFETCH(QString, cellStart);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString work = dir.filePath(QStringLiteral("work"));
    const QString full = dir.filePath(QStringLiteral("full"));
    QVERIFY(QDir().mkpath(work) && QDir().mkpath(full));
    test::ClipSpec shape;
    shape.seconds = 3;
    shape.width = 640;
    shape.height = 360;
    shape.audio = false;
    const QString source = test::makeClip(dir.path(), QStringLiteral("source.mp4"), shape);
    QVERIFY(!source.isEmpty());
    refreshToolCopies(test::appDir(), work);

    QProcess child;
    child.start(QCoreApplication::applicationFilePath(),
                {QLatin1String(kChildFlag), full, source, work, perSecond ? "per-second" : "per-video"});
    QVERIFY(child.waitForFinished(test::kHangGuardMs));
    QStringList result = QString::fromUtf8(child.readAllStandardOutput()).split(u'\t');
    if (result == QStringList{QStringLiteral("no volume")}) {
        // The stand-in writes nothing and the media tool's line of a full disk.
        QVERIFY(test::writeFileBytes(QDir(work).filePath(kToolExe),
                                     "#!/bin/sh\nfor last; do :; done\n"
                                     "echo \"av_interleaved_write_frame(): No space left on device\" >&2\n"
                                     "echo \"Error writing $last: No space left on device\" >&2\nexit 1\n",
                                     true));
        result = runPictures(source, full, work, perSecond);
    }
    QCOMPARE(result.size(), 3);
    QVERIFY2(result.at(0).startsWith(cellStart), qPrintable(result.join(u'\n')));
    QCOMPARE(result.at(1), QString()); // the row's folder went with it
    QVERIFY2(result.at(2).contains(full + QStringLiteral("/source")), qPrintable(result.at(2)));
    QVERIFY2(!result.at(2).contains(QStringLiteral("/.vtr-")), qPrintable(result.at(2)));
}

int main(int argc, char **argv)
{
    if (argc > 1 && qstrcmp(argv[1], kChildFlag) == 0)
        return runOnFullVolume(argc, argv);
    QCoreApplication app(argc, argv);
    TestPicturesFullDisk test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_pictures_full_disk.moc"
