#include "signing.h"
#include "test_support.h"
#include "update/archive_install.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

using namespace vtr;
using vtr::test::ArchiveEntry;
using vtr::test::makeArchive;

namespace {

} // namespace

class TestArchiveInstall : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void extractsFilesAndFolders_data()
    {
        QTest::addColumn<QString>("format");
        QTest::newRow("zip") << "zip";
        QTest::newRow("tar") << "tar";
    }

    void extractsFilesAndFolders()
    {
        QFETCH(QString, format);
        QTemporaryDir root;
        const QString archive = root.filePath("a.rar");
        QVERIFY(test::writeFileBytes(archive, makeArchive(
                                                  {
                                                      {"Vantorclip", "#!/bin/sh\n", true},
                                                      {"doc/", ""},
                                                      {"doc/说明 1.txt", "text"},
                                                      {"./lib/deep/x.so", "lib"},
                                                  },
                                                  format)));
        QVERIFY(archiveReadable(archive));
        QVERIFY(QDir().mkdir(root.filePath("staging")));
        const ExtractResult r = extractArchive(archive, root.filePath("staging"));
        QVERIFY(r.ok);
        QCOMPARE(r.files, (QStringList{"Vantorclip", "doc/说明 1.txt", "lib/deep/x.so"}));
        QCOMPARE(test::fileBytes(root.filePath("staging/doc/说明 1.txt")), QByteArray("text"));
        QVERIFY(QFileInfo(root.filePath("staging/Vantorclip")).isExecutable());
        QVERIFY(!QFileInfo(root.filePath("staging/lib/deep/x.so")).isExecutable());
    }

    // One unfit entry refuses the whole archive, and nothing is written
    // outside the staging folder.
    void refusesUnfitEntries_data()
    {
        QTest::addColumn<QList<ArchiveEntry>>("entries");
        QTest::addColumn<QString>("refused");
        QTest::addColumn<QString>("format");

        const ArchiveEntry fine{"ok.txt", "fine"};
        QTest::newRow("parent folder") << QList<ArchiveEntry>{fine, {"../x", "evil"}} << "../x"
                                       << "zip";
        QTest::newRow("parent of parent, tar") << QList<ArchiveEntry>{fine, {"a/../../y", "evil"}} << "a/../../y"
                                               << "tar";
        QTest::newRow("link") << QList<ArchiveEntry>{fine, {"link", "->/etc"}} << "link"
                              << "tar";
        QTest::newRow("link, then a file through it") << QList<ArchiveEntry>{{"up", "->.."}, {"up/z", "evil"}} << "up"
                                                      << "tar";
        QTest::newRow("hard link") << QList<ArchiveEntry>{fine, {"hard", "ok.txt", false, true}} << "hard"
                                   << "tar";
    }

    void refusesUnfitEntries()
    {
        QFETCH(QList<ArchiveEntry>, entries);
        QFETCH(QString, refused);
        QFETCH(QString, format);
        QTemporaryDir root;
        const QString install = root.filePath("install");
        const QString staging = install + "/staging";
        QVERIFY(QDir().mkpath(staging));
        const QString archive = root.filePath("a.rar");
        QVERIFY(test::writeFileBytes(archive, makeArchive(entries, format)));

        const ExtractResult r = extractArchive(archive, staging);
        QVERIFY(!r.ok);
        QCOMPARE(r.refusedEntry, refused);
        QCOMPARE(test::folderEntries(root.path()), (QStringList{"a.rar", "install"}));
        QCOMPARE(test::folderEntries(install), QStringList{"staging"});
    }

    void refusesAbsoluteNames()
    {
        QTemporaryDir root;
        const QString outside = root.filePath("outside.txt");
        const QString staging = root.filePath("staging");
        QVERIFY(QDir().mkdir(staging));
        const QString archive = root.filePath("a.tar");
        QVERIFY(test::writeFileBytes(archive, makeArchive({{"ok.txt", "fine"}, {outside, "evil"}}, "tar")));
        const ExtractResult r = extractArchive(archive, staging);
        QVERIFY(!r.ok);
        QVERIFY(!QFile::exists(outside));
    }

    void readable_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("readable");
        QByteArray noise(50000, Qt::Uninitialized);
        for (qsizetype i = 0; i < noise.size(); ++i)
            noise[i] = static_cast<char>((i * 7919 + (i >> 3) * 104729) >> 5);
        // Cut inside the entries' data, not only in the closing directory.
        const QByteArray zip = makeArchive({{"a.txt", noise}, {"b.txt", "b"}});
        QTest::newRow("zip") << zip << true;
        QTest::newRow("cut short") << zip.left(zip.size() / 2) << false;
        QTest::newRow("not an archive") << QByteArray("just some text, not an archive\n") << false;
        QTest::newRow("empty file") << QByteArray() << false;
        QTest::newRow("archive without entries") << makeArchive({}, "tar") << false;
    }

    void readable()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, readable);
        QTemporaryDir root;
        QVERIFY(test::writeFileBytes(root.filePath("x.rar"), bytes));
        QCOMPARE(archiveReadable(root.filePath("x.rar")), readable);
    }

    void swapReplacesAndAdds()
    {
        QTemporaryDir root;
        const QString staging = root.filePath("staging");
        const QString install = root.filePath("install");
        const QString backup = root.filePath("backup");
        for (const QString &d : {staging + "/doc", install, backup})
            QVERIFY(QDir().mkpath(d));
        QVERIFY(test::writeFileBytes(staging + "/a", "new a"));
        QVERIFY(test::writeFileBytes(staging + "/doc/b", "new b"));
        QVERIFY(test::writeFileBytes(install + "/a", "old a"));
        QVERIFY(test::writeFileBytes(install + "/keep", "untouched"));

        QVERIFY(swapIntoInstall(staging, {"a", "doc/b"}, install, backup));
        QCOMPARE(test::fileBytes(install + "/a"), QByteArray("new a"));
        QCOMPARE(test::fileBytes(install + "/doc/b"), QByteArray("new b"));
        QCOMPARE(test::fileBytes(install + "/keep"), QByteArray("untouched"));
    }

    // A step that fails puts every older file back.
    void swapUndoesOnFailure()
    {
        QTemporaryDir root;
        const QString staging = root.filePath("staging");
        const QString install = root.filePath("install");
        const QString backup = root.filePath("backup");
        for (const QString &d : {staging, install + "/c", backup})
            QVERIFY(QDir().mkpath(d));
        QVERIFY(test::writeFileBytes(staging + "/a", "new a"));
        QVERIFY(test::writeFileBytes(staging + "/b", "new b"));
        QVERIFY(test::writeFileBytes(staging + "/c", "a file where a folder is"));
        QVERIFY(test::writeFileBytes(install + "/a", "old a"));

        QVERIFY(!swapIntoInstall(staging, {"a", "b", "c"}, install, backup));
        QCOMPARE(test::fileBytes(install + "/a"), QByteArray("old a"));
        QVERIFY(!QFile::exists(install + "/b"));
        QVERIFY(QFileInfo(install + "/c").isDir());
    }
};

QTEST_GUILESS_MAIN(TestArchiveInstall)
#include "test_archive_install.moc"
