/*
 * Checks FrameGrab, which runs the tool to write a single frame of a video to a bitmap and returns
 * it as an image. The tests cover the command's exact text, the image and the fitted preview box
 * for two sizes, and a clip shorter than the seek point. They also cover a vanished or non-video
 * file, percent signs in paths, a second start refused while a grab runs, and a tool that hangs
 * until the time limit ends it. Each test uses the tool copied into the work folder by
 * initTestCase.
 */
#include "job_runner/tool_check.h"
#include "main_window/frame_grab.h"
#include "main_window/preview_region.h"
#include "shared/app_state.h"
#include "test_support.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace vtr;
using namespace vtr::test;

class TestFrameGrab : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void commandIsOnePicture();
    void framesAndBoxSizes_data();
    void framesAndBoxSizes();
    void shortClipShowsItsFirstFrame();
    void vanishedFileShowsNothing();
    void percentInTheFramePath();
    void secondRequestDuringAGrabIsIgnored();
    void hangingToolIsEndedAtTheTimeLimit();

private:
    // The tool inside the work folder, which refreshToolCopies fills from the application folder.
    QString tool() const { return QDir(m_work).filePath(kToolExe); }
    QString frame() const { return QDir(m_work).filePath(QStringLiteral("Bmp.bmp")); }
    QTemporaryDir m_dir;
    QString m_work;
};

void TestFrameGrab::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_work = m_dir.filePath(QStringLiteral("work"));
    QVERIFY(QDir().mkpath(m_work));
    refreshToolCopies(appDir(), m_work);
}

void TestFrameGrab::commandIsOnePicture()
{
    // Seeks to second 1, reads 0.001 s and writes one frame with -update 1; both paths are quoted
    // because they may hold spaces.
    QCOMPARE(frameGrabCommand(QStringLiteral("/v/a b.mp4"), QStringLiteral("/w/Bmp.bmp"), 1).text(),
             QStringLiteral("-ss 1 -t 0.001 -i \"/v/a b.mp4\" -y -q:v 0 -vframes 1 -update 1 \"/w/Bmp.bmp\""));
}

void TestFrameGrab::framesAndBoxSizes_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QSize>("box");
    QTest::newRow("320x240") << QSize(320, 240) << QSize(320, 240);
    // The box keeps the frame's shape: 410 wide gives 410 * 1080 / 1920 = 230.6, rounded to 231. A
    // 320x240 frame is not enlarged.
    QTest::newRow("1920x1080") << QSize(1920, 1080) << QSize(410, 231);
}

void TestFrameGrab::framesAndBoxSizes()
{
    QFETCH(QSize, size);
    QFETCH(QSize, box);
    ClipSpec shape;
    shape.width = size.width();
    shape.height = size.height();
    shape.audio = false;
    shape.seconds = 1.4; // long enough for the grab at second 1
    shape.rate = 5;
    const QString clip = makeClip(m_dir.path(), QStringLiteral("clip_%1.mp4").arg(size.width()), shape);
    QVERIFY(!clip.isEmpty());
    // An older frame lies there; it must not be what is shown.
    QImage old(8, 8, QImage::Format_RGB32);
    old.fill(Qt::magenta);
    QVERIFY(old.save(frame()));
    FrameGrab grab;
    QString problem;
    const QImage image = grab.grabAndWait(tool(), clip, frame(), &problem);
    QVERIFY2(!image.isNull(), qPrintable(problem));
    QCOMPARE(image.size(), size);
    // The centre pixel is not magenta, so the new frame replaced the old file.
    QVERIFY(image.pixelColor(size.width() / 2, size.height() / 2) != QColor(Qt::magenta));
    QCOMPARE(fittedPreviewSize(image.width(), image.height()), box);
    QVERIFY(!grab.busy());
}

void TestFrameGrab::shortClipShowsItsFirstFrame()
{
    ClipSpec shape;
    // Half a second is shorter than the grab's seek to second 1, yet a frame of the clip's size
    // still comes back.
    shape.seconds = 0.5;
    shape.width = 160;
    shape.height = 120;
    const QString clip = makeClip(m_dir.path(), QStringLiteral("short.mp4"), shape);
    QVERIFY(!clip.isEmpty());
    FrameGrab grab;
    const QImage image = grab.grabAndWait(tool(), clip, frame());
    QCOMPARE(image.size(), QSize(160, 120));
}

