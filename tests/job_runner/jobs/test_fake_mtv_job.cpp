// The fake-MTV job: keyword lists, random draws, output names (safe and
// inside the output folder), the audio fitting plan, the lyrics match, and
// whole rows with the real tool (audio as long as the video, lyrics burnt
// in, named from the keywords).
#include "job_runner/job_runner.h"
#include "job_runner/jobs/fake_mtv_job.h"
#include "job_runner/tool_check.h"
#include "job_fixture.h"
#include "picture_checks.h"
#include "shared/text_file.h"
#include "test_support.h"

#include <QFile>
#include <QRegularExpression>
#include <QTest>

using namespace vtr;

class TestFakeMtvJob : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Makes the shared work folder with fresh copies of the tool, a 3 s 320x240 clip, and reads
    // the subtitle template as UTF-8 text; the template must hold the {subtitletext} placeholder
    // or every row test below would burn nothing.
    void initTestCase();

    void keywordLists_data();
    void keywordLists();
    void keywordFileWithLoneSurrogate();
    void draws_data();
    void draws();
    void outputNames_data();
    void outputNames();
    void longNamesAreCut();
    void audioFitting_data();
    void audioFitting();
    void lyricsMatch();
    void rows_data();
    void rows();
    void failedAudioFitNamesTheAudioFile();
    void rowWithoutKnownDurationProbesTheFile();
    void hostileNames_data();
    void hostileNames();

private:
    // Settings shared by the row and name tests: output into "out" under the temporary folder, the
    // shared work folder, the loaded template, a fixed font and style, and no rotation; each test
    // adds its own audios, lyrics and keywords.
    FakeMtvOptions options() const;

    // Owns every file the tests make; it is removed with the test object.
    QTemporaryDir m_dir;
    // Holds real tool copies, and the fitted sound "Tmp.<type>" that the rows test inspects.
    QString m_work;
    QString m_video; // 3 s, 320x240
    QString m_template;
};

void TestFakeMtvJob::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_work = m_dir.filePath(QStringLiteral("work"));
    QVERIFY(QDir().mkpath(m_work));
    refreshToolCopies(test::appDir(), m_work);
    m_video = test::makeFlatClip(m_dir.path(), QStringLiteral("v.mp4"), 3, 320, 240);
    QVERIFY(!m_video.isEmpty());
    m_template = ReadTextFile(test::appDir() + QStringLiteral("/VtrAssTemplate.dll"), QStringLiteral("UTF-8"));
    QVERIFY(m_template.contains(QStringLiteral("{subtitletext}")));
}

FakeMtvOptions TestFakeMtvJob::options() const
{
    FakeMtvOptions o;
    o.outputFolder = m_dir.filePath(QStringLiteral("out"));
    o.workDir = m_work;
    o.assTemplate = m_template;
    o.style = {QStringLiteral("Noto Sans CJK SC"), QStringLiteral("40"), true, false, 0xFFFFFF};
    o.angle = QStringLiteral("0");
    return o;
}

void TestFakeMtvJob::keywordLists_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("entries");
    QTest::addColumn<QString>("first");
    // Short lists come back four times over: three lines give 3 × 4 = 12 entries, and a final line
    // end adds one empty line, so 4 × 4 = 16.
    QTest::newRow("3 lines, CR LF, no final end") << "a\r\nb\r\nc" << 12 << "a";
    QTest::newRow("3 lines, CR LF, final end") << "a\r\nb\r\nc\r\n" << 16 << "a";
    QTest::newRow("3 lines, LF only") << "a\nb\nc" << 12 << "a";
    // Eleven lines are long enough to be kept once each, so the count stays 11.
    QTest::newRow("11 lines stay") << "1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n11" << 11 << "1";
    // Empty text still gives one empty entry, taken four times, so first() is safe to call.
    QTest::newRow("empty text") << "" << 4 << "";
}

void TestFakeMtvJob::keywordLists()
{
    QFETCH(QString, text);
    QFETCH(int, entries);
    QFETCH(QString, first);
    const QStringList words = keywordEntries(text);
    QCOMPARE(words.size(), entries);
    QCOMPARE(words.first(), first);
    for (const QString &w : words)
        QVERIFY(!w.contains(u'\r') && !w.contains(u'\n'));
}

