/*
 * Checks the pure helpers behind the media file rows. It covers how mediaRowForPath splits a path
 * into name, extension and folder and rebuilds it through inputPath, which file names the scan
 * filter accepts in video and audio mode, and when the special merge mode switches to the audio
 * filter. It also covers how the pipe-separated filter text becomes Qt dialog form, and the
 * messages shown after adding files. Each check is a QTest data-driven pair: the _data slot
 * declares columns and named rows, and the slot of the same name fetches each row and compares.
 * audioModeChoosesAudioFilter writes the shared appState and merge position, and resets both at
 * its end.
 */
#include "main_window/core/media_rows.h"
#include "main_window/core/startup_rules.h"
#include "shared/dialog_filter.h"
#include "shared/app_state.h"
#include "special_merge/special_merge_link.h"

#include <QTest>

using namespace vtr;

// QTest runs the private slots in declaration order, calling each X_data before X and running X
// once per row.
class TestMediaRows : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void splitsPathIntoCells_data();
    void splitsPathIntoCells();
    void scanMatchesExtensions_data();
    void scanMatchesExtensions();
    void audioModeChoosesAudioFilter_data();
    void audioModeChoosesAudioFilter();
    void dialogFilterInQtForm();
    void addedMessageCountsWhatWasAdded_data();
    void addedMessageCountsWhatWasAdded();
};

void TestMediaRows::splitsPathIntoCells_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("ext");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("fullPath"); // the path a row gives back

    QTest::newRow("plain") << "/m/v/clip.mp4"
                           << "clip"
                           << "mp4"
                           << "/m/v"
                           << "/m/v/clip.mp4";
    QTest::newRow("upper-case ext kept") << "/m/clip.MP4"
                                         << "clip"
                                         << "MP4"
                                         << "/m"
                                         << "/m/clip.MP4";
    // The extension is the text after the last dot of the file name and the name is everything
    // before it, so "a.b.tar.mkv" gives name "a.b.tar" and extension "mkv".
    QTest::newRow("last dot parts") << "/m/a.b.tar.mkv"
                                    << "a.b.tar"
                                    << "mkv"
                                    << "/m"
                                    << "/m/a.b.tar.mkv";
    // A file directly under the root keeps "/" as its folder rather than an empty string, and
    // inputPath still gives "/clip.avi" with a single slash.
    QTest::newRow("root folder") << "/clip.avi"
                                 << "clip"
                                 << "avi"
                                 << "/"
                                 << "/clip.avi";
    // Quotes, percent, brackets, semicolon and comma pass through untouched in both the name and
    // the rebuilt path.
    QTest::newRow("hostile characters") << "/m/it's \"a\" 100% [x];,.mp4"
                                        << "it's \"a\" 100% [x];,"
                                        << "mp4"
                                        << "/m"
                                        << "/m/it's \"a\" 100% [x];,.mp4";
    QTest::newRow("chinese and blanks") << "/媒体 文件/视频 一.mkv"
                                        << "视频 一"
                                        << "mkv"
                                        << "/媒体 文件"
                                        << "/媒体 文件/视频 一.mkv";
    // Only the last path component is searched for a dot, so a dot in the folder name gives no
    // extension.
    QTest::newRow("dot in folder only") << "/m.d/noext"
                                        << "noext"
                                        << ""
                                        << "/m.d"
                                        << "/m.d/noext";
    // A trailing dot gives an empty extension, and the dot stays part of the name.
    QTest::newRow("trailing dot") << "/m/name."
                                  << "name."
                                  << ""
                                  << "/m"
                                  << "/m/name.";
    // A file name starting with a dot is split at that dot: the name is empty and the extension is
    // "mp4".
    QTest::newRow("hidden file") << "/m/.mp4"
                                 << ""
                                 << "mp4"
                                 << "/m"
                                 << "/m/.mp4";
    // Doubled separators are collapsed, so here the folder and the rebuilt path differ from the
    // input path.
    QTest::newRow("doubled separators") << "/m//v/clip.mp4"
                                        << "clip"
                                        << "mp4"
                                        << "/m/v"
                                        << "/m/v/clip.mp4";
}

void TestMediaRows::splitsPathIntoCells()
{
    QFETCH(QString, path);
    QFETCH(QString, name);
    QFETCH(QString, ext);
    QFETCH(QString, folder);
    QFETCH(QString, fullPath);
    const MediaRow p = mediaRowForPath(path);
    QCOMPARE(p.name, name);
    QCOMPARE(p.extension, ext);
    QCOMPARE(p.folder, folder);
    // inputPath is rebuilt from the three cells, so this checks the round trip rather than echoing
    // the input.
    QCOMPARE(p.inputPath(), fullPath);
}

void TestMediaRows::scanMatchesExtensions_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<bool>("audio");
    QTest::addColumn<bool>("listed");

    QTest::newRow("mp4") << "clip.mp4" << false << true;
    QTest::newRow("MP4 upper case") << "clip.MP4" << false << true;
    // A name ending in ".mp" is expected to be listed in video mode, next to the full extensions.
    QTest::newRow("partial .mp") << "clip.mp" << false << true;
    QTest::newRow("flv at the end") << "clip.flv" << false << true;
    QTest::newRow("a download's WebM") << "clip.webm" << false << true;
    QTest::newRow("mp3 not a video") << "song.mp3" << false << false;
    QTest::newRow("text file") << "notes.txt" << false << false;
    QTest::newRow("no extension") << "README" << false << false;
    // A trailing dot means no extension, so the name is not listed.
    QTest::newRow("trailing dot") << "clip." << false << false;
    QTest::newRow("audio: mp3") << "song.mp3" << true << true;
    QTest::newRow("audio: WAV") << "song.WAV" << true << true;
    QTest::newRow("audio: raw AAC") << "song.aac" << true << true;
    // In audio mode the video extensions are not in the filter, so an mp4 is not listed.
    QTest::newRow("audio: mp4 skipped") << "clip.mp4" << true << false;
}

