/*
 * Runs the update downloads with their progress window against a local HTTP server, then checks
 * the saved files, the window and the end of the program. Before each test, init fills
 * DownloadHooks. They hold a verifier for a signing key made here, an endProgram that counts
 * instead of ending, and a windowShown callback. That callback records the window's title, flags,
 * button and progress, and wires up each DrellsDL. setDownloadHooks installs the hooks and cleanup
 * removes them. publish and fetchResource put a file and its signature file on the server.
 * fetchResource also points the shared AppState at the server and puts it back afterwards.
 */
#include "local_http_server.h"
#include "signing.h"
#include "test_support.h"
#include "ui_frm_dn_load.h"
#include "shared/app_state.h"
#include "shared/ui/dialogs.h"
#include "update/drells_dl.h"
#include "update/ui/download_with_progress.h"
#include "update/ui/frm_dn_load.h"

#include <QNetworkProxy>
#include <QTemporaryDir>
#include <QTest>

using namespace vtr;
using vtr::test::LocalHttpServer;
using vtr::test::TestSigningKey;

namespace {

// Name of the setup archive, both on the server and in the save folders.
const QString kName = QStringLiteral("Vantorclip_Setup.rar");
// The start of a program of this system (the media tool must be one).
const QByteArray kElfHead = QByteArrayLiteral("\x7f"
                                              "ELF\x02\x01\x01");

// What the window showed, gathered while it was open.
struct Watch {
    QString caption;
    bool topmost = false;
    // Starts true, so the test passes only if the disabled button is really seen.
    bool downloadButtonEnabled = true;
    // Progress bar value each time a download object is made, one entry per download.
    QList<int> barAtStart;
    QString labelAtEnd;
    // How many times endProgram ran in place of ending the process.
    int endCalls = 0;
};

} // namespace

class TestDownloadWithProgress : public QObject {
    Q_OBJECT

private:
    TestSigningKey m_key;
    DownloadHooks m_hooks;
    Watch m_watch;
    // Optional extra step for a test, run when a download object is made, e.g. to press cancel
    // mid-transfer; init resets it.
    std::function<void(frmDnLoad &, DrellsDL *)> m_duringDownload;

    // The media tool is served as VirOduro.dll but saved as VtrMediaTool.dll; the setup archive
    // keeps kName.
    static QString resourceSavedAs(bool tool) { return tool ? QStringLiteral("VtrMediaTool.dll") : kName; }

    // Publishes the media tool (tool) or the setup archive signed for a
    // release, and fetches it the program's way into folder (the install
    // folder, or the desktop).
    bool fetchResource(bool tool, const QString &folder, const QByteArray &body, const QString &version)
    {
        LocalHttpServer server;
        if (!server.listen())
            return false;
        const QString served = tool ? QStringLiteral("VirOduro.dll") : kName;
        server.setFile("/downs/" + served, body);
        server.setFile("/downs/" + served + kSignatureSuffix, m_key.signatureFile(served, body, version));
        AppState &app = appState();
        // AppState is copied whole and put back after the download, so the changed base URL and
        // folder don't reach other tests.
        const AppState before = app;
        app.downloadBaseUrl = server.baseUrl();
        (tool ? app.installDir : app.desktopDir) = folder;
        const bool arrived = tool ? downloadToolResource(nullptr) : downloadSetupArchive(nullptr);
        app = before;
        return arrived;
    }

