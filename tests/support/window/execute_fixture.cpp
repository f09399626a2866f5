/*
 * Implements the helpers of the execute-job fixture: making the shared media with the media tool,
 * opening a window with batch mode and a fresh output folder, filling the grid, setting the crop
 * page's controls, and running one pass by clicking the execute button. Dialog answers come from
 * m_script in order, so they must be queued before the click; the messages shown are then compared
 * with the expected sequence. Status is read back from column 6 of the grid, and the command lines
 * from the first line of each run log.
 */
#include "execute_fixture.h"

#include "ui_fvantorclip.h"
#include "ui_page_crop_trim.h"

#include "main_window/execute_handler.h"
#include "main_window/fvantorclip.h"
#include "main_window/media_list.h"
#include "shared/ui/dialogs.h"
#include "dialog_texts.h"
#include "job_fixture.h"
#include "test_support.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTableWidget>
#include <QTest>

namespace vtr::test {

using ui::Answer;

QByteArray ExecuteJobsTest::fileHash(const QString &path)
{
    QFile f(path);
    // A file that cannot be opened hashes to an empty array, which never equals a real SHA-256.
    return f.open(QIODevice::ReadOnly) ? QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256)
                                       : QByteArray();
}

void ExecuteJobsTest::chooseType(int type) const
{
    ui<Ui::FVantorclip>().CmbType->setCurrentIndex(type);
}

QTableWidget *ExecuteJobsTest::grid() const
{
    return ui<Ui::FVantorclip>().MSF;
}

QString ExecuteJobsTest::outDir() const
{
    return ui<Ui::FVantorclip>().LOutDir->text();
}

void ExecuteJobsTest::setOutDir(const QString &path) const
{
    ui<Ui::FVantorclip>().LOutDir->setText(path);
}

void ExecuteJobsTest::makeClips()
{
    QVERIFY(m_dir.isValid());
    QVERIFY(QDir().mkpath(m_dir.filePath(QStringLiteral("work"))));
    m_clip = makeCutClip(m_dir.path(), QStringLiteral("clip.mp4"), 2);
    ClipSpec rate48k;
    rate48k.sampleRate = 48000;
    m_clip48k = makeClip(m_dir.path(), QStringLiteral("clip48k.mkv"), rate48k);
    QVERIFY(!m_clip.isEmpty() && !m_clip48k.isEmpty());

    const QString srt = m_dir.filePath(QStringLiteral("cues.srt"));
    QFile f(srt);
    QVERIFY(f.open(QIODevice::WriteOnly));
    // Two one-second cues with CRLF line endings, spanning the 2 s clip.
    f.write("1\r\n00:00:00,000 --> 00:00:01,000\r\nHello\r\n\r\n2\r\n00:00:01,000 --> 00:00:02,000\r\nWorld\r\n");
    f.close();
    m_subbed = m_dir.filePath(QStringLiteral("subbed.mkv"));
    // Copies the streams and stores the subtitles as SRT in Matroska; a nonzero exit fails the
    // setup.
    QCOMPARE(
        runProgram(ffmpegPath(), {"-v", "error", "-y", "-i", m_clip, "-i", srt, "-c", "copy", "-c:s", "srt", m_subbed}),
        0);
}

void ExecuteJobsTest::openWindow()
{
    startWindow(m_dir.filePath(QStringLiteral("work")), true);
    // Ticks the batch box. Logs from earlier runs are removed so that commandLinesRun sees only
    // the runs of this test.
    tick(ui<Ui::FVantorclip>().ChBat);
    setOutDir(freshFolder(QStringLiteral("out")));
    QDir(m_work + QStringLiteral("/logs")).removeRecursively();
}

void ExecuteJobsTest::addRow(const QString &path, int width, int height, double duration)
{
    const MediaFacts facts = mediaFacts(path);
    // A negative argument means the probed value is used instead.
    m_window->mediaList()->appendRow(mediaRow(path, duration < 0 ? facts.duration : duration,
                                              width < 0 ? facts.width : width, height < 0 ? facts.height : height));
}

QString ExecuteJobsTest::cell(int row) const
{
    // Column 6 holds the row's status text and tooltip; a missing item reads as an empty string.
    const QTableWidgetItem *item = grid()->item(row, 6);
    return item ? item->text() : QString();
}

QString ExecuteJobsTest::tip(int row) const
{
    const QTableWidgetItem *item = grid()->item(row, 6);
    return item ? item->toolTip() : QString();
}

