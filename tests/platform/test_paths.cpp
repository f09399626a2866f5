/*
 * Tests makePrivateDir and checkPrivateDir, which judge a path against an owner's user id. Each
 * data row builds one setup in its own numbered subfolder of a shared temporary folder.
 * makePrivateDir must create a missing folder and its parents at 0700, and report an existing
 * folder, link or file without changing it. A later checkPrivateDir must then give the same
 * verdict, except that a path that could not be created reads as Missing.
 */
#include "platform/paths.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using namespace vtr::platform;

// Registers the result type so that data columns and QFETCH can carry it.
Q_DECLARE_METATYPE(vtr::platform::FolderCheck)

namespace {

// The mode bits of a path itself (a link is not followed); -1 when missing.
int modeOf(const QString &path)
{
    struct stat st { };
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return -1;
    // Masking with 07777 keeps the permission, setuid, setgid and sticky bits, so a sticky folder
    // compares equal to 01777.
    return static_cast<int>(st.st_mode & 07777);
}

} // namespace

class TestPaths : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    // Numbers each row's subfolder, so no setup meets what an earlier row left behind.
    int m_count = 0;

private Q_SLOTS:
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    // What stands at the path before the check, and what the check says of it.
    // An existing folder is reported as it is, never repaired.
    void privateFolders_data()
    {
        QTest::addColumn<QString>(
            "setup"); // "missing", "deep", a mode in octal, "link", "link777", "file", "under file"
        QTest::addColumn<bool>("otherOwner");
        QTest::addColumn<FolderCheck>("made");
        QTest::addColumn<int>("modeAfter"); // -2: not looked at

        QTest::newRow("missing: made private") << "missing" << false << FolderCheck::Private << 0700;
        QTest::newRow("missing parents too") << "deep" << false << FolderCheck::Private << 0700;
        QTest::newRow("own, 0700") << "700" << false << FolderCheck::Private << 0700;
        // 0755 still counts as private, because only write access for the group or others makes a
        // folder shared.
        QTest::newRow("own, 0755: only the user writes") << "755" << false << FolderCheck::Private << 0755;
        QTest::newRow("0777: everybody writes") << "777" << false << FolderCheck::OpenToOthers << 0777;
        // The sticky bit does not narrow the verdict, and the expected mode confirms it stays set.
        QTest::newRow("1777: sticky but shared") << "1777" << false << FolderCheck::OpenToOthers << 01777;
        QTest::newRow("0770: the group writes") << "770" << false << FolderCheck::OpenToOthers << 0770;
        QTest::newRow("0702: others write") << "702" << false << FolderCheck::OpenToOthers << 0702;
        QTest::newRow("another user's folder") << "700" << true << FolderCheck::OtherOwner << 0700;
        // Both link rows expect Link whatever the target's mode, and the mode is not compared
        // because lstat would read the link itself.
        QTest::newRow("link to a private folder") << "link" << false << FolderCheck::Link << -2;
        QTest::newRow("link to a shared folder") << "link777" << false << FolderCheck::Link << -2;
        QTest::newRow("a file in its place") << "file" << false << FolderCheck::NotAFolder << -2;
        // The parent is a plain file, so nothing can exist at the path and modeOf reports -1.
        QTest::newRow("under a file: cannot be made") << "under file" << false << FolderCheck::CannotCreate << -1;
    }

    void privateFolders()
    {
        QFETCH(QString, setup);
        QFETCH(bool, otherOwner);
        QFETCH(FolderCheck, made);
        QFETCH(int, modeAfter);

        const QString base = m_dir.filePath(QString::number(++m_count));
        QVERIFY(QDir().mkpath(base));
        QString path = base + QStringLiteral("/Vantorclip");
        if (setup == u"deep") {
            path = base + QStringLiteral("/a/b/Vantorclip");
        } else if (setup == u"link" || setup == u"link777") {
            const QString target = base + QStringLiteral("/target");
            QVERIFY(QDir().mkpath(target));
            // The two link rows differ only in the target's mode, yet expect the same result, so
            // the target is never followed.
            QVERIFY(::chmod(QFile::encodeName(target).constData(), setup == u"link" ? 0700 : 0777) == 0);
            QVERIFY(QFile::link(target, path));
        } else if (setup == u"file") {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
        } else if (setup == u"under file") {
            QFile f(base + QStringLiteral("/plain"));
            QVERIFY(f.open(QIODevice::WriteOnly));
            path = base + QStringLiteral("/plain/Vantorclip");
        } else if (setup != u"missing") {
            QVERIFY(QDir().mkpath(path));
            // The setup text is read as octal, so "1777" becomes mode 01777.
            QVERIFY(::chmod(QFile::encodeName(path).constData(), setup.toUInt(nullptr, 8)) == 0);
        }
        // Another owner is the same folder checked for another user id.
        const uint owner = otherOwner ? currentUserId() + 1 : currentUserId();

        QCOMPARE(makePrivateDir(path, owner), made);
        // A second look must agree with the make call, except that a path that could not be
        // created reads as Missing.
        QCOMPARE(checkPrivateDir(path, owner), made == FolderCheck::CannotCreate ? FolderCheck::Missing : made);
        if (modeAfter != -2)
            QCOMPARE(modeOf(path), modeAfter);
        if (setup.startsWith(u"link"))
            QVERIFY(QFileInfo(path).isSymLink()); // left as it was
    }

    void emptyPathIsNeverAFolder()
    {
        // An empty path is never taken to mean the current folder.
        QCOMPARE(checkPrivateDir(QString()), FolderCheck::Missing);
        QCOMPARE(makePrivateDir(QString()), FolderCheck::CannotCreate);
    }
};

QTEST_GUILESS_MAIN(TestPaths)
#include "test_paths.moc"
