#include "refused_openat2.h"
#include "signing.h"
#include "test_support.h"
#include "unprivileged.h"
#include "platform/folder_handle.h"
#include "platform/folder_lock.h"
#include "update/rebooter.h"
#include "update/update_rules.h"
#include "dialog_texts.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QTest>

#include <QRandomGenerator>
#include <QScopeGuard>

#include <cstdio>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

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

// configHome: the settings' folder (XDG_CONFIG_HOME), when not the user's.
// openFiles: how many files the updater may hold open (its limit), when not
// the test's own.
Run runUpdater(const Install &install, const QStringList &args, const TestSigningKey &key,
               const QString &configHome = {}, int openFiles = 0)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("VTR_TEST_REBOOTER_KEY", key.publicKeyHex());
    if (!configHome.isEmpty())
        env.insert("XDG_CONFIG_HOME", configHome);
    p.setProcessEnvironment(env);
    if (openFiles > 0) {
        p.setChildProcessModifier([openFiles] {
            const struct rlimit limit {
                rlim_t(openFiles), rlim_t(openFiles)
            };
            ::setrlimit(RLIMIT_NOFILE, &limit);
        });
    }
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

// Bytes that no archive format compresses.
QByteArray noise(qsizetype size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator random(20261215);
    for (char &c : bytes)
        c = static_cast<char>(random.generate());
    return bytes;
}

// A digest of a whole tree as it is on disk, nothing followed: every entry's
// name, kind and mode, a file's bytes and a link's target.
QByteArray treeDigest(const QString &folder)
{
    QStringList entries;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo info(it.next());
        struct stat st { };
        if (::lstat(QFile::encodeName(info.filePath()).constData(), &st) != 0)
            return {};
        QString entry = QDir(folder).relativeFilePath(info.filePath()) + u'\t' + QString::number(st.st_mode, 8);
        if (info.isSymLink())
            entry += u'\t' + info.symLinkTarget();
        else if (info.isFile())
            entry += u'\t' + QString::fromLatin1(test::fileBytes(info.filePath()).toHex());
        entries.append(entry);
    }
    entries.sort();
    return QCryptographicHash::hash(entries.join(u'\n').toUtf8(), QCryptographicHash::Sha256);
}

// A relative name of exactly `bytes` bytes, in parts of at most 200.
QString nameOfBytes(int bytes)
{
    QString name;
    while (bytes > 201) {
        name += QString(200, u'n') + u'/';
        bytes -= 201;
    }
    return name + QString(bytes, u'f');
}

const char kSmallVolumeFlag[] = "--update-on-small-volume";

// The child: a tmpfs of the given size on the install folder, the old
// install in it, and the update of the archive (signed for the key given in
// hex). Writes the outcome, its message and whether the install changed.
int updateOnSmallVolume(int argc, char **argv)
{
    if (argc < 6)
        return 2;
    const QString dir = QString::fromLocal8Bit(argv[2]);
    if (!test::mountSmallVolume(dir, argv[3])) {
        std::fputs("no volume", stdout);
        return 0;
    }
    QCoreApplication app(argc, argv);
    if (!test::writeFileBytes(dir + "/" + kProgramExe, programScript("v1"), true)
        || !test::writeFileBytes(dir + "/VtrAssTemplate.dll", "old template"))
        return 3;
    const auto before = test::treeContents(dir);
    const QByteArray raw = QByteArray::fromHex(argv[5]);
    SignatureVerifier::PublicKey key{};
    if (raw.size() != static_cast<qsizetype>(key.size()))
        return 4;
    std::copy(raw.cbegin(), raw.cend(), key.begin());
    const RebooterContext context{dir, SignatureVerifier({key}), {}, 5000, 1, {}};
    const RebootResult r =
        runRebooter(*parseRebooterArguments(rebooterArguments(QString::fromLocal8Bit(argv[4]), "t", "c")), context);
    const QStringList out{QString::number(static_cast<int>(r.outcome)), r.message,
                          test::treeContents(dir) == before ? "unchanged" : "changed"};
    std::fputs(out.join(u'\t').toUtf8().constData(), stdout);
    return 0;
}

// Leftover archive copies and what must stay beside them, in the install folder.
void plantArchiveCopies(const QString &dir)
{
    for (const char *name : {".VtrUpdate-archive-a1B2c3", ".VtrUpdate-archive-ZZZZZZ"})
        QVERIFY(test::writeFileBytes(dir + "/" + name, ""));
    QVERIFY(test::writeFileBytes(dir + "/.VtrUpdate-archive-Qq9Xy8", "a copy with some bytes"));
    // Not of that pattern, or not a plain file of the folder itself.
    QVERIFY(test::writeFileBytes(dir + "/.VtrUpdate-archive-abc12", "kept"));
    QVERIFY(test::writeFileBytes(dir + "/.VtrUpdate-archive-abc1234", "kept"));
    QVERIFY(test::writeFileBytes(dir + "/x.VtrUpdate-archive-abc123", "kept"));
    QVERIFY(test::writeFileBytes(dir + "/sub/.VtrUpdate-archive-abc123", "kept"));
    QVERIFY(QDir().mkpath(dir + "/.VtrUpdate-archive-folder/x") && QDir().mkdir(dir + "/.VtrUpdate-archive-dir123"));
    QVERIFY(test::writeFileBytes(dir + "/.VtrUpdate-archive-dir123/f", "kept"));
    QVERIFY(QFile::link(dir + "/VtrAssTemplate.dll", dir + "/.VtrUpdate-archive-link12"));
    // The pattern and a line break after it: not the whole name.
    QVERIFY(test::writeFileBytes(dir + "/.VtrUpdate-archive-abcdef\n", "kept"));
}

