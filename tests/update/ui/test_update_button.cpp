/*
 * Tests the update command behind a button, where runCmdUpdate fetches a signed archive from a
 * local HTTP server and hands it to an updater. init gives each test fresh state: a temporary
 * folder holding the install and work folders, a listening server as the download base, and
 * recording hooks for process starts, file showing, URL opening, program end and dialogs. cleanup
 * unregisters the hooks and dialog script before the next init registers new ones. Data-driven
 * rows cover folder names with URL-significant characters and several ways a download must fail.
 */
#include "local_http_server.h"
#include "signing.h"
#include "test_support.h"
#include "shared/app_state.h"
#include "shared/ui/dialogs.h"
#include "update/ui/download_with_progress.h"
#include "update/ui/frm_dn_load.h"
#include "update/ui/update_button.h"
#include "update/update_rules.h"

#include <QNetworkProxy>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

using namespace vtr;
using vtr::test::LocalHttpServer;
using vtr::test::TestSigningKey;

namespace {

// Server path of the update archive; its signature is served at the same path plus
// kSignatureSuffix.
const QString kArchivePath = QStringLiteral("/downs/Vantorclip.rar");

// One recorded startDetached call: the program, its arguments and its working folder.
struct Started {
    QString program;
    QStringList args;
    QString dir;
};

} // namespace

class TestUpdateButton : public QObject {
    Q_OBJECT

private:
    // Signs the served files and supplies the verifier the hooks use, so signatures made here pass
    // the check and others fail.
    TestSigningKey m_key;
    DownloadHooks m_hooks;
    ui::DialogScript m_script;
    QList<Started> m_started;
    QStringList m_shown;
    QStringList m_opened;
    // Counts endProgram calls; it must stay 0 whenever the update fails or the updater does not
    // start.
    int m_ends = 0;
    // Value the startDetached hook returns; updaterDoesNotStart sets it false to make the start
    // fail.
    bool m_startWorks = true;
    // Set when the download window is shown; a successful update expects the main window to be
    // hidden by then.
    bool m_windowVisibleDuringDownload = true;
    // Replaced in every init, which drops the previous test's folder.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<LocalHttpServer> m_server;
    std::unique_ptr<QWidget> m_window;
    std::unique_ptr<QPushButton> m_button;

