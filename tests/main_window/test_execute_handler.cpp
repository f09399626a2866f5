// The execute button end to end, headless, with scripted dialogs: a split over
// two rows, failing rows, a stop during a run, outputs that would hit a source
// file, a missing output folder, and the gates before a run.
#include "ui_fvantorclip.h"
#include "ui_page_split.h"
#include "job_runner/tool_check.h"
#include "main_window/execute_handler.h"
#include "main_window/fvantorclip.h"
#include "main_window/media_list.h"
#include "shared/app_state.h"
#include "shared/ui/dialogs.h"
#include "local_http_server.h"
#include "signing.h"
#include "job_fixture.h"
#include "test_support.h"
#include "update/ui/download_with_progress.h"
#include "window_fixture.h"
#include "dialog_texts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QTest>

using namespace vtr;
using ui::Answer;

namespace {

using test::kFinished;
using test::kPreciseHint;

} // namespace

class TestExecuteHandler : public test::WindowTest {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void splitsTwoRowsEndToEnd();
    void filesAddedDuringARun();
    void failingRowsSayFailed();
    void stopEndsTheToolsOfTheStep();
    void outputFolderIsTheSourceFolder();
    void missingOutputFolder_data();
    void missingOutputFolder();
    void gates();
    void stopButtonAsksFirst();
    void specialMergeHandsOff();
    void missingToolIsDownloaded();

private:
    QTableWidget *grid() const { return ui<Ui::FVantorclip>().MSF; }
    QLabel *outDir() const { return ui<Ui::FVantorclip>().LOutDir; }

    void addRow(const QString &path, double duration = 3);
    QString cell(int row) const;

    QString m_clip;
};

void TestExecuteHandler::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QVERIFY(QDir().mkpath(m_dir.filePath(QStringLiteral("work"))));
    test::ClipSpec shape;
    shape.seconds = 3;
    shape.extra = {QStringLiteral("-g"), QStringLiteral("25"), QStringLiteral("-bf"), QStringLiteral("0")};
    m_clip = test::makeClip(m_dir.path(), QStringLiteral("clip.mp4"), shape);
    QVERIFY(!m_clip.isEmpty());
}

void TestExecuteHandler::init()
{
    startWindow(m_dir.filePath(QStringLiteral("work")), false);
    // The split page: one-second pieces, neither equal parts nor a new size.
    Ui::PageSplit &split = ui<Ui::PageSplit>();
    split.CmbSegLength->setEditText(QStringLiteral("1"));
    split.TDivNum->setText(QStringLiteral("2"));
    split.CmbSize->setCurrentIndex(0);
    ui<Ui::FVantorclip>().CmbType->setCurrentIndex(0);
    ui<Ui::FVantorclip>().ChBat->setChecked(true);
    outDir()->setText(freshFolder(QStringLiteral("out")));
}

void TestExecuteHandler::cleanup()
{
    QVERIFY(endWindow());
}

void TestExecuteHandler::addRow(const QString &path, double duration)
{
    m_window->mediaList()->appendRow(test::mediaRow(path, duration, 64, 48));
}

QString TestExecuteHandler::cell(int row) const
{
    const QTableWidgetItem *item = grid()->item(row, 6);
    return item ? item->text() : QString();
}