void TestFakeMtvJob::keywordFileWithLoneSurrogate()
{
    // A UTF-16 keyword file whose second line holds a high surrogate without
    // its low half still splits at every line end: 3 lines and a final end
    // make 4 entries, taken four times over.
    QByteArray bytes("\xFF\xFE", 2);
    // Index 3 is the lone high surrogate 0xD800, directly before "b", so the second entry is
    // read.mid(3, 2) rather than plain "b".
    const QString text = QStringLiteral("a\r\n") + QChar(0xD800) + QStringLiteral("b\r\nc\r\n");
    // Writes each UTF-16 unit low byte first, matching the FF FE mark at the start of the file.
    for (const QChar c : text) {
        bytes += static_cast<char>(c.unicode() & 0xFF);
        bytes += static_cast<char>(c.unicode() >> 8);
    }
    const QString path = m_dir.filePath(QStringLiteral("lone_surrogate.txt"));
    QVERIFY(test::writeFileBytes(path, bytes));
    bool ok = false;
    // An empty encoding name leaves the encoding to the reader; the byte-order mark is the only
    // hint given.
    const QString read = ReadTextFile(path, {}, &ok);
    QVERIFY(ok);
    const QStringList words = keywordEntries(read);
    QCOMPARE(words.size(), 16);
    QCOMPARE(words.mid(0, 4), (QStringList{"a", read.mid(3, 2), "c", ""}));
    QVERIFY(words.at(1).endsWith(u'b'));
}

void TestFakeMtvJob::draws_data()
{
    // The same r is fed to both draws, so each row pins one boundary of the prefix-word pick and
    // of the audio pick together.
    QTest::addColumn<double>("r");
    QTest::addColumn<int>("index"); // of three prefix words (last index 2)
    QTest::addColumn<int>("entry"); // of three audios
    QTest::newRow("0") << 0.0 << 0 << 0;
    // At 0.25 the two draws part: the word index stays 0 while the audio entry has moved to 1.
    QTest::newRow("0.25") << 0.25 << 0 << 1;
    QTest::newRow("0.26") << 0.26 << 1 << 1;
    QTest::newRow("0.74") << 0.74 << 1 << 2;
    QTest::newRow("0.75") << 0.75 << 2 << 2;
    QTest::newRow("0.999") << 0.999 << 2 << 2;
}

void TestFakeMtvJob::draws()
{
    QFETCH(double, r);
    QFETCH(int, index);
    QFETCH(int, entry);
    QCOMPARE(drawIndex(r, 2), index);
    QCOMPARE(drawEntry(r, 3), entry);
    // An empty word list still gives index 0, but an empty audio list gives -1, meaning no entry.
    QCOMPARE(drawIndex(r, 0), 0);
    QCOMPARE(drawEntry(r, 0), -1);
}

void TestFakeMtvJob::outputNames_data()
{
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<QString>("separator");
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<int>("maxPrefix");
    QTest::addColumn<QString>("name");
    // Names are built as prefix, separator, video name, separator, suffix, then ".mp4", as the
    // plain case shows: 热门-v-高清.mp4.
    QTest::newRow("plain") << "热门"
                           << "-"
                           << "高清" << 30 << "热门-v-高清.mp4";
    // maxPrefix 2 cuts "abcde" to "ab" while the suffix is never shortened: "ab" + "v" + "vwxyz".
    QTest::newRow("prefix cut, suffix whole") << "abcde"
                                              << ""
                                              << "vwxyz" << 2 << "abvvwxyz.mp4";
    // Only the first three characters of a separator are used, so "#_-+" becomes "#_-".
    QTest::newRow("separator of its first three") << "p"
                                                  << "#_-+"
                                                  << "s" << 30 << "p#_-v#_-s.mp4";
    // Slashes and CR LF are removed, and the dots left at the front of "..ab" are stripped, which
    // leaves "ab" + "v" + "cd".
    QTest::newRow("slashes and line ends go") << "../a/b"
                                              << "/"
                                              << "c\r\nd" << 30 << "abvcd.mp4";
    QTest::newRow("no leading dash or dot") << "--x"
                                            << ""
                                            << "" << 30 << "xv.mp4";
    // "." + "." + "v" + "." gives "..v."; stripping only the leading dots leaves "v.", so the file
    // is "v..mp4".
    QTest::newRow("leading dots") << "."
                                  << "."
                                  << "" << 30 << "v..mp4";
    QTest::newRow("empty keywords") << ""
                                    << ""
                                    << "" << 30 << "v.mp4";
}

