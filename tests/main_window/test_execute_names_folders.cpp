// Names, folders and ends of a run through the execute button, headless,
// with the real media tool on generated clips: hostile file names, outputs
// of one name in one run, an output folder that is the source folder, a
// stop during a middle cut and closing the window during a job.
#include "ui_fvantorclip.h"
#include "ui_page_convert.h"
#include "ui_page_crop_trim.h"
#include "ui_page_merge.h"
#include "job_runner/option_args.h"
#include "main_window/execute_handler.h"
#include "main_window/fvantorclip.h"
#include "main_window/media_list.h"
#include "platform/file_times.h"
#include "shared/app_state.h"
#include "shared/ui/dialogs.h"
#include "dialog_texts.h"
#include "execute_fixture.h"
#include "test_support.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTimer>
#include <QTest>

using namespace vtr;
using ui::Answer;

class TestExecuteNamesFolders : public test::ExecuteJobsTest {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { makeClips(); }
    void init() { openWindow(); }
    void cleanup() { QVERIFY(endWindow()); }

    void hostileNames_data();
    void hostileNames();
    void stopDuringMiddleCutEndsBothTools();
    void closingDuringAJobStopsItFirst();
    void sameNameOutputsInOneRun_data();
    void sameNameOutputsInOneRun();
    void outputFolderIsTheSourceFolder_data();
    void outputFolderIsTheSourceFolder();
};

void TestExecuteNamesFolders::hostileNames_data()
{
    // One run per job type; the crop page's other modes meet the same names
    // in their builders' tests.
    QTest::addColumn<QString>("job");
    QTest::newRow("conversion") << "convert";
    QTest::newRow("merge") << "merge";
    QTest::newRow("crop page: trim with crop") << "trim";
}

void TestExecuteNamesFolders::hostileNames()
{
    QFETCH(QString, job);
    // Every hostile name in the source folder and in a hostile output folder.
    const QString src = freshFolder(QStringLiteral("hostile src 'a' $b [c]"));
    setOutDir(freshFolder(QStringLiteral("hostile out \"d\" 50% ;e")));
    const QStringList names = test::hostileFileNames();
    for (const QString &name : names)
        addRow(copyInto(m_clip, src, name + QStringLiteral(".mp4")));

    QStringList expected;
    bool hint = true;
    if (job == u"convert") {
        chooseType(Convert);
        auto *outType = ui<Ui::PageConvert>().CmbOutType;
        outType->setCurrentIndex(outType->findText(QStringLiteral("*.mkv")));
        hint = false;
        for (const QString &name : names)
            expected += name + QStringLiteral(".mkv");
    } else if (job == u"merge") {
        chooseType(Merge);
        setText(ui<Ui::PageMerge>().TMergeName, names.join(u' '));
        hint = false;
    } else {
        chooseTrim(QStringLiteral("500"));
        tick(ui<Ui::FVantorclip>().ChSizeCut);
        ui<Ui::PageCropTrim>().CmbCut->setCurrentIndex(1);
        tick(ui<Ui::PageCropTrim>().ChForce, false);
        for (const QString &name : names)
            expected += name + QStringLiteral(".mp4");
    }

    execute(hint);

    QCOMPARE(m_handler->failedRows(), 0);
    if (job == u"merge") {
        const QString made = mergeOutputName(names.join(u' ')) + QStringLiteral(".mp4");
        QCOMPARE(test::folderEntries(outDir()), QStringList{made});
        QVERIFY(near(test::mediaFacts(outDir() + u'/' + made).duration, 2.0 * names.size(), 0.5));
    } else {
        expected.sort();
        QCOMPARE(test::folderEntries(outDir()), expected);
        for (int row = 0; row < names.size(); ++row) {
            const QString &name = names.at(row);
            QVERIFY2(!cell(row).contains(QStringLiteral("失败")), qPrintable(name + u' ' + tip(row)));
            const QString out =
                outDir() + u'/' + (job == u"convert" ? name + QStringLiteral(".mkv") : name + QStringLiteral(".mp4"));
            const test::MediaFacts facts = test::mediaFacts(out);
            const double wanted = job == u"convert" ? 2.0 : 1.5;
            QVERIFY2(near(facts.duration, wanted), qPrintable(name));
            QCOMPARE(facts.width, job == u"trim" ? 28 : 64);
        }
    }
    // The sources are untouched and nothing else appeared beside them.
    QStringList sources;
    for (const QString &name : names)
        sources += name + QStringLiteral(".mp4");
    sources.sort();
    QCOMPARE(test::folderEntries(src), sources);
}