void TestFrameGrab::vanishedFileShowsNothing()
{
    ClipSpec shape;
    const QString clip = makeClip(m_dir.path(), QStringLiteral("gone.mp4"), shape);
    FrameGrab grab;
    QVERIFY(!grab.grabAndWait(tool(), clip, frame()).isNull());
    QVERIFY(QFile::remove(clip));
    QString problem;
    QVERIFY(grab.grabAndWait(tool(), clip, frame(), &problem).isNull());
    // The problem text names the missing path.
    QVERIFY(problem.contains(clip));
    // The earlier frame is gone, so nothing can show it.
    QVERIFY(!QFile::exists(frame()));

    // A file that is there but holds no picture.
    const QString text = m_dir.filePath(QStringLiteral("not video.mp4"));
    QFile f(text);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("nothing");
    f.close();
    QVERIFY(grab.grabAndWait(tool(), text, frame(), &problem).isNull());
    QVERIFY(!problem.isEmpty());
}

void TestFrameGrab::percentInTheFramePath()
{
    // A folder and a clip name that hold percent sequences; the frame must still land under its
    // literal name.
    const QString work = m_dir.filePath(QStringLiteral("50% %d"));
    QVERIFY(QDir().mkpath(work));
    const QString clip = makeClip(m_dir.path(), QStringLiteral("p%03d.mp4"), ClipSpec{});
    FrameGrab grab;
    const QString path = QDir(work).filePath(QStringLiteral("Bmp.bmp"));
    QVERIFY(!grab.grabAndWait(tool(), clip, path).isNull());
    // The folder holds only Bmp.bmp, with no file whose name was expanded from the pattern.
    QCOMPARE(folderEntries(work), QStringList{QStringLiteral("Bmp.bmp")});
}

void TestFrameGrab::secondRequestDuringAGrabIsIgnored()
{
    const QString clip = makeClip(m_dir.path(), QStringLiteral("twice.mp4"), ClipSpec{});
    FrameGrab grab;
    QSignalSpy spy(&grab, &FrameGrab::finished);
    QVERIFY(grab.start(tool(), clip, frame()));
    QVERIFY(grab.busy());
    // While the first grab is running, a second start is refused.
    QVERIFY(!grab.start(tool(), clip, frame()));
    QVERIFY(spy.wait(20000));
    // A short wait after the first finished signal gives a second signal time to show, so the
    // count of 1 is meaningful.
    QTest::qWait(300);
    QCOMPARE(spy.count(), 1);
    QVERIFY(!spy.first().first().value<QImage>().isNull());
}

void TestFrameGrab::hangingToolIsEndedAtTheTimeLimit()
{
    // A tool that never ends.
    const QString hanging = m_dir.filePath(QStringLiteral("hang.sh"));
    QFile f(hanging);
    QVERIFY(f.open(QIODevice::WriteOnly));
    // The script replaces itself with a 60 s sleep and never writes a frame.
    f.write("#!/bin/sh\nexec sleep 60\n");
    f.close();
    f.setPermissions(f.permissions() | QFileDevice::ExeOwner);
    const QString clip = makeClip(m_dir.path(), QStringLiteral("hang.mp4"), ClipSpec{});
    FrameGrab grab;
    grab.setTimeLimit(400);
    QElapsedTimer timer;
    timer.start();
    QString problem;
    QVERIFY(grab.grabAndWait(hanging, clip, frame(), &problem).isNull());
    // Ended near the 400 ms limit, well under the 5 s bound and far short of the sleep.
    QVERIFY(timer.elapsed() < 5000);
    QVERIFY(!problem.isEmpty());
    QVERIFY(!grab.busy());
    // No tool process is left running in the test folder once the grab has returned.
    QVERIFY(toolProcessesIn(m_dir.path()).isEmpty());
}

QTEST_MAIN(TestFrameGrab)
#include "test_frame_grab.moc"
