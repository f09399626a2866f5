#include "test_support.h"
#include "update/install_swap.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

using namespace vtr;

namespace {

// An install folder with older files and the staged new ones, both inside it.
struct Folders {
    QTemporaryDir root;
    SwapPlaces places = SwapPlaces::inside(root.path());

    bool stage(const QString &name, const QByteArray &bytes)
    {
        return QDir(places.staging).mkpath(QFileInfo(name).path())
               && test::writeFileBytes(places.staging + "/" + name, bytes);
    }
    bool install(const QString &name, const QByteArray &bytes)
    {
        return QDir(places.install).mkpath(QFileInfo(name).path())
               && test::writeFileBytes(places.install + "/" + name, bytes);
    }
    QString at(const QString &name) const { return places.install + "/" + name; }
    // Every file of the install folder with its content, the updater's own
    // folders and journal included.
    QMap<QString, QByteArray> contents() const { return test::treeContents(places.install); }
};

} // namespace

class TestInstallSwap : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void replacesAndAdds()
    {
        Folders f;
        QVERIFY(f.stage("a", "new a") && f.stage("doc/b", "new b") && f.stage("doc/deep/c", "new c"));
        QVERIFY(f.install("a", "old a") && f.install("keep", "untouched"));
        const QString archive = f.root.filePath("Vantorclip.rar");
        QVERIFY(test::writeFileBytes(archive, "archive") && test::writeFileBytes(archive + ".sig", "sig"));

        QCOMPARE(swapIntoInstall(f.places, {"a", "doc/b", "doc/deep/c"}, archive), SwapOutcome::Swapped);
        const QMap<QString, QByteArray> expected{
            {"a", "new a"}, {"doc/b", "new b"}, {"doc/deep/c", "new c"}, {"keep", "untouched"}};
        QCOMPARE(f.contents(), expected);
        QCOMPARE(test::folderEntries(f.places.install), (QStringList{"a", "doc", "keep"}));
    }

    // A move that fails at any point puts every older file back, takes the
    // new ones out and removes the folders the swap made.
    void failedMoveRollsBack_data()
    {
        QTest::addColumn<int>("missing"); // the staged file that is not there
        QTest::newRow("first") << 0;
        QTest::newRow("middle") << 2;
        QTest::newRow("last") << 4;
    }

    void failedMoveRollsBack()
    {
        QFETCH(int, missing);
        Folders f;
        const QStringList files{"a", "new/b", "c", "new/deeper/d", "e"};
        for (const QString &name : files)
            QVERIFY(f.stage(name, "new " + name.toUtf8()));
        QVERIFY(f.install("a", "old a") && f.install("c", "old c") && f.install("e", "old e"));
        const auto before = f.contents();
        QFile::remove(f.places.staging + "/" + files.at(missing));
        const auto beforeWithout = [&] {
            QMap<QString, QByteArray> m = before;
            for (auto it = m.begin(); it != m.end();)
                it = it.key().startsWith(kStagingFolderName) ? m.erase(it) : std::next(it);
            return m;
        }();

        QCOMPARE(swapIntoInstall(f.places, files), SwapOutcome::RolledBack);
        QCOMPARE(f.contents(), beforeWithout);
        QCOMPARE(test::folderEntries(f.places.install), (QStringList{"a", "c", "e"}));
    }

    // A staged file that meets a folder of the install: refused before
    // anything moves.
    void fileOverFolderIsRefused()
    {
        Folders f;
        QVERIFY(f.stage("a", "new a") && f.stage("c", "a file where a folder is"));
        QVERIFY(f.install("a", "old a") && f.install("c/inside", "kept"));
        QCOMPARE(swapIntoInstall(f.places, {"a", "c"}), SwapOutcome::NotStarted);
        QCOMPARE(test::fileBytes(f.at("a")), QByteArray("old a"));
        QCOMPARE(test::fileBytes(f.at("c/inside")), QByteArray("kept"));
        QVERIFY(!QFile::exists(f.places.journal));
    }

    // What an updater ended before its swap leaves (staging and backup
    // folders, no journal) goes; a journal that cannot be read brings back
    // every file the backup holds.
    void recoversWithoutAJournal_data()
    {
        QTest::addColumn<QByteArray>("journal"); // empty: none
        QTest::addColumn<QByteArray>("expectedA");
        QTest::addColumn<int>("recovery");
        QTest::newRow("no journal") << QByteArray() << QByteArray("new a")
                                    << static_cast<int>(SwapRecovery::LeftoversGone);
        QTest::newRow("unreadable journal") << QByteArray("{\"journal\": \"cut of") << QByteArray("old a")
                                            << static_cast<int>(SwapRecovery::RolledBack);
    }

    void recoversWithoutAJournal()
    {
        QFETCH(QByteArray, journal);
        QFETCH(QByteArray, expectedA);
        QFETCH(int, recovery);
        Folders f;
        QVERIFY(f.stage("b", "new b") && f.install("a", "new a"));
        QVERIFY(QDir().mkpath(f.places.backup) && test::writeFileBytes(f.places.backup + "/a", "old a"));
        if (!journal.isEmpty())
            QVERIFY(test::writeFileBytes(f.places.journal, journal));
        QCOMPARE(static_cast<int>(recoverInterruptedSwap(f.places.install)), recovery);
        QCOMPARE(f.contents(), (QMap<QString, QByteArray>{{"a", expectedA}}));
        QCOMPARE(recoverInterruptedSwap(f.places.install), SwapRecovery::NothingLeft);
    }
};

QTEST_GUILESS_MAIN(TestInstallSwap)
#include "test_install_swap.moc"