// ------------------------------------------------------ stop, same folder

void TestExecuteNamesFolders::stopDuringMiddleCutEndsBothTools()
{
    // Parts slow enough to catch both at work: a precise cut re-encodes them.
    QVERIFY(!chooseSlowMiddleCut(QStringLiteral("slow_src")).isEmpty());
    // Cells as an earlier run over the same rows left them.
    for (int row : {0, 1})
        m_window->mediaList()->setStatus(row, QStringLiteral("Ok！1/1；00:00:01"));

    int seen = 0;
    QTimer timer;
    connect(&timer, &QTimer::timeout, this, [&] {
        const int running = int(test::toolProcessesIn(m_work).size());
        seen = std::max(seen, running);
        if (running >= 2)
            appState().stopFlag = true;
    });
    timer.start(10);
    QElapsedTimer clock;
    clock.start();
    execute();
    timer.stop();

    QCOMPARE(seen, 2);
    QVERIFY(test::toolProcessesIn(m_work).isEmpty());
    QVERIFY2(cell(0).startsWith(QStringLiteral("已终止！")), qPrintable(cell(0)));
    QCOMPARE(cell(1), QString()); // the next row never started: not the earlier run's "Ok"
    QCOMPARE(m_killed, QStringList{QStringLiteral("VtrMediaTool.exe")});
    QVERIFY(m_window->statusPanel(4).startsWith(QStringLiteral("状态：操作已终止")));
    // Neither half-made part is left, and no output.
    QVERIFY(!QFileInfo::exists(m_work + QStringLiteral("/Head.mp4")));
    QVERIFY(!QFileInfo::exists(m_work + QStringLiteral("/End.mp4")));
    QVERIFY(test::folderEntries(outDir()).isEmpty());
    QVERIFY(clock.elapsed() < 20000);
}

void TestExecuteNamesFolders::closingDuringAJobStopsItFirst()
{
    QVERIFY(!chooseSlowMiddleCut(QStringLiteral("close_src")).isEmpty());
    // The output of an earlier run, with the name this run writes.
    const QString earlier = outDir() + QStringLiteral("/slow.mp4");
    QFile f(earlier);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("an earlier result");
    f.close();
    const QByteArray earlierHash = fileHash(earlier);

    // The window's own reaction (closing again, which quits) is left out: a
    // test program has no event loop to quit.
    QVERIFY(disconnect(m_handler, &ExecuteHandler::quitAfterRun, m_window.get(), nullptr));
    int quits = 0;
    connect(m_handler, &ExecuteHandler::quitAfterRun, this, [&] { ++quits; });
    bool closed = false;
    QTimer timer;
    connect(&timer, &QTimer::timeout, this, [&] {
        if (!closed && !test::toolProcessesIn(m_work).isEmpty()) {
            closed = true;
            m_script.answers << QVariant::fromValue(Answer::Ok); // "关闭程序？"
            m_window->close();
        }
    });
    timer.start(10);
    m_script.shownMessages.clear();
    QElapsedTimer clock;
    clock.start();
    ui<Ui::FVantorclip>().CmdDo->click();
    timer.stop();

    QVERIFY(closed);
    QCOMPARE(quits, 1);
    // The question to close, and no question at the end of the run.
    QCOMPARE(m_script.shownMessages, QStringList{test::kQuitQuestion});
    QVERIFY(!m_handler->running());
    QVERIFY(test::toolProcessesIn(m_work).isEmpty());
    QVERIFY2(cell(0).startsWith(QStringLiteral("已终止！")), qPrintable(cell(0)));
    QCOMPARE(cell(1), QString());
    // No partial file anywhere, and the earlier output as it was.
    QCOMPARE(test::folderEntries(outDir()), QStringList{QStringLiteral("slow.mp4")});
    QCOMPARE(fileHash(earlier), earlierHash);
    QCOMPARE(test::folderEntries(m_work).filter(QRegularExpression(QStringLiteral("^(Head|End|List)\\."))),
             QStringList());
    QVERIFY(clock.elapsed() < 20000);
}

