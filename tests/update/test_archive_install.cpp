/*
 * Checks the update archive unpacker: extractArchive, archiveReadable and unpackBudget. Each test
 * builds zip or tar bytes in memory with makeArchive or makeZerosArchive, writes them into a
 * QTemporaryDir and unpacks into a staging folder there. Data-driven rows cover normal entries,
 * entries pointing outside staging, truncated or empty input, size caps with sparse files and
 * compressed zeros, and limits on names, levels and reserved updater names. After a refusal, the
 * tests check that the result names the reason and that the disk outside staging is unchanged.
 */
#include "signing.h"
#include "test_support.h"
#include "update/archive_install.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

using namespace vtr;
using vtr::test::ArchiveEntry;
using vtr::test::makeArchive;
using vtr::test::makeZerosArchive;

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
        // The name ends in ".rar" while the content is zip or tar, so extraction and readability
        // must go by the bytes, not by the suffix.
        const QString archive = root.filePath("a.rar");
        // The third field marks an entry executable; "doc/" is a folder entry with no data; the
        // leading "./" of the last name must be dropped.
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
        // Only files are listed, in archive order; the folder entry "doc/" is absent and "./lib"
        // became "lib".
        QCOMPARE(r.files, (QStringList{"Vantorclip", "doc/说明 1.txt", "lib/deep/x.so"}));
        QCOMPARE(test::fileBytes(root.filePath("staging/doc/说明 1.txt")), QByteArray("text"));
        // The executable flag is carried over from the entry, and the unflagged library stays
        // non-executable.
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
        // In these rows, data starting with "->" makes a link to the rest, and the fourth field
        // true makes a hard link to the data's name.
        QTest::newRow("parent folder") << QList<ArchiveEntry>{fine, {"../x", "evil"}} << "../x"
                                       << "zip";
        QTest::newRow("parent of parent, tar") << QList<ArchiveEntry>{fine, {"a/../../y", "evil"}} << "a/../../y"
                                               << "tar";
        QTest::newRow("link") << QList<ArchiveEntry>{fine, {"link", "->/etc"}} << "link"
                              << "tar";
        // The link "up" is refused itself, before the file "up/z" that would be written through
        // it.
        QTest::newRow("link, then a file through it") << QList<ArchiveEntry>{{"up", "->.."}, {"up/z", "evil"}} << "up"
                                                      << "tar";
        // A hard link is refused even though its target "ok.txt" lies inside the archive.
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
        // refusedEntry names the unfit entry exactly as written in the archive, "../x" or
        // "a/../../y".
        QCOMPARE(r.refusedEntry, refused);
        // Only the archive and the install folder sit in root, and install holds only staging:
        // nothing escaped upward.
        QCOMPARE(test::folderEntries(root.path()), (QStringList{"a.rar", "install"}));
        QCOMPARE(test::folderEntries(install), QStringList{"staging"});
    }

    void refusesAbsoluteNames()
    {
        QTemporaryDir root;
        // The absolute name points inside root, so the test can see whether it was written there.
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
        // Filled by a fixed formula, so every run builds the same zip.
        QByteArray noise(50000, Qt::Uninitialized);
        for (qsizetype i = 0; i < noise.size(); ++i)
            noise[i] = static_cast<char>((i * 7919 + (i >> 3) * 104729) >> 5);
        // Cut inside the entries' data, not only in the closing directory.
        const QByteArray zip = makeArchive({{"a.txt", noise}, {"b.txt", "b"}});
        QTest::newRow("zip") << zip << true;
        // Half the zip's bytes: the cut falls inside the entries' data.
        QTest::newRow("cut short") << zip.left(zip.size() / 2) << false;
        QTest::newRow("not an archive") << QByteArray("just some text, not an archive\n") << false;
        QTest::newRow("empty file") << QByteArray() << false;
        // An archive with no entries counts as unreadable, even though its bytes are whole.
        QTest::newRow("archive without entries") << makeArchive({}, "tar") << false;
    }

    void readable()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, readable);
        QTemporaryDir root;
        QVERIFY(test::writeFileBytes(root.filePath("x.rar"), bytes));
        // No limits are passed here, so the defaults apply.
        QCOMPARE(archiveReadable(root.filePath("x.rar")), readable);
    }

    // Entries that would take more room than allowed are refused from their
    // headers, before a byte is written: a file counts by its full size, the
    // holes of a sparse file included.
    void refusesPastTheCap_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<qint64>("size");
        QTest::addColumn<qint64>("cap");
        // mib is 1048576 bytes, so 9216 * mib is 9 GiB.
        constexpr qint64 mib = qint64(1) << 20;
        // 9 GiB of holes in a tiny tar, against the built-in cap.
        QTest::newRow("sparse file past the built-in cap")
            << makeZerosArchive("big.bin", 9216 * mib, "sparse tar") << 9216 * mib << kMaxArchiveBytes;
        QTest::newRow("sparse file past a low cap")
            << makeZerosArchive("big.bin", 200 * mib, "sparse tar") << 200 * mib << 100 * mib;
        // 100 MB of zeros, deflated to about 100 KB.
        QTest::newRow("zip bomb") << makeZerosArchive("zeros.bin", 100 * mib, "zip") << 100 * mib << 10 * mib;
    }

    void refusesPastTheCap()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(qint64, size);
        QFETCH(qint64, cap);
        QTemporaryDir root;
        const QString archive = root.filePath("a.rar");
        QVERIFY(test::writeFileBytes(archive, bytes));
        QVERIFY(QDir().mkdir(root.filePath("staging")));
        ArchiveLimits limits;
        limits.maxBytes = cap;
        // Readability applies the same limits, so an archive past the cap is already unreadable.
        QVERIFY(!archiveReadable(archive, limits));
        QElapsedTimer took;
        took.start();
        const ExtractResult r = extractArchive(archive, root.filePath("staging"), limits);
        QVERIFY(!r.ok);
        // A size refusal names no entry; tooLarge is set instead.
        QVERIFY(r.refusedEntry.isEmpty());
        // The whole size, for the message that says how much room it takes.
        QVERIFY(r.tooLarge);
        // The full size is reported, not the cap: the low-cap row gives 200 MiB, 209715200 bytes,
        // against a cap of 100 MiB.
        QCOMPARE(r.neededBytes, size);
        QVERIFY(test::folderEntries(root.filePath("staging")).isEmpty());
        // Under two seconds for up to 9 GiB shows that the refusal comes from headers, not from
        // writing data.
        QVERIFY2(took.elapsed() < 2000, qPrintable(QString::number(took.elapsed())));

        // With room for it, the same archive unpacks whole, at its full size.
        if (size < cap * 4) {
            // A cap exactly equal to the size must be accepted, so the bound is inclusive.
            limits.maxBytes = size;
            QVERIFY(archiveReadable(archive, limits));
            const ExtractResult whole = extractArchive(archive, root.filePath("staging"), limits);
            QVERIFY(whole.ok);
            QCOMPARE(whole.files.size(), 1);
            // The unpacked file has the full length, holes included, as the cap counted it.
            QCOMPARE(QFileInfo(root.filePath("staging/" + whole.files.first())).size(), size);
        }
    }

    // The names of an archive are those of an update: its files and every
    // folder on their way together, the levels of a name and the parts of
    // all of them within the bounds, none under the updater's own names. At
    // the bounds an archive is taken; one past them is refused from its
    // headers, before a byte is written.
    void refusesPastTheBoundsOfAnUpdate_data()
    {
        QTest::addColumn<QList<ArchiveEntry>>("entries");
        QTest::addColumn<bool>("fits");
        QTest::addColumn<QString>("refused"); // an entry no update may hold
        // "dN/eN/f": each file brings two folders of its own.
        const auto spread = [](int files) {
            QList<ArchiveEntry> entries;
            for (int i = 0; i < files; ++i)
                entries.append({QStringLiteral("d%1/e%1/f").arg(i), "x"});
            return entries;
        };
        QTest::newRow("files and their folders at the bound") << spread(kMaxUpdateEntries / 3) << true << QString();
        QTest::newRow("files and their folders one past the bound")
            << spread(kMaxUpdateEntries / 3) + QList<ArchiveEntry>{{"d0/g", "x"}, {"d0/h", "x"}} << false << QString();
        // A name of n levels: levels(3) is "a/a/f".
        const auto levels = [](int levels) { return QStringLiteral("a/").repeated(levels - 1) + "f"; };
        QTest::newRow("a name at the levels")
            << QList<ArchiveEntry>{{levels(kMaxNameLevels), "x"}} << true << QString();
        QTest::newRow("a name past the levels")
            << QList<ArchiveEntry>{{levels(kMaxNameLevels + 1), "x"}} << false << QString();
        // Each file at the levels in folders of its own: every one of them
        // brings the parts of its folders too.
        const auto deepFiles = [](int files) {
            // Every name "cN/s/.../f" has exactly kMaxNameLevels levels.
            QList<ArchiveEntry> entries;
            for (int i = 0; i < files; ++i)
                entries.append(
                    {QStringLiteral("c%1/").arg(i) + QStringLiteral("s/").repeated(kMaxNameLevels - 2) + "f", "x"});
            return entries;
        };
        // A file at L levels brings its folders of 1 to L-1 levels, so its parts total 1+2+...+L =
        // L(L+1)/2. For L = 3, "c0/s/f" gives 1 + 2 + 3 = 6.
        const int levelsEach = kMaxNameLevels * (kMaxNameLevels + 1) / 2;
        QTest::newRow("parts at the bound together")
            << deepFiles(kMaxUpdateNameParts / levelsEach) << true << QString();
        QTest::newRow("parts past the bound together")
            << deepFiles(kMaxUpdateNameParts / levelsEach + 1) << false << QString();
        // Reserved names are refused by name: refusedEntry is set and beyondBounds stays false.
        QTest::newRow("the updater's journal")
            << QList<ArchiveEntry>{{"ok.txt", "fine"}, {".VtrUpdate-journal", "{}"}} << false << ".VtrUpdate-journal";
        QTest::newRow("inside the updater's staging folder")
            << QList<ArchiveEntry>{{"ok.txt", "fine"}, {".VtrUpdate-staging/x", "x"}} << false
            << ".VtrUpdate-staging/x";
    }

    void refusesPastTheBoundsOfAnUpdate()
    {
        QFETCH(QList<ArchiveEntry>, entries);
        QFETCH(bool, fits);
        QFETCH(QString, refused);
        QTemporaryDir root;
        const QString archive = root.filePath("a.rar");
        QVERIFY(test::writeFileBytes(archive, makeArchive(entries)));
        QVERIFY(QDir().mkdir(root.filePath("staging")));
        QCOMPARE(archiveReadable(archive), fits);
        const ExtractResult r = extractArchive(archive, root.filePath("staging"));
        QCOMPARE(r.ok, fits);
        QCOMPARE(r.refusedEntry, refused);
        // beyondBounds is expected exactly for the refusals that name no entry, the count, level
        // and part rows.
        QCOMPARE(r.beyondBounds, !fits && refused.isEmpty());
        // Bound refusals never set tooLarge; that flag belongs to the size cap only.
        QVERIFY(!r.tooLarge);
        if (fits)
            QCOMPARE(r.files.size(), entries.size());
        else
            QVERIFY(test::folderEntries(root.filePath("staging")).isEmpty());
    }

    void unpackBudgets_data()
    {
        QTest::addColumn<qint64>("cap");
        QTest::addColumn<qint64>("freeBytes");
        QTest::addColumn<qint64>("budget");
        constexpr qint64 mib = qint64(1) << 20;
        // These rows fit a budget equal to the smaller of the cap and free room minus 64 MiB,
        // never below zero: 300 − 64 = 236 MiB.
        QTest::newRow("plenty of room") << 100 * mib << 10000 * mib << 100 * mib;
        QTest::newRow("less room than the cap") << 1000 * mib << 300 * mib << 236 * mib;
        // 10 MiB free is less than the 64 MiB held back, so the budget is 0.
        QTest::newRow("no room") << 1000 * mib << 10 * mib << qint64(0);
        // A free size of -1 means unknown, and the cap is used as it stands.
        QTest::newRow("room unknown") << 1000 * mib << qint64(-1) << 1000 * mib;
    }

    void unpackBudgets()
    {
        QFETCH(qint64, cap);
        QFETCH(qint64, freeBytes);
        QFETCH(qint64, budget);
        QCOMPARE(unpackBudget(cap, freeBytes), budget);
    }
};

QTEST_GUILESS_MAIN(TestArchiveInstall)
#include "test_archive_install.moc"
