// The merge job (视频合并) through the execute button with real clips: a
// part that is gone by the time the merge runs, what the rows and the end
// say then, and the files read off the window's thread.
#include "ui_fvantorclip.h"
#include "ui_page_merge.h"
#include "main_window/execute_handler.h"
#include "main_window/fvantorclip.h"
#include "main_window/media_list.h"
#include "shared/media_probe.h"
#include "shared/ui/dialogs.h"
#include "dialog_texts.h"
#include "job_fixture.h"
#include "test_support.h"
#include "window_fixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QThread>
#include <QTest>

#include <mutex>

using namespace vtr;
using ui::Answer;

namespace {

constexpr int kMergeType = 2;
const QString kNotMade = QStringLiteral("未生成合并后的视频：");

// Which thread opens the merge's sources, each opening made slow (a slow
// disk): the window's event loop must keep turning meanwhile.
struct SourceReads {
    std::mutex mutex;
    QString sourceFolder;
    QThread *windowThread = nullptr;
    const test::LoopTurns *turns = nullptr; // of the window's thread
    int reads = 0;
    int readsWhileLoopTurned = 0;
    QStringList readOnWindowThread;
};
SourceReads *g_reads = nullptr;
constexpr unsigned long kSlowReadMs = 150;

void observeRead(const QString &path)
{
    SourceReads &r = *g_reads;
    {
        const std::lock_guard<std::mutex> lock(r.mutex);
        if (!path.startsWith(r.sourceFolder))
            return;
        ++r.reads;
        if (QThread::currentThread() == r.windowThread)
            r.readOnWindowThread += QFileInfo(path).fileName();
    }
    const int before = r.turns->count();
    QThread::msleep(kSlowReadMs);
    if (r.turns->count() > before) {
        const std::lock_guard<std::mutex> lock(r.mutex);
        ++r.readsWhileLoopTurned;
    }
}

} // namespace

class TestMergeJobs : public test::WindowTest {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void partMovedAwayAfterAdding_data();
    void partMovedAwayAfterAdding();
    void mergeReadsItsFilesOffTheWindowThread_data();
    void mergeReadsItsFilesOffTheWindowThread();

private:
    QString cell(int row) const;
    // Three rows a.mp4, b.mp4, c.mp4 of the 2 s clip in a fresh folder; the
    // merge page set to the mode, output name "joined".
    QString addThreeParts(const QString &folderName, bool sameSource);
    void execute();

    QString m_clip; // 2 s, 64x48 with sound
};

void TestMergeJobs::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QVERIFY(QDir().mkpath(m_dir.filePath(QStringLiteral("work"))));
    m_clip = test::makeCutClip(m_dir.path(), QStringLiteral("clip.mp4"), 2);
    QVERIFY(!m_clip.isEmpty());
}

void TestMergeJobs::init()
{
    startWindow(m_dir.filePath(QStringLiteral("work")), true);
    ui<Ui::FVantorclip>().LOutDir->setText(freshFolder(QStringLiteral("out")));
}

void TestMergeJobs::cleanup()
{
    setMediaOpenObserver(nullptr);
    QVERIFY(endWindow());
}

QString TestMergeJobs::cell(int row) const
{
    const QTableWidgetItem *item = ui<Ui::FVantorclip>().MSF->item(row, 6);
    return item ? item->text() : QString();
}

QString TestMergeJobs::addThreeParts(const QString &folderName, bool sameSource)
{
    const QString src = freshFolder(folderName);
    for (const char *name : {"a.mp4", "b.mp4", "c.mp4"}) {
        const QString path = src + u'/' + QLatin1String(name);
        if (!QFile::copy(m_clip, path))
            return {};
        // Added as the add does: with the probed facts.
        m_window->mediaList()->appendRow(test::mediaRow(path, 2, 64, 48));
    }
    ui<Ui::FVantorclip>().CmbType->setCurrentIndex(kMergeType);
    ui<Ui::PageMerge>().ChAllSame->setChecked(sameSource);
    ui<Ui::PageMerge>().CmbVSize->setEditText(QStringLiteral("160x120"));
    ui<Ui::PageMerge>().TMergeName->setText(QStringLiteral("joined"));
    return src;
}

void TestMergeJobs::execute()
{
    m_script.answers = {QVariant::fromValue(Answer::No)}; // do not open the output folder
    m_script.shownMessages.clear();
    ui<Ui::FVantorclip>().CmdDo->click();
    QVERIFY(!m_handler->running());
}