QString ExecuteJobsTest::copyInto(const QString &clip, const QString &folder, const QString &name)
{
    const QString path = folder + u'/' + name;
    // QFile::copy does not overwrite an existing file, so any older copy is removed first.
    QFile::remove(path);
    return QFile::copy(clip, path) ? path : QString();
}

QString ExecuteJobsTest::corruptFile(const QString &folder, const QString &name)
{
    const QString path = folder + u'/' + name;
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return {};
    f.write(QByteArray(20000, '\x17'));
    return path;
}

QString ExecuteJobsTest::addClipAndBrokenRow(const QString &folderName)
{
    const QString src = freshFolder(folderName);
    addRow(copyInto(m_clip, src, QStringLiteral("clip.mp4")));
    // 64x48 and 2 s are the values of m_clip, so the broken row looks like a good one.
    addRow(corruptFile(src, QStringLiteral("broken.mp4")), 64, 48, 2);
    return src;
}

void ExecuteJobsTest::chooseTrim(const QString &head, const QString &tail)
{
    chooseType(CropTrim);
    tick(ui<Ui::PageCropTrim>().ChReHead);
    setText(ui<Ui::PageCropTrim>().TReCut0, head);
    // With an empty tail the tail box is left as it was, and only the head is trimmed.
    if (!tail.isEmpty()) {
        tick(ui<Ui::PageCropTrim>().ChReEnd);
        setText(ui<Ui::PageCropTrim>().TReCut1, tail);
    }
}

void ExecuteJobsTest::chooseMiddleCut(const QString &start, const QString &length)
{
    chooseType(CropTrim);
    tick(ui<Ui::PageCropTrim>().ChReMid);
    setText(ui<Ui::PageCropTrim>().TReCut2, start);
    setText(ui<Ui::PageCropTrim>().TReCut3, length);
}

QString ExecuteJobsTest::chooseSlowMiddleCut(const QString &folderName)
{
    ClipSpec shape;
    shape.seconds = 8;
    shape.width = 1280;
    shape.height = 720;
    shape.extra = {QStringLiteral("-preset"), QStringLiteral("ultrafast")};
    const QString slow = makeClip(freshFolder(folderName), QStringLiteral("slow.mp4"), shape);
    if (slow.isEmpty())
        return {};
    addRow(slow);
    addRow(slow);
    // Cuts 1000 ms starting at 4000 ms from each of the two rows; ChCutAcc2 selects the precise
    // cut.
    chooseMiddleCut(QStringLiteral("4000"), QStringLiteral("1000"));
    tick(ui<Ui::PageCropTrim>().ChCutAcc2);
    return slow;
}

void ExecuteJobsTest::execute(bool hint)
{
    // Answers are consumed in order: Yes to the precise-cut question when hint is set, then No to
    // opening the output folder.
    m_script.answers.clear();
    m_script.shownMessages.clear();
    if (hint)
        m_script.answers << QVariant::fromValue(Answer::Yes);
    m_script.answers << QVariant::fromValue(Answer::No); // do not open the output folder
    // The checks that follow expect the run to be over once the click returns.
    ui<Ui::FVantorclip>().CmdDo->click();
    // The last question says how the run went: the plain text only when
    // every row went well.
    const bool stopped = m_window->statusPanel(4).startsWith(QStringLiteral("状态：操作已终止"));
    // Rebuilds the closing question from the state of the run: a stopped run with one failed row
    // gives the stopped prefix, then the failure clause with 1, then the question.
    QString finished = stopped ? QStringLiteral("处理已终止") : QStringLiteral("处理完毕");
    if (m_handler->failedRows() > 0)
        finished += QStringLiteral("，%1个文件处理失败").arg(m_handler->failedRows());
    finished += QStringLiteral("！  要打开输出目录吗？");
    // kFinished, the plain text, may match only a run that neither stopped nor had any failed
    // rows.
    QVERIFY(finished != kFinished || (!stopped && m_handler->failedRows() == 0));
    QStringList expected;
    if (hint)
        expected << kPreciseHint;
    expected << finished;
    QCOMPARE(m_script.shownMessages, expected);
    QVERIFY(!m_handler->running());
}

QStringList ExecuteJobsTest::commandLinesRun() const
{
    QStringList lines;
    const QDir logs(m_work + QStringLiteral("/logs"));
    // Logs are taken in name order, and the first line of each is its command line.
    for (const QString &name : logs.entryList(QDir::Files, QDir::Name)) {
        QFile f(logs.filePath(name));
        if (f.open(QIODevice::ReadOnly))
            lines += QString::fromUtf8(f.readLine()).trimmed();
    }
    return lines;
}

} // namespace vtr::test
