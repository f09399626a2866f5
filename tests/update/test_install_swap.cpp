#include "refused_openat2.h"
#include "test_support.h"
#include "update/install_swap.h"
#include "update/swap_journal.h"
#include "update/update_bounds.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <chrono>
#include <functional>
#include <fcntl.h>
#include <future>
#include <sys/stat.h>
#include <unistd.h>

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

QByteArray journalText(const QString &state, const QString &archive, const QStringList &folders,
                       const QStringList &files, const QStringList &replaced)
{
    const QJsonObject object{
        {"journal", "Vantorclip update journal 1"},
        {"state", state},
        {"archive", archive},
        {"folders", QJsonArray::fromStringList(folders)},
        {"files", QJsonArray::fromStringList(files)},
        {"replaced", QJsonArray::fromStringList(replaced)},
    };
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// The journal of a swap cut off half-way: "a.txt" new in place with its
// older file saved, "sub/b.txt" still old, its new file and the new "c.txt"
// still staged.
bool makeHalfSwapped(Folders &f, const QString &state)
{
    return f.install("a.txt", "new a") && f.install("sub/b.txt", "old b")
           && test::writeFileBytes(f.places.backup + "/a.txt", "old a") && f.stage("sub/b.txt", "new b")
           && f.stage("c.txt", "new c")
           && test::writeFileBytes(f.places.journal,
                                   journalText(state, {}, {}, {"a.txt", "sub/b.txt", "c.txt"}, {"a.txt", "sub/b.txt"}));
}

// A swapping journal's text with `count` files named by `name` and the
// folders, written out directly: a list of millions of names is made in a
// moment.
QByteArray journalWithFiles(qsizetype count, const std::function<QByteArray(qsizetype)> &name,
                            const QList<QByteArray> &folders = {})
{
    QByteArray text = R"({"journal":"Vantorclip update journal 1","state":"swapping","archive":"","replaced":[],)";
    text += R"("folders":[)";
    for (const QByteArray &folder : folders)
        text += '"' + folder + "\",";
    if (!folders.isEmpty())
        text.chop(1);
    text += R"(],"files":[)";
    text.reserve(text.size() + count * 12);
    for (qsizetype i = 0; i < count; ++i) {
        text += i ? ",\"" : "\"";
        text += name(i);
        text += '"';
    }
    return text + "]}";
}

// Every entry under a folder as lstat sees it (links and pipes are never
// followed or opened): folders, links with their targets, pipes, files with
// their content. Entries under `skip` are left out.
QMap<QString, QByteArray> entriesUnder(const QString &folder, const QString &skip = {})
{
    QMap<QString, QByteArray> all;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString name = QDir(folder).relativeFilePath(path);
        if (!skip.isEmpty() && (name == skip || name.startsWith(skip + "/")))
            continue;
        struct stat st { };
        if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
            all.insert(name, "<gone>");
        else if (S_ISLNK(st.st_mode))
            all.insert(name, "<link to " + QFile::encodeName(QFileInfo(path).symLinkTarget()) + ">");
        else if (S_ISDIR(st.st_mode))
            all.insert(name, "<folder>");
        else if (S_ISFIFO(st.st_mode))
            all.insert(name, "<pipe>");
        else
            all.insert(name, test::fileBytes(path));
    }
    return all;
}

// A hostile layout: the install folder two levels down in a tree of files
// that are not the install's, so that every ".." a journal names lands on
// one of them (from the install, staging or backup folder alike).
struct Hostile {
    QTemporaryDir root;
    QString x = root.filePath("x");
    QString install = root.filePath("x/y/install");
    SwapPlaces places = SwapPlaces::inside(install);

    bool make()
    {
        return QDir().mkpath(install) && QDir().mkpath(x + "/emptydir") && QDir().mkpath(x + "/y/emptydir")
               && test::writeFileBytes(x + "/victim.txt", "victim x")
               && test::writeFileBytes(x + "/y/victim.txt", "victim y")
               && test::writeFileBytes(x + "/thesis.docx", "thesis")
               && test::writeFileBytes(x + "/thesis.docx.sig", "sig")
               && test::writeFileBytes(x + "/lib/x.so", "outside lib")
               && test::writeFileBytes(x + "/out/victim.txt", "outside victim")
               && test::writeFileBytes(x + "/out/a", "outside a") && test::writeFileBytes(install + "/a", "installed a")
               && test::writeFileBytes(install + "/victim.txt", "installed victim");
    }
    QMap<QString, QByteArray> outside() const { return entriesUnder(root.path(), "x/y/install"); }
    QMap<QString, QByteArray> inside() const { return entriesUnder(install); }
};

} // namespace