void TestFakeMtvJob::outputNames()
{
    QFETCH(QString, prefix);
    QFETCH(QString, separator);
    QFETCH(QString, suffix);
    QFETCH(int, maxPrefix);
    QFETCH(QString, name);
    FakeMtvOptions o = options();
    o.separator = separator;
    o.maxPrefix = maxPrefix;
    MediaRow row{QStringLiteral("v"), QStringLiteral("mp4"), m_dir.path(), 320, 240, 3};
    const QString path = fakeMtvOutputPath(o, row, prefix, suffix);
    QCOMPARE(QFileInfo(path).fileName(), name);
    // The name can never climb out of the folder: the parent of the built path must be the output
    // folder itself.
    QCOMPARE(QFileInfo(path).absolutePath(), o.outputFolder);
}

void TestFakeMtvJob::longNamesAreCut()
{
    FakeMtvOptions o = options();
    o.maxPrefix = 1000;
    o.separator = QStringLiteral("_");
    const MediaRow row{QStringLiteral("v"), QStringLiteral("mp4"), m_dir.path(), 320, 240, 3};
    // Three bytes a character, and characters outside the basic plane (four bytes, two UTF-16 units).
    for (const QString &word : {QString(200, QChar(0x957F)), QString::fromUcs4(U"\U0001F600").repeated(100)}) {
        const QString name = QFileInfo(fakeMtvOutputPath(o, row, word, word)).fileName();
        // The cut must keep the name between 241 and 255 UTF-8 bytes, keep the ".mp4" ending, and
        // never end the stem on half of a surrogate pair.
        QVERIFY(name.toUtf8().size() <= 255);
        QVERIFY(name.toUtf8().size() > 240);
        QVERIFY(name.endsWith(QStringLiteral(".mp4")));
        QVERIFY(!name.chopped(4).back().isHighSurrogate());
        QVERIFY(name.startsWith(word.left(10)));
    }
}

void TestFakeMtvJob::audioFitting_data()
{
    QTest::addColumn<double>("audio");
    QTest::addColumn<double>("video");
    QTest::addColumn<int>("kind");
    using K = AudioFit::Kind;
    // A shorter or equally long audio is looped to the video, a longer one is cut, and a length of
    // 0 on either side means unknown, so the audio is left as it is.
    QTest::newRow("30 s under 95 s") << 30.0 << 95.0 << int(K::Loop);
    QTest::newRow("30 s under 30 s") << 30.0 << 30.0 << int(K::Loop);
    QTest::newRow("200 s over 95.5 s") << 200.0 << 95.5 << int(K::Cut);
    QTest::newRow("audio of unknown length") << 0.0 << 95.0 << int(K::Unchanged);
    QTest::newRow("video of unknown length") << 30.0 << 0.0 << int(K::Unchanged);
}

void TestFakeMtvJob::audioFitting()
{
    QFETCH(double, audio);
    QFETCH(double, video);
    QFETCH(int, kind);
    QCOMPARE(int(audioFitFor(audio, video).kind), kind);
}

void TestFakeMtvJob::lyricsMatch()
{
    const QString lyricsFolder = m_dir.filePath(QStringLiteral("lyrics"));
    const QString audioFolder = m_dir.filePath(QStringLiteral("audio"));
    QDir().mkpath(lyricsFolder);
    QDir().mkpath(audioFolder);
    const QString audio = audioFolder + QStringLiteral("/歌 1.mp3");
    // No .lrc file exists yet in either folder, so the match is empty.
    QCOMPARE(matchingLyrics(lyricsFolder, audio), QString());
    QVERIFY(WriteTextFile(audioFolder + QStringLiteral("/歌 1.lrc"), QStringLiteral("[00:01.00]x"), "UTF-8"));
    // With the lyrics folder still empty, a file of the same base name beside the audio is found.
    QCOMPARE(matchingLyrics(lyricsFolder, audio), audioFolder + QStringLiteral("/歌 1.lrc"));
    QVERIFY(WriteTextFile(lyricsFolder + QStringLiteral("/歌 1.lrc"), QStringLiteral("[00:01.00]x"), "UTF-8"));
    // Once the lyrics folder holds one too, that copy wins over the one beside the audio, and a
    // trailing slash on the folder does not matter.
    QCOMPARE(matchingLyrics(lyricsFolder + u'/', audio), lyricsFolder + QStringLiteral("/歌 1.lrc"));
}

