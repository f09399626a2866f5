// The crop page's row job where it does more than its builders: pictures are
// written aside and put in place only after a good row, so a failed or
// stopped row leaves the pictures that were in the folder as they were.
#include "job_runner/job_runner.h"
#include "job_runner/jobs/crop_trim_job.h"
#include "job_runner/run_values.h"
#include "job_runner/tool_check.h"
#include "job_fixture.h"
#include "test_support.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QImageReader>
#include <QRegularExpression>
#include <QTest>

using namespace vtr;

namespace {

// Name -> SHA-256 of every entry of a folder (folders read as empty).
QMap<QString, QByteArray> snapshot(const QString &folder)
{
    QMap<QString, QByteArray> files;
    for (const QString &name : test::folderEntries(folder)) {
        QFile f(folder + u'/' + name);
        files.insert(name, f.open(QIODevice::ReadOnly)
                               ? QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256)
                               : QByteArray());
    }
    return files;
}

// Video to pictures into the output folder.
CropTrimOptions picturesInto(const QString &out, bool perSecond, int frames)
{
    CropTrimOptions o;
    o.pictures = true;
    o.pictureOptions.perSecond = perSecond;
    o.pictureOptions.frames = frames;
    o.pictureOptions.outputDir = out;
    return o;
}

} // namespace

class TestCropTrimJob : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void unfinishedPicturesKeepOlderOnes_data();
    void unfinishedPicturesKeepOlderOnes();
    void goodRowReplacesOlderPictures();
    void pictureFolderOfDotNames_data();
    void pictureFolderOfDotNames();
    void sameNamesInOneRun_data();
    void sameNamesInOneRun();
    void soundOnlyRowHasNoPictures_data();
    void soundOnlyRowHasNoPictures();
    void picturesCountedAsMade_data();
    void picturesCountedAsMade();

private:
    QTemporaryDir m_dir;
    QString m_work;
    QString m_long; // 10 s at 640x360: its pictures take the tool a while
    QString m_clip; // 2 s, 64x48
};

void TestCropTrimJob::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_work = m_dir.filePath(QStringLiteral("work"));
    QVERIFY(QDir().mkpath(m_work));
    refreshToolCopies(test::appDir(), m_work);
    QVERIFY(missingTools(m_work, {kToolExe}).isEmpty());
    test::ClipSpec shape;
    shape.seconds = 10;
    shape.width = 640;
    shape.height = 360;
    shape.audio = false;
    m_long = test::makeClip(m_dir.path(), QStringLiteral("long.mp4"), shape);
    m_clip = test::makeClip(m_dir.path(), QStringLiteral("clip.mp4"));
    QVERIFY(!m_long.isEmpty() && !m_clip.isEmpty());
}

void TestCropTrimJob::unfinishedPicturesKeepOlderOnes_data()
{
    QTest::addColumn<bool>("perSecond");
    QTest::addColumn<int>("state");
    // A stop while the tool writes the sequence; per video, the source turns
    // unreadable after the first picture, so the second step fails.
    QTest::newRow("per second, stopped") << true << int(RowState::Stopped);
    QTest::newRow("per video, failed") << false << int(RowState::Failed);
}