    QString installDir() const { return m_dir->filePath("install"); }

private Q_SLOTS:
    void initTestCase()
    {
        // Requests to the local server must go direct, not through a system or application proxy.
        QNetworkProxyFactory::setUseSystemConfiguration(false);
        QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy);
    }

    void init()
    {
        m_started.clear();
        m_shown.clear();
        m_opened.clear();
        m_ends = 0;
        m_startWorks = true;
        m_windowVisibleDuringDownload = true;
        m_script = {};
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(QDir().mkpath(installDir()));
        QVERIFY(QDir().mkpath(m_dir->filePath("work")));
        m_server = std::make_unique<LocalHttpServer>();
        QVERIFY(m_server->listen());
        AppState &app = appState();
        app.installDir = installDir();
        app.workDir = m_dir->filePath("work");
        app.downloadBaseUrl = m_server->baseUrl();

        m_window = std::make_unique<QWidget>();
        // This title reaches the updater as its last argument.
        m_window->setWindowTitle(QStringLiteral("Vantorclip 072"));
        m_window->show();
        m_button = std::make_unique<QPushButton>(QStringLiteral("更新(&U)"));
        m_button->setEnabled(true);

        // Cleared first so no callback from the previous test survives.
        m_hooks = {};
        m_hooks.verifier = m_key.verifier();
        m_hooks.endProgram = [this] { ++m_ends; };
        m_hooks.startDetached = [this](const QString &p, const QStringList &a, const QString &d) {
            m_started.append({p, a, d});
            return m_startWorks;
        };
        m_hooks.showFile = [this](const QString &f) { m_shown.append(f); };
        m_hooks.openUrl = [this](const QString &u) { m_opened.append(u); };
        m_hooks.windowShown = [this](frmDnLoad &) { m_windowVisibleDuringDownload = m_window->isVisible(); };
        setDownloadHooks(&m_hooks);
        ui::Dialogs::setScript(&m_script);
    }

    void cleanup()
    {
        setDownloadHooks(nullptr);
        ui::Dialogs::setScript(nullptr);
    }

    // A disabled button only beeps: no message, no request, the window stays, nothing starts.
    void disabledButtonOnlyBeeps()
    {
        m_button->setEnabled(false);
        runCmdUpdate(m_window.get(), m_button.get());
        QCOMPARE(m_script.beeps, 1);
        QVERIFY(m_script.shownMessages.isEmpty());
        // Not even the signature is requested.
        QCOMPARE(m_server->requestCount(kArchivePath + kSignatureSuffix), 0);
        QVERIFY(m_window->isVisible());
        QVERIFY(m_started.isEmpty());
    }

    // A signed archive: shown in the file manager, handed to the updater,
    // and the program ends.
    void handsTheArchiveToTheUpdater()
    {
        const QByteArray archive = test::makeArchive({{"Vantorclip", "#!/bin/sh\n", true}});
        m_server->setFile(kArchivePath, archive);
        m_server->setFile(kArchivePath + kSignatureSuffix, m_key.signatureFile(kUpdateArchiveName, archive));

        runCmdUpdate(m_window.get(), m_button.get());
        QVERIFY(!m_windowVisibleDuringDownload);
        const QString saved = installDir() + "/Vantorclip.rar"; // the user's own install folder
        QCOMPARE(test::fileBytes(saved), archive);
        QVERIFY(QFile::exists(saved + kSignatureSuffix)); // the updater checks it again
        QCOMPARE(m_script.shownMessages, QStringList{updateReadyText()});
        QCOMPARE(m_shown, QStringList{saved});
        QCOMPARE(m_started.size(), 1);
        QCOMPARE(m_started.first().program, installDir() + "/VtrRebooter.exe");
        // Arguments in order: the saved archive, "1", the program name and the main window's
        // title.
        QCOMPARE(m_started.first().args, (QStringList{saved, "1", "Vantorclip", "Vantorclip 072"}));
        QCOMPARE(m_started.first().dir, installDir());
        QCOMPARE(m_ends, 1);
    }

    // The install and the work folder may hold any character a URL gives a
    // meaning to: the archive and its signature land in the folder itself,
    // and a file beside it whose name is the folder's first part stays.
    void updateIntoFoldersWithMarks_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<bool>("installWritable");
        // Four marks with two rows each gives eight rows; a folder is named like "in?st", whose
        // part before the mark is "in", the sibling file's name.
        for (const QString &mark : QStringList{"?", "#", "%", "&"}) {
            QTest::addRow("install folder with %s", qPrintable(mark)) << "in" + mark + "st" << true;
            QTest::addRow("work folder with %s", qPrintable(mark)) << "in" + mark + "st" << false;
        }
    }

    void updateIntoFoldersWithMarks()
    {
        QFETCH(QString, folder);
        QFETCH(bool, installWritable);
        const QByteArray archive = test::makeArchive({{"Vantorclip", "#!/bin/sh\n", true}});
        m_server->setFile(kArchivePath, archive);
        m_server->setFile(kArchivePath + kSignatureSuffix, m_key.signatureFile(kUpdateArchiveName, archive));
        const QString parent = m_dir->filePath("marks");
        const QString dir = parent + "/" + folder;
        QVERIFY(QDir().mkpath(dir));
        QVERIFY(test::writeFileBytes(parent + "/in", "unrelated"));
        AppState &app = appState();
        if (installWritable)
            app.installDir = dir;
        else
            app.workDir = dir;
        // An install folder the program cannot write to (here: one that is
        // gone; root may write anywhere) sends the archive to the work folder.
        if (!installWritable)
            app.installDir = m_dir->filePath("gone");

        runCmdUpdate(m_window.get(), m_button.get());
        const QString saved = dir + "/Vantorclip.rar";
        QCOMPARE(m_script.shownMessages, QStringList{updateReadyText()});
        QCOMPARE(test::fileBytes(saved), archive);
        // The signature saved beside the archive must still verify against the saved bytes.
        QVERIFY(m_key.verifier().verifyFile(saved, test::fileBytes(saved + kSignatureSuffix), kUpdateArchiveName));
        QCOMPARE(test::fileBytes(parent + "/in"), QByteArray("unrelated"));
        // The parent holds only the sibling file and the marked folder, so nothing was written
        // next to them.
        QCOMPARE(test::folderEntries(parent), (QStringList{"in", folder}));
        QCOMPARE(m_started.size(), 1);
        QCOMPARE(m_started.first().args.first(), saved);
        QCOMPARE(m_ends, 1);
    }

    // Anything but a signed archive that libarchive reads: the failure
    // message, no updater, nothing kept, the main window back.
    void failures_data()
    {
        QTest::addColumn<QString>("what");
        QTest::newRow("unsigned") << "unsigned";
        QTest::newRow("signed, but no archive") << "not an archive";
        QTest::newRow("missing on the server") << "missing";
        QTest::newRow("redirected to another port") << "redirected";
        QTest::newRow("signed, but its files past the cap") << "past the cap";
    }

    void failures()
    {
        // Rows pick the body below: plain text, a sparse tar whose files expand past the cap, or a
        // small valid archive.
        QFETCH(QString, what);
        // 9 GiB of holes in a tiny tar: past the 8 GiB cap.
        const QByteArray body = what == u"not an archive" ? QByteArray("plain text, signed")
                                : what == u"past the cap"
                                    ? test::makeZerosArchive("Vantorclip", qint64(9) << 30, "sparse tar")
                                    : test::makeArchive({{"a", "a"}});
        // A second server on another port; in the "redirected" row the main server points there,
        // and the download must fail although the body is served.
        LocalHttpServer elsewhere;
        QVERIFY(elsewhere.listen());
        elsewhere.setFile(kArchivePath, body);
        if (what == u"redirected")
            m_server->setRedirect(kArchivePath, elsewhere.baseUrl().toUtf8() + "Vantorclip.rar");
        else if (what != u"missing")
            m_server->setFile(kArchivePath, body);
        if (what != u"unsigned")
            m_server->setFile(kArchivePath + kSignatureSuffix, m_key.signatureFile(kUpdateArchiveName, body));
        // A stale archive is placed first; the empty install folder checked at the end shows it is
        // removed along with the failed download.
        QVERIFY(test::writeFileBytes(installDir() + "/Vantorclip.rar", "an older archive"));

        runCmdUpdate(m_window.get(), m_button.get());
        // Every failing row shows the same message.
        QCOMPARE(m_script.shownMessages, QStringList{"更新升级文件包下载失败，请稍后重试！"});
        QVERIFY(m_window->isVisible());
        QVERIFY(m_started.isEmpty());
        QCOMPARE(m_ends, 0);
        QVERIFY(test::folderEntries(installDir()).isEmpty());
    }

    // The updater cannot be started: the program goes on.
    void updaterDoesNotStart()
    {
        const QByteArray archive = test::makeArchive({{"a", "a"}});
        m_server->setFile(kArchivePath, archive);
        m_server->setFile(kArchivePath + kSignatureSuffix, m_key.signatureFile(kUpdateArchiveName, archive));
        // The updater start is recorded but reported as failed.
        m_startWorks = false;
        runCmdUpdate(m_window.get(), m_button.get());
        QCOMPARE(m_started.size(), 1);
        QCOMPARE(m_ends, 0);
        QVERIFY(m_window->isVisible());
    }

    void webLinks()
    {
        // Both links go through the openUrl hook; the home page is the download base URL plus
        // "Index.html".
        openHomePage();
        openSoftwareSite();
        QCOMPARE(m_opened, (QStringList{m_server->baseUrl() + "Index.html", kSoftwareSiteUrl}));
    }
};

// QTEST_MAIN supplies main, which creates the application and runs the private slots as tests.
QTEST_MAIN(TestUpdateButton)
#include "test_update_button.moc"