void TestFakeMtvJob::rows_data()
{
    QTest::addColumn<double>("audioSeconds");
    QTest::addColumn<bool>("match");
    QTest::addColumn<double>("expectedAudio");
    QTest::addColumn<bool>("cover"); // the audio file carries a cover picture
    QTest::addColumn<QString>("type");
    // The tone is 660 Hz; aevalsrc keeps it at zero until quietIntro seconds, and the whole clip
    // lasts audioSeconds.
    QTest::addColumn<double>("quietIntro"); // seconds of silence before the tone
    const QString mp3 = QStringLiteral("mp3");
    const QString aac = QStringLiteral("aac");
    QTest::newRow("shorter audio looped to the video") << 1.2 << true << 3.0 << false << mp3 << 0.0;
    QTest::newRow("longer audio cut to the video") << 5.0 << true << 3.0 << false << mp3 << 0.0;
    QTest::newRow("longer audio with a cover cut to the video") << 5.0 << true << 3.0 << true << mp3 << 0.0;
    QTest::newRow("shorter audio with a cover looped to the video") << 1.2 << true << 3.0 << true << mp3 << 0.0;
    QTest::newRow("no fitting keeps the audio") << 1.2 << false << 1.2 << false << mp3 << 0.0;
    // A raw AAC stream states no length in its headers: its frames tell.
    QTest::newRow("shorter raw AAC looped to the video") << 1.2 << true << 3.0 << false << aac << 0.0;
    // The tool guesses a raw AAC stream's length from its first frames' bit
    // rate: a quiet intro makes this 1.5 s song 3.3 s to it. Repeats placed
    // by that guess would leave half of the video without sound.
    QTest::newRow("raw AAC with a quiet intro looped to the video") << 1.5 << true << 3.0 << false << aac << 1.0;
}

void TestFakeMtvJob::rows()
{
    QFETCH(double, audioSeconds);
    QFETCH(bool, match);
    QFETCH(double, expectedAudio);
    QFETCH(bool, cover);
    QFETCH(QString, type);
    QFETCH(double, quietIntro);
    FakeMtvOptions o = options();
    QDir(o.outputFolder).removeRecursively();
    QDir().mkpath(o.outputFolder);
    const QString song = m_dir.filePath(QStringLiteral("a.") + type);
    QCOMPARE(
        test::runProgram(
            test::ffmpegPath(),
            {"-v", "error", "-y", "-f", "lavfi", "-i",
             QStringLiteral("aevalsrc='if(lt(t,%1),0,sin(2*PI*660*t))':s=44100:d=%2").arg(quietIntro).arg(audioSeconds),
             "-ac", "2", song}),
        0);
    o.audios = {song};
    if (cover) {
        const QString covered = m_dir.filePath(QStringLiteral("covered.mp3"));
        // Adds a one-frame red picture as an attached picture, copying the sound without
        // re-encoding, so the audio file carries a video stream.
        QCOMPARE(test::runProgram(test::ffmpegPath(), {"-v",
                                                       "error",
                                                       "-y",
                                                       "-i",
                                                       o.audios.first(),
                                                       "-f",
                                                       "lavfi",
                                                       "-i",
                                                       "color=red:s=32x32:d=1",
                                                       "-map",
                                                       "0",
                                                       "-map",
                                                       "1",
                                                       "-frames:v",
                                                       "1",
                                                       "-c:a",
                                                       "copy",
                                                       "-c:v",
                                                       "mjpeg",
                                                       "-disposition:v",
                                                       "attached_pic",
                                                       covered}),
                 0);
        QCOMPARE(test::audioFacts(covered).videoStreams, 1);
        o.audios = {covered};
    }
    const QString lrc = m_dir.filePath(QStringLiteral("l.lrc"));
    QVERIFY(WriteTextFile(lrc, QStringLiteral("[ti:x]\n[00:00.40]你好 MTV\n[00:01.60]\n"), QStringLiteral("UTF-8")));
    // Two lyric entries and one audio, so a draw of 0.5 picks audio 0 and lyrics 1, as checked
    // after the run.
    o.lyrics = {lrc, lrc};
    o.matchAudio = match;
    o.separator = QStringLiteral("_");
    // A one-line keyword list gives one word taken four times, so whatever the draw, the name is
    // 前_v_后.mp4.
    o.prefixWords = keywordEntries(QStringLiteral("前"));
    o.suffixWords = keywordEntries(QStringLiteral("后"));

    JobRunner runner(m_work, {});
    runner.setProtectedInputs({m_video, o.audios.first(), lrc});
    runner.beginJob();
    runner.beginRow();
    const MediaRow row{QStringLiteral("v"), QStringLiteral("mp4"), m_dir.path(), 320, 240, 3};
    FakeMtvDraw drawn;
    // The lambda is the random source; &drawn records which audio and lyrics were picked.
    const RowStatus status = runFakeMtvRow(
        runner, row, o, [] { return 0.5; }, &drawn);
    QVERIFY2(status.state == RowState::Ok, qPrintable(status.detail));
    QCOMPARE(drawn.audio, 0);
    QCOMPARE(drawn.lyrics, 1);
    const QString out = o.outputFolder + QStringLiteral("/前_v_后.mp4");
    // The output folder must hold that single file: no work files are left beside it.
    QCOMPARE(test::folderEntries(o.outputFolder), QStringList{QFileInfo(out).fileName()});
    const test::AudioFacts facts = test::audioFacts(out);
    QCOMPARE(facts.codec, type);
    // The fitted sound is copied without the cover picture.
    if (match)
        QCOMPARE(test::audioFacts(m_work + QStringLiteral("/Tmp.") + type).videoStreams, 0);
    // Fitted rows must end at the video's 3 s within 0.15 s; without fitting the 1.2 s sound keeps
    // its own length.
    QVERIFY2(qAbs(facts.duration - expectedAudio) < 0.15, qPrintable(QString::number(facts.duration)));
    // The bottom 96 rows of the 320x240 frame, where the lyrics are burnt in.
    const QRect area(0, 144, 320, 96);
    // At 1.0 s the cue from 0.40 s is on screen, so this area must differ from the source; at 2.5
    // s, after the empty cue at 1.60 s, it must match.
    QVERIFY(test::meanDifference(test::frameAt(out, 1.0), test::frameAt(m_video, 1.0), area) > 4);
    QVERIFY(test::meanDifference(test::frameAt(out, 2.5), test::frameAt(m_video, 2.5), area) < 1.5);
}

