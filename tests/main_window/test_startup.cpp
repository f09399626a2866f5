#include "local_http_server.h"
#include "test_support.h"

#include "main_window/fvantorclip.h"
#include "main_window/option_pages.h"
#include "main_window/core/startup_rules.h"
#include "platform/folder_lock.h"
#include "platform/paths.h"
#include "platform/settings_store.h"
#include "shared/app_state.h"
#include "shared/ui/dialogs.h"
#include "update/install_guard.h"
#include "main_window/frame_preview.h"
#include "main_window/option_pages.h"
#include "main_window/page_fake_mtv.h"
#include "ui_fvantorclip.h"
#include "ui_page_fake_mtv.h"
#include "dialog_texts.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QSignalSpy>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QApplication>
#include <QHeaderView>
#include <QScopeGuard>
#include <QLabel>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

#include <atomic>
#include <thread>

#include <sys/stat.h>

using namespace vtr;

Q_DECLARE_METATYPE(vtr::platform::FolderCheck)

class TestStartup : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_home;
    ui::DialogScript m_script;

    QString programData() const { return m_home.filePath(QStringLiteral("ProgramData")); }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_home.isValid());
        qputenv("XDG_CONFIG_HOME", m_home.filePath(QStringLiteral("config")).toUtf8());
        qputenv("XDG_DATA_HOME", m_home.filePath(QStringLiteral("data")).toUtf8());
        qputenv("XDG_CACHE_HOME", m_home.filePath(QStringLiteral("cache")).toUtf8());
        qputenv("ProgramData", programData().toUtf8());
        platform::setInstallDirOverride(test::appDir());
        ui::Dialogs::setScript(&m_script);
    }

    void init()
    {
        m_script = {};
        appState() = {};
        // No server answers here unless a test starts one.
        platform::writeSetting(QStringLiteral("DownloadBaseUrl"), QStringLiteral("http://127.0.0.1:9/downs/"));
    }

    void workFolderRule_data()
    {
        QTest::addColumn<QString>("install");
        QTest::addColumn<QString>("programData");
        QTest::addColumn<bool>("has");
        QTest::addColumn<QString>("expected");
        QTest::newRow("under ProgramData") << "/opt/Tools/Cutter"
                                           << "/var/pd" << true << "/var/pd/Cutter";
        QTest::newRow("trailing separators") << "/opt/Tools/Cutter/"
                                             << "/var/pd/" << true << "/var/pd/Cutter";
        QTest::newRow("no ProgramData") << "/opt/Tools/Cutter"
                                        << "" << false << "/opt/Tools/Cutter";
        QTest::newRow("install at the root") << "/"
                                             << "/var/pd" << true << "/var/pd";
    }
    void workFolderRule()
    {
        QFETCH(QString, install);
        QFETCH(QString, programData);
        QFETCH(bool, has);
        QFETCH(QString, expected);
        QCOMPARE(workDirFor(install, programData, has), expected);
    }

    void fontLists_data()
    {
        QTest::addColumn<QStringList>("all");
        QTest::addColumn<QStringList>("chinese");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<int>("selected");
        QTest::newRow("non-Latin names kept, @ and Latin left out")
            << QStringList{"Arial", "@宋体", "宋体", "微软雅黑", "Noto Sans CJK SC"} << QStringList{}
            << QStringList{"宋体", "微软雅黑"} << 1;
        QTest::newRow("only Latin names: the Chinese families instead")
            << QStringList{"DejaVu Sans", "Noto Sans CJK SC", "Noto Serif CJK SC"}
            << QStringList{"Noto Serif CJK SC", "Noto Sans CJK SC"}
            << QStringList{"Noto Serif CJK SC", "Noto Sans CJK SC"} << 1;
        QTest::newRow("nothing at all") << QStringList{"Arial"} << QStringList{} << QStringList{} << 0;
    }
    void fontLists()
    {
        QFETCH(QStringList, all);
        QFETCH(QStringList, chinese);
        QFETCH(QStringList, expected);
        QFETCH(int, selected);
        const QStringList names = fontListNames(all, chinese);
        QCOMPARE(names, expected);
        QCOMPARE(preferredFontIndex(names), selected);
    }

    void loadFixesFoldersAndCopiesTheTool()
    {
        FVantorclip w;
        QVERIFY(w.load());
        w.finishStartup();
        w.waitForAccelerationTest();
        const QString workDir = programData() + QStringLiteral("/Vantorclip");
        QCOMPARE(appState().workDir, workDir);
        QVERIFY(QFileInfo(workDir).isDir());
        QCOMPARE(QFileInfo(workDir).permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup),
                 QFileDevice::Permissions());
        for (const QString &tool : {kToolExe, kToolExe64}) {
            const QFileInfo copy(workDir + u'/' + tool);
            QVERIFY2(copy.isExecutable(), qPrintable(tool));
            QCOMPARE(copy.size(), QFileInfo(test::ffmpegPath()).size());
        }
        QCOMPARE(w.ui()->LOutDir->text(), workDir);
        QCOMPARE(w.ui()->LInDir->text(), test::appDir());
        QVERIFY(!appState().tempDrive.isEmpty());
        // The temporary folder is the user's own, never a fixed name in a shared folder.
        QCOMPARE(appState().tempDir, privateTempFolder(appState().tempDrive, platform::currentUserId()));
        QCOMPARE(platform::checkPrivateDir(appState().tempDir), platform::FolderCheck::Private);
        const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup
                                                | QFileDevice::ReadOther | QFileDevice::WriteOther
                                                | QFileDevice::ExeOther;
        QCOMPARE(QFileInfo(appState().tempDir).permissions() & others, QFileDevice::Permissions());
        QVERIFY(appState().assTemplate.contains(QStringLiteral("{subtitletext}")));
        QVERIFY(appState().mediaFilter.endsWith(QStringLiteral("|其他文件(慎用，可能出错或无结果)|*.*")));

        QTableWidget *grid = w.ui()->MSF;
        QCOMPARE(grid->columnCount(), 7);
        QCOMPARE(grid->rowCount(), 0);
        QStringList header;
        for (int c = 0; c < 7; ++c)
            header << grid->horizontalHeaderItem(c)->text();
        QCOMPARE(header, gridHeader());
        QVERIFY(!w.ui()->CmdUpdate->isEnabled()); // the server is down
        QVERIFY(m_script.shownMessages.isEmpty());
    }

    // A work folder that another user could write to, or that is not a plain
    // folder of the user's, is refused: the program says why and ends
    // before it copies or runs anything there.
    void unsafeWorkFolderIsRefused_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<platform::FolderCheck>("check");
        QTest::newRow("writable by everybody") << "777" << platform::FolderCheck::OpenToOthers;
        QTest::newRow("writable by the group") << "775" << platform::FolderCheck::OpenToOthers;
        QTest::newRow("link to a private folder") << "link" << platform::FolderCheck::Link;
        QTest::newRow("a file in its place") << "file" << platform::FolderCheck::NotAFolder;
    }
    void unsafeWorkFolderIsRefused()
    {
        QFETCH(QString, setup);
        QFETCH(platform::FolderCheck, check);
        const QString workDir = programData() + QStringLiteral("/Vantorclip");
        const QString target = m_home.filePath(QStringLiteral("elsewhere"));
        QDir(workDir).removeRecursively();
        QFile::remove(workDir);
        QDir(target).removeRecursively();
        QVERIFY(QDir().mkpath(programData()));
        if (setup == u"link") {
            QVERIFY(QDir().mkpath(target));
            QVERIFY(QFile::link(target, workDir));
        } else if (setup == u"file") {
            QFile f(workDir);
            QVERIFY(f.open(QIODevice::WriteOnly));
        } else {
            QVERIFY(QDir().mkpath(workDir));
            QVERIFY(::chmod(QFile::encodeName(workDir).constData(), setup.toUInt(nullptr, 8)) == 0);
        }

        int status = 0;
        {
            FVantorclip w;
            QVERIFY(!w.load());
            status = w.refusedStartStatus();
        }
        QCOMPARE(m_script.shownMessages, QStringList{workFolderRefusedText(workDir, check)});
        QVERIFY(appState().workDir.isEmpty());
        // Nothing was copied into the folder or through the link.
        QVERIFY(!QFileInfo::exists(workDir + u'/' + kToolExe));
        QVERIFY(!QFileInfo::exists(target + u'/' + kToolExe));

        // A private folder in its place is taken again at the next start.
        QFile::remove(workDir);
        QDir(workDir).removeRecursively();
        m_script = {};
        FVantorclip w;
        QVERIFY(w.load());
        QCOMPARE(appState().workDir, workDir);
        QVERIFY(m_script.shownMessages.isEmpty());
        // A start that failed ends the program with a non-zero status.
        QVERIFY(status != 0);
    }

    void unsafeTempFolderIsRefused()
    {
        {
            FVantorclip w;
            QVERIFY(w.load());
            w.finishStartup();
        }
        const QString tempDir = appState().tempDir;
        QVERIFY(!tempDir.isEmpty());
        QVERIFY(QDir(tempDir).removeRecursively());
        // Someone else's folder of that name in the shared place, open to all.
        QVERIFY(QDir().mkpath(tempDir));
        QVERIFY(::chmod(QFile::encodeName(tempDir).constData(), 0777) == 0);

        appState() = {};
        FVantorclip w;
        QVERIFY(w.load()); // only the special merge needs it: the program goes on
        QCOMPARE(m_script.shownMessages,
                 QStringList{tempFolderRefusedText(tempDir, platform::FolderCheck::OpenToOthers)});
        QVERIFY(appState().tempDir.isEmpty());
        QVERIFY(QDir(tempDir).removeRecursively());
    }

    void secondCopyIsRefused_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("otherEnds");
        QTest::newRow("OK ends the running copy") << int(ui::Answer::Ok) << true;
        QTest::newRow("Cancel leaves it") << int(ui::Answer::Cancel) << false;
    }
    void secondCopyIsRefused()
    {
        QFETCH(int, answer);
        QFETCH(bool, otherEnds);
        // Another process with this program's file name.
        QTemporaryDir dir;
        const QString fake = dir.filePath(platform::programFileName());
        QVERIFY(QFile::copy(QStandardPaths::findExecutable(QStringLiteral("sleep")), fake));
        QFile::setPermissions(fake, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        QProcess other;
        other.start(fake, {QStringLiteral("30")});
        QVERIFY(other.waitForStarted());

        m_script.answers = {QVariant::fromValue(ui::Answer(answer))};
        FVantorclip w;
        QVERIFY(!w.load());
        QCOMPARE(w.refusedStartStatus(), 0); // the user's answer, not a failure
        QCOMPARE(m_script.shownMessages, QStringList{QStringLiteral("禁止重复运行！\r\n要强制终止正在运行的程序吗？")});
        QCOMPARE(other.waitForFinished(3000), otherEnds);
        if (!otherEnds) {
            other.kill();
            other.waitForFinished();
        }
    }

    // An updater inside its swap holds the install folder's lock. Whichever
    // of the start's two waits for it runs out (before the folders are
    // fixed, or later, before a leftover updater is ended: an updater that
    // took the lock in between), the start says so and ends instead of
    // opening the window over a half-swapped install.
    void waitForTheUpdaterRunsOut_data()
    {
        QTest::addColumn<bool>("afterFirstWait");
        QTest::newRow("held from the start") << false;
        QTest::newRow("taken between the two waits") << true;
    }
    void waitForTheUpdaterRunsOut()
    {
        QFETCH(bool, afterFirstWait);
        const QString name = QStringLiteral("Swapping install");
        const QString install = m_home.filePath(name);
        QVERIFY(QDir().mkpath(install));
        platform::setInstallDirOverride(install);
        const auto restore = qScopeGuard([] { platform::setInstallDirOverride(test::appDir()); });
        // The start makes its work folder between the two waits.
        const QString workDir = programData() + u'/' + name;
        QDir(workDir).removeRecursively();

        // The updater takes the lock at once, or when the start reaches its
        // second wait (its work folder made by then).
        std::atomic_bool takeNow = !afterFirstWait;
        std::atomic_bool took = false;
        std::atomic_bool done = false;
        std::thread updater([&] {
            while (!takeNow && !done)
                QThread::usleep(100);
            const platform::FolderLock lock = platform::FolderLock::take(install, 0);
            took = lock.held();
            while (!done)
                QThread::msleep(5);
        });
        const auto join = qScopeGuard([&] {
            done = true;
            updater.join();
        });
        const auto waitUntilTaken = [&took] {
            QElapsedTimer clock;
            clock.start();
            while (!took && clock.elapsed() < 5000)
                QThread::msleep(1);
        };
        if (!afterFirstWait)
            waitUntilTaken();

        bool loaded = true;
        bool folderAtSecondWait = false;
        {
            FVantorclip w;
            w.setUpdateLockWait(2000);
            if (afterFirstWait) {
                w.setBeforeSecondUpdateWait([&] {
                    folderAtSecondWait = QFileInfo::exists(workDir);
                    takeNow = true;
                    waitUntilTaken();
                });
            }
            loaded = w.load();
        }
        QVERIFY(took);
        QVERIFY(!loaded);
        QCOMPARE(m_script.shownMessages, QStringList{updateStillRunningText()});
        QCOMPARE(QFileInfo::exists(workDir), afterFirstWait);
        QCOMPARE(folderAtSecondWait, afterFirstWait);
    }

    // An update journal the start cannot act on (here one cut short): set
    // aside and said once when nothing of a swap lies beside it; beside a
    // swap's backup the install may be a mix, so every start says where it
    // stands and ends, leaving it as it is.
    // Where it stands, the message says how to make the install whole: with
    // the update archive in the folder, or else with one downloaded again
    // from the download folder.
    void unusableUpdateJournal_data()
    {
        QTest::addColumn<bool>("leftovers");
        QTest::addColumn<bool>("archive");
        QTest::newRow("alone: set aside, said once") << false << false;
        QTest::newRow("beside a backup: every start ends") << true << false;
        QTest::newRow("beside a backup, the archive at hand") << true << true;
    }
    void unusableUpdateJournal()
    {
        QFETCH(bool, leftovers);
        QFETCH(bool, archive);
        QTemporaryDir install;
        QVERIFY(test::writeFileBytes(install.filePath(QStringLiteral(".VtrUpdate-journal")), "{\"journal\": \"cut"));
        if (leftovers)
            QVERIFY(test::writeFileBytes(install.filePath(QStringLiteral(".VtrUpdate-backup/a")), "old a"));
        if (archive)
            QVERIFY(test::writeFileBytes(install.filePath(QStringLiteral("Vantorclip.rar")), "update"));
        const auto before = test::treeContents(install.path());
        platform::setInstallDirOverride(install.path());
        const auto restore = qScopeGuard([] { platform::setInstallDirOverride(test::appDir()); });
        const QString refused =
            archive
                ? test::unsettledUpdateText(install.path())
                : test::unsettledUpdateTextWithoutArchive(install.path(), QStringLiteral("http://127.0.0.1:9/downs/"));
        for (int start = 0; start < 2; ++start) {
            m_script = {};
            FVantorclip w;
            QCOMPARE(w.load(), !leftovers);
            w.setAskBeforeClose(false);
            if (leftovers)
                QCOMPARE(m_script.shownMessages, QStringList{refused});
            else
                QCOMPARE(m_script.shownMessages,
                         start == 0 ? QStringList{test::journalSetAsideText(install.path())} : QStringList{});
        }
        if (leftovers)
            QCOMPARE(test::treeContents(install.path()), before);
        else
            QVERIFY(QFileInfo::exists(install.filePath(QStringLiteral(".VtrUpdate-journal-rejected"))));
    }

    void versionCheck_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<bool>("offered");
        QTest::newRow("same version") << QByteArray("  072  \r\nnotes\r\n") << false;
        QTest::newRow("newer version") << QByteArray("073\r\n") << true;
        QTest::newRow("other text") << QByteArray("72") << true;
        QTest::newRow("web page answered with 200") << QByteArray("<html><body>Login</body></html>") << false;
    }
    void versionCheck()
    {
        QFETCH(QByteArray, file);
        QFETCH(bool, offered);
        test::LocalHttpServer server;
        QVERIFY(server.listen());
        server.setFile(QStringLiteral("/downs/Vantorclip.txt"), file);
        platform::writeSetting(QStringLiteral("DownloadBaseUrl"), server.baseUrl());
        FVantorclip w;
        QVERIFY(w.load());
        w.finishStartup();
        QCOMPARE(server.requestCount(QStringLiteral("/downs/Vantorclip.txt")), 1);
        QCOMPARE(w.ui()->CmdUpdate->isEnabled(), offered);
        QVERIFY(!QFileInfo::exists(appState().workDir + QStringLiteral("/Vantorclip.txt")));
    }

    void silentServerDoesNotHoldUpStartup()
    {
        // What a start costs here when the server refuses at once, then with a
        // server that accepts and never answers: the difference is the time-out.
        QElapsedTimer t;
        t.start();
        {
            FVantorclip w;
            QVERIFY(w.load());
            w.finishStartup();
        }
        const qint64 baseline = t.elapsed();

        test::LocalHttpServer server;
        QVERIFY(server.listen());
        server.setSilent(QStringLiteral("/downs/Vantorclip.txt"));
        platform::writeSetting(QStringLiteral("DownloadBaseUrl"), server.baseUrl());
        t.restart();
        FVantorclip w;
        QVERIFY(w.load());
        w.finishStartup();
        const qint64 silent = t.elapsed();
        QVERIFY2(silent - baseline < 12000,
                 qPrintable(QStringLiteral("%1 ms against %2 ms").arg(silent).arg(baseline)));
        QCOMPARE(server.requestCount(QStringLiteral("/downs/Vantorclip.txt")), 1);
        QVERIFY(!w.ui()->CmdUpdate->isEnabled());
    }

    // The window is painted before the first-run acceleration test runs; the
    // accelerator boxes stay disabled until it has ended, and its result is
    // the same as when it ran before the window showed. A stored choice is
    // restored before the first paint.
    void acceleratorTestAfterTheFirstPaint_data()
    {
        QTest::addColumn<bool>("stored");
        QTest::newRow("first run") << false;
        QTest::newRow("stored accelerator") << true;
    }
    void acceleratorTestAfterTheFirstPaint()
    {
        QFETCH(bool, stored);
        for (const char *key : {"Accelerate", "AccIndex", "Accs"})
            platform::removeSetting(QString::fromLatin1(key));
        if (stored) {
            platform::writeSetting(QStringLiteral("Accelerate"), QStringLiteral("1"));
            platform::writeSetting(QStringLiteral("Accs"), QStringLiteral("Intel显卡硬件加速\r\n"));
        }
        // A tool that notes its start and takes a while: an encode that fails.
        QTemporaryDir install;
        const QString marker = install.filePath(QStringLiteral("ran"));
        {
            QFile tool(install.filePath(QStringLiteral("VtrMediaTool.dll")));
            QVERIFY(tool.open(QIODevice::WriteOnly));
            tool.write("#!/bin/sh\necho x >> '" + QFile::encodeName(marker) + "'\nsleep 0.5\nexit 1\n");
        }
        QVERIFY(QFile::copy(test::appDir() + QStringLiteral("/Accelerate.dll"),
                            install.filePath(QStringLiteral("Accelerate.dll"))));
        platform::setInstallDirOverride(install.path());

        FVantorclip w;
        QVERIFY(w.load());
        QCOMPARE(w.ui()->ChSpeed->isEnabled(), stored);
        QCOMPARE(w.ui()->CmbAcc->count(), stored ? 1 : 0);
        bool ranBeforePaint = true;
        connect(&w, &FVantorclip::firstPainted, this, [&] { ranBeforePaint = QFileInfo::exists(marker); });
        QSignalSpy settled(&w, &FVantorclip::accelerationSettled);
        QSignalSpy painted(&w, &FVantorclip::firstPainted);
        w.show();
        QTRY_COMPARE(painted.count(), 1);
        QVERIFY(!ranBeforePaint);
        QTRY_VERIFY(w.accelerationTestRunning() || settled.count() > 0 || stored);
        if (!stored) {
            QVERIFY(w.accelerationTestRunning());
            QVERIFY(!w.ui()->ChSpeed->isEnabled());
            QVERIFY(!w.ui()->CmbAcc->isEnabled());
            QVERIFY(settled.wait(30000));
            QCOMPARE(QFile(marker).size(), qint64(4)); // two test encodes
            QVERIFY(!w.ui()->ChSpeed->isEnabled());
            QCOMPARE(w.ui()->CmbAcc->count(), 0);
            QVERIFY(!platform::readSetting(QStringLiteral("Accelerate")).isValid());
        } else {
            QTest::qWait(200);
            QCOMPARE(settled.count(), 0);
            QVERIFY(!QFileInfo::exists(marker));
            QVERIFY(w.ui()->ChSpeed->isEnabled());
        }
        // The rest of the start-up ran after the paint as well.
        QTRY_VERIFY(QFileInfo(appState().workDir + u'/' + kToolExe).isExecutable());
        QVERIFY(w.findChild<QComboBox *>(QStringLiteral("CmbFontsize"))->count() > 0);
        w.setAskBeforeClose(false);
        platform::setInstallDirOverride(test::appDir());
    }

    // The pages of the tabs not shown at start are laid out after the first
    // paint, and the window looks as it did when every page was laid out
    // before it showed: laying them out changes its size in no way, and each
    // page fills its tab.
    void otherPagesLaidOutAfterTheFirstPaint()
    {
        FVantorclip w;
        QVERIFY(w.load());
        bool laidOutAtPaint = true;
        QSize atPaint, afterLayout;
        connect(&w, &FVantorclip::firstPainted, &w, [&] {
            laidOutAtPaint = w.ui()->Page4->layout() != nullptr;
            atPaint = w.size();
            w.pages()->layOutAllPages();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            w.layout()->activate();
            afterLayout = w.size();
        });
        w.show();
        QTRY_VERIFY(atPaint.isValid());
        QVERIFY(!laidOutAtPaint);
        QCOMPARE(afterLayout, atPaint);

        QTabWidget *tabs = w.ui()->SSTab1;
        for (int i = 0; i < tabs->count(); ++i) {
            tabs->setTabEnabled(i, true);
            tabs->setCurrentIndex(i);
            QTest::qWait(10);
            const QWidget *page = tabs->currentWidget()->findChild<QWidget *>(QString(), Qt::FindDirectChildrenOnly);
            QVERIFY(page && page->isVisible());
            QCOMPARE(page->geometry(), tabs->currentWidget()->contentsRect().marginsRemoved({4, 4, 4, 4}));
        }
        w.setAskBeforeClose(false);
    }

    void gridColumnsFitTheirTexts()
    {
        FVantorclip w;
        QVERIFY(w.load());
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QTableWidget *grid = w.ui()->MSF;
        QHeaderView *header = grid->horizontalHeader();
        const QFontMetrics metrics = grid->fontMetrics();
        // Caption and a usual value of each column fit ("类型" and "mp4" were cut to "m…").
        const QStringList values{
            {}, QStringLiteral("webm"), {}, QStringLiteral("1920"), QStringLiteral("1080"), QStringLiteral("3600"), {}};
        for (int c = 0; c < grid->columnCount(); ++c) {
            QVERIFY2(grid->columnWidth(c) >= header->sectionSizeHint(c), qPrintable(gridHeader()[c]));
            QVERIFY2(grid->columnWidth(c) > metrics.horizontalAdvance(values[c]) + 6, qPrintable(gridHeader()[c]));
        }
        // The status column reaches the right edge of the grid.
        const int last = grid->columnCount() - 1;
        QTRY_COMPARE(header->sectionViewportPosition(last) + header->sectionSize(last), grid->viewport()->width());
    }

    // Every caption of the window and of each job type's page, and every tab
    // text, gets at least the width it needs ("仅提取音频存为mp3" was cut to
    // "仅提取音频存为mp"), in the usual font and in a larger one. Not
    // captions: the folder labels (paths of any length) and the two font
    // previews, which show a sample at the size the user picks.
    void noCaptionIsCut_data()
    {
        QTest::addColumn<int>("larger");
        QTest::newRow("usual font") << 0;
        QTest::newRow("larger font") << 3;
    }

    void noCaptionIsCut()
    {
        QFETCH(int, larger);
        const QFont usual = QApplication::font();
        QFont font = usual;
        font.setPointSizeF(usual.pointSizeF() + larger);
        QApplication::setFont(font);
        const auto restore = qScopeGuard([&usual] { QApplication::setFont(usual); });
        FVantorclip w;
        QVERIFY(w.load());
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        const QList<const QWidget *> notCaptions{w.ui()->LInDir, w.ui()->LOutDir, w.framePreview()->textLabel(),
                                                 w.pages()->fakeMtv()->ui()->LPre};
        QStringList cut;
        int looked = 0;
        for (int type = 0; type < w.ui()->CmbType->count(); ++type) {
            w.ui()->CmbType->setCurrentIndex(type);
            QTest::qWait(20); // the window's width follows the job type
            for (const QWidget *c : w.findChildren<QWidget *>()) {
                if (!c->isVisible() || notCaptions.contains(c))
                    continue;
                QString text;
                if (const auto *label = qobject_cast<const QLabel *>(c); label && !label->wordWrap())
                    text = label->text();
                else if (const auto *button = qobject_cast<const QAbstractButton *>(c))
                    text = button->text();
                if (text.isEmpty())
                    continue;
                ++looked;
                if (c->width() < c->sizeHint().width())
                    cut += QStringLiteral("%1 (%2): %3 < %4")
                               .arg(text, c->objectName())
                               .arg(c->width())
                               .arg(c->sizeHint().width());
            }
            const QTabBar *tabs = w.ui()->SSTab1->tabBar();
            for (int i = 0; i < tabs->count(); ++i) {
                if (tabs->tabRect(i).width() < tabs->fontMetrics().horizontalAdvance(tabs->tabText(i)))
                    cut += tabs->tabText(i);
            }
        }
        QVERIFY(looked > 100);
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(u'\n')));
    }

    void closingAsksFirst()
    {
        FVantorclip w;
        m_script.answers = {QVariant::fromValue(ui::Answer::Cancel)};
        QCloseEvent refused;
        QCoreApplication::sendEvent(&w, &refused);
        QVERIFY(!refused.isAccepted());
        QCOMPARE(m_script.shownMessages, QStringList{test::kQuitQuestion});
    }
};

QTEST_MAIN(TestStartup)
#include "test_startup.moc"