void TestExecuteHandler::splitsTwoRowsEndToEnd()
{
    const QString src = freshFolder(QStringLiteral("src"));
    QVERIFY(QFile::copy(m_clip, src + QStringLiteral("/a.mp4")));
    QVERIFY(QFile::copy(m_clip, src + QStringLiteral("/b c.mp4")));
    addRow(src + QStringLiteral("/a.mp4"));
    addRow(src + QStringLiteral("/b c.mp4"));
    m_script.answers = {QVariant::fromValue(Answer::Yes), QVariant::fromValue(Answer::No)};

    // What the window looks like while the run is under way.
    // Locked are the batch box, the job type, its pages (with the special
    // merge's box) and the grid; the top bar's buttons and the boxes outside
    // the pages stay usable.
    bool sawLocked = false, sawUnlockedDuringRun = false;
    QStringList progress;
    QTimer probe;
    connect(&probe, &QTimer::timeout, this, [&] {
        if (!m_handler->running())
            return;
        const Ui::FVantorclip &w = ui<Ui::FVantorclip>();
        const bool locked = !w.CmbType->isEnabled() && !w.SSTab1->isEnabled() && !grid()->isEnabled()
                            && !w.ChBat->isEnabled() && !w.ChSpMerge->isEnabled() && !w.CmdStop->isHidden()
                            && w.CmdDo->isHidden();
        const bool usable = w.CmdAdd->isEnabled() && w.CmdIn->isEnabled() && w.CmdReadFiles->isEnabled()
                            && w.CmdOut->isEnabled() && w.ChSizeCut->isEnabled();
        (locked && usable ? sawLocked : sawUnlockedDuringRun) = true;
        const QString c = cell(grid()->currentRow());
        if (c.startsWith(QStringLiteral("分割中...")))
            progress += c;
    });
    probe.start(5);
    ui<Ui::FVantorclip>().CmdDo->click();
    probe.stop();

    QCOMPARE(m_script.shownMessages, QStringList({kPreciseHint, kFinished}));
    QVERIFY(sawLocked);
    QVERIFY(!sawUnlockedDuringRun);
    QVERIFY(cell(0).startsWith(QStringLiteral("Ok！3/3；0:00:")));
    QVERIFY(cell(1).startsWith(QStringLiteral("Ok！3/3；0:00:")));
    QVERIFY(!progress.isEmpty());
    for (const QString &p : progress)
        QVERIFY2(QRegularExpression(QStringLiteral("^分割中\\.\\.\\.[1-3]/3；0:00:\\d\\d$")).match(p).hasMatch(),
                 qPrintable(p));
    QVERIFY(m_window->statusPanel(4).startsWith(QStringLiteral("状态：处理完毕，总耗时：0:00:")));
    QVERIFY(!m_window->statusPanel(4).contains(QStringLiteral("失败")));
    const QString out = outDir()->text();
    QCOMPARE(QDir(out).entryList(QDir::Files),
             QStringList({QStringLiteral("a_1.mp4"), QStringLiteral("a_2.mp4"), QStringLiteral("a_3.mp4"),
                          QStringLiteral("b c_1.mp4"), QStringLiteral("b c_2.mp4"), QStringLiteral("b c_3.mp4")}));
    QVERIFY(qAbs(test::mediaFacts(out + QStringLiteral("/b c_2.mp4")).duration - 1.0) < 0.08);
    // Unlocked again; nothing killed by name after a run that ended by itself.
    QVERIFY(ui<Ui::FVantorclip>().CmbType->isEnabled() && ui<Ui::FVantorclip>().SSTab1->isEnabled()
            && grid()->isEnabled() && ui<Ui::FVantorclip>().ChBat->isEnabled());
    QVERIFY(ui<Ui::FVantorclip>().CmdStop->isHidden() && !ui<Ui::FVantorclip>().CmdDo->isHidden());
    QVERIFY(m_killed.isEmpty());
    QVERIFY(!m_handler->running());

    // Without "批量" only the selected row runs.
    ui<Ui::FVantorclip>().ChBat->setChecked(false);
    grid()->setCurrentCell(1, 0);
    m_script.answers = {QVariant::fromValue(Answer::Yes), QVariant::fromValue(Answer::No)};
    outDir()->setText(freshFolder(QStringLiteral("out_one")));
    ui<Ui::FVantorclip>().CmdDo->click();
    QCOMPARE(QDir(outDir()->text()).entryList(QDir::Files).size(), 3);
    QVERIFY(QDir(outDir()->text()).entryList(QDir::Files).first().startsWith(QStringLiteral("b c_")));
}