void TestFakeMtvJob::failedAudioFitNamesTheAudioFile()
{
    // The fitted audio is a work file of the program's own: a fit that
    // fails (here the tool keeps only its first second) names the user's
    // audio file, and the row makes nothing.
    const QString work = m_dir.filePath(QStringLiteral("work first second"));
    QVERIFY(QDir().mkpath(work));
    refreshToolCopies(test::appDir(), work);
    // Both tool copies are replaced by one that writes only the first second, so the fitted audio
    // comes out 1 s long where 3 s are needed.
    for (const QString &name : {kToolExe, kToolExe64})
        QVERIFY(test::writeFirstSecondTool(QDir(work).filePath(name)));
    FakeMtvOptions o = options();
    o.workDir = work;
    QDir(o.outputFolder).removeRecursively();
    QDir().mkpath(o.outputFolder);
    o.audios = {test::makeTone(m_dir.path(), QStringLiteral("song.aac"), 1.2)};
    const QString lrc = m_dir.filePath(QStringLiteral("failed fit.lrc"));
    QVERIFY(WriteTextFile(lrc, QStringLiteral("[00:00.40]x\n"), QStringLiteral("UTF-8")));
    o.lyrics = {lrc};
    o.prefixWords = keywordEntries(QString());
    o.suffixWords = keywordEntries(QString());
    JobRunner runner(work, {});
    runner.setProtectedInputs({m_video, o.audios.first()});
    runner.beginJob();
    runner.beginRow();
    // Here the row is made from the file with a 3 s length, unlike the rows test, which builds it
    // by hand.
    const RowStatus status = runFakeMtvRow(runner, test::mediaRow(m_video, 3, 320, 240), o, [] { return 0.0; });
    runner.endJob();
    QCOMPARE(status.state, RowState::Failed);
    const QString cell = statusCellText(status);
    QVERIFY2(
        QRegularExpression(
            QStringLiteral("^音频预处理中\\.\\.\\.失败：输出文件不完整，时长1(\\.[0-9]+)?秒，应为3秒：song\\.aac$"))
            .match(cell)
            .hasMatch(),
        qPrintable(cell));
    // The work file "Tmp.*" must not appear in the detail; only the user's file name is given.
    QVERIFY2(!status.detail.contains(QStringLiteral("Tmp.")), qPrintable(status.detail));
    QVERIFY(test::folderEntries(o.outputFolder).isEmpty());
}