class TestInstallSwap : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // In a child of refusedOpenat2(), the system refuses openat2 from here on.
    void initTestCase() { QVERIFY(test::refuseOpenat2AsAsked()); }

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

    // A folder the swap did not make at the backup folder's name (one put
    // there while the updater unpacked, holding a file of an older file's
    // name): older files never go into it, nor would a roll back take its
    // files for them. Nothing moves, and the folder stays as it was.
    void foundBackupFolderIsNotUsed()
    {
        Folders f;
        QVERIFY(f.stage("a", "new a") && f.stage("b", "new b"));
        QVERIFY(f.install("a", "old a") && f.install("b", "old b"));
        QVERIFY(test::writeFileBytes(f.places.backup + "/a", "someone else's a"));
        const auto before = f.contents();
        QCOMPARE(swapIntoInstall(f.places, {"a", "b"}), SwapOutcome::NotStarted);
        QCOMPARE(f.contents(), before);
        QVERIFY(!QFile::exists(f.places.journal));
    }

    // A recovery right after a swap that was cut off uses only the folders
    // that swap made: its own goes forward; another folder at the backup's
    // name (holding a file of an older file's name) is not used, nothing
    // moves, and the journal is set aside so that no later recovery uses
    // it either.
    void cutSwapRecoversOnlyThroughItsFolders_data()
    {
        QTest::addColumn<bool>("anotherBackup");
        QTest::newRow("its own folders") << false;
        QTest::newRow("another backup folder") << true;
    }

    void cutSwapRecoversOnlyThroughItsFolders()
    {
        QFETCH(bool, anotherBackup);
        Folders f;
        QVERIFY(f.stage("a", "new a") && f.stage("b", "new b"));
        QVERIFY(f.install("a", "old a") && f.install("b", "old b"));
        QTemporaryDir outside;
        int asked = 0;
        const auto cut = [&] { return ++asked == 2; };
        SwapFolders made;
        QCOMPARE(swapIntoInstall(f.places, platform::FolderHandle::open(f.places.staging), {"a", "b"}, {}, &made, cut),
                 SwapOutcome::Unsettled);
        QVERIFY(made.staging && made.backup);
        if (anotherBackup) {
            QVERIFY(QFile::rename(f.places.backup, outside.filePath("aside"))
                    && test::writeFileBytes(f.places.backup + "/a", "someone else's a"));
        }
        const auto atTheCut = f.contents();

        const SwapRecovery recovered = recoverInterruptedSwap(f.places.install, {}, &made);
        if (anotherBackup) {
            QCOMPARE(recovered, SwapRecovery::FoldersNotMade);
            QMap<QString, QByteArray> expected = atTheCut;
            expected.insert(kSetAsideJournalName, expected.take(kSwapJournalName));
            QCOMPARE(f.contents(), expected);
            QCOMPARE(test::treeContents(outside.filePath("aside")), (QMap<QString, QByteArray>{{"a", "old a"}}));
        } else {
            QCOMPARE(recovered, SwapRecovery::RolledForward);
            QCOMPARE(f.contents(), (QMap<QString, QByteArray>{{"a", "new a"}, {"b", "new b"}}));
        }
    }

    // What an updater ended before its swap leaves (staging and backup
    // folders, no journal) goes. A journal that cannot be read whole does
    // not tell which files were moved in already ("b" here may be a new
    // file in place or an older one the update leaves): everything stays,
    // the journal too, and so at the next start.
    void recoversWithoutAJournal_data()
    {
        QTest::addColumn<QByteArray>("journal"); // empty: none
        QTest::addColumn<int>("recovery");
        QTest::newRow("no journal") << QByteArray() << static_cast<int>(SwapRecovery::LeftoversGone);
        QTest::newRow("unreadable journal")
            << QByteArray("{\"journal\": \"cut of") << static_cast<int>(SwapRecovery::Unsettled);
    }

    void recoversWithoutAJournal()
    {
        QFETCH(QByteArray, journal);
        QFETCH(int, recovery);
        Folders f;
        QVERIFY(f.stage("c", "new c") && f.install("a", "new a") && f.install("b", "new b"));
        QVERIFY(QDir().mkpath(f.places.backup) && test::writeFileBytes(f.places.backup + "/a", "old a"));
        if (!journal.isEmpty())
            QVERIFY(test::writeFileBytes(f.places.journal, journal));
        const auto before = f.contents();
        QCOMPARE(static_cast<int>(recoverInterruptedSwap(f.places.install)), recovery);
        if (journal.isEmpty()) {
            QCOMPARE(f.contents(), (QMap<QString, QByteArray>{{"a", "new a"}, {"b", "new b"}}));
            QCOMPARE(recoverInterruptedSwap(f.places.install), SwapRecovery::NothingLeft);
        } else {
            QCOMPARE(f.contents(), before);
            QCOMPARE(recoverInterruptedSwap(f.places.install), SwapRecovery::Unsettled);
            QCOMPARE(f.contents(), before);
        }
    }

    // A swap cut off half-way goes forward when every new file is at hand,
    // back when one is lost; a link on the way of a file (here the install's
    // folder "sub" turned into a link to a folder outside) leaves everything
    // as it is.
    void cutSwapIsMadeWhole_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<int>("recovery");
        QTest::newRow("every new file at hand") << "" << static_cast<int>(SwapRecovery::RolledForward);
        QTest::newRow("a staged file lost") << "lost" << static_cast<int>(SwapRecovery::RolledBack);
        QTest::newRow("a link on the way") << "link" << static_cast<int>(SwapRecovery::Unsettled);
    }

    void cutSwapIsMadeWhole()
    {
        QFETCH(QString, change);
        QFETCH(int, recovery);
        Folders f;
        QVERIFY(makeHalfSwapped(f, kJournalSwapping));
        QTemporaryDir outside;
        QVERIFY(test::writeFileBytes(outside.filePath("b.txt"), "outside b"));
        if (change == u"lost")
            QVERIFY(QFile::remove(f.places.staging + "/c.txt"));
        if (change == u"link")
            QVERIFY(QDir(f.at("sub")).removeRecursively() && QFile::link(outside.path(), f.at("sub")));
        const auto before = entriesUnder(f.places.install);
        const auto outsideBefore = entriesUnder(outside.path());

        QCOMPARE(static_cast<int>(recoverInterruptedSwap(f.places.install)), recovery);
        QCOMPARE(entriesUnder(outside.path()), outsideBefore);
        if (change == u"link")
            QCOMPARE(entriesUnder(f.places.install), before);
        else if (change == u"lost")
            QCOMPARE(f.contents(), (QMap<QString, QByteArray>{{"a.txt", "old a"}, {"sub/b.txt", "old b"}}));
        else
            QCOMPARE(f.contents(),
                     (QMap<QString, QByteArray>{{"a.txt", "new a"}, {"sub/b.txt", "new b"}, {"c.txt", "new c"}}));
    }

    // Where a sandbox's filter refuses openat2 (ENOSYS as a kernel without
    // it, EPERM, EACCES or EINVAL), swaps and recoveries work as well: the
    // tests of both run again in a child where the system refuses it so.
    void refusedOpenat2_data() { test::addOpenat2RefusalRows(); }

    void refusedOpenat2()
    {
        QFETCH(QByteArray, error);
        QVERIFY(test::passWithOpenat2Refused(error, {"replacesAndAdds", "failedMoveRollsBack", "cutSwapIsMadeWhole",
                                                     "hostileJournalChangesNothingOutside",
                                                     "changedLeftoverFolderLeavesEverything"}));
    }

    // A swap cut off where a staged file has gone missing: the new version
    // is not at hand, so the older files come back and the new ones go.
    void recoveryGoesBackWithoutTheNewVersion()
    {
        Folders f;
        QVERIFY(f.install("a", "new a") && f.install("doc/b", "new b") && f.install("keep", "untouched"));
        QVERIFY(test::writeFileBytes(f.places.backup + "/a", "old a") && QDir().mkpath(f.places.staging));
        // "doc/c" was still staged when the staging folder lost it.
        QVERIFY(test::writeFileBytes(f.places.journal,
                                     journalText("swapping", {}, {"doc"}, {"a", "doc/b", "doc/c"}, {"a"})));
        QCOMPARE(recoverInterruptedSwap(f.places.install), SwapRecovery::RolledBack);
        QCOMPARE(f.contents(), (QMap<QString, QByteArray>{{"a", "old a"}, {"keep", "untouched"}}));
        QCOMPARE(test::folderEntries(f.places.install), (QStringList{"a", "keep"}));
    }

    // A journal is data: whatever it names, and whatever links stand in the
    // install, staging or backup folder, a recovery changes nothing outside
    // the install folder and never waits. A journal that breaks a rule is
    // set aside (said once); beside the leftovers of a swap, where the
    // install may be a mix, everything stays as it is.
    void hostileJournalChangesNothingOutside_data()
    {
        QTest::addColumn<QByteArray>("journal"); // "<pipe>": a FIFO; "<link>", "<link to valid>": to x/out/…
        QTest::addColumn<QString>("links");      // "staging", "backup", "lib": linked to a folder outside
        QTest::addColumn<bool>("leftovers");     // staging and backup folders of a swap
        QTest::addColumn<QStringList>("staged");
        QTest::addColumn<int>("recovery");
        const int setAside = static_cast<int>(SwapRecovery::JournalSetAside);
        const int unsettled = static_cast<int>(SwapRecovery::Unsettled);
        const QString outsideArchive = "%X%/thesis.docx"; // %X%: the folder x
        QTest::newRow("done, archive outside")
            << journalText("done", outsideArchive, {}, {}, {}) << "" << false << QStringList{} << setAside;
        QTest::newRow("done, archive through ..")
            << journalText("done", "%I%/../../thesis.docx", {}, {}, {}) << "" << false << QStringList{} << setAside;
        QTest::newRow("done, archive relative (the current folder x)")
            << journalText("done", "thesis.docx", {}, {}, {}) << "" << false << QStringList{} << setAside;
        QTest::newRow("done, archive outside, beside leftovers")
            << journalText("done", outsideArchive, {}, {}, {}) << "" << true << QStringList{} << unsettled;
        QTest::newRow("swapping, files with ..")
            << journalText("swapping", {}, {}, {"../../victim.txt", "../victim.txt"}, {"../../victim.txt"}) << ""
            << true << QStringList{} << unsettled;
        QTest::newRow("swapping, absolute file")
            << journalText("swapping", {}, {}, {"%X%/victim.txt"}, {}) << "" << true << QStringList{} << unsettled;
        QTest::newRow("done, absolute file, beside leftovers")
            << journalText("done", {}, {}, {"%X%/victim.txt"}, {"%X%/victim.txt"}) << "" << true << QStringList{}
            << unsettled;
        QTest::newRow("swapping, folders with ..")
            << journalText("swapping", {}, {"../../emptydir", "../emptydir"}, {"lost"}, {}) << "" << true
            << QStringList{} << unsettled;
        QTest::newRow("swapping, lib links outside") << journalText("swapping", {}, {}, {"lib/x.so"}, {"lib/x.so"})
                                                     << "lib" << true << QStringList{"lib/x.so"} << unsettled;
        QTest::newRow("staging links outside, valid journal")
            << journalText("swapping", {}, {}, {"victim.txt", "a"}, {"victim.txt", "a"}) << "staging" << true
            << QStringList{} << unsettled;
        QTest::newRow("backup links outside, valid journal")
            << journalText("swapping", {}, {}, {"victim.txt", "lost"}, {"victim.txt"}) << "backup" << true
            << QStringList{} << unsettled;
        QTest::newRow("staging links outside, garbage journal")
            << QByteArray("garbage") << "staging" << true << QStringList{} << unsettled;
        QTest::newRow("backup links outside, garbage journal")
            << QByteArray("garbage") << "backup" << true << QStringList{} << unsettled;
        QTest::newRow("journal is a pipe") << QByteArray("<pipe>") << "" << false << QStringList{} << setAside;
        QTest::newRow("journal is a pipe, beside leftovers")
            << QByteArray("<pipe>") << "" << true << QStringList{} << unsettled;
        QTest::newRow("journal links outside") << QByteArray("<link>") << "" << false << QStringList{} << setAside;
        QTest::newRow("journal links to a valid journal outside")
            << QByteArray("<link to valid>") << "" << false << QStringList{} << setAside;
        QTest::newRow("journal links to a valid journal outside, beside leftovers")
            << QByteArray("<link to valid>") << "" << true << QStringList{} << unsettled;
    }

    void hostileJournalChangesNothingOutside()
    {
        QFETCH(QByteArray, journal);
        QFETCH(QString, links);
        QFETCH(bool, leftovers);
        QFETCH(QStringList, staged);
        QFETCH(int, recovery);
        Hostile h;
        QVERIFY(h.make());
        journal.replace("%X%", QFile::encodeName(h.x)).replace("%I%", QFile::encodeName(h.install));
        const SwapPlaces &p = h.places;
        const QString outJournal = h.x + "/out/journal";
        QVERIFY(test::writeFileBytes(outJournal, journalText("done", h.x + "/thesis.docx", {}, {}, {})));
        // One that would be acted on, were it the install's own.
        const QString validJournal = h.x + "/out/valid-journal";
        QVERIFY(test::writeFileBytes(validJournal, journalText("done", {}, {}, {"a"}, {"a"})));
        if (journal == "<pipe>")
            QCOMPARE(::mkfifo(QFile::encodeName(p.journal).constData(), 0600), 0);
        else if (journal == "<link>")
            QVERIFY(QFile::link(outJournal, p.journal));
        else if (journal == "<link to valid>")
            QVERIFY(QFile::link(validJournal, p.journal));
        else
            QVERIFY(test::writeFileBytes(p.journal, journal));
        if (leftovers) {
            if (links != "staging")
                QVERIFY(QDir().mkpath(p.staging));
            if (links != "backup")
                QVERIFY(QDir().mkpath(p.backup));
        }
        if (links == "staging")
            QVERIFY(QFile::link(h.x + "/out", p.staging));
        else if (links == "backup")
            QVERIFY(QFile::link(h.x + "/out", p.backup));
        else if (links == "lib")
            QVERIFY(QFile::link(h.x + "/lib", h.install + "/lib"));
        for (const QString &name : staged)
            QVERIFY(test::writeFileBytes(p.staging + "/" + name, "staged " + name.toUtf8()));
        const auto outside = h.outside();
        const auto inside = h.inside();

        // A relative archive would be taken from the current folder.
        const QString current = QDir::currentPath();
        QVERIFY(QDir::setCurrent(h.x));
        auto recovered = std::async(std::launch::async, [&] { return recoverInterruptedSwap(h.install); });
        const bool ended = recovered.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
        if (!ended) {
            // Let a recovery that waits for a writer of the pipe go on.
            const int fd = ::open(QFile::encodeName(p.journal).constData(), O_RDWR | O_NONBLOCK);
            if (fd >= 0)
                ::close(fd);
        }
        const SwapRecovery outcome = recovered.get();
        QDir::setCurrent(current);
        QVERIFY2(ended, "the recovery waited on the journal");

        QCOMPARE(h.outside(), outside);
        QCOMPARE(static_cast<int>(outcome), recovery);
        if (outcome == SwapRecovery::Unsettled) {
            QCOMPARE(h.inside(), inside); // everything stays, the journal too
        } else {
            // Set aside, not read: the start says so once.
            auto expected = inside;
            expected.insert(kSetAsideJournalName, expected.take(kSwapJournalName));
            QCOMPARE(h.inside(), expected);
            QCOMPARE(recoverInterruptedSwap(h.install), SwapRecovery::NothingLeft);
        }
    }

    // A staging or backup folder whose name is there but that the recovery
    // could not open as a folder (a link while it looked), or whose name
    // leads elsewhere by the time it would be removed (a link, or another
    // real folder): nothing tells what it holds, so nothing moves, nothing
    // goes and the journal stays.
    void changedLeftoverFolderLeavesEverything_data()
    {
        QTest::addColumn<QString>("folder");
        // What the name is while the recovery opens it, and what it becomes
        // right after: "link, folder again", "link, gone", "folder, link",
        // "folder, another folder".
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("state");
        QTest::newRow("backup a link while opened") << "backup"
                                                    << "link, folder again"
                                                    << "swapping";
        QTest::newRow("staging a link while opened") << "staging"
                                                     << "link, folder again"
                                                     << "swapping";
        QTest::newRow("staging a link while opened, removed right after") << "staging"
                                                                          << "link, gone"
                                                                          << "swapping";
        QTest::newRow("backup a link while opened, removed right after") << "backup"
                                                                         << "link, gone"
                                                                         << "swapping";
        QTest::newRow("backup turned into a link, done journal") << "backup"
                                                                 << "folder, link"
                                                                 << "done";
        QTest::newRow("staging turned into a link") << "staging"
                                                    << "folder, link"
                                                    << "swapping";
        QTest::newRow("staging replaced by another folder") << "staging"
                                                            << "folder, another folder"
                                                            << "swapping";
        QTest::newRow("backup replaced by another folder, done journal") << "backup"
                                                                         << "folder, another folder"
                                                                         << "done";
    }

    void changedLeftoverFolderLeavesEverything()
    {
        QFETCH(QString, folder);
        QFETCH(QString, change);
        QFETCH(QString, state);
        Folders f;
        QVERIFY(makeHalfSwapped(f, state));
        const QByteArray path = QFile::encodeName(folder == u"staging" ? f.places.staging : f.places.backup);
        QTemporaryDir outside;
        const QByteArray aside = QFile::encodeName(outside.filePath("aside"));
        const QString decoy = outside.filePath("decoy");
        QVERIFY(test::writeFileBytes(decoy + "/a.txt", "decoy a"));
        QVERIFY(test::writeFileBytes(decoy + "/sub/b.txt", "decoy b"));
        const auto toLink = [&] {
            return ::rename(path.constData(), aside.constData()) == 0
                   && ::symlink(QFile::encodeName(decoy).constData(), path.constData()) == 0;
        };
        const auto linkGone = [&] { return ::unlink(path.constData()) == 0; };
        const auto toFolder = [&] { return linkGone() && ::rename(aside.constData(), path.constData()) == 0; };
        // A real folder of the same content at the name: only its identity
        // tells it from the one that was opened.
        const auto toOtherFolder = [&] {
            const QString name = QFile::decodeName(path);
            const QMap<QString, QByteArray> content = test::treeContents(name);
            if (::rename(path.constData(), aside.constData()) != 0 || !QDir().mkdir(name))
                return false;
            for (auto it = content.cbegin(); it != content.cend(); ++it) {
                if (!test::writeFileBytes(name + "/" + it.key(), it.value()))
                    return false;
            }
            return true;
        };
        if (change.startsWith(u"link"))
            QVERIFY(toLink());
        bool changed = false;
        QMap<QString, QByteArray> inside;
        QMap<QString, QByteArray> outsideBefore;
        const auto opened = [&] {
            if (change == u"link, folder again")
                changed = toFolder();
            else if (change == u"link, gone")
                changed = linkGone();
            else if (change == u"folder, link")
                changed = toLink();
            else
                changed = toOtherFolder();
            inside = entriesUnder(f.places.install);
            outsideBefore = entriesUnder(outside.path());
        };

        QCOMPARE(recoverInterruptedSwap(f.places.install, opened), SwapRecovery::Unsettled);
        QVERIFY(changed);
        QCOMPARE(entriesUnder(f.places.install), inside);
        QCOMPARE(entriesUnder(outside.path()), outsideBefore);
    }

    // Without a journal the leftovers go through the folders that were
    // opened: when a name leads to another folder by then, the opened one
    // is emptied and the other one, whatever it holds, stays.
    void leftoverGoesThroughTheOpenedFolder_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::newRow("staging") << "staging";
        QTest::newRow("backup") << "backup";
    }

    void leftoverGoesThroughTheOpenedFolder()
    {
        QFETCH(QString, folder);
        Folders f;
        const QString path = folder == u"staging" ? f.places.staging : f.places.backup;
        QVERIFY(f.install("keep", "untouched"));
        QVERIFY(test::writeFileBytes(path + "/left.txt", "left over") && test::writeFileBytes(path + "/sub/x", "x"));
        const QString moved = f.root.filePath("moved");
        bool changed = false;
        const auto opened = [&] {
            changed = QFile::rename(path, moved) && test::writeFileBytes(path + "/other.txt", "someone else's")
                      && test::writeFileBytes(path + "/sub/y", "y");
        };

        recoverInterruptedSwap(f.places.install, opened);
        QVERIFY(changed);
        QVERIFY(test::folderEntries(moved).isEmpty()); // what was opened is emptied
        QCOMPARE(test::treeContents(path),
                 (QMap<QString, QByteArray>{{"other.txt", "someone else's"}, {"sub/y", "y"}}));
        QCOMPARE(test::fileBytes(f.at("keep")), QByteArray("untouched"));
    }

    // A journal holds no more than an update can make; one beyond that is
    // refused whatever it holds (set aside, or left with the leftovers
    // beside it), and its reading takes no more work than the bounds allow:
    // the values scanned before any parse, the name parts split.
    void journalBeyondTheBoundsIsRefusedAtOnce_data()
    {
        QTest::addColumn<QByteArray>("journal");
        QTest::addColumn<bool>("leftovers");
        QTest::addColumn<int>("recovery");
        QTest::addColumn<bool>("parsed"); // false: refused before any parse
        const int setAside = static_cast<int>(SwapRecovery::JournalSetAside);
        const int unsettled = static_cast<int>(SwapRecovery::Unsettled);
        const auto deep = [](qsizetype bytes) { return QByteArray("d/").repeated(bytes / 2) + "f"; };
        const auto numbered = [](qsizetype i) { return "f" + QByteArray::number(i); };
        QTest::newRow("a deep name of 20,000 bytes")
            << journalWithFiles(1, [&](qsizetype) { return deep(20000); }) << false << setAside << true;
        QTest::newRow("a deep name of 200,000 bytes, beside leftovers")
            << journalWithFiles(1, [&](qsizetype) { return deep(200000); }) << true << unsettled << false;
        // Parts short enough, the whole too long; at the bounds, kept.
        const QByteArray longest = "x/" + (QByteArray(255, 'n') + '/').repeated(15) + QByteArray(254, 'n');
        QTest::newRow("a name of 4,097 bytes")
            << journalWithFiles(1, [&](qsizetype) { return longest + 'n'; }) << false << setAside << true;
        QTest::newRow("a name of 4,096 bytes, a part of 255")
            << journalWithFiles(1, [&](qsizetype) { return longest; }) << false
            << static_cast<int>(SwapRecovery::RolledBack) << true;
        QTest::newRow("a part of 256 bytes")
            << journalWithFiles(1, [](qsizetype) { return "sub/" + QByteArray(256, 'n'); }) << false << setAside
            << true;
        // Names of 512 KiB together (2,056 of 255 bytes and a short one), kept;
        // a byte more, refused.
        const auto namesTogether = [](qsizetype bytes) {
            constexpr qsizetype longNames = 2056;
            return journalWithFiles(longNames + 1, [bytes](qsizetype i) {
                return i < longNames ? QByteArray::number(i).rightJustified(255, 'n')
                                     : QByteArray(bytes - longNames * 255, 'x');
            });
        };
        QTest::newRow("names of 512 KiB together")
            << namesTogether(512 * 1024) << false << static_cast<int>(SwapRecovery::RolledBack) << true;
        QTest::newRow("names of 512 KiB and a byte together")
            << namesTogether(512 * 1024 + 1) << false << setAside << true;
        QTest::newRow("one name more than an update holds")
            << journalWithFiles(kMaxUpdateEntries + 1, numbered) << false << setAside << true;
        QTest::newRow("as many names as an update holds") << journalWithFiles(kMaxUpdateEntries, numbered) << false
                                                          << static_cast<int>(SwapRecovery::RolledBack) << true;
        // One short name over and over: the size alone is refused, unread.
        QTest::newRow("6,000,000 names, beside leftovers")
            << journalWithFiles(6000000, [](qsizetype) { return QByteArrayLiteral("f"); }) << true << unsettled
            << false;
        // Names of one-byte parts, 4,096 bytes and 2,044 parts each: the
        // first is refused at its first part past the levels.
        const auto manyParts = [](qsizetype i) {
            const QByteArray file = "f" + QByteArray::number(10000000 + i);
            return QByteArray("a/").repeated((4096 - file.size()) / 2) + file;
        };
        QTest::newRow("1,000 names of 2,044 parts, beside leftovers")
            << journalWithFiles(1000, manyParts) << true << unsettled << true;
        // Each name at the levels, together past the parts.
        const auto deepest = [](qsizetype i) {
            return QByteArray("a/").repeated(kMaxNameLevels - 1) + "f" + QByteArray::number(i);
        };
        QTest::newRow("names at the levels, past the parts together")
            << journalWithFiles(kMaxUpdateNameParts / kMaxNameLevels + 1, deepest) << false << setAside << true;
        // Values that are no names: numbers, objects, nesting.
        const auto values = [](const QByteArray &value, qsizetype count) {
            QByteArray list = value;
            list.reserve(count * (value.size() + 1));
            for (qsizetype i = 1; i < count; ++i)
                list += ',' + value;
            return R"({"journal":"Vantorclip update journal 1","state":"swapping","archive":"","folders":[],)"
                   R"("replaced":[],"files":[)"
                   + list + "]}";
        };
        QTest::newRow("two million numbers") << values("0", 2000000) << false << setAside << false;
        QTest::newRow("a million empty objects, beside leftovers")
            << values("{}", 1000000) << true << unsettled << false;
        QTest::newRow("numbers past the size") << values("0", kMaxJournalBytes / 2 + 1) << false << setAside << false;
        QTest::newRow("lists in the list") << values("[\"a\"]", 1) << false << setAside << false;
        QTest::newRow("lists nested a million deep")
            << QByteArray(1000000, '[') + QByteArray(1000000, ']') << false << setAside << false;
        QTest::newRow("a number of 40 digits") << values(QByteArray(40, '7'), 1) << false << setAside << false;
    }

    void journalBeyondTheBoundsIsRefusedAtOnce()
    {
        QFETCH(QByteArray, journal);
        QFETCH(bool, leftovers);
        QFETCH(int, recovery);
        QFETCH(bool, parsed);
        JournalWork work;
        const bool kept = parseSwapJournal(journal, &work).has_value();
        QCOMPARE(kept, recovery == static_cast<int>(SwapRecovery::RolledBack));
        QCOMPARE(work.parsed, parsed);
        QVERIFY2(work.valuesScanned <= kMaxJournalValues + 1, qPrintable(QString::number(work.valuesScanned)));
        QVERIFY2(work.partsSplit <= kMaxUpdateNameParts + kMaxNameLevels + 1,
                 qPrintable(QString::number(work.partsSplit)));

        Folders f;
        QVERIFY(f.install("keep", "untouched") && test::writeFileBytes(f.places.journal, journal));
        if (leftovers)
            QVERIFY(f.stage("c", "new c") && QDir().mkpath(f.places.backup));
        const auto before = entriesUnder(f.places.install);
        const SwapRecovery outcome = recoverInterruptedSwap(f.places.install);
        QCOMPARE(static_cast<int>(outcome), recovery);
        auto expected = before;
        if (outcome == SwapRecovery::JournalSetAside)
            expected.insert(kSetAsideJournalName, expected.take(kSwapJournalName));
        else if (outcome == SwapRecovery::RolledBack)
            expected.remove(kSwapJournalName);
        QCOMPARE(entriesUnder(f.places.install), expected);
    }

    // The folders a journal says the swap made each lie on the way of one of
    // its files (a name beginning "folder/"), however deep; one that does
    // not breaks the journal's rules.
    void journalFoldersLieOnTheWayOfAFile_data()
    {
        QTest::addColumn<QList<QByteArray>>("folders");
        QTest::addColumn<QList<QByteArray>>("files");
        QTest::addColumn<bool>("kept");
        QTest::newRow("parent") << QList<QByteArray>{"doc"} << QList<QByteArray>{"a", "doc/b"} << true;
        QTest::newRow("grandparent") << QList<QByteArray>{"a/b"} << QList<QByteArray>{"a/b/c/d"} << true;
        QTest::newRow("a file of that name")
            << QList<QByteArray>{"doc"} << QList<QByteArray>{"doc", "doc.txt", "docs/b"} << false;
        QTest::newRow("a longer folder") << QList<QByteArray>{"a/b"} << QList<QByteArray>{"a/bc/d", "a/b"} << false;
        QTest::newRow("below a file") << QList<QByteArray>{"a/b/c"} << QList<QByteArray>{"a/b/c"} << false;
        // A name of 4,000 bytes, as many parts deep as a name may be, and
        // every folder on its way.
        QList<QByteArray> deep{QByteArray(125, 'd')};
        while (deep.size() + 1 < kMaxNameLevels)
            deep.append(deep.last() + '/' + QByteArray(125, 'd'));
        QTest::newRow("every folder of a long name") << deep << QList<QByteArray>{deep.last() + "/f"} << true;
    }

    void journalFoldersLieOnTheWayOfAFile()
    {
        QFETCH(QList<QByteArray>, folders);
        QFETCH(QList<QByteArray>, files);
        QFETCH(bool, kept);
        Folders f;
        QVERIFY(test::writeFileBytes(f.places.journal,
                                     journalWithFiles(
                                         files.size(), [&](qsizetype i) { return files.at(i); }, folders)));
        // Read and rolled back (nothing of the swap is at hand), or set aside.
        QCOMPARE(recoverInterruptedSwap(f.places.install),
                 kept ? SwapRecovery::RolledBack : SwapRecovery::JournalSetAside);
    }
};

QTEST_GUILESS_MAIN(TestInstallSwap)
#include "test_install_swap.moc"