void TestCropTrimJob::unfinishedPicturesKeepOlderOnes()
{
    QFETCH(bool, perSecond);
    QFETCH(int, state);
    const QString out = m_dir.filePath(perSecond ? QStringLiteral("out_stop") : QStringLiteral("out_fail"));
    const QString source = m_dir.filePath(perSecond ? QStringLiteral("stop me.mp4") : QStringLiteral("spoil me.mp4"));
    QVERIFY(QFile::copy(perSecond ? m_long : m_clip, source));
    const MediaRow row = test::mediaRow(source, perSecond ? 10 : 2, perSecond ? 640 : 64, perSecond ? 360 : 48);
    // The picture folder holds pictures of an earlier run under the names
    // this run writes, and a file of the user's.
    const QString folder = out + u'/' + row.name;
    QVERIFY(QDir().mkpath(folder));
    for (const QString &name : QStringList{"000001.jpg", "000002.jpg", "001.jpg", "002.jpg", "mine.txt"})
        QVERIFY(test::writeFileBytes(folder + u'/' + name, "older " + name.toUtf8()));
    const QMap<QString, QByteArray> before = snapshot(folder);

    const CropTrimOptions o = picturesInto(out, perSecond, perSecond ? 30 : 4);
    JobRunner runner(m_work, m_work + QStringLiteral("/logs"));
    runner.setProtectedInputs({source});
    // Pictures of this run are on disk: more files below the picture folder
    // than there were, or an older one changed.
    const auto picturesWritten = [&] {
        QMap<QString, QByteArray> now;
        QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile f(it.next());
            if (f.open(QIODevice::ReadOnly))
                now.insert(QDir(folder).relativeFilePath(f.fileName()),
                           QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256));
        }
        return now != before;
    };
    bool stop = false;
    runner.setProgressHandler([&](const QString &cell, const QString &) {
        if (perSecond && !stop)
            stop = picturesWritten(); // the tool is midway: stop now
        if (!perSecond && cell.startsWith(QStringLiteral("转换中...2/")))
            test::writeFileBytes(source, QByteArray(4096, 'z'));
    });
    runner.setStopRequested([&stop] { return stop; });
    runner.beginJob();
    runner.beginRow();
    RunValues run;
    const RowStatus status = runCropTrimRow(runner, row, o, run);
    runner.endJob();

    QCOMPARE(int(status.state), state);
    if (perSecond) {
        QVERIFY(stop); // the tool had written pictures when it was stopped
    } else {
        QVERIFY2(statusCellText(status).startsWith(QStringLiteral("转换中...失败：")),
                 qPrintable(statusCellText(status)));
    }
    // Every older file is there byte for byte, nothing of this run is.
    QCOMPARE(snapshot(folder), before);
    QCOMPARE(test::folderEntries(out), QStringList{row.name});
    QVERIFY(test::toolProcessesIn(m_work).isEmpty());
}

void TestCropTrimJob::goodRowReplacesOlderPictures()
{
    // After a good row the new pictures stand under their names; a folder the
    // row made for itself and then could not fill is taken away again.
    const QString out = m_dir.filePath(QStringLiteral("out_good"));
    const MediaRow row = test::mediaRow(m_clip, 2, 64, 48);
    const QString folder = out + u'/' + row.name;
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(test::writeFileBytes(folder + QStringLiteral("/001.jpg"), "older"));
    QVERIFY(test::writeFileBytes(folder + QStringLiteral("/mine.txt"), "mine"));

    const CropTrimOptions o = picturesInto(out, false, 2);
    JobRunner runner(m_work, m_work + QStringLiteral("/logs"));
    runner.setProtectedInputs({m_clip});
    runner.beginJob();
    runner.beginRow();
    RunValues run;
    RowStatus status = runCropTrimRow(runner, row, o, run);
    QCOMPARE(statusCellText(status).left(7), QStringLiteral("Ok！2/2；"));
    QCOMPARE(test::folderEntries(folder), QStringList({"001.jpg", "002.jpg", "mine.txt"}));
    QFile picture(folder + QStringLiteral("/001.jpg"));
    QVERIFY(picture.open(QIODevice::ReadOnly));
    QVERIFY(picture.readAll().startsWith("\xff\xd8")); // a JPEG now, not the older bytes

    const QString spoilt = m_dir.filePath(QStringLiteral("spoilt.mkv"));
    QVERIFY(test::writeFileBytes(spoilt, QByteArray(4096, 'z')));
    const MediaRow bad = test::mediaRow(spoilt, 2, 64, 48);
    runner.setProtectedInputs({spoilt});
    status = runCropTrimRow(runner, bad, o, run);
    runner.endJob();
    QCOMPARE(status.state, RowState::Failed);
    QCOMPARE(test::folderEntries(out), QStringList{row.name});
}

