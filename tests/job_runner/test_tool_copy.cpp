/*
 * Checks refreshRunnableCopy(from, to), which puts a runnable copy of a source file in place. The
 * data-driven case sets up a target that is absent, identical, or differs in size, time, execute
 * bit or bytes. It then asserts that the result is executable, holds the source's bytes and
 * modification time, and keeps its inode only when it already matched, and that a second call
 * leaves it untouched. The other cases check three things: a change made after a match is still
 * caught, a missing source keeps an older copy, and a copy a process is running is still replaced.
 */
#include "job_runner/tool_copy.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using namespace vtr;

// File helpers for the cases; each reports failure through its return value, so a QVERIFY around
// it can stop the case.
class TestToolCopy : public QObject {
    Q_OBJECT

private:
    // True only when the file opened and every byte was written, so a short write fails the case.
    static bool write(const QString &path, const QByteArray &bytes)
    {
        QFile f(path);
        return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
    }

    // An unreadable or missing file reads as an empty array, which never equals the non-empty
    // contents the cases compare with.
    static QByteArray read(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // setFileTime needs an open file, hence the ReadWrite open; the bytes are left as they are.
    static bool setTime(const QString &path, const QDateTime &time)
    {
        QFile f(path);
        return f.open(QIODevice::ReadWrite) && f.setFileTime(time, QFileDevice::FileModificationTime);
    }

    // Returns 0 when stat fails. In the "no copy yet" row inodeBefore stays 0 while the new copy
    // has a real inode, so the kept comparison gives false as the row expects.
    static ino_t inode(const QString &path)
    {
        struct stat st { };
        return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : 0;
    }

private Q_SLOTS:
    // What is in the target folder before: nothing, the very copy, or another file.
    void refreshes_data()
    {
        QTest::addColumn<QByteArray>("before");   // empty: no target
        QTest::addColumn<int>("timeShiftSecs");   // the target's time against the source's
        QTest::addColumn<bool>("runnableBefore"); // the target had its execute permission
        QTest::addColumn<bool>("kept");           // the target file was left alone

        QTest::newRow("no copy yet") << QByteArray() << 0 << false << false;
        QTest::newRow("same size and time") << QByteArray("tool v1 ") << 0 << true << true;
        // Eight bytes like "tool v1 ", so only the time, 60 seconds older, tells this target apart
        // from the source.
        QTest::newRow("same size, other time") << QByteArray("tool v0 ") << -60 << true << false;
        // Fourteen bytes against the source's eight, at the very same time.
        QTest::newRow("other size, same time") << QByteArray("tool v0 longer") << 0 << true << false;
        // Same bytes and time but no execute bit: the target must still be replaced, not kept.
        QTest::newRow("same size and time, not runnable") << QByteArray("tool v1 ") << 0 << false << false;
        // Someone else's program under the copy's name: its bytes give it away.
        QTest::newRow("same size and time, other bytes") << QByteArray("planted ") << 0 << true << false;
    }

    void refreshes()
    {
        QFETCH(QByteArray, before);
        QFETCH(int, timeShiftSecs);
        QFETCH(bool, runnableBefore);
        QFETCH(bool, kept);
        QTemporaryDir dir;
        const QString from = dir.filePath(QStringLiteral("VtrMediaTool.dll"));
        const QString to = dir.filePath(QStringLiteral("VtrMediaTool.exe"));
        const QByteArray content("tool v1 ");
        QVERIFY(write(from, content));
        // The source's time lies an hour back, so the time comparison below proves that the copy
        // took the source's time rather than the moment it was written.
        const QDateTime stamp = QDateTime::currentDateTime().addSecs(-3600);
        QVERIFY(setTime(from, stamp));
        ino_t inodeBefore = 0;
        if (!before.isEmpty()) {
            QVERIFY(write(to, before));
            QVERIFY(setTime(to, stamp.addSecs(timeShiftSecs)));
            QFile::setPermissions(to, runnableBefore ? QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                                     : QFile::ReadOwner | QFile::WriteOwner);
            inodeBefore = inode(to);
        }

        QVERIFY(refreshRunnableCopy(from, to));
        const QFileInfo copy(to);
        QVERIFY(copy.isExecutable());
        QCOMPARE(read(to), content);
        QCOMPARE(copy.lastModified(), QFileInfo(from).lastModified());
        // A target left alone keeps its inode, while a replaced one is a new file with a new
        // inode; the row's kept flag says which of the two is expected.
        QCOMPARE(inode(to) == inodeBefore, kept);
        QVERIFY(!QFileInfo::exists(to + QStringLiteral(".part")));
        // A second refresh finds the copy identical.
        const ino_t made = inode(to);
        QVERIFY(refreshRunnableCopy(from, to));
        QCOMPARE(inode(to), made);
    }

    // A copy found identical once is not read again, but a change made to it
    // afterwards (same size and time put back) is still seen.
    void changedAfterItWasKnown()
    {
        QTemporaryDir dir;
        const QString from = dir.filePath(QStringLiteral("VtrMediaTool.dll"));
        const QString to = dir.filePath(QStringLiteral("VtrMediaTool.exe"));
        QVERIFY(write(from, "tool v1 "));
        // The second call meets an identical copy, so the change below comes after a match.
        QVERIFY(refreshRunnableCopy(from, to));
        QVERIFY(refreshRunnableCopy(from, to));
        const QDateTime stamp = QFileInfo(to).lastModified();
        QTest::qWait(20); // a status-change time of its own
        QVERIFY(write(to, "planted "));
        // Size and time match the source again; only the bytes and the status-change time differ,
        // and the refresh must still bring back the source's bytes.
        QVERIFY(setTime(to, stamp));
        QVERIFY(refreshRunnableCopy(from, to));
        QCOMPARE(read(to), QByteArray("tool v1 "));
    }

    void missingSourceKeepsTheOlderCopy()
    {
        QTemporaryDir dir;
        const QString to = dir.filePath(QStringLiteral("VtrMediaTool.exe"));
        // No source and no target: false, and no file is created.
        QVERIFY(!refreshRunnableCopy(dir.filePath(QStringLiteral("missing.dll")), to));
        QVERIFY(!QFileInfo::exists(to));
        QVERIFY(write(to, "old"));
        // The older copy gets the execute bit before the call without a source, which then returns
        // true and leaves its bytes as they were.
        QFile::setPermissions(to, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QVERIFY(refreshRunnableCopy(dir.filePath(QStringLiteral("missing.dll")), to));
        QCOMPARE(read(to), QByteArray("old"));
    }

    // A tool of the older copy may still run: the new copy replaces it anyway.
    void replacesACopyThatRuns()
    {
        // The system's sleep program is used as a source that really runs.
        const QString sleep = QStandardPaths::findExecutable(QStringLiteral("sleep"));
        QVERIFY(!sleep.isEmpty());
        QTemporaryDir dir;
        const QString to = dir.filePath(QStringLiteral("VtrMediaToolRunningCopy.exe"));
        QVERIFY(refreshRunnableCopy(sleep, to));
        QProcess running;
        // The copy runs for 30 seconds, long enough to still be running while it is replaced
        // below.
        running.start(to, {QStringLiteral("30")});
        QVERIFY(running.waitForStarted());
        const QString from = dir.filePath(QStringLiteral("newer.dll"));
        QVERIFY(write(from, "newer tool"));
        QVERIFY(refreshRunnableCopy(from, to));
        QCOMPARE(read(to), QByteArray("newer tool"));
        // Replacing the file does not end the process that runs the older copy.
        QCOMPARE(running.state(), QProcess::Running);
        running.kill();
        running.waitForFinished();
    }
};

// Runs the cases without a GUI application object.
QTEST_GUILESS_MAIN(TestToolCopy)
#include "test_tool_copy.moc"
