/*
 * isSameFile and FileSet::contains are checked to agree for paths that reach one file in different
 * ways. These ways include "./" and "..", doubled slashes, a symbolic link to the folder, a hard
 * link, and a file that does not exist yet. initTestCase builds the shared folder, clip, hard link
 * and symbolic link before any row runs. A FileSet keeps its members as given, dropping empty
 * paths.
 */
#include "shared/file_set.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

using namespace vtr;

class TestFileSet : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_media;  // holds clip.mp4 and a hard link to it
    QString m_linked; // a symbolic link to m_media
    QString m_clip;

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_media = m_dir.filePath(QStringLiteral("media"));
        m_linked = m_dir.filePath(QStringLiteral("linked"));
        m_clip = m_media + QStringLiteral("/clip.mp4");
        QVERIFY(QDir().mkpath(m_media));
        QFile clip(m_clip);
        QVERIFY(clip.open(QIODevice::WriteOnly));
        clip.write("x");
        clip.close();
        // QFile::link makes a symbolic link to the media folder.
        QVERIFY(QFile::link(m_media, m_linked));
        // ::link makes a hard link, so two names share one file, and it returns 0 on success.
        QCOMPARE(::link(QFile::encodeName(m_clip).constData(),
                        QFile::encodeName(m_media + QStringLiteral("/hard link.mp4")).constData()),
                 0);
    }

    // A set answers as isSameFile does against each of its members.
    void containsAsIsSameFile_data()
    {
        QTest::addColumn<QString>("member");
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("same");
        QTest::newRow("same text") << m_clip << m_clip << true;
        QTest::newRow("with ./ and ..") << m_clip << m_media + QStringLiteral("/./../media/clip.mp4") << true;
        QTest::newRow("doubled slash") << m_clip << m_media + QStringLiteral("//clip.mp4") << true;
        QTest::newRow("linked folder") << m_clip << m_linked + QStringLiteral("/clip.mp4") << true;
        QTest::newRow("hard link") << m_clip << m_media + QStringLiteral("/hard link.mp4") << true;
        // A file that does not exist yet still matches when its folder resolves to the same place.
        QTest::newRow("new file, linked folder")
            << m_media + QStringLiteral("/new.mp4") << m_linked + QStringLiteral("/./new.mp4") << true;
        QTest::newRow("other file") << m_clip << m_media + QStringLiteral("/new.mp4") << false;
        // The letter case counts, so "Clip.mp4" is a different file here.
        QTest::newRow("other letter case") << m_clip << m_media + QStringLiteral("/Clip.mp4") << false;
        QTest::newRow("the folder") << m_clip << m_media << false;
        // An empty path never matches, not even another empty path.
        QTest::newRow("empty path") << m_clip << QString() << false;
        QTest::newRow("empty member") << QString() << QString() << false;
    }

    void containsAsIsSameFile()
    {
        QFETCH(QString, member);
        QFETCH(QString, path);
        QFETCH(bool, same);
        QCOMPARE(isSameFile(member, path), same);
        QCOMPARE(isSameFile(path, member), same);
        // Among many other members, in either role.
        QStringList others;
        // The 500 other members test the lookup among many members rather than against one.
        for (int i = 0; i < 500; ++i)
            others += m_media + QStringLiteral("/other %1.mp4").arg(i);
        // The checked path is tried once as the lookup and once as a member of the set.
        QCOMPARE(FileSet(others + QStringList{member}).contains(path), same);
        QCOMPARE(FileSet(QStringList{path} + others).contains(member), same);
    }

    void keepsTheMembersAsGiven()
    {
        FileSet set;
        QVERIFY(set.isEmpty());
        // The empty path is dropped. The path through the linked folder is kept as its own text,
        // even though it is the same file as the clip.
        set.add(QStringList{m_clip, QString(), m_linked + QStringLiteral("/clip.mp4")});
        QCOMPARE(set.paths(), (QStringList{m_clip, m_linked + QStringLiteral("/clip.mp4")}));
        QVERIFY(!set.contains(QString()));
    }
};

QTEST_GUILESS_MAIN(TestFileSet)
#include "test_file_set.moc"