// Files added from the dialog while a run works: the run keeps its lock, its
// stop button and its rows; the new rows wait for the next run.
void TestExecuteHandler::filesAddedDuringARun()
{
    const QString src = freshFolder(QStringLiteral("src_added"));
    for (const char *name : {"a.mp4", "b.mp4", "c.mp4", "d.mp4"})
        QVERIFY(QFile::copy(m_clip, src + u'/' + QLatin1String(name)));
    addRow(src + QStringLiteral("/a.mp4"));
    addRow(src + QStringLiteral("/b.mp4"));
    // The precise-cut hint; the add's dialog, its end note; the end question.
    m_script.answers = {
        QVariant::fromValue(Answer::Yes),
        QVariant::fromValue(QStringList{src + QStringLiteral("/c.mp4"), src + QStringLiteral("/d.mp4")}),
        QVariant::fromValue(Answer::Ok), QVariant::fromValue(Answer::No)};
    const Ui::FVantorclip &w = ui<Ui::FVantorclip>();
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    bool added = false;
    bool heldAfterAdd = false;
    QTimer user;
    connect(&user, &QTimer::timeout, this, [&] {
        if (added || !m_handler->running() || !cell(0).startsWith(QStringLiteral("分割中...")))
            return;
        added = true;
        QVERIFY(w.CmdAdd->isEnabled());
        QTest::mouseClick(w.CmdAdd, Qt::LeftButton);
        heldAfterAdd = m_handler->running() && !w.CmdStop->isHidden() && w.CmdDo->isHidden() && !grid()->isEnabled()
                       && !w.CmbType->isEnabled() && !w.SSTab1->isEnabled() && !w.ChBat->isEnabled()
                       && !appState().stopFlag;
    });
    user.start(5);
    w.CmdDo->click();
    user.stop();

    QVERIFY(added);
    QVERIFY(heldAfterAdd);
    QCOMPARE(m_script.shownMessages, QStringList({kPreciseHint, test::kFilesAdded, kFinished}));
    QCOMPARE(m_window->mediaList()->rowCount(), 4);
    QCOMPARE(m_window->mediaList()->row(3).name, QStringLiteral("d"));
    QVERIFY2(cell(0).startsWith(QStringLiteral("Ok！3/3；")), qPrintable(cell(0)));
    QVERIFY2(cell(1).startsWith(QStringLiteral("Ok！3/3；")), qPrintable(cell(1)));
    QCOMPARE(cell(2), QString());
    QCOMPARE(cell(3), QString());
    QCOMPARE(QDir(outDir()->text()).entryList(QDir::Files),
             QStringList({QStringLiteral("a_1.mp4"), QStringLiteral("a_2.mp4"), QStringLiteral("a_3.mp4"),
                          QStringLiteral("b_1.mp4"), QStringLiteral("b_2.mp4"), QStringLiteral("b_3.mp4")}));
    QVERIFY(qAbs(test::mediaFacts(outDir()->text() + QStringLiteral("/b_3.mp4")).duration - 1.0) < 0.08);
    // Unlocked after the run as after any other.
    QVERIFY(w.CmbType->isEnabled() && w.SSTab1->isEnabled() && grid()->isEnabled() && w.ChBat->isEnabled());
    QVERIFY(w.CmdStop->isHidden() && !w.CmdDo->isHidden() && w.CmdDo->isEnabled());
}

void TestExecuteHandler::failingRowsSayFailed()
{
    const QString src = freshFolder(QStringLiteral("src_bad"));
    QVERIFY(QFile::copy(m_clip, src + QStringLiteral("/good.mp4")));
    QFile bad(src + QStringLiteral("/bad.mp4"));
    QVERIFY(bad.open(QIODevice::WriteOnly));
    bad.write(QByteArray(10000, '\x17'));
    bad.close();
    addRow(src + QStringLiteral("/bad.mp4"), 2);
    addRow(src + QStringLiteral("/good.mp4"));
    addRow(src + QStringLiteral("/good.mp4"), 0); // a row the probe could not measure
    ui<Ui::PageSplit>().ChCutAcc->setChecked(true);
    m_script.answers = {QVariant::fromValue(Answer::No)};

    ui<Ui::FVantorclip>().CmdDo->click();

    // The question says that not every row went well.
    QCOMPARE(m_script.shownMessages, QStringList{QStringLiteral("处理完毕，2个文件处理失败！  要打开输出目录吗？")});
    QCOMPARE(cell(0), QStringLiteral("分割中...失败：bad.mp4: Invalid data found when processing input"));
    QVERIFY(!grid()->item(0, 6)->toolTip().isEmpty());
    QVERIFY(cell(1).startsWith(QStringLiteral("Ok！3/3；")));
    QCOMPARE(cell(2), QStringLiteral("分割中...失败：时长未知或分割设置无效，没有可分割的片段"));
    QCOMPARE(m_handler->failedRows(), 2);
    QVERIFY2(m_window->statusPanel(4).endsWith(QStringLiteral("；2个文件处理失败")),
             qPrintable(m_window->statusPanel(4)));
    const QStringList outs = QDir(outDir()->text()).entryList(QDir::Files);
    QCOMPARE(outs,
             QStringList({QStringLiteral("good_1.mp4"), QStringLiteral("good_2.mp4"), QStringLiteral("good_3.mp4")}));
}