void TestExecuteNamesFolders::sameNameOutputsInOneRun_data()
{
    QTest::addColumn<bool>("byDate");
    QTest::addColumn<QStringList>("outputs");
    QTest::newRow("one name in two folders") << false << QStringList{"b12.mp4", "b12_1.mp4"};
    QTest::newRow("named after one date") << true << QStringList{"20210726143005.mp4", "20210726143005_1.mp4"};
}

void TestExecuteNamesFolders::sameNameOutputsInOneRun()
{
    QFETCH(bool, byDate);
    QFETCH(QStringList, outputs);
    // Two sources whose outputs get one name: neither result is lost.
    test::ClipSpec longer;
    longer.seconds = 2;
    test::ClipSpec shorter;
    shorter.seconds = 1;
    const QString a = test::makeClip(freshFolder(QStringLiteral("same_a")), QStringLiteral("b12.mp4"), longer);
    const QString b = test::makeClip(freshFolder(QStringLiteral("same_b")),
                                     byDate ? QStringLiteral("other.mp4") : QStringLiteral("b12.mp4"), shorter);
    QVERIFY(!a.isEmpty() && !b.isEmpty());
    const QDateTime date(QDate(2021, 7, 26), QTime(14, 30, 5));
    QVERIFY(platform::setFileTimes(a, date) && platform::setFileTimes(b, date));
    addRow(a);
    addRow(b);
    chooseType(Convert);
    if (byDate)
        tick(ui<Ui::PageConvert>().ChDateMod);

    execute();

    QCOMPARE(m_handler->failedRows(), 0);
    QCOMPARE(test::folderEntries(outDir()), outputs);
    QVERIFY(near(test::mediaFacts(outDir() + u'/' + outputs[0]).duration, 2));
    QVERIFY(near(test::mediaFacts(outDir() + u'/' + outputs[1]).duration, 1));
}

void TestExecuteNamesFolders::outputFolderIsTheSourceFolder_data()
{
    QTest::addColumn<QString>("job");
    QTest::addColumn<QString>("spelling"); // how the output folder names the source folder
    QTest::newRow("conversion, same spelling") << "convert"
                                               << "same";
    QTest::newRow("trim, with /./") << "trim"
                                    << "dot";
    QTest::newRow("trim, through a linked folder") << "trim"
                                                   << "link";
    QTest::newRow("middle cut, through a linked folder") << "middle"
                                                         << "link";
}

void TestExecuteNamesFolders::outputFolderIsTheSourceFolder()
{
    QFETCH(QString, job);
    QFETCH(QString, spelling);
    // a.mp4 would be written as a.mp4 over itself; a_1.mp4, the first way
    // out, is the next row's source.
    const QString src = freshFolder(QStringLiteral("same"));
    const QString a = copyInto(m_clip, src, QStringLiteral("a.mp4"));
    const QString a1 = copyInto(m_clip, src, QStringLiteral("a_1.mp4"));
    addRow(a);
    addRow(a1);
    const QByteArray hashA = fileHash(a);
    const QByteArray hashA1 = fileHash(a1);
    const QString link = m_dir.filePath(QStringLiteral("same_link"));
    QFile::remove(link);
    QVERIFY(QFile::link(src, link));
    setOutDir(spelling == u"same" ? src : spelling == u"dot" ? src + QStringLiteral("/./") : link + u'/');

    bool hint = true;
    if (job == u"convert") {
        chooseType(Convert);
        tick(ui<Ui::PageConvert>().ChComp);
        tick(ui<Ui::PageConvert>().ChCompOnly);
        hint = false;
    } else if (job == u"trim") {
        chooseTrim(QStringLiteral("500"));
    } else {
        chooseMiddleCut(QStringLiteral("500"), QStringLiteral("500"));
    }

    execute(hint);

    QCOMPARE(m_handler->failedRows(), 0);
    QCOMPARE(fileHash(a), hashA);
    QCOMPARE(fileHash(a1), hashA1);
    QCOMPARE(test::folderEntries(src), QStringList({"a.mp4", "a_1.mp4", "a_1_1.mp4", "a_2.mp4"}));
    const double wanted = job == u"convert" ? 2.0 : 1.5;
    QVERIFY(near(test::mediaFacts(src + QStringLiteral("/a_2.mp4")).duration, wanted));
    QVERIFY(near(test::mediaFacts(src + QStringLiteral("/a_1_1.mp4")).duration, wanted));
}

QTEST_MAIN(TestExecuteNamesFolders)
#include "test_execute_names_folders.moc"
