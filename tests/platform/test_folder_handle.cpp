#include "platform/folder_handle.h"
#include "refused_openat2.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>

using namespace vtr::platform;

Q_DECLARE_METATYPE(vtr::platform::EntryKind)

namespace {

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return QDir().mkpath(QFileInfo(path).path()) && file.open(QIODevice::WriteOnly)
           && file.write(bytes) == bytes.size();
}

QByteArray bytesOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// A folder "in" to work in, and a folder "out" beside it that a link inside
// "in" points to: nothing may reach "out" through the handle of "in".
struct Folders {
    QTemporaryDir root;
    QString in = root.filePath("in");
    QString out = root.filePath("out");

    bool make()
    {
        return writeFile(in + "/sub/file", "inside") && writeFile(out + "/file", "outside")
               && QFile::link(out, in + "/link") && QFile::link(out + "/file", in + "/sub/filelink")
               && ::mkfifo(QFile::encodeName(in + "/pipe").constData(), 0600) == 0;
    }
};

// Root passes every permission check: while this lives, the process gives
// up that right, as any user's own process is without it.
class WithoutPermissionOverride {
public:
    WithoutPermissionOverride()
    {
        m_saved = ::syscall(SYS_capget, &m_header, m_caps) == 0;
        __user_cap_data_struct lowered[2] = {m_caps[0], m_caps[1]};
        lowered[0].effective &= ~(CAP_TO_MASK(CAP_DAC_OVERRIDE) | CAP_TO_MASK(CAP_DAC_READ_SEARCH));
        m_lowered = m_saved && ::syscall(SYS_capset, &m_header, lowered) == 0;
    }
    ~WithoutPermissionOverride()
    {
        if (m_lowered)
            ::syscall(SYS_capset, &m_header, m_caps);
    }
    bool lowered() const { return m_lowered; }

private:
    __user_cap_header_struct m_header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct m_caps[2]{};
    bool m_saved = false;
    bool m_lowered = false;
};

} // namespace