void TestExecuteHandler::stopEndsTheToolsOfTheStep()
{
    // Slow enough pieces: a precise re-encode of a larger clip.
    const QString src = freshFolder(QStringLiteral("src_slow"));
    test::ClipSpec shape;
    shape.seconds = 8;
    shape.width = 1280;
    shape.height = 720;
    shape.extra = {QStringLiteral("-preset"), QStringLiteral("ultrafast")};
    const QString slow = test::makeClip(src, QStringLiteral("slow.mp4"), shape);
    QVERIFY(!slow.isEmpty());
    addRow(slow, 8);
    addRow(slow, 8);
    ui<Ui::PageSplit>().ChCutAcc->setChecked(true);
    ui<Ui::PageSplit>().CmbSegLength->setEditText(QStringLiteral("4"));
    m_script.answers = {QVariant::fromValue(Answer::No)};

    int seen = 0;
    QTimer timer;
    connect(&timer, &QTimer::timeout, this, [&] {
        const int running = int(test::toolProcessesIn(m_work).size());
        seen = std::max(seen, running);
        if (running > 0 && cell(0).startsWith(QStringLiteral("分割中...1/2")))
            appState().stopFlag = true;
    });
    timer.start(20);
    QElapsedTimer clock;
    clock.start();
    ui<Ui::FVantorclip>().CmdDo->click();
    timer.stop();

    QCOMPARE(seen, 1);
    QVERIFY(test::toolProcessesIn(m_work).isEmpty());
    QVERIFY2(cell(0).startsWith(QStringLiteral("已终止！1/2；")), qPrintable(cell(0)));
    QCOMPARE(cell(1), QString()); // the next row never started
    QCOMPARE(m_script.shownMessages, QStringList{QStringLiteral("处理已终止！  要打开输出目录吗？")});
    QCOMPARE(m_killed, QStringList({QStringLiteral("VtrMediaTool.exe"), QStringLiteral("VtrMediaTool64.exe")}));
    QVERIFY(m_window->statusPanel(4).startsWith(QStringLiteral("状态：操作已终止")));
    // The interrupted piece is not left half written.
    QVERIFY(QDir(outDir()->text()).entryList(QDir::Files).isEmpty());
    QVERIFY(!appState().stopFlag);
    QVERIFY(!ui<Ui::FVantorclip>().CmdDo->isHidden());
    QVERIFY(clock.elapsed() < 20000);
}

void TestExecuteHandler::outputFolderIsTheSourceFolder()
{
    // a.mp4 would be cut into a_1.mp4, which is the next row's source.
    const QString src = freshFolder(QStringLiteral("same"));
    QVERIFY(QFile::copy(m_clip, src + QStringLiteral("/a.mp4")));
    QVERIFY(QFile::copy(m_clip, src + QStringLiteral("/a_1.mp4")));
    QVERIFY(QFile::link(src, m_dir.filePath(QStringLiteral("same_link"))));
    addRow(src + QStringLiteral("/a.mp4"));
    addRow(src + QStringLiteral("/a_1.mp4"));
    const QByteArray before = [&] {
        QFile f(src + QStringLiteral("/a_1.mp4"));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    outDir()->setText(m_dir.filePath(QStringLiteral("same_link/")));
    m_script.answers = {QVariant::fromValue(Answer::Yes), QVariant::fromValue(Answer::No)};

    ui<Ui::FVantorclip>().CmdDo->click();

    // The piece that would be the next row's source gets "_1", as any output
    // that meets a source does; the next row's own first piece then meets
    // that output of this run and gets "_1" again.
    QVERIFY2(cell(0).startsWith(QStringLiteral("Ok！3/3；")), qPrintable(cell(0)));
    QVERIFY2(cell(1).startsWith(QStringLiteral("Ok！3/3；")), qPrintable(cell(1)));
    QFile after(src + QStringLiteral("/a_1.mp4"));
    QVERIFY(after.open(QIODevice::ReadOnly));
    QCOMPARE(after.readAll(), before);
    QVERIFY(QFileInfo::exists(src + QStringLiteral("/a.mp4")));
    for (const char *name : {"a_1_1.mp4", "a_2.mp4", "a_3.mp4", "a_1_1_1.mp4", "a_1_2.mp4", "a_1_3.mp4"})
        QVERIFY2(QFileInfo::exists(src + u'/' + QLatin1String(name)), name);
}

void TestExecuteHandler::missingOutputFolder_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("message");
    QTest::newRow("does not exist") << QStringLiteral("/nonexistent_vtr_out")
                                    << QStringLiteral("输出目录不存在：/nonexistent_vtr_out");
    QTest::newRow("empty") << QString() << QStringLiteral("输出目录未指定");
}

