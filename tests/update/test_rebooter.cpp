#include "signing.h"
#include "test_support.h"
#include "platform/folder_lock.h"
#include "update/rebooter.h"
#include "update/update_rules.h"
#include "dialog_texts.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <thread>

using namespace vtr;
using vtr::test::ArchiveEntry;
using vtr::test::makeArchive;
using vtr::test::TestSigningKey;

namespace {

// Each program writes its version into "started" beside itself when run.
QByteArray programScript(const char *version)
{
    return QByteArray("#!/bin/sh\necho ") + version + " > \"$(dirname \"$0\")/started\"\n";
}

// A temporary install folder with an old program, the updater (the tests'
// build of it) and a work folder beside it.
struct Install {
    QTemporaryDir root;
    QString dir = root.filePath("install");
    QString work = root.filePath("work");

    bool make()
    {
        return QDir().mkpath(dir) && QDir().mkpath(work)
               && QFile::copy(QStringLiteral(VTR_REBOOTER_TEST), dir + "/" + kRebooterExe)
               && test::writeFileBytes(dir + "/" + kProgramExe, programScript("v1"), true)
               && test::writeFileBytes(dir + "/VtrAssTemplate.dll", "old template");
    }
    QMap<QString, QByteArray> contents() const { return test::treeContents(dir); }
};

struct Run {
    int exitCode = -1;
    QString output;
};

Run runUpdater(const Install &install, const QStringList &args, const TestSigningKey &key)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("VTR_TEST_REBOOTER_KEY", key.publicKeyHex());
    p.setProcessEnvironment(env);
    p.start(install.dir + "/" + kRebooterExe, args);
    if (!p.waitForFinished(30000))
        return {};
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput())};
}

// How many of this process's open files are the folder itself.
int openHandlesOn(const QString &folder)
{
    const QString canonical = QFileInfo(folder).canonicalFilePath();
    int n = 0;
    const QDir fds(QStringLiteral("/proc/self/fd"));
    for (const QFileInfo &fd : fds.entryInfoList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
        if (fd.symLinkTarget() == canonical)
            ++n;
    }
    return n;
}

bool waitForFile(const QString &path, int ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
        if (QFileInfo(path).size() > 0)
            return true;
        QThread::msleep(20);
    }
    return false;
}

} // namespace

class TestRebooter : public QObject {
    Q_OBJECT

private:
    TestSigningKey m_key;