void TestCropTrimJob::pictureFolderOfDotNames_data()
{
    // A source's base name that, as a folder name, would be the output
    // folder's parent, the output folder itself, or nothing.
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("folder");
    QTest::newRow("...mp4 (base name ..)") << "...mp4"
                                           << "_..";
    QTest::newRow("..mp4 (base name .)") << "..mp4"
                                         << "_.";
    QTest::newRow(".mp4 (empty base name)") << ".mp4"
                                            << "_";
}

void TestCropTrimJob::pictureFolderOfDotNames()
{
    QFETCH(QString, source);
    QFETCH(QString, folder);
    // <top>/000001.jpg is the user's; the output folder is <top>/out.
    QTemporaryDir top;
    QVERIFY(top.isValid());
    const QString out = top.filePath(QStringLiteral("out"));
    QVERIFY(QDir().mkpath(out));
    QVERIFY(test::writeFileBytes(top.filePath(QStringLiteral("000001.jpg")), "mine"));
    const QString input = m_dir.filePath(QStringLiteral("dots/") + source);
    QVERIFY(QDir().mkpath(m_dir.filePath(QStringLiteral("dots"))));
    QFile::remove(input);
    QVERIFY(QFile::copy(m_clip, input));
    const MediaRow row = test::mediaRow(input, 2, 64, 48);

    JobRunner runner(m_work, m_work + QStringLiteral("/logs"));
    runner.setProtectedInputs({input});
    runner.beginJob();
    runner.beginRow();
    RunValues run;
    const RowStatus status = runCropTrimRow(runner, row, picturesInto(out, true, 2), run);
    runner.endJob();
    QVERIFY2(status.state == RowState::Ok, qPrintable(statusCellText(status)));

    // The pictures are in a folder of their own inside the output folder;
    // the file beside the output folder is as it was.
    QCOMPARE(test::folderEntries(top.path()), QStringList({"000001.jpg", "out"}));
    QCOMPARE(test::fileBytes(top.filePath(QStringLiteral("000001.jpg"))), QByteArray("mine"));
    QCOMPARE(test::folderEntries(out), QStringList{folder});
    const QStringList pictures = test::folderEntries(out + u'/' + folder);
    QVERIFY2(pictures.size() >= 3 && pictures.first() == QStringLiteral("000001.jpg"), qPrintable(pictures.join(u' ')));
    QVERIFY(test::fileBytes(out + u'/' + folder + QStringLiteral("/000001.jpg")).startsWith("\xff\xd8"));
}

void TestCropTrimJob::sameNamesInOneRun_data()
{
    QTest::addColumn<bool>("perSecond");
    QTest::addColumn<QString>("done"); // a row's cell up to its "；", as a pattern
    QTest::newRow("per second") << true << QStringLiteral("^Ok！\\d+/\\d+$");
    QTest::newRow("per video") << false << QStringLiteral("^Ok！3/3$");
}

