// The updater killed at several points of a many-file swap: the next start,
// of the updater or of the program, leaves exactly the older or exactly the
// new install, and nothing of the update behind.
#include "signing.h"
#include "test_support.h"
#include "unprivileged.h"
#include "update/archive_install.h"
#include "update/install_guard.h"
#include "update/install_swap.h"
#include "update/rebooter.h"
#include "update/swap_journal.h"
#include "update/update_bounds.h"
#include "update/update_rules.h"
#include "dialog_texts.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QThread>
#include <QTest>

#include <csignal>
#include <dirent.h>
#include <fcntl.h>
#include <functional>
#include <sys/stat.h>

using namespace vtr;
using vtr::test::ArchiveEntry;
using vtr::test::TestSigningKey;

namespace {

// Enough files that the updater, run in short steps, is stopped within a few
// files of each point below; more files only make every case longer.
constexpr int kReplaced = 1200; // data/…: replaced by the update
constexpr int kAdded = 120;     // added/…: new with the update
// The largest archive: chains of folders as deep as a name goes, and short
// files two folders down, to the bounds.
constexpr int kChains = 17;
constexpr int kShortFiles = (kMaxUpdateEntries - 1 - kChains * kMaxNameLevels) / 3;

QString dataName(int i)
{
    return QStringLiteral("data/f%1.txt").arg(i, 4, 10, QLatin1Char('0'));
}

QString addedName(int i)
{
    return QStringLiteral("added/g%1.txt").arg(i, 4, 10, QLatin1Char('0'));
}

// The entries of a folder whose names begin with the prefix (none when it
// is missing): one walk of the folder.
int entriesStartingWith(const QString &folder, char prefix)
{
    DIR *dir = ::opendir(QFile::encodeName(folder).constData());
    if (!dir)
        return 0;
    int n = 0;
    while (const dirent *entry = ::readdir(dir))
        n += entry->d_name[0] == prefix;
    ::closedir(dir);
    return n;
}

// The plain files of a folder (none when it is missing). Read at every step
// of killWhen while the updater is stopped, so it is kept cheap: one walk of
// the folder, no names built or sorted.
int fileCount(const QString &folder)
{
    DIR *dir = ::opendir(QFile::encodeName(folder).constData());
    if (!dir)
        return 0;
    int n = 0;
    while (const dirent *entry = ::readdir(dir)) {
        if (entry->d_type == DT_REG) {
            ++n;
        } else if (entry->d_type == DT_UNKNOWN) {
            struct stat st { };
            if (::fstatat(::dirfd(dir), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode))
                ++n;
        }
    }
    ::closedir(dir);
    return n;
}

// The process's state letter from /proc ('T' stopped, 'Z' ended); 0 when gone.
char processState(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray line = stat.readAll();
    const qsizetype close = line.lastIndexOf(')');
    return close >= 0 && close + 2 < line.size() ? line.at(close + 2) : 0;
}

// Stops the process; false when it has ended.
bool stopProcess(qint64 pid)
{
    ::kill(static_cast<pid_t>(pid), SIGSTOP);
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < 5000) {
        const char state = processState(pid);
        if (state == 'T' || state == 't')
            return true;
        if (state == 0 || state == 'Z' || state == 'X')
            return false;
        QThread::usleep(50);
    }
    return false;
}

// Lets the process run in short steps, looking at the folders only while it
// is stopped, and kills it (SIGKILL, still stopped) once `reached` holds.
// False when the process ended first.
bool killWhen(QProcess &process, const std::function<bool()> &reached, bool kill = true)
{
    const qint64 pid = process.processId();
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < 180000) {
        if (!stopProcess(pid))
            return false;
        if (reached()) {
            if (kill) {
                process.kill();
                process.waitForFinished(10000);
            }
            return true;
        }
        ::kill(static_cast<pid_t>(pid), SIGCONT);
        QThread::usleep(200);
    }
    return false;
}

struct Install {
    QTemporaryDir root;
    QString dir = root.filePath("install");
    QString work = root.filePath("work");
    SwapPlaces places = SwapPlaces::inside(dir);
    QMap<QString, QByteArray> oldTree;
    QMap<QString, QByteArray> newTree;
    // Where the program puts it for an install the updater can update.
    QString archive = dir + "/" + kUpdateArchiveName;