    QString publish(const Install &install, const QByteArray &archive, const QByteArray &signature)
    {
        const QString path = install.work + "/" + kUpdateArchiveName;
        test::writeFileBytes(path, archive);
        if (!signature.isEmpty())
            test::writeFileBytes(path + ".sig", signature);
        return path;
    }

private Q_SLOTS:
    void arguments_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<bool>("restart");
        QTest::newRow("four arguments") << QStringList{"/a.rar", "1", "Vantorclip", "cap"} << true << true;
        QTest::newRow("one TAB-joined line") << QStringList{"/a.rar\t1\tVantorclip\tcap"} << true << true;
        QTest::newRow("no restart") << QStringList{"/a.rar", "0", "Vantorclip", "cap"} << true << false;
        QTest::newRow("three") << QStringList{"/a.rar", "1", "Vantorclip"} << false << false;
        QTest::newRow("none") << QStringList{} << false << false;
        QTest::newRow("empty archive") << QStringList{"", "1", "t", "c"} << false << false;
    }

    void arguments()
    {
        QFETCH(QStringList, args);
        QFETCH(bool, valid);
        QFETCH(bool, restart);
        const auto request = parseRebooterArguments(args);
        QCOMPARE(request.has_value(), valid);
        if (valid) {
            QCOMPARE(request->archive, QStringLiteral("/a.rar"));
            QCOMPARE(request->restart, restart);
            QCOMPARE(request->title, QStringLiteral("Vantorclip"));
        }
        // What the program hands over is what the updater reads.
        const auto back = parseRebooterArguments(rebooterArguments("/x/Vantorclip.rar", "T", "C"));
        QVERIFY(back && back->restart && back->archive == "/x/Vantorclip.rar" && back->caption == "C");
    }

    // The whole way: a signed archive replaces the program's files, the
    // staging folder and the archive are gone, and the new program starts.
    void updatesAndRestarts()
    {
        Install install;
        QVERIFY(install.make());
        const QByteArray archive = makeArchive({
            {kProgramExe, programScript("v2"), true},
            {"VtrAssTemplate.dll", "new template"},
            {"doc/新说明.txt", "notes"},
        });
        const QString path = publish(install, archive, m_key.signatureFile(kUpdateArchiveName, archive));

        const Run run = runUpdater(install, rebooterArguments(path, "Vantorclip", "Vantorclip 072"), m_key);
        QCOMPARE(run.output, QString());
        QCOMPARE(run.exitCode, 0);
        QVERIFY(waitForFile(install.dir + "/started", 5000));
        QCOMPARE(test::fileBytes(install.dir + "/started"), QByteArray("v2\n"));
        QCOMPARE(test::fileBytes(install.dir + "/VtrAssTemplate.dll"), QByteArray("new template"));
        QCOMPARE(test::fileBytes(install.dir + "/doc/新说明.txt"), QByteArray("notes"));
        QCOMPARE(test::folderEntries(install.dir),
                 (QStringList{"Vantorclip", "VtrAssTemplate.dll", "VtrRebooter.exe", "doc", "started"}));
        QVERIFY(test::folderEntries(install.work).isEmpty());
    }

    // Archives that are not the signed update, or hold entries that could
    // reach outside the folder: nothing changes, nothing is written outside.
    void refusals_data()
    {
        QTest::addColumn<QList<ArchiveEntry>>("entries");
        QTest::addColumn<QString>("how"); // "signed", "tampered", "unsigned", "other name"
        QTest::addColumn<QString>("message");

        const ArchiveEntry program{kProgramExe, programScript("v2"), true};
        QTest::newRow("../x") << QList<ArchiveEntry>{program, {"../x", "evil"}} << "signed"
                              << "更新升级文件包含有不安全的条目【../x】，未做任何更改！";
        QTest::newRow("../../x") << QList<ArchiveEntry>{program, {"../../x", "evil"}} << "signed"
                                 << "更新升级文件包含有不安全的条目【../../x】，未做任何更改！";
        QTest::newRow("link") << QList<ArchiveEntry>{program, {"bin", "->/usr/bin"}} << "signed"
                              << "更新升级文件包含有不安全的条目【bin】，未做任何更改！";
        QTest::newRow("tampered") << QList<ArchiveEntry>{program} << "tampered"
                                  << "更新升级文件包校验失败，未做任何更改！请稍后重新更新。";
        QTest::newRow("unsigned") << QList<ArchiveEntry>{program} << "unsigned"
                                  << "更新升级文件包校验失败，未做任何更改！请稍后重新更新。";
        QTest::newRow("signed as the tool") << QList<ArchiveEntry>{program} << "other name"
                                            << "更新升级文件包校验失败，未做任何更改！请稍后重新更新。";
    }

    void refusals()
    {
        QFETCH(QList<ArchiveEntry>, entries);
        QFETCH(QString, how);
        QFETCH(QString, message);
        Install install;
        QVERIFY(install.make());
        const auto before = install.contents();
        QByteArray archive = makeArchive(
            entries, how == u"signed" && entries.size() > 1 && entries.last().content.startsWith("->") ? "tar" : "zip");
        QByteArray signature =
            m_key.signatureFile(how == u"other name" ? kToolResourceName : kUpdateArchiveName, archive);
        if (how == u"tampered")
            archive[archive.size() / 2] = static_cast<char>(archive.at(archive.size() / 2) ^ 1);
        if (how == u"unsigned")
            signature.clear();
        const QString path = publish(install, archive, signature);

        const Run run = runUpdater(install, rebooterArguments(path, "Vantorclip", "cap"), m_key);
        QCOMPARE(run.exitCode, 1);
        QCOMPARE(run.output.trimmed(), message);
        QCOMPARE(install.contents(), before);
        QCOMPARE(test::folderEntries(install.root.path()), (QStringList{"install", "work"}));
        QVERIFY(!QFile::exists(install.dir + "/started"));
    }

    // The signed statement names the archive's release: one older than the
    // installed program (a replayed old release) is not installed.
    void archiveVersions_data()
    {
        QTest::addColumn<QString>("version"); // empty: a statement without a version line
        QTest::addColumn<QString>("message"); // empty: updated

        QTest::newRow("newer") << "073"
                               << "";
        QTest::newRow("the installed one") << "072"
                                           << "";
        QTest::newRow("the installed one, no leading zero") << "72"
                                                            << "";
        QTest::newRow("much newer") << "100"
                                    << "";
        QTest::newRow("older") << "071"
                               << "更新升级文件包的版本【071】早于已安装的版本【072】，未做任何更改！";
        QTest::newRow("older by number, not by text")
            << "10"
            << "更新升级文件包的版本【10】早于已安装的版本【072】，未做任何更改！";
        QTest::newRow("no version line") << ""
                                         << "更新升级文件包校验失败，未做任何更改！请稍后重新更新。";
    }

    void archiveVersions()
    {
        QFETCH(QString, version);
        QFETCH(QString, message);
        Install install;
        QVERIFY(install.make());
        const auto before = install.contents();
        const QByteArray archive = makeArchive({{kProgramExe, programScript("v2"), true}});
        const QString path = publish(install, archive, m_key.signatureFile(kUpdateArchiveName, archive, version));

        const Run run = runUpdater(install, rebooterArguments(path, "Vantorclip", "cap"), m_key);
        QCOMPARE(run.output.trimmed(), message);
        if (message.isEmpty()) {
            QCOMPARE(run.exitCode, 0);
            QVERIFY(waitForFile(install.dir + "/started", 5000));
            QCOMPARE(test::fileBytes(install.dir + "/started"), QByteArray("v2\n"));
        } else {
            QCOMPARE(run.exitCode, 1);
            QCOMPARE(install.contents(), before);
            QVERIFY(QFile::exists(path));
        }
    }

    // An archive whose files would take more than the cap (or the volume's
    // free room): refused from its headers, nothing unpacked, nothing changed.
    void pastTheCapIsRefused()
    {
        Install install;
        QVERIFY(install.make());
        const auto before = install.contents();
        const QByteArray archive = test::makeZerosArchive("zeros.bin", qint64(100) << 20, "zip");
        const QString path = publish(install, archive, m_key.signatureFile(kUpdateArchiveName, archive));
        RebooterContext context{install.dir, m_key.verifier(), {}, 5000, 1, {}};
        context.maxUnpackBytes = qint64(10) << 20;
        const RebootResult r = runRebooter(*parseRebooterArguments(rebooterArguments(path, "t", "c")), context);
        QCOMPARE(r.outcome, RebootOutcome::UnsafeArchive);
        QCOMPARE(r.message, QStringLiteral("更新升级文件包无法解压，未做任何更改！"));
        QCOMPARE(install.contents(), before);
        QVERIFY(QFile::exists(path));
    }

    // The archive is replaced while the updater waits for the install's
    // lock (another update holds it): what is unpacked is what was checked,
    // so the replacement is refused and nothing changes.
    void archiveReplacedDuringTheLockWait_data()
    {
        QTest::addColumn<QString>("replacement"); // "none", "other zip", "other zip, no signature"
        QTest::addColumn<QString>("message");     // empty: updated
        QTest::newRow("left as it was") << "none"
                                        << "";
        QTest::newRow("another zip, the signature left") << "other zip"
                                                         << "更新升级文件包校验失败，未做任何更改！请稍后重新更新。";
        QTest::newRow("another zip, the signature gone") << "other zip, no signature"
                                                         << "更新升级文件包校验失败，未做任何更改！请稍后重新更新。";
    }

    void archiveReplacedDuringTheLockWait()
    {
        QFETCH(QString, replacement);
        QFETCH(QString, message);
        Install install;
        QVERIFY(install.make());
        const auto before = install.contents();
        const QByteArray genuine = makeArchive({{kProgramExe, programScript("v2"), true}});
        const QString path = publish(install, genuine, m_key.signatureFile(kUpdateArchiveName, genuine));

        platform::FolderLock other = platform::FolderLock::take(install.dir, 0);
        QVERIFY(other.held());
        RebooterContext context{install.dir, m_key.verifier(), {}, 5000, 1, {}};
        context.lockWaitMs = 30000;
        RebootResult result;
        std::thread updater(
            [&] { result = runRebooter(*parseRebooterArguments(rebooterArguments(path, "t", "c")), context); });
        // Waiting for the lock, the updater holds the install folder open.
        QElapsedTimer waited;
        waited.start();
        while (openHandlesOn(install.dir) < 2 && waited.elapsed() < 10000)
            QThread::msleep(1);
        const bool waiting = openHandlesOn(install.dir) >= 2;
        if (replacement != u"none") {
            const QByteArray evil = makeArchive({{kProgramExe, programScript("evil"), true}, {"evil.txt", "x"}});
            QVERIFY(test::writeFileBytes(path + ".new", evil));
            QVERIFY(QFile::remove(path) && QFile::rename(path + ".new", path));
            if (replacement.endsWith(u"no signature"))
                QVERIFY(QFile::remove(path + kSignatureSuffix));
        }
        other.release();
        updater.join();
        QVERIFY(waiting);

        QCOMPARE(result.message, message);
        if (message.isEmpty()) {
            QCOMPARE(result.outcome, RebootOutcome::Updated);
            QCOMPARE(test::fileBytes(install.dir + "/" + kProgramExe), programScript("v2"));
        } else {
            QCOMPARE(result.outcome, RebootOutcome::ArchiveRefused);
            QCOMPARE(install.contents(), before);
            QVERIFY(QFile::exists(path));
        }
        // Nothing of the update is left in the install folder.
        const QStringList left = test::treeContents(install.dir).keys();
        QVERIFY2(left.filter(QStringLiteral(".VtrUpdate")).isEmpty(), qPrintable(left.join(u' ')));
    }

    void withoutArgumentsExplains()
    {
        Install install;
        QVERIFY(install.make());
        const Run run = runUpdater(install, {}, m_key);
        QCOMPARE(run.exitCode, 1);
        QCOMPARE(run.output.trimmed(), test::kUpdateThroughButton);
    }

    // The updater waits for the program to end, but not for ever.
    void waitsForTheProgramBounded()
    {
        Install install;
        QVERIFY(install.make());
        const QByteArray archive = makeArchive({{"a.txt", "a"}});
        const QString path = publish(install, archive, m_key.signatureFile(kUpdateArchiveName, archive));
        int asked = 0;
        RebooterContext context{install.dir, m_key.verifier(), [&] { return ++asked < 4; }, 5000, 1, {}};
        QCOMPARE(runRebooter(*parseRebooterArguments(rebooterArguments(path, "t", "c")), context).outcome,
                 RebootOutcome::Updated);
        QCOMPARE(asked, 4);

        const QString path2 = publish(install, archive, m_key.signatureFile(kUpdateArchiveName, archive));
        RebooterContext stuck{install.dir, m_key.verifier(), [] { return true; }, 50, 1, {}};
        const RebootResult r = runRebooter(*parseRebooterArguments(rebooterArguments(path2, "t", "c")), stuck);
        QCOMPARE(r.outcome, RebootOutcome::ProgramStillRunning);
        QVERIFY(QFile::exists(path2)); // left for the user to unpack by hand
    }
};

QTEST_GUILESS_MAIN(TestRebooter)
#include "test_rebooter.moc"