void TestExecuteHandler::missingOutputFolder()
{
    QFETCH(QString, folder);
    QFETCH(QString, message);
    const QString src = freshFolder(QStringLiteral("src_nofolder"));
    QVERIFY(QFile::copy(m_clip, src + QStringLiteral("/vtr_root_probe.mp4")));
    addRow(src + QStringLiteral("/vtr_root_probe.mp4"));
    outDir()->setText(folder);
    m_script.answers = {QVariant::fromValue(Answer::Yes)};

    ui<Ui::FVantorclip>().CmdDo->click();

    QCOMPARE(m_script.shownMessages.size(), 2);
    QVERIFY2(m_script.shownMessages.last().startsWith(message), qPrintable(m_script.shownMessages.last()));
    QVERIFY(!QFileInfo::exists(QStringLiteral("/vtr_root_probe_1.mp4")));
    QVERIFY(!QFileInfo::exists(QStringLiteral("/nonexistent_vtr_out")));
    QCOMPARE(cell(0), QString());
    QVERIFY(ui<Ui::FVantorclip>().CmbType->isEnabled());
}

void TestExecuteHandler::gates()
{
    // No to the precise-cut hint: nothing else happens.
    addRow(m_clip);
    m_script.answers = {QVariant::fromValue(Answer::No)};
    ui<Ui::FVantorclip>().CmdDo->click();
    QCOMPARE(m_script.shownMessages, QStringList{kPreciseHint});
    QCOMPARE(cell(0), QString());

    // Pairing window open: only a beep, before any question.
    m_script = {};
    m_script.answers = {QVariant::fromValue(Answer::Yes)};
    appState().pairMode = true;
    ui<Ui::FVantorclip>().CmdDo->click();
    QCOMPARE(m_script.beeps, 1);
    QCOMPARE(m_script.shownMessages, QStringList());
    QCOMPARE(cell(0), QString());
    appState().pairMode = false;

    // A tool that cannot run: the download is offered; declined, the
    // package to install is named and the run ends.
    m_script = {};
    m_script.answers = {QVariant::fromValue(Answer::Yes), QVariant::fromValue(Answer::Cancel)};
    const QString emptyInstall = freshFolder(QStringLiteral("no_install"));
    const QString brokenWork = freshFolder(QStringLiteral("broken_work"));
    QFile fake(brokenWork + QStringLiteral("/VtrMediaTool.exe"));
    QVERIFY(fake.open(QIODevice::WriteOnly));
    fake.write("#!/bin/false\n");
    fake.close();
    fake.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    appState().installDir = emptyInstall;
    appState().workDir = brokenWork;
    ui<Ui::FVantorclip>().CmdDo->click();
    QCOMPARE(m_script.shownMessages.size(), 3);
    QCOMPARE(m_script.shownMessages.at(1), toolDownloadQuestion({kToolExe}));
    QVERIFY(m_script.shownMessages.last().startsWith(QStringLiteral("本机缺失资源文件【VtrMediaTool.exe】")));
    QVERIFY(m_script.shownMessages.last().contains(QStringLiteral("apt-get install ffmpeg")));
    QCOMPARE(cell(0), QString());
    appState().installDir = test::appDir();
    appState().workDir = m_work;

    // Empty grid: the message, then the add-files dialog opens.
    m_script = {};
    m_script.answers = {QVariant::fromValue(Answer::Yes)};
    m_window->mediaList()->clear();
    ui<Ui::FVantorclip>().CmdDo->click();
    QCOMPARE(m_script.shownMessages, QStringList({kPreciseHint, QStringLiteral("请先加载文件列表！")}));
    QCOMPARE(m_script.shownTitles.size(), 1);
    QVERIFY(m_script.shownTitles.first().startsWith(QStringLiteral("添加视频文件")));
    QVERIFY(!m_handler->running());
}