void TestMergeJobs::partMovedAwayAfterAdding_data()
{
    // Expected cells: "" empty, "x*" beginning with x, else the whole text.
    QTest::addColumn<bool>("sameSource");
    QTest::addColumn<int>("missing");   // the part moved away after adding; -1: none
    QTest::addColumn<int>("soundOnly"); // the part whose file holds sound alone; -1: none
    QTest::addColumn<QStringList>("cells");
    const QString normalised = QStringLiteral("合并预处理中Ok！*");
    const QString gone = QStringLiteral("合并预处理中...失败：文件不存在");
    QTest::newRow("normalised, last part gone") << false << 2 << -1 << QStringList{normalised, normalised, gone};
    QTest::newRow("normalised, first part gone") << false << 0 << -1 << QStringList{gone, normalised, normalised};
    QTest::newRow("normalised, every part there")
        << false << -1 << -1 << QStringList{normalised, normalised, normalised};
    // No part is normalised for a merge that cannot be.
    QTest::newRow("normalised, a part of sound alone")
        << false << -1 << 2 << QStringList{"", "", "合并预处理中...失败：没有视频画面，无法合并：c.mp4"};
    QTest::newRow("normalised, the first part of sound alone")
        << false << -1 << 0 << QStringList{"合并预处理中...失败：没有视频画面，无法合并：a.mp4", "", ""};
    QTest::newRow("stream copy, last part gone")
        << true << 2 << -1 << QStringList{"", "", "合并中...失败：文件不存在，不能合并：c.mp4"};
    QTest::newRow("stream copy, first part gone")
        << true << 0 << -1
        << QStringList{"合并中...失败：文件不存在", "", "合并中...失败：文件不存在，不能合并：a.mp4"};
    QTest::newRow("stream copy, every part there") << true << -1 << -1 << QStringList{"", "", "Ok！*"};
}

void TestMergeJobs::partMovedAwayAfterAdding()
{
    QFETCH(bool, sameSource);
    QFETCH(int, missing);
    QFETCH(int, soundOnly);
    QFETCH(QStringList, cells);
    const QString src = addThreeParts(QStringLiteral("parts"), sameSource);
    QVERIFY(!src.isEmpty());
    const QString moved = freshFolder(QStringLiteral("moved"));
    if (missing >= 0) {
        const QString name = QStringList{"a.mp4", "b.mp4", "c.mp4"}.at(missing);
        QVERIFY(QFile::rename(src + u'/' + name, moved + u'/' + name));
    }
    if (soundOnly >= 0) {
        const QString part = src + u'/' + QStringList{"a.mp4", "b.mp4", "c.mp4"}.at(soundOnly);
        QVERIFY(QFile::remove(part));
        QCOMPARE(test::runProgram(test::ffmpegPath(), {"-v", "error", "-i", m_clip, "-vn", "-c", "copy", part}), 0);
    }
    // The result of an earlier merge under the same name.
    const QString out = ui<Ui::FVantorclip>().LOutDir->text();
    const QString earlier = out + QStringLiteral("/joined.mp4");
    QVERIFY(test::writeFileBytes(earlier, "an earlier merge"));

    execute();

    for (int row = 0; row < cells.size(); ++row) {
        const QString &wanted = cells.at(row);
        if (wanted.endsWith(u'*'))
            QVERIFY2(cell(row).startsWith(wanted.chopped(1)), qPrintable(QString::number(row) + u' ' + cell(row)));
        else
            QCOMPARE(cell(row), wanted);
    }
    const QString question = m_script.shownMessages.value(0);
    QCOMPARE(m_script.shownMessages.size(), 1);
    QCOMPARE(test::folderEntries(out), QStringList{QStringLiteral("joined.mp4")});
    if (missing < 0 && soundOnly < 0) {
        // Every part there: the merge replaces the earlier one.
        QCOMPARE(m_handler->failedRows(), 0);
        QCOMPARE(question, test::kFinished);
        QVERIFY(qAbs(test::mediaFacts(earlier).duration - 6) < 0.3);
        return;
    }
    // A merge that lacks a part is no merge: the earlier result stays, and
    // the end and the status bar say that none was made.
    QCOMPARE(test::fileBytes(earlier), QByteArray("an earlier merge"));
    QCOMPARE(m_handler->failedRows(), 1);
    QVERIFY2(question.startsWith(kNotMade), qPrintable(question));
    if (soundOnly >= 0) {
        const QString part = QStringList{"a.mp4", "b.mp4", "c.mp4"}.at(soundOnly);
        QVERIFY2(question.startsWith(kNotMade + QStringLiteral("没有视频画面，无法合并：") + part),
                 qPrintable(question));
    }
    QVERIFY2(question.endsWith(QStringLiteral("\r\n处理完毕，1个文件处理失败！  要打开输出目录吗？")),
             qPrintable(question));
    QVERIFY2(m_window->statusPanel(4).contains(kNotMade), qPrintable(m_window->statusPanel(4)));
}

void TestMergeJobs::mergeReadsItsFilesOffTheWindowThread_data()
{
    QTest::addColumn<bool>("sameSource");
    QTest::newRow("normalised") << false;
    QTest::newRow("stream copy") << true;
}

void TestMergeJobs::mergeReadsItsFilesOffTheWindowThread()
{
    QFETCH(bool, sameSource);
    const QString src = addThreeParts(QStringLiteral("slow parts"), sameSource);
    QVERIFY(!src.isEmpty());
    SourceReads reads;
    reads.sourceFolder = src + u'/';
    reads.windowThread = QThread::currentThread();
    const test::LoopTurns turns;
    reads.turns = &turns;
    g_reads = &reads;
    setMediaOpenObserver(observeRead);

    execute();

    setMediaOpenObserver(nullptr);
    QCOMPARE(m_handler->failedRows(), 0);
    // The merge reads its parts (their streams), never on the window's
    // thread, and the window's loop turns while each is read.
    QVERIFY(reads.reads > 0);
    QCOMPARE(reads.readOnWindowThread, QStringList());
    QCOMPARE(reads.readsWhileLoopTurned, reads.reads);
}

QTEST_MAIN(TestMergeJobs)
#include "test_merge_jobs.moc"