void TestCropTrimJob::sameNamesInOneRun()
{
    // Sources of one name from different folders, and one named like the
    // second's picture folder, in one run: each row's pictures get a folder
    // of their own ("_1" as every other output of a run), and no row writes
    // over the pictures an earlier row of the run wrote.
    QFETCH(bool, perSecond);
    QFETCH(QString, done);
    const QString top = m_dir.filePath(perSecond ? QStringLiteral("same_second") : QStringLiteral("same_video"));
    const QString out = top + QStringLiteral("/out");
    QVERIFY(QDir().mkpath(out));
    test::ClipSpec longer;
    longer.seconds = 3;
    longer.width = 96;
    longer.height = 64;
    const QString second = test::makeClip(top, QStringLiteral("longer.mp4"), longer);
    QVERIFY(!second.isEmpty());
    const QList<std::pair<QString, QString>> sources = {{QStringLiteral("s1/clip.mp4"), m_clip},
                                                        {QStringLiteral("s2/clip.mp4"), second},
                                                        {QStringLiteral("s3/clip_1.mp4"), m_clip}};
    QStringList paths;
    for (const auto &[name, clip] : sources) {
        const QString path = top + u'/' + name;
        QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
        QVERIFY(QFile::copy(clip, path));
        paths += path;
    }
    const QList<double> seconds = {2, 3, 2};

    const CropTrimOptions o = picturesInto(out, perSecond, perSecond ? 4 : 3);
    JobRunner runner(m_work, m_work + QStringLiteral("/logs"));
    runner.setProtectedInputs(paths);
    runner.beginJob();
    RunValues run;
    QList<QMap<QString, QByteArray>> written; // each row's folder right after its row
    const QStringList folders = {"clip", "clip_1", "clip_1_1"};
    for (qsizetype i = 0; i < paths.size(); ++i) {
        runner.beginRow();
        const MediaRow row = test::mediaRow(paths.at(i), seconds.at(i), i == 1 ? 96 : 64, i == 1 ? 64 : 48);
        const RowStatus status = runCropTrimRow(runner, row, o, run);
        QVERIFY2(status.state == RowState::Ok, qPrintable(statusCellText(status)));
        const QString cell = statusCellText(status).section(QStringLiteral("；"), 0, 0);
        QVERIFY2(QRegularExpression(done).match(cell).hasMatch(), qPrintable(cell));
        written += snapshot(out + u'/' + folders.at(i));
    }
    runner.endJob();

    QCOMPARE(test::folderEntries(out), folders);
    for (qsizetype i = 0; i < folders.size(); ++i) {
        const QString folder = out + u'/' + folders.at(i);
        // Every row's pictures are as its row left them, and they are that
        // row's video: as many as its length gives, at its size.
        QCOMPARE(snapshot(folder), written.at(i));
        const QStringList pictures = test::folderEntries(folder);
        if (perSecond)
            QVERIFY2(qAbs(pictures.size() - seconds.at(i) * 4) <= 2, qPrintable(pictures.join(u' ')));
        else
            QCOMPARE(pictures, QStringList({"001.jpg", "002.jpg", "003.jpg"}));
        for (const QString &picture : pictures)
            QCOMPARE(QImageReader(folder + u'/' + picture).size(), i == 1 ? QSize(96, 64) : QSize(64, 48));
    }
}

void TestCropTrimJob::soundOnlyRowHasNoPictures_data()
{
    QTest::addColumn<bool>("perSecond");
    QTest::newRow("per second") << true;
    QTest::newRow("per video") << false;
}

void TestCropTrimJob::soundOnlyRowHasNoPictures()
{
    // A sound file, added with its length and no picture size: the row says
    // why before any tool run, and nothing is written.
    QFETCH(bool, perSecond);
    test::ClipSpec shape;
    shape.video = false;
    const QString folder = m_dir.filePath(perSecond ? QStringLiteral("song_s") : QStringLiteral("song_v"));
    QVERIFY(QDir().mkpath(folder));
    const QString song = test::makeClip(folder, QStringLiteral("song.m4a"), shape);
    QVERIFY(!song.isEmpty());
    const QString out = m_dir.filePath(perSecond ? QStringLiteral("out_song_s") : QStringLiteral("out_song_v"));
    const QString logs = out + QStringLiteral("_logs");

    JobRunner runner(m_work, logs);
    runner.setProtectedInputs({song});
    runner.beginJob();
    runner.beginRow();
    RunValues run;
    const RowStatus status =
        runCropTrimRow(runner, test::mediaRow(song, 2, 0, 0), picturesInto(out, perSecond, 2), run);
    runner.endJob();
    QCOMPARE(status.state, RowState::Failed);
    QCOMPARE(statusCellText(status), (perSecond ? QStringLiteral("截图中...") : QStringLiteral("转换中..."))
                                         + QStringLiteral("失败：没有视频画面，无法转成图片：song.m4a"));
    QCOMPARE(test::folderEntries(out), QStringList());
    QCOMPARE(test::folderEntries(logs), QStringList()); // the tool never ran
}