void TestExecuteHandler::stopButtonAsksFirst()
{
    m_script.answers = {QVariant::fromValue(Answer::No), QVariant::fromValue(Answer::Yes)};
    ui<Ui::FVantorclip>().CmdStop->setVisible(true);
    ui<Ui::FVantorclip>().CmdStop->click();
    QVERIFY(!appState().stopFlag);
    ui<Ui::FVantorclip>().CmdStop->click();
    QVERIFY(appState().stopFlag);
    QVERIFY(ui<Ui::FVantorclip>().CmdStop->isHidden());
    QCOMPARE(m_script.shownMessages, QStringList({test::kStopQuestion, test::kStopQuestion}));
    appState().stopFlag = false;
}

void TestExecuteHandler::specialMergeHandsOff()
{
    addRow(m_clip);
    addRow(m_clip);
    int runs = 0;
    m_window->executeHandler()->setSpecialMergeRun([&] {
        ++runs;
        return false;
    });
    appState().specialMergeMode = true;
    // The split shown does not run: its precise-cut question is not asked.
    m_script.answers = {QVariant::fromValue(Answer::No)};
    ui<Ui::FVantorclip>().CmdDo->click();
    QCOMPARE(runs, 1);
    // The special merge asks its own end question; the runner adds none.
    QCOMPARE(m_script.shownMessages, QStringList());
    QVERIFY(QDir(outDir()->text()).entryList(QDir::Files).isEmpty());
    // The job type and its pages stay locked while the special merge is on.
    QVERIFY(!ui<Ui::FVantorclip>().CmbType->isEnabled());

    // A merge stopped by closing its window: the window handed back during
    // the run. The run ends as stopped, with no question of its own, and
    // the job controls are the main window's again.
    m_window->executeHandler()->setSpecialMergeRun([] {
        appState().specialMergeMode = false;
        return true;
    });
    ui<Ui::FVantorclip>().CmdDo->click();
    QCOMPARE(m_script.shownMessages, QStringList());
    QVERIFY2(m_window->statusPanel(4).startsWith(QStringLiteral("状态：操作已终止")),
             qPrintable(m_window->statusPanel(4)));
    QVERIFY(ui<Ui::FVantorclip>().CmbType->isEnabled());
    appState().specialMergeMode = true;

    // Without a special-merge window nothing runs, and the run still ends properly.
    m_window->executeHandler()->setSpecialMergeRun({});
    m_script.answers = {QVariant::fromValue(Answer::No)};
    ui<Ui::FVantorclip>().CmdDo->click();
    QVERIFY(ui<Ui::FVantorclip>().CmdStop->isHidden());
    QVERIFY(ui<Ui::FVantorclip>().MSF->isEnabled());
    appState().specialMergeMode = false;
}

// The tool cannot run: the signed media tool from the download folder takes
// the install folder's copy's place, and the run goes on with it.
void TestExecuteHandler::missingToolIsDownloaded()
{
    test::TestSigningKey key;
    test::LocalHttpServer server;
    QVERIFY(server.listen());
    QFile ffmpeg(test::ffmpegPath());
    QVERIFY(ffmpeg.open(QIODevice::ReadOnly));
    const QByteArray tool = ffmpeg.readAll();
    server.setFile(QStringLiteral("/downs/VirOduro.dll"), tool);
    server.setFile(QStringLiteral("/downs/VirOduro.dll.sig"), key.signatureFile(QStringLiteral("VirOduro.dll"), tool));
    DownloadHooks hooks;
    hooks.verifier = key.verifier();
    setDownloadHooks(&hooks);

    const QString install = freshFolder(QStringLiteral("install_without_tool"));
    const QString work = freshFolder(QStringLiteral("work_without_tool"));
    appState().installDir = install;
    appState().workDir = work;
    appState().downloadBaseUrl = server.baseUrl();
    addRow(m_clip);
    m_script.answers = {QVariant::fromValue(Answer::Yes), QVariant::fromValue(Answer::Ok),
                        QVariant::fromValue(Answer::No)};
    ui<Ui::FVantorclip>().CmdDo->click();
    setDownloadHooks(nullptr);

    QCOMPARE(m_script.shownMessages.value(1), toolDownloadQuestion({kToolExe}));
    QCOMPARE(test::fileBytes(install + QStringLiteral("/VtrMediaTool.dll")), tool);
    QVERIFY(missingTools(work, {kToolExe}).isEmpty());
    QCOMPARE(m_script.shownMessages.last(), kFinished);
    QVERIFY(!cell(0).contains(QStringLiteral("失败")));
    appState().installDir = test::appDir();
    appState().workDir = m_work;
}

QTEST_MAIN(TestExecuteHandler)
#include "test_execute_handler.moc"