    // `replaced` files of data/ (and a tenth as many added ones): fewer
    // where the swap's steps are not looked at.
    bool make(const TestSigningKey &key, int replaced = kReplaced)
    {
        if (!QDir().mkpath(dir + "/data") || !QDir().mkpath(work)
            || !QFile::copy(QStringLiteral(VTR_REBOOTER_TEST), dir + "/" + kRebooterExe)
            || !test::writeFileBytes(dir + "/" + kProgramExe, "#!/bin/sh\necho v1\n", true))
            return false;
        QList<ArchiveEntry> entries{{kProgramExe, "#!/bin/sh\necho v2\n", true}};
        for (int i = 0; i < replaced; ++i) {
            if (!test::writeFileBytes(dir + "/" + dataName(i), "old " + QByteArray::number(i)))
                return false;
            entries.append({dataName(i), "new " + QByteArray::number(i)});
        }
        for (int i = 0; i < replaced / (kReplaced / kAdded); ++i)
            entries.append({addedName(i), "added " + QByteArray::number(i)});
        oldTree = test::treeContents(dir);
        newTree = oldTree;
        for (const ArchiveEntry &e : entries)
            newTree.insert(e.name, e.content);
        const QByteArray bytes = test::makeArchive(entries);
        return test::writeFileBytes(archive, bytes)
               && test::writeFileBytes(archive + kSignatureSuffix, key.signatureFile(kUpdateArchiveName, bytes));
    }

    void startUpdater(QProcess &process, const TestSigningKey &key, const QStringList &args) const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("VTR_TEST_REBOOTER_KEY", key.publicKeyHex());
        process.setProcessEnvironment(env);
        process.start(dir + "/" + kRebooterExe, args);
    }

    // The same install in another folder.
    void moveTo(const QString &folder)
    {
        dir = folder;
        places = SwapPlaces::inside(dir);
        archive = dir + "/" + kUpdateArchiveName;
    }

    QStringList updateArguments() const { return {archive, "0", "Vantorclip", "Vantorclip 072"}; }

    // The install's files, the archive (and its signature) left out.
    QMap<QString, QByteArray> installed() const
    {
        QMap<QString, QByteArray> tree = test::treeContents(dir);
        tree.remove(kUpdateArchiveName);
        tree.remove(kUpdateArchiveName + kSignatureSuffix);
        return tree;
    }

    int moved() const { return fileCount(places.backup + "/data"); }
    int addedInPlace() const { return fileCount(dir + "/added"); }
    int stillStaged() const { return fileCount(places.staging + "/data") + fileCount(places.staging + "/added"); }
    bool journal() const { return QFile::exists(places.journal); }
};

} // namespace

class TestInterruptedUpdate : public QObject {
    Q_OBJECT

private:
    TestSigningKey m_key;

    // The next start: the updater's (with no arguments it only makes the
    // install whole, then says the update is complete when it went forward,
    // else explains how to update; "updater again": the user runs it again
    // with the same archive, which finishes the update as a whole update,
    // silently) or the program's.
    void recoverBy(const QString &who, const Install &install, bool forward)
    {
        if (who == u"updater again") {
            QProcess process;
            install.startUpdater(process, m_key, install.updateArguments());
            QVERIFY(process.waitForFinished(60000));
            QCOMPARE(QString::fromUtf8(process.readAllStandardOutput()).trimmed(), QString());
            QCOMPARE(process.exitCode(), 0);
        } else if (who == u"updater") {
            QProcess process;
            install.startUpdater(process, m_key, {});
            QVERIFY(process.waitForFinished(60000));
            QCOMPARE(QString::fromUtf8(process.readAllStandardOutput()).trimmed(),
                     forward ? test::kInterruptedUpdateFinished : test::kUpdateThroughButton);
        } else {
            QCOMPARE(settleInterruptedUpdate(install.dir, 5000), UpdateGuard::Clear);
        }
    }

private Q_SLOTS:
    void killedUpdaterIsMadeWhole_data()
    {
        QTest::addColumn<QString>("phase");
        QTest::addColumn<QString>("recovery");
        QTest::addColumn<bool>("forward"); // the new version (else the older one)
        for (const QString &recovery : {QStringLiteral("updater"), QStringLiteral("start-up")}) {
            const auto row = [&](const char *phase, bool forward) {
                QTest::addRow("%s, then the %s", phase, qPrintable(recovery))
                    << QString::fromLatin1(phase) << recovery << forward;
            };
            row("unpacking", false);
            row("journal written", true);
            row("first file moved", true);
            row("a third moved", true);
            row("two thirds moved", true);
            row("all moved", true);
            row("recovery cut off", true);
            // A file still staged is lost: the new version is not at hand.
            row("a staged file lost", false);
        }
        // The same archive again: an update cut off before its swap began
        // is made anew, one cut off inside it is finished.
        for (const char *phase : {"unpacking", "first file moved"}) {
            QTest::addRow("%s, then the updater again with the archive", phase)
                << QString::fromLatin1(phase) << QStringLiteral("updater again") << true;
        }
    }