void TestCropTrimJob::picturesCountedAsMade_data()
{
    // The tool (the real one, or a stand-in that ends well and writes
    // nothing, an empty file, or the picture under another name), the mode,
    // the length the row states (the clip holds 2 s), and the cell's text
    // before the elapsed time (a pattern).
    QTest::addColumn<QByteArray>("standIn"); // empty: the real tool
    QTest::addColumn<bool>("perSecond");
    QTest::addColumn<double>("seconds");
    QTest::addColumn<QString>("cell");
    const QString noPictures = QStringLiteral("转换中\\.\\.\\.失败：没有生成图片：clip");
    const QByteArray ffmpeg = "'" + QFile::encodeName(test::ffmpegPath()) + "'";
    QTest::newRow("every N, real tool") << QByteArray() << false << 2.0 << QStringLiteral("Ok！4/4");
    QTest::newRow("every N, nothing written") << QByteArray("exit 0\n") << false << 2.0 << noPictures;
    QTest::newRow("every N, empty files") << QByteArray(": > \"$last\"\nexit 0\n") << false << 2.0 << noPictures;
    QTest::newRow("every N, another name")
        << ffmpeg + " \"$@\" || exit $?\nmv \"$last\" \"$(dirname \"$last\")/other.jpg\"\nexit 0\n"
        << false << 2.0 << noPictures;
    // Two a second: the clip gives 4 to 6; a row that states 3.55 s asks
    // for 7 (not 7.1), one that states 6 s for 12, too many to be missing.
    QTest::newRow("per second, real tool") << QByteArray() << true << 2.0 << QStringLiteral("Ok！[4-6]/[4-6]");
    QTest::newRow("per second, length with decimals") << QByteArray() << true << 3.55 << QStringLiteral("Ok！[4-6]/7");
    QTest::newRow("per second, data ends early")
        << QByteArray() << true << 6.0
        << QStringLiteral("截图中\\.\\.\\.失败：图片不完整，生成[4-6]张，应为12张：clip");
}

void TestCropTrimJob::picturesCountedAsMade()
{
    QFETCH(QByteArray, standIn);
    QFETCH(bool, perSecond);
    QFETCH(double, seconds);
    QFETCH(QString, cell);
    const QString folder = m_dir.filePath(QStringLiteral("counted/") + QString::fromLatin1(QTest::currentDataTag()));
    const QString work = folder + QStringLiteral("/work");
    const QString out = folder + QStringLiteral("/out");
    QVERIFY(QDir().mkpath(work) && QDir().mkpath(out));
    refreshToolCopies(test::appDir(), work);
    if (!standIn.isEmpty())
        QVERIFY(
            test::writeFileBytes(QDir(work).filePath(kToolExe), "#!/bin/sh\nfor last; do :; done\n" + standIn, true));
    JobRunner runner(work, {});
    runner.setProtectedInputs({m_clip});
    runner.beginJob();
    runner.beginRow();
    RunValues run;
    const RowStatus status = runCropTrimRow(runner, test::mediaRow(m_clip, seconds, 64, 48),
                                            picturesInto(out, perSecond, perSecond ? 2 : 4), run);
    runner.endJob();
    const QString text = statusCellText(status);
    QVERIFY2(QRegularExpression(QRegularExpression::anchoredPattern(cell + "(；.*)?")).match(text).hasMatch(),
             qPrintable(text));
    // A failed row leaves no picture and no folder of its own.
    if (status.state != RowState::Ok)
        QCOMPARE(test::folderEntries(out), QStringList());
}

QTEST_GUILESS_MAIN(TestCropTrimJob)
#include "test_crop_trim_job.moc"
