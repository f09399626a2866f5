/*
 * normalizePickedFolder is checked on the folder a picker returns. A cancel gives an empty string,
 * and a chosen folder gets exactly one trailing slash with doubled separators collapsed. A missing
 * folder or a plain file falls back to the install folder, written with a trailing slash.
 * pickerStartFolder also adds the trailing slash. For an empty start, it uses the volume root, or
 * "/" when the root is unknown. The folders and the file that the rows name are made once in
 * initTestCase.
 */
#include "shared/folder_path.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace vtr;

class TestFolderPath : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QString m_base;    // an existing folder, no trailing "/"
    QString m_install; // the install folder, no trailing "/"

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // The folder name mixes Chinese, quotes and a percent sign, so the functions must pass the
        // text through unchanged.
        m_base = QDir(m_dir.path()).filePath(QStringLiteral("媒体 'a' %b"));
        m_install = QDir(m_dir.path()).filePath(QStringLiteral("install"));
        QVERIFY(QDir().mkpath(m_base));
        QVERIFY(QDir().mkpath(m_install));
        // Opening the file for writing creates the empty file.txt that the "a file is no folder"
        // row needs.
        QFile file(QDir(m_dir.path()).filePath(QStringLiteral("file.txt")));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }

    // The rows write the temporary folder as '@', which normalize replaces before calling.
    void normalize_data()
    {
        // Paths are relative to the temporary folder; "<install>" stands for
        // the install folder's own path.
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("result");

        QTest::newRow("cancelled") << ""
                                   << "";
        QTest::newRow("folder gets a trailing /") << "@/媒体 'a' %b"
                                                  << "@/媒体 'a' %b/";
        QTest::newRow("trailing / kept single") << "@/媒体 'a' %b/"
                                                << "@/媒体 'a' %b/";
        QTest::newRow("doubled separators collapse") << "@//媒体 'a' %b//"
                                                     << "@/媒体 'a' %b/";
        // The root keeps its single slash rather than gaining a second one.
        QTest::newRow("root") << "/"
                              << "/";
        QTest::newRow("missing folder gives the install folder") << "@/gone"
                                                                 << "<install>/";
        QTest::newRow("a file is no folder") << "@/file.txt"
                                             << "<install>/";
    }

    void normalize()
    {
        QFETCH(QString, chosen);
        QFETCH(QString, result);
        chosen.replace(u'@', m_dir.path());
        result.replace(u'@', m_dir.path()).replace(QStringLiteral("<install>"), m_install);
        QCOMPARE(normalizePickedFolder(chosen, m_install), result);
        // The install folder is also given with a trailing slash, and this must give the same
        // result without a doubled slash.
        QCOMPARE(normalizePickedFolder(chosen, m_install + u'/'), result);
    }

    void startFolder_data()
    {
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("volumeRoot");
        QTest::addColumn<QString>("result");

        QTest::newRow("folder without /") << "/data/Media"
                                          << "/"
                                          << "/data/Media/";
        QTest::newRow("folder with /") << "/data/Media/"
                                       << "/"
                                       << "/data/Media/";
        QTest::newRow("doubled separators") << "/data//Media"
                                            << "/"
                                            << "/data/Media/";
        QTest::newRow("empty: volume root") << ""
                                            << "/mnt/disk"
                                            << "/mnt/disk/";
        QTest::newRow("empty: system root") << ""
                                            << "/"
                                            << "/";
        // An empty volume root falls back to the system root "/".
        QTest::newRow("empty, root unknown") << ""
                                             << ""
                                             << "/";
    }

    void startFolder()
    {
        QFETCH(QString, start);
        QFETCH(QString, volumeRoot);
        QFETCH(QString, result);
        QCOMPARE(pickerStartFolder(start, volumeRoot), result);
    }
};

QTEST_GUILESS_MAIN(TestFolderPath)
#include "test_folder_path.moc"