    void killedUpdaterIsMadeWhole()
    {
        QFETCH(QString, phase);
        QFETCH(QString, recovery);
        QFETCH(bool, forward);
        Install install;
        QVERIFY(install.make(m_key));

        const QHash<QString, std::function<bool()>> reached{
            {"unpacking", [&] { return !install.journal() && install.stillStaged() >= kReplaced / 2; }},
            {"journal written", [&] { return install.journal(); }},
            {"first file moved", [&] { return install.moved() >= 1; }},
            {"a third moved", [&] { return install.moved() >= kReplaced / 3; }},
            {"two thirds moved", [&] { return install.moved() >= 2 * kReplaced / 3; }},
            {"all moved", [&] { return install.journal() && install.stillStaged() == 0; }},
            {"recovery cut off", [&] { return install.moved() >= kReplaced / 2; }},
            {"a staged file lost", [&] { return install.moved() >= kReplaced / 3; }},
        };
        QProcess updater;
        install.startUpdater(updater, m_key, install.updateArguments());
        QVERIFY(updater.waitForStarted());
        QVERIFY2(killWhen(updater, reached.value(phase)), "the updater ended before the point");
        QVERIFY(install.oldTree != install.installed()); // something was left half-done
        if (phase == u"a staged file lost")
            QVERIFY(QFile::remove(install.places.staging + "/" + addedName(kAdded - 1)));

        if (phase == u"recovery cut off") {
            // The next start is itself killed half-way through its recovery.
            const int staged = install.stillStaged();
            QProcess again;
            install.startUpdater(again, m_key, {});
            QVERIFY(again.waitForStarted());
            QVERIFY2(killWhen(again, [&] { return install.stillStaged() <= staged / 2; }),
                     "the recovery ended before the point");
            QVERIFY(install.journal());
        }

        recoverBy(recovery, install, forward);
        QCOMPARE(install.installed(), forward ? install.newTree : install.oldTree);
        // The archive goes with a finished update, and stays otherwise.
        QCOMPARE(QFile::exists(install.archive), !forward);
    }

    // The largest archive the check lets through (as many files and folders
    // as an update holds, deep names, nearly all the parts its names may
    // have together, every folder new), its swap cut at its start, half-way
    // and at its end (each row unpacks and swaps 4,096 entries, so only
    // these three): the journal the updater wrote is one a recovery reads,
    // and the next start makes the new version whole.
    void largestArchiveRecoversFromAnyCut_data()
    {
        QTest::addColumn<int>("moved"); // the short files in place when it is cut; -1: the journal just written
        QTest::newRow("journal written") << -1;
        QTest::newRow("half moved") << kShortFiles / 2;
        QTest::newRow("all moved") << kShortFiles;
    }