class TestFolderHandle : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // In a child of refusedOpenat2(), the system refuses openat2 from here on.
    void initTestCase() { QVERIFY(vtr::test::refuseOpenat2AsAsked()); }

    void insideNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("parts");
        QTest::newRow("one part") << "a" << QStringList{"a"};
        QTest::newRow("three parts") << "a/b c/d" << QStringList{"a", "b c", "d"};
        QTest::newRow("hidden") << ".a/..b" << QStringList{".a", "..b"};
        QTest::newRow("empty") << "" << QStringList{};
        QTest::newRow("absolute") << "/a" << QStringList{};
        QTest::newRow("up") << "../a" << QStringList{};
        QTest::newRow("up inside") << "a/../../b" << QStringList{};
        QTest::newRow("up at the end") << "a/.." << QStringList{};
        QTest::newRow("this folder") << "a/./b" << QStringList{};
        QTest::newRow("empty part") << "a//b" << QStringList{};
        QTest::newRow("ends in a slash") << "a/" << QStringList{};
    }

    void insideNames()
    {
        QFETCH(QString, name);
        QFETCH(QStringList, parts);
        QCOMPARE(insideNameParts(name), parts);
    }

    void kinds_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<EntryKind>("kind");
        QTest::newRow("file") << "sub/file" << EntryKind::File;
        QTest::newRow("folder") << "sub" << EntryKind::Folder;
        QTest::newRow("link to a folder") << "link" << EntryKind::Link;
        QTest::newRow("link to a file") << "sub/filelink" << EntryKind::Link;
        QTest::newRow("pipe") << "pipe" << EntryKind::Other;
        QTest::newRow("missing") << "sub/none" << EntryKind::Missing;
        QTest::newRow("missing folder on the way") << "none/file" << EntryKind::Missing;
        QTest::newRow("through a link") << "link/file" << EntryKind::Blocked;
        QTest::newRow("through a link further down") << "sub/filelink/x" << EntryKind::Blocked;
        QTest::newRow("through a file") << "sub/file/x" << EntryKind::Blocked;
        QTest::newRow("outside by ..") << "../out/file" << EntryKind::Blocked;
    }

    void kinds()
    {
        QFETCH(QString, name);
        QFETCH(EntryKind, kind);
        Folders f;
        QVERIFY(f.make());
        QCOMPARE(FolderHandle::open(f.in).kind(name), kind);
    }

    // Moves, removals and folders asked for through a link (or by "..") do
    // nothing; a link itself is moved or removed, never what it points to.
    void linksAreNeverFollowed()
    {
        Folders f;
        QVERIFY(f.make());
        const FolderHandle in = FolderHandle::open(f.in);
        QVERIFY(in.valid());
        QVERIFY(!FolderHandle::open(f.in + "/link", true).valid());
        QVERIFY(!in.folder("link").valid());
        QVERIFY(!in.folder("link/new", true).valid());
        QVERIFY(!in.folder("../out").valid());
        QVERIFY(!in.moveTo("link/file", in, "taken"));
        QVERIFY(!in.moveTo("sub/file", in, "link/file"));
        QVERIFY(!in.removeFile("link/file"));
        QVERIFY(!in.removeTree("link/file"));
        QVERIFY(!in.writeWhole("link/file", "written"));
        QVERIFY(!in.readOwnFile("link/file", 100));
        QVERIFY(!in.readOwnFile("sub/filelink", 100));
        QVERIFY(!in.removeEmptyFolder("link"));

        QVERIFY(in.moveTo("sub/filelink", in, "moved/filelink"));
        QCOMPARE(QFileInfo(f.in + "/moved/filelink").symLinkTarget(), f.out + "/file");
        QVERIFY(!in.removeTree("./moved")); // no inside name
        QVERIFY(in.removeTree("moved"));
        QVERIFY(in.removeTree("link"));
        QVERIFY(in.removeTree("sub"));
        QCOMPARE(QDir(f.in).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot), QStringList{"pipe"});
        QCOMPARE(bytesOf(f.out + "/file"), QByteArray("outside"));
        QCOMPARE(QDir(f.out).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{"file"});
    }

    // The contents go by the folder that was opened, wherever its name now
    // leads: a link later put at its name is not followed, a link inside it
    // is removed (not what it points to), and the folder itself stays.
    void removesTheOpenedFoldersContents()
    {
        Folders f;
        QVERIFY(f.make());
        const FolderHandle sub = FolderHandle::open(f.in + "/sub");
        QVERIFY(QDir(f.in).rename("sub", "moved") && QFile::link(f.out, f.in + "/sub"));
        QVERIFY(sub.removeContents());
        QVERIFY(QFileInfo(f.in + "/moved").isDir());
        QCOMPARE(QDir(f.in + "/moved").entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot),
                 QStringList{});
        QCOMPARE(bytesOf(f.out + "/file"), QByteArray("outside"));
        QVERIFY(!FolderHandle().removeContents());
    }

    // Parts that lead up and out, handed in as if checked (the name
    // splitting refuses them, but nothing below may rest on that): the
    // system refuses to resolve them beyond the folder, and a last part
    // that leads up is refused as well. Nothing outside is reached.
    void partsLeadingUpStayInside_data()
    {
        QTest::addColumn<QList<QByteArray>>("parts");
        QTest::newRow("up first") << QList<QByteArray>{"..", "out", "file"};
        QTest::newRow("up to the folder outside") << QList<QByteArray>{"..", "out"};
        QTest::newRow("up after a folder") << QList<QByteArray>{"sub", "..", "..", "out", "file"};
        QTest::newRow("a part holding a way up") << QList<QByteArray>{"sub/../../out", "file"};
        QTest::newRow("up alone") << QList<QByteArray>{".."};
        QTest::newRow("up at the end") << QList<QByteArray>{"sub", "..", ".."};
        QTest::newRow("a last part holding a way up") << QList<QByteArray>{"sub", "../../out"};
        // "%OUT%": the parts of the folder outside's absolute path.
        QTest::newRow("the absolute path outside") << QList<QByteArray>{"%OUT%", "file"};
    }

    void partsLeadingUpStayInside()
    {
        QFETCH(QList<QByteArray>, parts);
        Folders f;
        QVERIFY(f.make());
        const FolderHandle in = FolderHandle::open(f.in);
        if (parts.first() == "%OUT%")
            parts = QFile::encodeName(f.out).split('/') + parts.mid(1);
        const InsideName up(parts);
        QCOMPARE(in.kind(up), EntryKind::Blocked);
        QVERIFY(!in.folder(up).valid());
        QVERIFY(!in.folder(up, true).valid());
        QVERIFY(!in.moveTo(InsideName("sub/file"), in, up));
        QVERIFY(!in.moveTo(up, in, InsideName("moved")));
        QVERIFY(!in.removeFile(up));
        QVERIFY(!in.removeEmptyFolder(up));
        QCOMPARE(bytesOf(f.out + "/file"), QByteArray("outside"));
        QCOMPARE(QDir(f.out).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{"file"});
        QCOMPARE(bytesOf(f.in + "/sub/file"), QByteArray("inside"));
        QCOMPARE(QDir(f.root.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), (QStringList{"in", "out"}));
    }

    // A folder on the way that the user may not enter is no missing one:
    // names behind it are Blocked (so nothing takes them for gone), nothing
    // is made or moved there, and the refusal is what errno says. openat2
    // answers EACCES here itself; so does the walk part by part that a
    // refusal of openat2 with EACCES leads to.
    void folderItMayNotEnter()
    {
        Folders f;
        QVERIFY(f.make());
        QVERIFY(writeFile(f.in + "/locked/inner/file", "locked"));
        const QByteArray locked = QFile::encodeName(f.in + "/locked");
        QCOMPARE(::chmod(locked.constData(), 0), 0);
        const FolderHandle in = FolderHandle::open(f.in);
        {
            const WithoutPermissionOverride plain;
            QVERIFY(plain.lowered() || ::geteuid() != 0);
            errno = 0;
            QCOMPARE(in.kind("locked/inner/file"), EntryKind::Blocked);
            QCOMPARE(errno, EACCES);
            QCOMPARE(in.kind("locked/inner"), EntryKind::Blocked);
            errno = 0;
            QVERIFY(!in.folder("locked/inner").valid());
            QCOMPARE(errno, EACCES);
            QVERIFY(!in.folder("locked/new/deeper", true).valid());
            QVERIFY(!in.moveTo("sub/file", in, "locked/inner/moved"));
            QVERIFY(!in.readOwnFile("locked/inner/file", 100));
            QVERIFY(!in.removeTree("locked/inner"));
        }
        QCOMPARE(::chmod(locked.constData(), 0755), 0);
        QCOMPARE(QDir(f.in + "/locked").entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{"inner"});
        QCOMPARE(bytesOf(f.in + "/locked/inner/file"), QByteArray("locked"));
        QCOMPARE(bytesOf(f.in + "/sub/file"), QByteArray("inside"));
    }

    // Where a sandbox's filter refuses openat2 (ENOSYS as a kernel without
    // it, EPERM, EACCES or EINVAL), every name is opened part by part, as
    // safely: the tables above run again in a child where the system
    // refuses it so.
    void refusedOpenat2_data() { vtr::test::addOpenat2RefusalRows(); }

    void refusedOpenat2()
    {
        QFETCH(QByteArray, error);
        QVERIFY(vtr::test::passWithOpenat2Refused(error, {"kinds", "linksAreNeverFollowed", "partsLeadingUpStayInside",
                                                          "removesTheOpenedFoldersContents", "folderItMayNotEnter",
                                                          "readsOwnPlainFilesOnly", "writesWhole"}));
    }

    // Only a plain file of the user's own, within the size, is read; a pipe
    // is never waited on.
    void readsOwnPlainFilesOnly()
    {
        Folders f;
        QVERIFY(f.make());
        const FolderHandle in = FolderHandle::open(f.in);
        QCOMPARE(in.readOwnFile("sub/file", 6), std::optional<QByteArray>("inside"));
        QVERIFY(!in.readOwnFile("sub/file", 5));
        QVERIFY(!in.readOwnFile("pipe", 100));
        QVERIFY(!in.readOwnFile("sub", 100));
        QVERIFY(!in.readOwnFile("sub/none", 100));
    }

    // Written whole under a temporary name, then renamed over the target:
    // a link standing at the target is replaced, not written through.
    void writesWhole()
    {
        Folders f;
        QVERIFY(f.make());
        const FolderHandle in = FolderHandle::open(f.in);
        QVERIFY(in.writeWhole("sub/filelink", "new"));
        QCOMPARE(in.kind("sub/filelink"), EntryKind::File);
        QCOMPARE(bytesOf(f.in + "/sub/filelink"), QByteArray("new"));
        QCOMPARE(bytesOf(f.out + "/file"), QByteArray("outside"));
        QCOMPARE(in.kind("sub/filelink.new"), EntryKind::Missing);
    }
};

QTEST_GUILESS_MAIN(TestFolderHandle)
#include "test_folder_handle.moc"