void TestMediaRows::scanMatchesExtensions()
{
    QFETCH(QString, fileName);
    QFETCH(bool, audio);
    QFETCH(bool, listed);
    // scanFilterText picks the filter for the mode out of the media filter text, and
    // fileMatchesFilter tests the name against it, ignoring case as the "MP4" and "WAV" rows show.
    QCOMPARE(fileMatchesFilter(fileName, scanFilterText(audio, mediaFilterText())), listed);
}

void TestMediaRows::audioModeChoosesAudioFilter_data()
{
    QTest::addColumn<bool>("mergeOpen");
    QTest::addColumn<int>("position");
    QTest::addColumn<bool>("audio");

    // Audio mode needs the merge to be open: a closed merge stays in video mode even at position
    // 9. With the merge open, 7/8 and 10/11 are the edges of the positions that turn audio on.
    QTest::newRow("closed, position 9") << false << 9 << false;
    QTest::newRow("open, position 0") << true << 0 << false;
    QTest::newRow("open, position 7") << true << 7 << false;
    QTest::newRow("open, position 8") << true << 8 << true;
    QTest::newRow("open, position 10") << true << 10 << true;
    QTest::newRow("open, position 11") << true << 11 << false;
}

void TestMediaRows::audioModeChoosesAudioFilter()
{
    QFETCH(bool, mergeOpen);
    QFETCH(int, position);
    QFETCH(bool, audio);
    // appState() is process-wide, so the flag and position set here are put back to closed and 0
    // at the end of each row.
    appState().specialMergeMode = mergeOpen;
    setSpecialMergeModePosition(position);
    QCOMPARE(audioMergeModeActive(), audio);
    // The add dialog's filter text starts with the audio label in audio mode, and with the video
    // label followed by "*.mpeg;" otherwise.
    const QString dialog = addDialogFilterText(audioMergeModeActive(), mediaFilterText());
    QCOMPARE(dialog.startsWith(QStringLiteral("常用音频|")), audio);
    QCOMPARE(dialog.startsWith(QStringLiteral("常用视频|*.mpeg;")), !audio);
    appState().specialMergeMode = false;
    setSpecialMergeModePosition(0);
}

void TestMediaRows::dialogFilterInQtForm()
{
    // qtDialogFilter turns "label|*.a;*.b" into "label (*.a *.b)"; the expected text lists each
    // extension in lower and then upper case.
    QCOMPARE(qtDialogFilter(audioFilterText()),
             QStringLiteral("常用音频 (*.mp3 *.MP3 *.m4a *.M4A *.mp2 *.MP2 *.wav *.WAV *.wma *.WMA *.aac *.AAC)"));
    // Qt form joins filters with ";;". The video dialog has exactly two: the video list and a
    // catch-all "*.*".
    const QStringList filters =
        qtDialogFilter(addDialogFilterText(false, mediaFilterText())).split(QStringLiteral(";;"));
    QCOMPARE(filters.size(), 2);
    QVERIFY(filters.at(0).startsWith(QStringLiteral("常用视频 (*.mpeg *.MPEG *.wmv *.WMV ")));
    QVERIFY(filters.at(0).endsWith(QStringLiteral(" *.flv *.FLV)")));
    QCOMPARE(filters.at(1), QStringLiteral("其他文件(慎用，可能出错或无结果) (*.*)"));
}

void TestMediaRows::addedMessageCountsWhatWasAdded_data()
{
    QTest::addColumn<int>("added");
    QTest::addColumn<int>("chosen");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("status");
    // When every chosen file was added, the message is the same whatever the count. Otherwise both
    // texts report added and chosen: 4 of 5 reports 4 added and 5 - 4 = 1 not added, and the
    // status shows "4/5".
    QTest::newRow("all five") << 5 << 5 << "文件添加完毕！"
                              << "状态：文件添加完毕！";
    QTest::newRow("one") << 1 << 1 << "文件添加完毕！"
                         << "状态：文件添加完毕！";
    QTest::newRow("four of five") << 4 << 5 << "文件添加已终止！已添加4个文件，1个未添加。"
                                  << "状态：文件添加已终止，已添加4/5";
    QTest::newRow("none of ten") << 0 << 10 << "文件添加已终止！已添加0个文件，10个未添加。"
                                 << "状态：文件添加已终止，已添加0/10";
}

void TestMediaRows::addedMessageCountsWhatWasAdded()
{
    QFETCH(int, added);
    QFETCH(int, chosen);
    QFETCH(QString, message);
    QFETCH(QString, status);
    QCOMPARE(filesAddedMessage(added, chosen), message);
    QCOMPARE(filesAddedStatus(added, chosen), status);
}

QTEST_GUILESS_MAIN(TestMediaRows)
#include "test_media_rows.moc"