    void largestArchiveRecoversFromAnyCut()
    {
        QFETCH(int, moved);
        Install install;
        QVERIFY(QDir().mkpath(install.dir)
                && QFile::copy(QStringLiteral(VTR_REBOOTER_TEST), install.dir + "/" + kRebooterExe)
                && test::writeFileBytes(install.dir + "/" + kProgramExe, "#!/bin/sh\necho v1\n", true));
        // The program; chains of folders as deep as a name may go ("cN/s/…/f",
        // each its own 31 folders); then files two folders down ("dN/eN/f"),
        // and single files, to the entries' bound.
        QList<ArchiveEntry> entries{{kProgramExe, "#!/bin/sh\necho v2\n", true}};
        int count = 1;
        qsizetype parts = 1;
        for (int i = 0; i < kChains; ++i, count += kMaxNameLevels, parts += kMaxNameLevels * (kMaxNameLevels + 1) / 2)
            entries.append({QStringLiteral("c%1/").arg(i) + QStringLiteral("s/").repeated(kMaxNameLevels - 2) + "f",
                            "chain " + QByteArray::number(i)});
        for (int i = 0; i < kShortFiles; ++i, count += 3, parts += 6)
            entries.append({QStringLiteral("d%1/e%1/f").arg(i), "short " + QByteArray::number(i)});
        for (int i = 0; count < kMaxUpdateEntries; ++i, ++count, ++parts)
            entries.append({QStringLiteral("g%1").arg(i), "single"});
        QCOMPARE(count, kMaxUpdateEntries);
        QVERIFY(parts <= kMaxUpdateNameParts && parts > kMaxUpdateNameParts - kMaxNameLevels * kMaxNameLevels);
        const QByteArray bytes = test::makeArchive(entries);
        QVERIFY(test::writeFileBytes(install.archive, bytes)
                && test::writeFileBytes(install.archive + kSignatureSuffix,
                                        m_key.signatureFile(kUpdateArchiveName, bytes)));
        // The largest: one file more is refused.
        const QString oneMore = install.root.filePath("one more.zip");
        QVERIFY(test::writeFileBytes(oneMore, test::makeArchive(entries + QList<ArchiveEntry>{{"z", "z"}})));
        QVERIFY(archiveReadable(install.archive));
        QVERIFY(!archiveReadable(oneMore));
        install.oldTree = test::treeContents(install.dir);
        install.newTree = install.oldTree;
        for (const ArchiveEntry &e : entries)
            install.newTree.insert(e.name, e.content);
        install.newTree.remove(kUpdateArchiveName);
        install.newTree.remove(kUpdateArchiveName + kSignatureSuffix);

        QProcess updater;
        install.startUpdater(updater, m_key, install.updateArguments());
        QVERIFY(updater.waitForStarted());
        QVERIFY2(killWhen(updater,
                          [&] {
                              return install.journal() && (moved < 0 || entriesStartingWith(install.dir, 'd') >= moved);
                          }),
                 "the updater ended before the point");
        QVERIFY(install.journal());
        const std::optional<SwapJournal> read = parseSwapJournal(test::fileBytes(install.places.journal));
        QVERIFY(read);
        QCOMPARE(read->files.size(), entries.size());
        QVERIFY(read->folders.size() > kMaxUpdateEntries / 2);

        recoverBy(QStringLiteral("updater"), install, true);
        QCOMPARE(install.installed(), install.newTree);
    }

    // Killed right after the first added file moved in, with the journal then
    // cut to half its length: nothing tells which added files are in place,
    // so every start (the updater's or the program's) leaves the install,
    // the journal included, as it is and says where it stands.
    void truncatedJournalLeavesTheInstallAlone_data()
    {
        QTest::addColumn<QString>("recovery");
        QTest::newRow("the updater") << QStringLiteral("updater");
        QTest::newRow("the start-up") << QStringLiteral("start-up");
    }

    void truncatedJournalLeavesTheInstallAlone()
    {
        QFETCH(QString, recovery);
        Install install;
        QVERIFY(install.make(m_key));
        QProcess updater;
        install.startUpdater(updater, m_key, install.updateArguments());
        QVERIFY(updater.waitForStarted());
        QVERIFY2(killWhen(updater, [&] { return install.addedInPlace() >= 1; }), "the updater ended before the point");
        QFile journal(install.places.journal);
        QVERIFY(journal.open(QIODevice::ReadWrite) && journal.resize(journal.size() / 2));
        journal.close();
        const QMap<QString, QByteArray> mixed = test::treeContents(install.dir);

        const QString text = test::unsettledUpdateText(install.dir);
        for (int start = 0; start < 2; ++start) {
            if (recovery == u"updater") {
                QProcess again;
                install.startUpdater(again, m_key, {});
                QVERIFY(again.waitForFinished(60000));
                QCOMPARE(again.exitCode(), 1);
                QCOMPARE(QString::fromUtf8(again.readAllStandardOutput()).trimmed(), text);
            } else {
                QCOMPARE(settleInterruptedUpdate(install.dir, 5000), UpdateGuard::Unsettled);
            }
            QCOMPARE(test::treeContents(install.dir), mixed);
        }
        // An update started over it changes nothing either.
        QProcess over;
        install.startUpdater(over, m_key, install.updateArguments());
        QVERIFY(over.waitForFinished(60000));
        QCOMPARE(test::treeContents(install.dir), mixed);
    }