void TestFakeMtvJob::rowWithoutKnownDurationProbesTheFile()
{
    // A row without a duration: the video's length comes from the file, so
    // the audio is still fitted to it (no cut of length 0).
    FakeMtvOptions o = options();
    QDir(o.outputFolder).removeRecursively();
    QDir().mkpath(o.outputFolder);
    o.audios = {test::makeTone(m_dir.path(), QStringLiteral("b.mp3"), 1.2)};
    const QString lrc = m_dir.filePath(QStringLiteral("l2.lrc"));
    QVERIFY(WriteTextFile(lrc, QStringLiteral("[00:00.40]x\n"), QStringLiteral("UTF-8")));
    o.lyrics = {lrc};
    o.prefixWords = keywordEntries(QString());
    o.suffixWords = keywordEntries(QString());
    JobRunner runner(m_work, {});
    runner.setProtectedInputs({m_video});
    runner.beginJob();
    runner.beginRow();
    // The last field, the row's length, is 0, so the job has to read the video's 3 s from the file
    // itself.
    const MediaRow row{QStringLiteral("v"), QStringLiteral("mp4"), m_dir.path(), 320, 240, 0};
    const RowStatus status = runFakeMtvRow(runner, row, o, [] { return 0.0; });
    QVERIFY2(status.state == RowState::Ok, qPrintable(status.detail));
    // Empty keyword lists make the output just the video's own name, v.mp4.
    const test::AudioFacts facts = test::audioFacts(o.outputFolder + QStringLiteral("/v.mp4"));
    QVERIFY2(qAbs(facts.duration - 3.0) < 0.15, qPrintable(QString::number(facts.duration)));
}

void TestFakeMtvJob::hostileNames_data()
{
    QTest::addColumn<QString>("name");
    // Each hostile name becomes its own data row, tagged with that name.
    for (const QString &name : test::hostileFileNames())
        QTest::newRow(qPrintable(name)) << name;
}

void TestFakeMtvJob::hostileNames()
{
    QFETCH(QString, name);
    // The name goes into the video, the audio, the lyrics, a keyword, the
    // separator and the work folder.
    const QString folder = m_dir.filePath(QStringLiteral("in ") + name);
    QDir().mkpath(folder);
    const QString video = folder + u'/' + name + QStringLiteral(".mp4");
    // Removes copies left from an earlier run, since QFile::copy does not overwrite an existing
    // file.
    QFile::remove(video);
    QVERIFY(QFile::copy(m_video, video));
    const QString audio = folder + u'/' + name + QStringLiteral(".mp3");
    QFile::remove(audio);
    QVERIFY(QFile::copy(test::makeTone(m_dir.path(), QStringLiteral("h.mp3"), 1.2), audio));
    const QString lrc = folder + u'/' + name + QStringLiteral(".lrc");
    QVERIFY(WriteTextFile(lrc, QStringLiteral("[00:00.40]") + name + QStringLiteral("\n[00:01.60]\n"), "UTF-8"));
    const QString work = folder + QStringLiteral("/work ") + name;
    QDir().mkpath(work);
    refreshToolCopies(test::appDir(), work);

    FakeMtvOptions o = options();
    o.workDir = work;
    QDir(o.outputFolder).removeRecursively();
    QDir().mkpath(o.outputFolder);
    o.audios = {audio};
    o.lyrics = {lrc};
    // With automatic lyrics the job also searches the folder whose name holds the hostile text.
    o.autoLyrics = true;
    o.lyricsFolder = folder;
    // The separator is the hostile name too, so it reaches the output name once the name rules
    // have trimmed it.
    o.separator = name;
    o.prefixWords = keywordEntries(name);
    o.suffixWords = keywordEntries(QStringLiteral("后"));
    JobRunner runner(work, {});
    runner.setProtectedInputs({video, audio, lrc});
    runner.beginJob();
    runner.beginRow();
    const MediaRow row{name, QStringLiteral("mp4"), folder, 320, 240, 3};
    const RowStatus status = runFakeMtvRow(runner, row, o, [] { return 0.0; });
    QVERIFY2(status.state == RowState::Ok, qPrintable(status.detail));
    const QStringList made = test::folderEntries(o.outputFolder);
    QCOMPARE(made.size(), 1);
    // Whatever the hostile prefix and separator turn into, exactly one file must come out, still
    // ending in the suffix word, with sound fitted to 3 s.
    QVERIFY(made.first().endsWith(QStringLiteral("后.mp4")));
    const test::AudioFacts facts = test::audioFacts(o.outputFolder + u'/' + made.first());
    QVERIFY2(qAbs(facts.duration - 3.0) < 0.15, qPrintable(QString::number(facts.duration)));
}

QTEST_MAIN(TestFakeMtvJob)
#include "test_fake_mtv_job.moc"