// Runs the updater as a user who may not open a folder of mode 000: as
// root (who opens any folder), the install becomes nobody's and the updater
// runs as nobody.
Run runUpdaterAsUser(const Install &install, const QStringList &args, const TestSigningKey &key)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("VTR_TEST_REBOOTER_KEY", key.publicKeyHex());
    env.insert("XDG_CONFIG_HOME", install.root.filePath("no settings"));
    p.setProcessEnvironment(env);
    if (::geteuid() == 0
        && (test::runProgram("chown", {"-R", "65534:65534", install.root.path()}) != 0
            || ::chmod(QFile::encodeName(install.root.path()).constData(), 0755) != 0))
        return {};
    test::startUnprivileged(p, install.dir + "/" + kRebooterExe, args);
    if (!p.waitForFinished(30000))
        return {};
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput())};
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
    // In a child of refusedOpenat2(), the system refuses openat2 from here on.
    void initTestCase() { QVERIFY(test::refuseOpenat2AsAsked()); }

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
        // Deeper than an update of the program goes: the journal of its swap
        // would be one no recovery reads.
        QTest::newRow("past the bounds of an update")
            << QList<ArchiveEntry>{program, {QStringLiteral("a/").repeated(32) + "f", "deep"}} << "signed"
            << "更新升级文件包超出了本程序更新升级的上限（最多4096个文件和目录，每个路径最多32层、4096字节，"
               "所有路径合计最多16384层、512KB），未做任何更改！";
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
        QCOMPARE(r.message, QStringLiteral("更新升级文件包解压后的文件共100MB，超过10MB的上限，未做任何更改！"));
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

    // The install folder's volume fills up: while the archive is copied, or
    // (the copy made) when its files would not fit. The message says so and
    // where, and nothing is changed or left behind on the volume.
    void noRoomOnTheInstallVolume_data()
    {
        QTest::addColumn<QByteArray>("volume");
        QTest::addColumn<QByteArray>("archive");
        QTest::addColumn<QString>("advice");
        QTest::newRow("the archive's copy does not fit")
            << QByteArray("96k")
            << makeArchive({{kProgramExe, programScript("v2"), true}, {"data.bin", noise(300 * 1024)}})
            << "无法复制更新升级文件包，未做任何更改！\r\n请释放该磁盘空间后重新更新。";
        // 10 MB of zeros, less than 1 MB free, 64 MB to be kept free.
        QTest::newRow("its files do not fit")
            << QByteArray("1m") << test::makeZerosArchive("zeros.bin", qint64(10) << 20, "zip")
            << "无法解压更新升级文件包，未做任何更改！\r\n请释放该磁盘至少74MB的空间后重新更新。";
    }

    void noRoomOnTheInstallVolume()
    {
        QFETCH(QByteArray, volume);
        QFETCH(QByteArray, archive);
        QFETCH(QString, advice);
        Install install;
        QVERIFY(QDir().mkpath(install.dir) && QDir().mkpath(install.work));
        const QString path = publish(install, archive, m_key.signatureFile(kUpdateArchiveName, archive));

        QProcess child;
        child.start(QCoreApplication::applicationFilePath(),
                    {QLatin1String(kSmallVolumeFlag), install.dir, volume, path, m_key.publicKeyHex()});
        QVERIFY(child.waitForFinished(60000));
        const QStringList result = QString::fromUtf8(child.readAllStandardOutput()).split(u'\t');
        if (result == QStringList{QStringLiteral("no volume")})
            QSKIP("this process may not make a volume of its own (no root)");
        QCOMPARE(child.exitCode(), 0);
        QCOMPARE(result, (QStringList{QString::number(static_cast<int>(RebootOutcome::NoRoom)),
                                      "安装目录【" + install.dir + "】所在磁盘空间不足，" + advice, "unchanged"}));
        QVERIFY(QFile::exists(path));
    }

    // The archive is replaced between its check and its unpacking: the copy
    // that was checked is what is unpacked, never the archive's name again.
    void archiveReplacedAfterItsCheck()
    {
        Install install;
        QVERIFY(install.make());
        const QByteArray genuine = makeArchive({{kProgramExe, programScript("v2"), true}});
        const QString path = publish(install, genuine, m_key.signatureFile(kUpdateArchiveName, genuine));
        // Signed as well: only the archive's name tells it from the genuine one.
        const QByteArray other = makeArchive({{kProgramExe, programScript("evil"), true}, {"evil.txt", "x"}});
        RebooterContext context{install.dir, m_key.verifier(), {}, 5000, 1, {}};
        int replaced = 0;
        context.archiveChecked = [&] {
            replaced += test::writeFileBytes(path + ".new", other)
                        && test::writeFileBytes(path + kSignatureSuffix, m_key.signatureFile(kUpdateArchiveName, other))
                        && QFile::remove(path) && QFile::rename(path + ".new", path);
        };
        const RebootResult r = runRebooter(*parseRebooterArguments(rebooterArguments(path, "t", "c")), context);
        QCOMPARE(replaced, 1);
        QCOMPARE(r.outcome, RebootOutcome::Updated);
        QCOMPARE(test::fileBytes(install.dir + "/" + kProgramExe), programScript("v2"));
        QVERIFY(!QFile::exists(install.dir + "/evil.txt"));
    }

    // While the updater works, another process moves its staging folder
    // aside and puts a link to an outside folder at its name (or a link at
    // the backup folder's name), right after the folder was made: whatever
    // the archive, nothing outside the install changes, the staging folder
    // it made is what it unpacks into and empties, and the message says
    // what was in the way.
    void linkAtTheUpdatersFolders_data()
    {
        QTest::addColumn<QString>("at"); // "staging" or "backup"
        QTest::addColumn<QByteArray>("archive");
        QTest::addColumn<int>("outcome");
        QTest::addColumn<QString>("message"); // "%1": the install folder

        const ArchiveEntry program{kProgramExe, programScript("v2"), true};
        const QByteArray genuine = makeArchive({program, {"keep.txt", "from the archive"}, {"sub/new.txt", "new"}});
        const QString inTheWay = QStringLiteral(
            "安装目录【%1】中更新升级自用的【.VtrUpdate-%2】被一个链接占用，未开始替换文件，未做任何更改！"
            "请重新更新。");
        QTest::newRow("staging, the genuine archive")
            << "staging" << genuine << static_cast<int>(RebootOutcome::SwapNotStarted) << inTheWay.arg("%1", "staging");
        QTest::newRow("staging, past the bounds of an update")
            << "staging" << makeArchive({program, {QStringLiteral("a/").repeated(32) + "f", "deep"}})
            << static_cast<int>(RebootOutcome::UnsafeArchive)
            << "更新升级文件包超出了本程序更新升级的上限（最多4096个文件和目录，每个路径最多32层、4096字节，"
               "所有路径合计最多16384层、512KB），未做任何更改！";
        QTest::newRow("staging, an unsafe entry")
            << "staging" << makeArchive({program, {"../x", "evil"}}) << static_cast<int>(RebootOutcome::UnsafeArchive)
            << "更新升级文件包含有不安全的条目【../x】，未做任何更改！";
        QTest::newRow("staging, not an archive")
            << "staging" << noise(4096) << static_cast<int>(RebootOutcome::UnsafeArchive)
            << "更新升级文件包无法解压，未做任何更改！";
        QTest::newRow("backup, the genuine archive")
            << "backup" << genuine << static_cast<int>(RebootOutcome::SwapNotStarted) << inTheWay.arg("%1", "backup");
    }

    void linkAtTheUpdatersFolders()
    {
        QFETCH(QString, at);
        QFETCH(QByteArray, archive);
        QFETCH(int, outcome);
        QFETCH(QString, message);
        Install install;
        QVERIFY(install.make());
        const QString outside = install.root.filePath("outside");
        QVERIFY(test::writeFileBytes(outside + "/" + kProgramExe, "an outside program", true)
                && test::writeFileBytes(outside + "/keep.txt", "outside")
                && test::writeFileBytes(outside + "/sub/deep.txt", "outside, deeper")
                && QDir().mkdir(outside + "/empty"));
        const QByteArray outsideBefore = treeDigest(outside);
        QVERIFY(!outsideBefore.isEmpty());
        const auto before = install.contents();
        const QString path = publish(install, archive, m_key.signatureFile(kUpdateArchiveName, archive));
        const QString aside = install.root.filePath("aside");
        RebooterContext context{install.dir, m_key.verifier(), {}, 5000, 1, {}};
        int changed = 0;
        context.stagingMade = [&] {
            const QString name = install.dir + "/.VtrUpdate-" + at;
            changed += (at != u"staging" || QFile::rename(name, aside)) && QFile::link(outside, name);
        };
        const RebootResult r = runRebooter(*parseRebooterArguments(rebooterArguments(path, "t", "c")), context);
        QCOMPARE(changed, 1);
        QCOMPARE(treeDigest(outside), outsideBefore);
        QCOMPARE(r.message, QString(message).replace("%1", install.dir));
        QCOMPARE(static_cast<int>(r.outcome), outcome);
        QCOMPARE(install.contents(), before);
        QVERIFY(QFile::exists(path));
        // The folder it made and unpacked into is emptied wherever it went.
        if (at == u"staging")
            QCOMPARE(test::folderEntries(aside), QStringList());
    }

    // A swap that never began changed nothing, and the message says so (not
    // that older files were put back): a folder the updater did not make at
    // its backup folder's name (put there while it unpacked, holding a file
    // of an older file's name, which a roll back would have taken for it),
    // or a file of the archive where the install holds a folder.
    void swapNotBegunSaysNothingChanged_data()
    {
        QTest::addColumn<QString>("cause");   // "backup folder" or "file over a folder"
        QTest::addColumn<QString>("message"); // "%1": the install folder, "%2": the archive
        QTest::newRow("another folder at the backup's name")
            << "backup folder"
            << "安装目录【%1】中更新升级自用的【.VtrUpdate-backup】被另一个目录占用，未开始替换文件，未做任何更改！"
               "请重新更新。";
        QTest::newRow("a file of the archive over a folder")
            << "file over a folder"
            << "更新升级未能开始替换文件，未做任何更改！请人工解压【%2】覆盖原文件。";
    }

    void swapNotBegunSaysNothingChanged()
    {
        QFETCH(QString, cause);
        QFETCH(QString, message);
        Install install;
        QVERIFY(install.make());
        if (cause == u"file over a folder")
            QVERIFY(test::writeFileBytes(install.dir + "/doc/notes.txt", "kept"));
        const QByteArray archive = makeArchive(
            {{kProgramExe, programScript("v2"), true}, {"VtrAssTemplate.dll", "new template"}, {"doc", "a file"}});
        const auto before = install.contents();
        const QString path = publish(install, archive, m_key.signatureFile(kUpdateArchiveName, archive));
        RebooterContext context{install.dir, m_key.verifier(), {}, 5000, 1, {}};
        int planted = 0;
        if (cause == u"backup folder")
            context.stagingMade = [&] {
                planted += test::writeFileBytes(install.dir + "/.VtrUpdate-backup/VtrAssTemplate.dll", "not the older");
            };
        const RebootResult r = runRebooter(*parseRebooterArguments(rebooterArguments(path, "t", "c")), context);
        QCOMPARE(planted, cause == u"backup folder" ? 1 : 0);
        QCOMPARE(r.message, QString(message).replace("%1", install.dir).replace("%2", path));
        QCOMPARE(r.outcome, RebootOutcome::SwapNotStarted);
        QCOMPARE(install.contents(), before);
        QVERIFY(QFile::exists(path));
    }

    // A swap cut off after its first file (the older template saved in the
    // backup folder it made, the new one in place) is made whole only
    // through the folders it made, and the box says what was found and
    // done: with every new file at hand the update is complete; with one
    // lost the older files come back from its own backup folder; with
    // another folder (or none) at the backup's or the staging folder's name
    // nothing of it is used, it stays as found, and the box says so, never
    // that the older files were put back.
    void cutSwapSaysWhatItFoundAndDid_data()
    {
        QTest::addColumn<QString>("change"); // what happens where the swap is cut
        QTest::addColumn<int>("outcome");
        QTest::addColumn<QString>("message"); // "%1": the install folder, "%2": the archive
        const QString notMade = QStringLiteral(
            "更新升级替换文件时中断，安装目录【%1】中更新升级自用的目录已不是本次更新升级所建的目录：%3。"
            "未使用其中的文件，原文件未能恢复，部分文件可能已被替换为新版本！\r\n"
            "更新升级记录文件已改名为【.VtrUpdate-journal-rejected】搁置。"
            "如需保留上述目录中的文件，请先将它移出安装目录，然后人工解压【%2】覆盖原文件。");
        QTest::newRow("every new file at hand") << "nothing" << static_cast<int>(RebootOutcome::Updated) << QString();
        QTest::newRow("a staged file lost") << "staged file lost" << static_cast<int>(RebootOutcome::SwapFailed)
                                            << "更新升级失败，原文件已恢复！请人工解压【%2】覆盖原文件。";
        QTest::newRow("another folder at the backup's name")
            << "another backup" << static_cast<int>(RebootOutcome::SwapFoldersChanged)
            << QString(notMade).replace("%3", "【.VtrUpdate-backup】现为另一个目录");
        QTest::newRow("another backup folder, a staged file lost")
            << "another backup, staged file lost" << static_cast<int>(RebootOutcome::SwapFoldersChanged)
            << QString(notMade).replace("%3", "【.VtrUpdate-backup】现为另一个目录");
        QTest::newRow("the staging folder moved away")
            << "staging gone" << static_cast<int>(RebootOutcome::SwapFoldersChanged)
            << QString(notMade).replace("%3", "【.VtrUpdate-staging】已不存在");
    }

    void cutSwapSaysWhatItFoundAndDid()
    {
        QFETCH(QString, change);
        QFETCH(int, outcome);
        QFETCH(QString, message);
        Install install;
        QVERIFY(install.make());
        const QByteArray archive = makeArchive(
            {{"VtrAssTemplate.dll", "new template"}, {kProgramExe, programScript("v2"), true}, {"doc/new.txt", "new"}});
        const auto before = install.contents();
        const QString path = publish(install, archive, m_key.signatureFile(kUpdateArchiveName, archive));
        const QString staging = install.dir + "/.VtrUpdate-staging";
        const QString backup = install.dir + "/.VtrUpdate-backup";
        const QString aside = install.root.filePath("aside");
        RebooterContext context{install.dir, m_key.verifier(), {}, 5000, 1, {}};
        int asked = 0;
        bool changed = true;
        QMap<QString, QByteArray> atTheCut;
        context.swapCut = [&] {
            if (++asked != 2)
                return false;
            if (change.contains(u"staged file lost"))
                changed = changed && QFile::remove(staging + "/doc/new.txt");
            if (change.startsWith(u"another backup"))
                changed = changed && QFile::rename(backup, aside)
                          && test::writeFileBytes(backup + "/VtrAssTemplate.dll", "someone else's template");
            if (change == u"staging gone")
                changed = QFile::rename(staging, aside);
            atTheCut = install.contents();
            return true;
        };
        const RebootResult r = runRebooter(*parseRebooterArguments(rebooterArguments(path, "t", "c")), context);
        QVERIFY(changed);
        QCOMPARE(asked, 2);
        QCOMPARE(r.message, QString(message).replace("%1", install.dir).replace("%2", path));
        QCOMPARE(static_cast<int>(r.outcome), outcome);
        if (r.outcome == RebootOutcome::Updated) {
            QCOMPARE(install.contents(), (QMap<QString, QByteArray>{{kProgramExe, programScript("v2")},
                                                                    {kRebooterExe, before.value(kRebooterExe)},
                                                                    {"VtrAssTemplate.dll", "new template"},
                                                                    {"doc/new.txt", "new"}}));
            QVERIFY(!QFile::exists(path));
        } else if (r.outcome == RebootOutcome::SwapFailed) {
            QCOMPARE(install.contents(), before);
            QVERIFY(QFile::exists(path));
        } else {
            // Nothing moved since the cut; only the journal was set aside.
            QMap<QString, QByteArray> expected = atTheCut;
            expected.insert(".VtrUpdate-journal-rejected", expected.take(".VtrUpdate-journal"));
            QCOMPARE(install.contents(), expected);
            QVERIFY(QFile::exists(path));
        }
    }

    // A name within the bounds of an update is taken wherever the program
    // is installed, however long the install folder's path; one past the
    // bound is refused with the bound's message.
    void namesWithinTheBoundsWhateverTheInstallPath_data()
    {
        QTest::addColumn<int>("installPathBytes");
        QTest::addColumn<int>("nameBytes");
        QTest::addColumn<QString>("message"); // empty: updated
        const QString bounds =
            "更新升级文件包超出了本程序更新升级的上限（最多4096个文件和目录，每个路径最多32层、4096字节，"
            "所有路径合计最多16384层、512KB），未做任何更改！";
        QTest::newRow("4,000 bytes, an install path of 221") << 221 << 4000 << QString();
        QTest::newRow("4,096 bytes, an install path of 221") << 221 << 4096 << QString();
        QTest::newRow("4,096 bytes, an install path of 1,500") << 1500 << 4096 << QString();
        QTest::newRow("4,097 bytes, an install path of 221") << 221 << 4097 << bounds;
    }

    void namesWithinTheBoundsWhateverTheInstallPath()
    {
        QFETCH(int, installPathBytes);
        QFETCH(int, nameBytes);
        QFETCH(QString, message);
        QTemporaryDir root;
        QString dir = root.path();
        while (dir.size() + 201 < installPathBytes)
            dir += u'/' + QString(200, u'i');
        dir += u'/' + QString(installPathBytes - dir.size() - 1, u'i');
        QCOMPARE(QFile::encodeName(dir).size(), installPathBytes);
        QVERIFY(test::writeFileBytes(dir + "/" + kProgramExe, programScript("v1"), true));
        const QString name = nameOfBytes(nameBytes);
        const QByteArray archive = makeArchive({{kProgramExe, programScript("v2"), true}, {name, "far down"}});
        const QString path = root.filePath(kUpdateArchiveName);
        QVERIFY(test::writeFileBytes(path, archive)
                && test::writeFileBytes(path + kSignatureSuffix, m_key.signatureFile(kUpdateArchiveName, archive)));
        const platform::FolderHandle install = platform::FolderHandle::open(dir);
        // Deeper than a whole path reaches: removed through the folder.
        const auto cleanUp = qScopeGuard([&] { install.removeTree(name.section(u'/', 0, 0)); });

        const RebootResult r = runRebooter(*parseRebooterArguments(rebooterArguments(path, "t", "c")),
                                           RebooterContext{dir, m_key.verifier(), {}, 5000, 1, {}});
        QCOMPARE(r.message, message);
        QCOMPARE(r.outcome, message.isEmpty() ? RebootOutcome::Updated : RebootOutcome::UnsafeArchive);
        QCOMPARE(test::fileBytes(dir + "/" + kProgramExe), programScript(message.isEmpty() ? "v2" : "v1"));
        QCOMPARE(install.readOwnFile(name, 100),
                 message.isEmpty() ? std::optional<QByteArray>("far down") : std::nullopt);
        QCOMPARE(test::folderEntries(dir),
                 QStringList{kProgramExe}
                     + (message.isEmpty() ? QStringList{name.section(u'/', 0, 0)} : QStringList{}));
    }

    // The recovery of an earlier swap that the updater makes first gets its
    // hook from the updater's context, run once the staging and backup
    // folders are opened: another folder put at the backup's name there
    // leaves the install unsettled and unchanged.
    void recoveryHookComesThroughTheContext()
    {
        Install install;
        QVERIFY(install.make());
        QVERIFY(test::writeFileBytes(install.dir + "/VtrAssTemplate.dll", "new template")
                && test::writeFileBytes(install.dir + "/.VtrUpdate-backup/VtrAssTemplate.dll", "old template")
                && test::writeFileBytes(install.dir + "/.VtrUpdate-staging/doc/b.txt", "new b")
                && test::writeFileBytes(
                    install.dir + "/.VtrUpdate-journal",
                    R"({"journal":"Vantorclip update journal 1","state":"swapping","archive":"","folders":["doc"],)"
                    R"("files":["VtrAssTemplate.dll","doc/b.txt"],"replaced":["VtrAssTemplate.dll"]})"));
        const QByteArray archive = makeArchive({{kProgramExe, programScript("v2"), true}});
        const QString path = publish(install, archive, m_key.signatureFile(kUpdateArchiveName, archive));
        RebooterContext context{install.dir, m_key.verifier(), {}, 5000, 1, {}};
        QMap<QString, QByteArray> atTheHook;
        int hooked = 0;
        context.recoveryOpened = [&] {
            const QString backup = install.dir + "/.VtrUpdate-backup";
            hooked += QFile::rename(backup, install.root.filePath("aside"))
                      && test::writeFileBytes(backup + "/VtrAssTemplate.dll", "old template");
            atTheHook = install.contents();
        };
        const RebootResult r = runRebooter(*parseRebooterArguments(rebooterArguments(path, "t", "c")), context);
        QCOMPARE(hooked, 1);
        QCOMPARE(r.outcome, RebootOutcome::InstallUnsettled);
        QCOMPARE(install.contents(), atTheHook);
    }

    // Archive copies left by updaters ended in the moment after making one
    // go with the next run of the updater (with an archive or without one),
    // and nothing else does.
    void leftoverArchiveCopiesGo_data()
    {
        QTest::addColumn<bool>("withArchive");
        QTest::newRow("an update") << true;
        QTest::newRow("no arguments") << false;
    }

    void leftoverArchiveCopiesGo()
    {
        QFETCH(bool, withArchive);
        Install install;
        QVERIFY(install.make());
        plantArchiveCopies(install.dir);
        QStringList args;
        if (withArchive) {
            const QByteArray archive = makeArchive({{kProgramExe, programScript("v2"), true}});
            args = rebooterArguments(publish(install, archive, m_key.signatureFile(kUpdateArchiveName, archive)),
                                     "Vantorclip", "cap");
        }
        const Run run = runUpdater(install, args, m_key);
        QCOMPARE(run.exitCode, withArchive ? 0 : 1);
        QStringList left = test::folderEntries(install.dir).filter(".VtrUpdate-archive-");
        QCOMPARE(left,
                 (QStringList{".VtrUpdate-archive-abc12", ".VtrUpdate-archive-abc1234", ".VtrUpdate-archive-abcdef\n",
                              ".VtrUpdate-archive-dir123", ".VtrUpdate-archive-folder", ".VtrUpdate-archive-link12",
                              "x.VtrUpdate-archive-abc123"}));
        QCOMPARE(test::fileBytes(install.dir + "/sub/.VtrUpdate-archive-abc123"), QByteArray("kept"));
        QCOMPARE(test::fileBytes(install.dir + "/.VtrUpdate-archive-dir123/f"), QByteArray("kept"));
        QVERIFY(QFileInfo(install.dir + "/.VtrUpdate-archive-link12").isSymLink());
        QVERIFY(QFile::exists(install.dir + "/VtrAssTemplate.dll"));
    }

    // An install left unsettled (a journal cut short beside the backup):
    // every run of the updater ends, changing nothing, and says how to make
    // the install whole: with the archive in its folder, or with one
    // downloaded again from the download folder of the settings.
    void unsettledInstallSaysWhereToGetTheUpdate_data()
    {
        QTest::addColumn<bool>("archiveThere");
        QTest::addColumn<bool>("withArchive");
        for (const bool there : {true, false}) {
            for (const bool with : {true, false})
                QTest::addRow("archive %s, updater %s", there ? "in the install" : "gone",
                              with ? "with an archive" : "without arguments")
                    << there << with;
        }
    }

    void unsettledInstallSaysWhereToGetTheUpdate()
    {
        QFETCH(bool, archiveThere);
        QFETCH(bool, withArchive);
        Install install;
        QVERIFY(install.make());
        QVERIFY(test::writeFileBytes(install.dir + "/.VtrUpdate-journal", "{\"journal\": \"cut"));
        QVERIFY(test::writeFileBytes(install.dir + "/.VtrUpdate-backup/VtrAssTemplate.dll", "older template"));
        const QByteArray archive = makeArchive({{kProgramExe, programScript("v2"), true}});
        const QByteArray signature = m_key.signatureFile(kUpdateArchiveName, archive);
        QString path = publish(install, archive, signature);
        if (archiveThere) {
            path = install.dir + "/" + kUpdateArchiveName;
            QVERIFY(test::writeFileBytes(path, archive) && test::writeFileBytes(path + kSignatureSuffix, signature));
        }
        const QString config = install.root.filePath("config");
        QVERIFY(test::writeFileBytes(config + "/Vantorclip/Vantorclip.conf",
                                     "[Default]\nDownloadBaseUrl=http://127.0.0.1:9/mirror/\n"));
        const auto before = install.contents();

        const QStringList args = withArchive ? rebooterArguments(path, "Vantorclip", "cap") : QStringList{};
        const Run run = runUpdater(install, args, m_key, config);
        QCOMPARE(run.exitCode, 1);
        QCOMPARE(run.output.trimmed(),
                 archiveThere ? test::unsettledUpdateText(install.dir)
                              : test::unsettledUpdateTextWithoutArchive(install.dir, "http://127.0.0.1:9/mirror/"));
        QCOMPARE(install.contents(), before);
    }

    // An update journal that breaks a rule, found by an update: set aside,
    // said once (in the updater's box), and the update goes on.
    void setAsideJournalIsSaidOnce()
    {
        Install install;
        QVERIFY(install.make());
        QVERIFY(test::writeFileBytes(install.dir + "/.VtrUpdate-journal", "{\"journal\": \"cut"));
        for (const char *version : {"v2", "v3"}) {
            const QByteArray archive = makeArchive({{kProgramExe, programScript(version), true}});
            const QString path = publish(install, archive, m_key.signatureFile(kUpdateArchiveName, archive));
            const Run run = runUpdater(install, rebooterArguments(path, "Vantorclip", "cap"), m_key);
            QCOMPARE(run.exitCode, 0);
            QCOMPARE(run.output.trimmed(), version == QByteArray("v2") ? test::journalSetAsideText(install.dir) : "");
            QCOMPARE(test::fileBytes(install.dir + "/" + kProgramExe), programScript(version));
        }
        QVERIFY(QFileInfo(install.dir + "/.VtrUpdate-journal-rejected").isFile());
    }

    // What an earlier update left and the updater cannot remove, run by a
    // user who may not open it: a staging or backup folder of mode 000 with
    // no journal (an update that never began its swap), a journal whose new
    // name is taken by a folder that cannot go; or, run with fewer open
    // files than it has levels, a staging or backup folder too deep. The
    // message names it and what is in the way and says what to do; nothing
    // changes, and an update is not begun. A stuck folder does not keep the
    // other one, which can go, from going.
    void leftoversInTheWayAreNamed_data()
    {
        QTest::addColumn<QString>("left");   // "staging", "backup", "journal"
        QTest::addColumn<bool>("tooDeep");   // else: a folder of mode 000
        QTest::addColumn<QString>("beside"); // the other folder, which can go ("": none)
        QTest::addColumn<bool>("withArchive");
        for (const char *left : {"staging", "backup", "journal"}) {
            for (const bool with : {true, false}) {
                const char *updater = with ? "with an archive" : "without arguments";
                QTest::addRow("%s, updater %s", left, updater)
                    << QString::fromLatin1(left) << false << QString() << with;
                if (qstrcmp(left, "journal") != 0)
                    QTest::addRow("%s too deep, updater %s", left, updater)
                        << QString::fromLatin1(left) << true << QString() << with;
            }
        }
        for (const auto &[left, beside] : {std::pair{"staging", "backup"}, std::pair{"backup", "staging"}}) {
            for (const bool with : {true, false})
                QTest::addRow("%s, beside a %s that can go, updater %s", left, beside,
                              with ? "with an archive" : "without arguments")
                    << QString::fromLatin1(left) << false << QString::fromLatin1(beside) << with;
        }
    }

    void leftoversInTheWayAreNamed()
    {
        QFETCH(QString, left);
        QFETCH(bool, tooDeep);
        QFETCH(QString, beside);
        QFETCH(bool, withArchive);
        Install install;
        QVERIFY(install.make());
        const QString besideFolder = install.dir + "/.VtrUpdate-" + beside;
        if (!beside.isEmpty())
            QVERIFY(test::writeFileBytes(besideFolder + "/sub/VtrAssTemplate.dll", "can go"));
        QString locked; // the folder of mode 000
        QString said;
        constexpr int openFiles = 128;
        if (left == u"journal") {
            QVERIFY(test::writeFileBytes(install.dir + "/.VtrUpdate-journal", "{\"journal\": \"cut"));
            locked = install.dir + "/.VtrUpdate-journal-rejected/locked";
            QVERIFY(test::writeFileBytes(locked + "/f", "kept"));
            said = test::journalNotSetAsideText(install.dir);
        } else {
            const QString folder = install.dir + "/.VtrUpdate-" + left;
            if (tooDeep)
                QVERIFY(
                    test::writeFileBytes(folder + QStringLiteral("/d").repeated(openFiles + 20) + "/f", "left over"));
            else
                QVERIFY(test::writeFileBytes(folder + "/VtrAssTemplate.dll", "left over"));
            locked = tooDeep ? QString() : folder;
            const QString names = "【.VtrUpdate-" + left + "】";
            said =
                tooDeep ? test::tooDeepLeftoverText(install.dir, names) : test::stuckLeftoverText(install.dir, names);
            if (!withArchive)
                said += "\n" + test::kUpdateThroughButton;
        }
        QStringList args;
        if (withArchive) {
            const QByteArray archive = makeArchive({{kProgramExe, programScript("v2"), true}});
            args = rebooterArguments(publish(install, archive, m_key.signatureFile(kUpdateArchiveName, archive)),
                                     "Vantorclip", "cap");
        }
        auto after = install.contents();
        if (!beside.isEmpty())
            after.remove(".VtrUpdate-" + beside + "/sub/VtrAssTemplate.dll");
        QVERIFY(locked.isEmpty() || ::chmod(QFile::encodeName(locked).constData(), 0) == 0);
        const auto readable = qScopeGuard([&] {
            if (!locked.isEmpty())
                ::chmod(QFile::encodeName(locked).constData(), 0755);
        });

        const Run run = tooDeep ? runUpdater(install, args, m_key, install.root.filePath("no settings"), openFiles)
                                : runUpdaterAsUser(install, args, m_key);
        QCOMPARE(run.output.trimmed(), said);
        QCOMPARE(run.exitCode, 1);
        QVERIFY(locked.isEmpty() || ::chmod(QFile::encodeName(locked).constData(), 0755) == 0);
        QCOMPARE(install.contents(), after);
        if (!beside.isEmpty())
            QVERIFY(!QFileInfo::exists(besideFolder));
    }

    // The updater started by hand (without an archive) explains how to
    // update; when it first finishes an update cut off inside its swap, it
    // says the update is complete instead. One that goes back leaves the
    // older version, and the explanation stands.
    void byHandWithoutAnArchive_data()
    {
        QTest::addColumn<QString>("left"); // what an earlier update left: "", "cut swap", "cut swap, a file lost"
        QTest::addColumn<QString>("said");
        QTest::addColumn<int>("exitCode");
        QTest::newRow("nothing left") << "" << test::kUpdateThroughButton << 1;
        QTest::newRow("a cut swap") << "cut swap" << test::kInterruptedUpdateFinished << 0;
        QTest::newRow("a cut swap, a new file lost") << "cut swap, a file lost" << test::kUpdateThroughButton << 1;
    }

    void byHandWithoutAnArchive()
    {
        QFETCH(QString, left);
        QFETCH(QString, said);
        QFETCH(int, exitCode);
        Install install;
        QVERIFY(install.make());
        auto expected = install.contents();
        if (!left.isEmpty()) {
            // The template new in place, its older file saved; "doc/notes.txt"
            // still staged.
            QVERIFY(test::writeFileBytes(install.dir + "/VtrAssTemplate.dll", "new template")
                    && test::writeFileBytes(install.dir + "/.VtrUpdate-backup/VtrAssTemplate.dll", "old template")
                    && test::writeFileBytes(install.dir + "/.VtrUpdate-journal",
                                            R"({"journal":"Vantorclip update journal 1","state":"swapping",)"
                                            R"("archive":"","files":["VtrAssTemplate.dll","doc/notes.txt"],)"
                                            R"("replaced":["VtrAssTemplate.dll"],"folders":["doc"]})"));
            if (left == u"cut swap") {
                QVERIFY(test::writeFileBytes(install.dir + "/.VtrUpdate-staging/doc/notes.txt", "notes"));
                expected.insert("VtrAssTemplate.dll", "new template");
                expected.insert("doc/notes.txt", "notes");
            } else {
                QVERIFY(QDir().mkpath(install.dir + "/.VtrUpdate-staging"));
            }
        }
        const Run run = runUpdater(install, {}, m_key);
        QCOMPARE(run.output.trimmed(), said);
        QCOMPARE(run.exitCode, exitCode);
        QCOMPARE(install.contents(), expected);
        QCOMPARE(test::folderEntries(install.dir).filter(".VtrUpdate-"), QStringList());
    }

    // Where a sandbox's filter refuses openat2 (ENOSYS as a kernel without
    // it, EPERM, EACCES or EINVAL), the updater (which the child starts,
    // under the same refusal) updates and finishes a cut swap as well.
    void refusedOpenat2_data() { test::addOpenat2RefusalRows(); }

    void refusedOpenat2()
    {
        QFETCH(QByteArray, error);
        QVERIFY(test::passWithOpenat2Refused(error, {"updatesAndRestarts", "byHandWithoutAnArchive"}));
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

int main(int argc, char **argv)
{
    if (argc > 1 && qstrcmp(argv[1], kSmallVolumeFlag) == 0)
        return updateOnSmallVolume(argc, argv);
    QCoreApplication app(argc, argv);
    TestRebooter test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_rebooter.moc"