    // Cut off half-way ("a.txt" new in place, its older file in the backup;
    // "sub/b.txt" still old, its new file and the new "c.txt" still staged),
    // then the updater run by a user who may not open the backup folder: it
    // cannot tell what the backup holds, so the install, both folders and
    // the journal stay as they are, and every start says where it stands.
    void unreadableBackupLeavesTheInstallAlone()
    {
        Install install;
        const QString backup = install.places.backup;
        QVERIFY(QDir().mkpath(install.dir)
                && QFile::copy(QStringLiteral(VTR_REBOOTER_TEST), install.dir + "/" + kRebooterExe));
        QVERIFY(test::writeFileBytes(install.dir + "/a.txt", "new a")
                && test::writeFileBytes(install.dir + "/sub/b.txt", "old b")
                && test::writeFileBytes(backup + "/a.txt", "old a")
                && test::writeFileBytes(install.places.staging + "/sub/b.txt", "new b")
                && test::writeFileBytes(install.places.staging + "/c.txt", "new c"));
        QVERIFY(test::writeFileBytes(
            install.places.journal,
            R"({"journal":"Vantorclip update journal 1","state":"swapping","archive":"",)"
            R"("files":["a.txt","sub/b.txt","c.txt"],"replaced":["a.txt","sub/b.txt"],"folders":[]})"));
        const QMap<QString, QByteArray> before = test::treeContents(install.dir);
        // Root opens any folder: the install then becomes nobody's, and the
        // updater runs as nobody.
        const bool root = ::geteuid() == 0;
        if (root) {
            QCOMPARE(test::runProgram("chown", {"-R", "65534:65534", install.dir}), 0);
            QVERIFY(::chmod(QFile::encodeName(install.root.path()).constData(), 0755) == 0);
        }
        QVERIFY(::chmod(QFile::encodeName(backup).constData(), 0) == 0);
        const auto readable = qScopeGuard([&] { ::chmod(QFile::encodeName(backup).constData(), 0755); });

        for (int start = 0; start < 2; ++start) {
            QProcess updater;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert("VTR_TEST_REBOOTER_KEY", m_key.publicKeyHex());
            // No settings: the message names the built-in download folder.
            env.insert("XDG_CONFIG_HOME", install.root.filePath("no settings"));
            updater.setProcessEnvironment(env);
            test::startUnprivileged(updater, install.dir + "/" + kRebooterExe, {});
            QVERIFY(updater.waitForFinished(30000));
            // No update archive in the install: it says where to get it again.
            QCOMPARE(QString::fromUtf8(updater.readAllStandardOutput()).trimmed(),
                     test::unsettledUpdateTextWithoutArchive(
                         install.dir, QStringLiteral("https://downloads.vantorclip.invalid/downs/")));
            QCOMPARE(updater.exitCode(), 1);
            // Looked at with the backup readable again (by any user).
            QVERIFY(::chmod(QFile::encodeName(backup).constData(), 0755) == 0);
            QCOMPARE(test::treeContents(install.dir), before);
            QVERIFY(::chmod(QFile::encodeName(backup).constData(), 0) == 0);
        }
    }

    // A journal that is a pipe (or breaks any other rule) with nothing of a
    // swap beside it: the updater's start never waits on it, sets it aside
    // and says so, once.
    void pipeJournalIsSetAsideOnce()
    {
        Install install; // the updater alone is enough here
        QVERIFY(QDir().mkpath(install.dir)
                && QFile::copy(QStringLiteral(VTR_REBOOTER_TEST), install.dir + "/" + kRebooterExe));
        QCOMPARE(::mkfifo(QFile::encodeName(install.places.journal).constData(), 0600), 0);
        for (const QString &said :
             {test::journalSetAsideText(install.dir) + "\n" + test::kUpdateThroughButton, test::kUpdateThroughButton}) {
            QProcess updater;
            install.startUpdater(updater, m_key, {});
            const bool ended = updater.waitForFinished(30000);
            if (!ended) {
                updater.kill();
                updater.waitForFinished();
            }
            QVERIFY2(ended, "the updater waited on the journal");
            QCOMPARE(QString::fromUtf8(updater.readAllStandardOutput()).trimmed(), said);
        }
        QVERIFY(!install.journal());
        QVERIFY(QFileInfo(install.dir + "/" + kSetAsideJournalName).exists());
    }