    void publish(LocalHttpServer &server, const QByteArray &body)
    {
        server.setFile("/downs/" + kName, body);
        server.setFile("/downs/" + kName + kSignatureSuffix, m_key.signatureFile(kName, body));
    }

private Q_SLOTS:
    void initTestCase()
    {
        QNetworkProxyFactory::setUseSystemConfiguration(false);
        QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy);
    }

    void init()
    {
        m_watch = {};
        m_duringDownload = {};
        m_hooks = {};
        m_hooks.verifier = m_key.verifier();
        // Counts the end of the program instead of ending the test process.
        m_hooks.endProgram = [this] { ++m_watch.endCalls; };
        m_hooks.windowShown = [this](frmDnLoad &window) {
            m_watch.caption = window.windowTitle();
            m_watch.topmost = window.windowFlags().testFlag(Qt::WindowStaysOnTopHint);
            m_watch.downloadButtonEnabled = window.ui()->CmdDL->isEnabled();
            // Each new DrellsDL is wired here. The bar is read when the download starts, and the
            // label when it finishes or crashes.
            QObject::connect(&window, &frmDnLoad::downloadObjectMade, &window, [this, &window](DrellsDL *dl) {
                m_watch.barAtStart.append(window.ui()->ProgressBar1->value());
                const auto atEnd = [this, &window] { m_watch.labelAtEnd = window.ui()->Label1->text(); };
                QObject::connect(dl, &DrellsDL::drellDLDone, &window, atEnd);
                QObject::connect(dl, &DrellsDL::drellDLCrash, &window, atEnd);
                if (m_duringDownload)
                    m_duringDownload(window, dl);
            });
        };
        setDownloadHooks(&m_hooks);
    }

    void cleanup() { setDownloadHooks(nullptr); }

    void completeDownload()
    {
        LocalHttpServer server;
        QVERIFY(server.listen());
        const QByteArray body(300000, 's');
        publish(server, body);
        QTemporaryDir dir;
        const QString target = dir.filePath(kName);
        // The assignment goes through DownloadCaption()'s result, and the window later shows this
        // text as its title.
        DownloadCaption() = QStringLiteral("Vantorclip....资源文件下载中...");
        ui::DialogScript script;
        // The script collects messages in shownMessages, so the test can check that none were
        // shown.
        ui::Dialogs::setScript(&script);

        QVERIFY(DownloadWithProgress(server.baseUrl() + kName, target));
        ui::Dialogs::setScript(nullptr);
        QCOMPARE(test::fileBytes(target), body);
        QCOMPARE(m_watch.caption, QStringLiteral("Vantorclip....资源文件下载中..."));
        QVERIFY(m_watch.topmost);
        QVERIFY(!m_watch.downloadButtonEnabled);
        QCOMPARE(m_watch.labelAtEnd, QStringLiteral("下载完毕！"));
        QVERIFY(script.shownMessages.isEmpty());
        QCOMPARE(m_watch.endCalls, 0);
    }

    // A failed download says nothing itself; the caller reports it.
    void failedDownloadIsQuiet_data()
    {
        QTest::addColumn<bool>("signedButMissing");
        QTest::newRow("unsigned") << false;
        QTest::newRow("signed, but the file is missing") << true;
    }

    void failedDownloadIsQuiet()
    {
        QFETCH(bool, signedButMissing);
        LocalHttpServer server;
        QVERIFY(server.listen());
        // Only the signature is published; the archive itself is not on the server.
        if (signedButMissing)
            server.setFile("/downs/" + kName + kSignatureSuffix, m_key.signatureFile(kName, "x"));
        QTemporaryDir dir;
        // The existing file must survive the failed download unchanged, with nothing new beside
        // it.
        QVERIFY(test::writeFileBytes(dir.filePath(kName), "old"));
        ui::DialogScript script;
        ui::Dialogs::setScript(&script);
        QVERIFY(!DownloadWithProgress(server.baseUrl() + kName, dir.filePath(kName)));
        ui::Dialogs::setScript(nullptr);
        QVERIFY(script.shownMessages.isEmpty());
        QCOMPARE(test::fileBytes(dir.filePath(kName)), QByteArray("old"));
        QCOMPARE(test::folderEntries(dir.path()), QStringList{kName});
    }

    // "取消" stops the transfer, removes the unfinished file before the
    // program ends, and ends it.
    void cancelEndsTheProgram()
    {
        LocalHttpServer server;
        QVERIFY(server.listen());
        // 16 MiB leaves time for progress signals before the transfer ends.
        const QByteArray body(16 * 1024 * 1024, 'c');
        publish(server, body);
        QTemporaryDir dir;
        const QString target = dir.filePath(kName);
        QVERIFY(test::writeFileBytes(target, "old"));
        QStringList entriesAtEnd;
        m_hooks.endProgram = [&] {
            ++m_watch.endCalls;
            // The folder is listed when the program would end, to show the unfinished file is
            // already gone by then.
            entriesAtEnd = test::folderEntries(dir.path());
        };
        // Presses cancel once, on the first progress signal, through a single-shot connection.
        m_duringDownload = [](frmDnLoad &window, DrellsDL *dl) {
            QObject::connect(
                dl, &DrellsDL::drellDLProg, &window,
                [&window] {
                    if (window.ui()->cmdCancel->isEnabled())
                        window.ui()->cmdCancel->click();
                },
                Qt::SingleShotConnection);
        };

        QVERIFY(!DownloadWithProgress(server.baseUrl() + kName, target));
        QCOMPARE(m_watch.endCalls, 1);
        QCOMPARE(entriesAtEnd, QStringList{kName});
        QCOMPARE(test::fileBytes(target), QByteArray("old"));
        QCOMPARE(m_watch.labelAtEnd, QStringLiteral("成功取消下载！"));
    }

    void twoInARow()
    {
        LocalHttpServer server;
        QVERIFY(server.listen());
        publish(server, "first");
        QTemporaryDir dir;
        QVERIFY(DownloadWithProgress(server.baseUrl() + kName, dir.filePath("a.rar")));
        QCOMPARE(test::fileBytes(dir.filePath("a.rar")), QByteArray("first"));
        publish(server, "second, longer");
        QVERIFY(DownloadWithProgress(server.baseUrl() + kName, dir.filePath("a.rar")));
        QCOMPARE(test::fileBytes(dir.filePath("a.rar")), QByteArray("second, longer"));
        // Each download starts with the bar at 0, so the second does not carry over the first's
        // full bar.
        QCOMPARE(m_watch.barAtStart, (QList<int>{0, 0}));
    }

    // A local path is saved exactly as given: marks that mean something in
    // a URL ("?", "#", "%", "&") are plain characters of a folder or file
    // name, and a file beside the folder that shares its first part stays.
    void localPathsAreNeverCut_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("file");
        QTest::newRow("? in the folder") << "in?st" << kName;
        QTest::newRow("# in the folder") << "in#st" << kName;
        QTest::newRow("% in the folder") << "in%st" << kName;
        QTest::newRow("%3F in the folder") << "in%3Fst" << kName;
        QTest::newRow("& in the folder") << "in&st" << kName;
        QTest::newRow("? and = in the file") << "install"
                                             << "a.rar?x=1";
        QTest::newRow("two ? in the folder") << "in?s?t" << kName;
    }

    void localPathsAreNeverCut()
    {
        QFETCH(QString, folder);
        QFETCH(QString, file);
        LocalHttpServer server;
        QVERIFY(server.listen());
        const QByteArray body(200000, 'p');
        publish(server, body);
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkdir(folder));
        // "in" is the folder name cut at its mark. This file must stay untouched, which shows the
        // path was not cut at "?", "#", "%" or "&".
        QVERIFY(test::writeFileBytes(dir.filePath("in"), "unrelated"));

        const QString target = dir.filePath(folder + "/" + file);
        QVERIFY(DownloadWithProgress(server.baseUrl() + kName, target));
        QCOMPARE(test::fileBytes(target), body);
        QCOMPARE(test::folderEntries(dir.filePath(folder)), QStringList{file});
        QCOMPARE(test::fileBytes(dir.filePath("in")), QByteArray("unrelated"));
        QCOMPARE(test::folderEntries(dir.path()), (QStringList{"in", folder}));
    }

    // The media tool and the setup archive land in the install and the
    // desktop folder whatever their names hold.
    void resourcesIntoFoldersWithMarks_data()
    {
        QTest::addColumn<bool>("tool");
        QTest::addColumn<QString>("folder");
        for (const QString &mark : QStringList{"?", "#", "%", "&"}) {
            QTest::addRow("media tool, install folder with %s", qPrintable(mark)) << true << "in" + mark + "st";
            QTest::addRow("setup archive, desktop with %s", qPrintable(mark)) << false << "in" + mark + "st";
        }
    }

    void resourcesIntoFoldersWithMarks()
    {
        QFETCH(bool, tool);
        QFETCH(QString, folder);
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkdir(folder));
        QVERIFY(test::writeFileBytes(dir.filePath("in"), "unrelated"));
        const QByteArray body = kElfHead + QByteArray(100000, 't');

        QVERIFY(fetchResource(tool, dir.filePath(folder), body, kBuiltinVersion));
        QCOMPARE(test::fileBytes(dir.filePath(folder + "/" + resourceSavedAs(tool))), body);
        QCOMPARE(test::fileBytes(dir.filePath("in")), QByteArray("unrelated"));
        QCOMPARE(test::folderEntries(dir.path()), (QStringList{"in", folder}));
    }

    // The media tool and the setup archive of an older release (a replayed
    // old file) are not taken; the older file stays.
    void resourcesOfAnOlderRelease_data()
    {
        QTest::addColumn<bool>("tool");
        QTest::addColumn<QString>("version");
        QTest::addColumn<bool>("arrived");
        // The media tool is taken when signed for a newer release, and the setup archive when
        // signed for this one. Both refuse an older release.
        QTest::newRow("media tool, older") << true << "071" << false;
        QTest::newRow("media tool, newer") << true << "073" << true;
        QTest::newRow("setup archive, older") << false << "071" << false;
        QTest::newRow("setup archive, this release") << false << "072" << true;
    }

    void resourcesOfAnOlderRelease()
    {
        QFETCH(bool, tool);
        QFETCH(QString, version);
        QFETCH(bool, arrived);
        QTemporaryDir dir;
        const QString saved = dir.filePath(resourceSavedAs(tool));
        QVERIFY(test::writeFileBytes(saved, "old"));
        const QByteArray body = kElfHead + QByteArray(5000, 'n');

        QCOMPARE(fetchResource(tool, dir.path(), body, version), arrived);
        QCOMPARE(test::fileBytes(saved), arrived ? body : QByteArray("old"));
    }

    // The program's own keys are used when no test stands in: a file signed
    // with a key made here is not taken.
    void builtInKeysByDefault()
    {
        LocalHttpServer server;
        QVERIFY(server.listen());
        publish(server, "payload");
        m_hooks.verifier.reset();
        QTemporaryDir dir;
        QVERIFY(!DownloadWithProgress(server.baseUrl() + kName, dir.filePath(kName)));
        QVERIFY(test::folderEntries(dir.path()).isEmpty());
    }
};

QTEST_MAIN(TestDownloadWithProgress)
#include "test_download_with_progress.moc"