    // The program's start-up never ends an updater inside its swap: it waits
    // for it, and gives up (leaving it alone) when the wait runs out.
    void startUpWaitsForTheSwap()
    {
        Install install;
        QVERIFY(install.make(m_key));
        QProcess updater;
        install.startUpdater(updater, m_key, install.updateArguments());
        QVERIFY(updater.waitForStarted());
        QVERIFY(killWhen(
            updater, [&] { return install.moved() >= kReplaced / 2; }, false)); // stopped, not killed

        QElapsedTimer took;
        took.start();
        QVERIFY(!endLeftoverUpdater(install.dir, 300));
        QCOMPARE(settleInterruptedUpdate(install.dir, 300), UpdateGuard::UpdaterBusy);
        QVERIFY(took.elapsed() >= 500);
        QCOMPARE(updater.state(), QProcess::Running);

        // Let go, it finishes its update; the start then goes on.
        ::kill(static_cast<pid_t>(updater.processId()), SIGCONT);
        QVERIFY(updater.waitForFinished(30000));
        QCOMPARE(updater.exitStatus(), QProcess::NormalExit);
        QCOMPARE(updater.exitCode(), 0);
        QCOMPARE(settleInterruptedUpdate(install.dir, 300), UpdateGuard::Clear);
        QVERIFY(endLeftoverUpdater(install.dir, 300));
        QCOMPARE(install.installed(), install.newTree);
    }

    // Two installs, each with its updater waiting for its program: the
    // start-up of one ends only its own updater, never the other install's
    // (which may be inside its own swap, under its own lock), not even one
    // of an install in a folder inside this one.
    void startUpEndsOnlyThisInstallsUpdater_data()
    {
        QTest::addColumn<bool>("nested");
        QTest::newRow("another install beside it") << false;
        QTest::newRow("another install inside it") << true;
    }

    void startUpEndsOnlyThisInstallsUpdater()
    {
        QFETCH(bool, nested);
        Install first;
        Install other;
        if (nested)
            other.moveTo(first.dir + "/nested");
        QList<QProcess *> programs;
        QList<QProcess *> updaters;
        const auto cleanUp = qScopeGuard([&] {
            for (QProcess *p : updaters + programs) {
                p->kill();
                p->waitForFinished();
                delete p;
            }
        });
        // The other install's updater starts first: it comes first in the
        // system's list, so ending the first updater by name would hit it.
        for (Install *install : {&other, &first}) {
            QVERIFY(install->make(m_key, 30));
            QFile::remove(install->dir + "/" + kProgramExe);
            QVERIFY(QFile::copy(QStringLiteral("/bin/sleep"), install->dir + "/" + kProgramExe));
            install->oldTree = test::treeContents(install->dir);
            programs.append(new QProcess);
            programs.last()->start(install->dir + "/" + kProgramExe, {"60"});
            QVERIFY(programs.last()->waitForStarted());
            updaters.append(new QProcess);
            install->startUpdater(*updaters.last(), m_key, install->updateArguments());
            QVERIFY(updaters.last()->waitForStarted());
        }
        QThread::msleep(300);

        QVERIFY(endLeftoverUpdater(first.dir, 5000));
        QVERIFY(updaters.at(1)->waitForFinished(5000));
        QCOMPARE(updaters.at(1)->exitStatus(), QProcess::CrashExit); // ended by a signal
        QVERIFY(!updaters.at(0)->waitForFinished(500));
        QCOMPARE(updaters.at(0)->state(), QProcess::Running);
        QCOMPARE(test::treeContents(first.dir), first.oldTree);
        QCOMPARE(test::treeContents(other.dir), other.oldTree);
    }

    // Outside its swap (here waiting for the program to end) the updater is
    // ended at start-up as before, and nothing changes.
    void startUpEndsAWaitingUpdater()
    {
        Install install;
        QVERIFY(install.make(m_key));
        // The "program" of this install runs: a copy of sleep under its name.
        QFile::remove(install.dir + "/" + kProgramExe);
        QVERIFY(QFile::copy(QStringLiteral("/bin/sleep"), install.dir + "/" + kProgramExe));
        install.oldTree = test::treeContents(install.dir);
        QProcess program;
        program.start(install.dir + "/" + kProgramExe, {"60"});
        QVERIFY(program.waitForStarted());
        QProcess updater;
        install.startUpdater(updater, m_key, install.updateArguments());
        QVERIFY(updater.waitForStarted());
        QThread::msleep(300);

        QVERIFY(endLeftoverUpdater(install.dir, 5000));
        QVERIFY(updater.waitForFinished(5000));
        QCOMPARE(updater.exitStatus(), QProcess::CrashExit); // ended by a signal
        program.kill();
        program.waitForFinished();
        QCOMPARE(test::treeContents(install.dir), install.oldTree);
    }
};

QTEST_GUILESS_MAIN(TestInterruptedUpdate)
#include "test_interrupted_update.moc"
