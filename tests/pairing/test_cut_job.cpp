// The cutting job with the real tool: a generated clip cut by a generated
// SRT with separated, touching, overlapping and zero-length cues, a second
// pair that goes on with the numbers, an mp3 cut by lyrics, pairs whose
// subtitle cannot be read, and a media file that became shorter. Cues at and
// past the media's end, pieces at the 1 KB floor, and pieces that lose a
// stream the media holds.
#include "job_runner/job_runner.h"
#include "job_runner/tool_check.h"
#include "pairing/cut_job.h"
#include "shared/app_state.h"
#include "shared/media_probe.h"
#include "picture_checks.h"
#include "test_support.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

using namespace vtr;

namespace {

constexpr double kFrame = 1.0 / 25.0;

QString srtText(const QList<std::pair<QString, QString>> &times)
{
    QString text;
    int n = 0;
    for (const auto &[a, b] : times)
        text += QStringLiteral("%1\r\n%2 --> %3\r\nline %1\r\n\r\n").arg(++n).arg(a, b);
    return text;
}

} // namespace

class TestCutJob : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void subtitlesWithLeadAndGaps();
    void phoneVideoCutIntoPlayableH264();
    void lyricsOnAudio();
    void lyricsOnFlacWithLead();
    void unreadablePairs();
    void cutOffMediaIsNotCut();
    void shorterMediaKeepsEarlierPieces();
    void pieceUnder1KbKeepsEarlierPiece();
    void onlyFirstPairWithoutBatch();
    void sameCueTextTwice();
    void hostileNames();
    void statusTexts_data();
    void statusTexts();
    void pieceSizeWhileCut();
    void cuesAtTheMediasEnd_data();
    void cuesAtTheMediasEnd();
    void pieceSizesAtTheFloor_data();
    void pieceSizesAtTheFloor();
    void piecesHoldTheMediasStreams_data();
    void piecesHoldTheMediasStreams();

private:
    CutJobResult run(const QList<PairEntry> &pairs, const CutOptions &options, bool batch, QStringList *texts = nullptr,
                     const QString &work = {});
    // A work folder of the data row's own with the real tool copies, and an
    // output folder of its own (m_out).
    QString rowWorkFolder();

    QTemporaryDir m_dir;
    QString m_work;
    QString m_out;
    QString m_clip;
};

void TestCutJob::initTestCase()
{
    m_work = m_dir.filePath(QStringLiteral("work"));
    m_out = m_dir.filePath(QStringLiteral("out"));
    QVERIFY(QDir().mkpath(m_work));
    QVERIFY(QDir().mkpath(m_out));
    refreshToolCopies(test::appDir(), m_work);
    // Video alone, so each piece's length is a whole number of frames.
    test::ClipSpec shape;
    shape.seconds = 6;
    shape.audio = false;
    m_clip = test::makeClip(m_dir.path(), QStringLiteral("film.mp4"), shape);
    QVERIFY(!m_clip.isEmpty());
}

CutJobResult TestCutJob::run(const QList<PairEntry> &pairs, const CutOptions &options, bool batch, QStringList *texts,
                             const QString &work)
{
    JobRunner runner(work.isEmpty() ? m_work : work, {});
    CutJobInput input{pairs, m_out, batch, [options] { return options; }};
    CutJobCallbacks callbacks;
    callbacks.status = [texts](const QString &t) {
        if (texts)
            texts->append(t);
    };
    const CutJobResult result = runCutJob(runner, input, callbacks);
    if (!test::toolProcessesIn(work.isEmpty() ? m_work : work).isEmpty())
        qWarning("tool processes left running");
    return result;
}

QString TestCutJob::rowWorkFolder()
{
    const QString tag =
        QString::fromLatin1(QTest::currentTestFunction()) + u' ' + QString::fromLatin1(QTest::currentDataTag());
    const QString work = m_dir.filePath(QStringLiteral("work of ") + tag);
    m_out = m_dir.filePath(QStringLiteral("out of ") + tag);
    if (!QDir().mkpath(work) || !QDir().mkpath(m_out))
        return {};
    refreshToolCopies(test::appDir(), work);
    return work;
}

void TestCutJob::subtitlesWithLeadAndGaps()
{
    const QString srt = m_dir.filePath(QStringLiteral("film.srt"));
    // Separated (1-2, 3-3.5), touching (3.5-4.5), zero length (4.5-4.5),
    // overlapping (4.2-5); the lead is 0-1.
    QVERIFY(test::writeFileBytes(srt, srtText({{"00:00:01,000", "00:00:02,000"},
                                               {"00:00:03,000", "00:00:03,500"},
                                               {"00:00:03,500", "00:00:04,500"},
                                               {"00:00:04,500", "00:00:04,500"},
                                               {"00:00:04,200", "00:00:05,000"}})
                                          .toUtf8()));
    // A second media file with its own pair, cut in the same job.
    const QString second = m_dir.filePath(QStringLiteral("second.mp4"));
    QVERIFY(QFile::copy(m_clip, second));
    const QString srt2 = m_dir.filePath(QStringLiteral("second.srt"));
    QVERIFY(test::writeFileBytes(srt2, srtText({{"00:00:00,500", "00:00:01,500"}}).toUtf8()));

    QStringList texts;
    const CutJobResult result =
        run({{m_clip, srt}, {second, srt2}}, {.saveAll = true, .addOne = false, .scheme = 2}, true, &texts);
    QCOMPARE(result.piecesFailed, 0);
    QVERIFY(result.problems.isEmpty());

    // number -> expected duration; missing numbers had no length.
    const QList<std::pair<QString, double>> film{{"film_0001.mp4", 1.0}, {"film_0002.mp4", 1.0},
                                                 {"film_0003.mp4", 1.0}, {"film_0004.mp4", 0.5},
                                                 {"film_0006.mp4", 1.0}, {"film_0010.mp4", 0.8}};
    QStringList names;
    for (const auto &e : film)
        names << e.first;
    QCOMPARE(test::folderEntries(m_out + QStringLiteral("/film")), names);
    for (const auto &[name, seconds] : film) {
        const QString path = m_out + QStringLiteral("/film/") + name;
        QVERIFY(QFileInfo(path).size() > 0);
        const test::MediaFacts facts = test::mediaFacts(path);
        QVERIFY2(qAbs(facts.duration - seconds) <= 2 * kFrame + 0.03,
                 qPrintable(QStringLiteral("%1: %2 s").arg(name).arg(facts.duration)));
        QCOMPARE(facts.videoStreams, 1);
    }
    // The second pair goes on with the numbers, in its own folder.
    QCOMPARE(test::folderEntries(m_out + QStringLiteral("/second")),
             (QStringList{QStringLiteral("second_0011.mp4"), QStringLiteral("second_0012.mp4")}));
    QVERIFY(texts.contains(QStringLiteral("状态：本节自动分割处理Ok！0") + QStringLiteral("；4/5之1/2")));
    QVERIFY(std::any_of(texts.begin(), texts.end(), [](const QString &t) {
        return t.startsWith(QStringLiteral("状态：本节自动分割处理Ok！")) && t.endsWith(QStringLiteral("Mb；1/1之2/2"));
    }));
}

void TestCutJob::phoneVideoCutIntoPlayableH264()
{
    // A phone's 10-bit HEVC MOV, turned upright by its rotation: the cue's
    // piece is H.264 that every player plays, shown upright as the source.
    const QString phone = test::makePhoneHevc(m_dir.path());
    QVERIFY(!phone.isEmpty());
    const QString srt = m_dir.filePath(QStringLiteral("phone.srt"));
    QVERIFY(test::writeFileBytes(srt, srtText({{"00:00:00,200", "00:00:00,800"}}).toUtf8()));
    const CutJobResult result = run({{phone, srt}}, {.saveAll = false, .addOne = false, .scheme = 2}, false);
    QCOMPARE(result.piecesFailed, 0);
    QVERIFY(result.problems.isEmpty());
    const QStringList pieces = test::folderEntries(m_out + QStringLiteral("/phone"));
    QCOMPARE(pieces.size(), 1);
    const QString problem = test::playableH264Problem(m_out + QStringLiteral("/phone/") + pieces.first(), phone);
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
}

void TestCutJob::lyricsOnAudio()
{
    test::ClipSpec shape;
    shape.seconds = 4;
    shape.video = false;
    const QString mp3 = test::makeClip(m_dir.path(), QStringLiteral("song.mp3"), shape);
    QVERIFY(!mp3.isEmpty());
    const QString lrc = m_dir.filePath(QStringLiteral("song.lrc"));
    QVERIFY(test::writeFileBytes(lrc, "[ti:Song]\n[00:00.50]first?\n[00:01.50]second\n[00:03.00]last\n"));
    const CutJobResult result = run({{mp3, lrc}}, {.saveAll = false, .addOne = false, .scheme = 7}, false);
    QCOMPARE(result.piecesFailed, 0);
    const QList<std::pair<QString, double>> pieces{
        {"0001_first？.mp3", 1.0}, {"0002_second.mp3", 1.5}, {"0003_last.mp3", 1.0}};
    QStringList names;
    for (const auto &p : pieces)
        names << p.first;
    QCOMPARE(test::folderEntries(m_out + QStringLiteral("/song")), names);
    for (const auto &[name, seconds] : pieces) {
        const test::MediaFacts facts = test::mediaFacts(m_out + QStringLiteral("/song/") + name);
        QCOMPARE(facts.audioStreams, 1);
        QVERIFY2(qAbs(facts.duration - seconds) <= 0.1,
                 qPrintable(QStringLiteral("%1: %2 s").arg(name).arg(facts.duration)));
    }
}

// A FLAC song with its lead saved: the lead is copied out of the song, and
// its header states the lead's own length, not the song's.
void TestCutJob::lyricsOnFlacWithLead()
{
    const QString work = rowWorkFolder();
    QVERIFY(!work.isEmpty());
    test::ClipSpec shape;
    shape.seconds = 4;
    shape.video = false;
    const QString flac = test::makeClip(m_dir.path(), QStringLiteral("lead song.flac"), shape);
    QVERIFY(!flac.isEmpty());
    const QString lrc = m_dir.filePath(QStringLiteral("lead song.lrc"));
    QVERIFY(test::writeFileBytes(lrc, "[00:01.00]first\n[00:02.50]last\n"));
    const CutJobResult result =
        run({{flac, lrc}}, {.saveAll = true, .addOne = false, .scheme = 7}, false, nullptr, work);
    QCOMPARE(result.piecesFailed, 0);
    const QStringList made = test::folderEntries(m_out + QStringLiteral("/lead song"));
    QCOMPARE(made.size(), 3);
    double total = 0;
    for (const QString &name : made) {
        const QString piece = m_out + QStringLiteral("/lead song/") + name;
        const double stated = test::mediaFacts(piece).duration;
        const double decoded = test::decodedSeconds(piece);
        QVERIFY2(qAbs(stated - decoded) <= 0.05,
                 qPrintable(QStringLiteral("%1: %2 s stated, %3 s decoded").arg(name).arg(stated).arg(decoded)));
        total += decoded;
    }
    QVERIFY2(qAbs(total - 4.0) <= 0.1, qPrintable(QString::number(total)));
}

// A pair whose subtitle cannot be read cuts nothing and says why; the next
// pair is cut with its own cues, never the previous pair's.
void TestCutJob::unreadablePairs()
{
    const QString good = m_dir.filePath(QStringLiteral("good.srt"));
    QVERIFY(test::writeFileBytes(good, srtText({{"00:00:01,000", "00:00:02,000"}}).toUtf8()));
    const QString empty = m_dir.filePath(QStringLiteral("empty.srt"));
    QVERIFY(test::writeFileBytes(empty, QByteArray()));
    const QString copy = m_dir.filePath(QStringLiteral("other.mp4"));
    QVERIFY(QFile::copy(m_clip, copy));
    const QString missingMedia = m_dir.filePath(QStringLiteral("gone.mp4"));

    QStringList texts;
    const CutJobResult result = run({{m_clip, good}, {copy, empty}, {missingMedia, good}},
                                    {.saveAll = false, .addOne = true, .scheme = 1}, true, &texts);
    QCOMPARE(result.problems.size(), 1);
    QVERIFY(result.problems.first().contains(QStringLiteral("empty.srt")));
    QVERIFY(test::folderEntries(m_out + QStringLiteral("/other")).isEmpty());
    QCOMPARE(result.piecesFailed, 1); // the missing media: a failed run, not a piece
    QVERIFY(test::folderEntries(m_out + QStringLiteral("/gone")).isEmpty());
    QVERIFY(std::any_of(texts.begin(), texts.end(),
                        [](const QString &t) { return t.startsWith(QStringLiteral("状态：本节自动分割失败！")); }));
    // The padded piece: 0 to 3 s.
    const QStringList film = test::folderEntries(m_out + QStringLiteral("/film"));
    QVERIFY(film.contains(QStringLiteral("0001.mp4")));
    QVERIFY(qAbs(test::mediaFacts(m_out + QStringLiteral("/film/0001.mp4")).duration - 3.0) <= 2 * kFrame + 0.03);
}

void TestCutJob::shorterMediaKeepsEarlierPieces()
{
    // Cut once whole; then the media file is replaced by a shorter one and
    // cut again: a cue past its new end makes nothing, fails and names its
    // piece, and the piece of that name from the first cut stays as it was.
    // A cue reaching past the end asks only for what is left.
    const QString media = m_dir.filePath(QStringLiteral("shrink.mp4"));
    QVERIFY(QFile::copy(m_clip, media));
    const QString srt = m_dir.filePath(QStringLiteral("shrink.srt"));
    QVERIFY(test::writeFileBytes(
        srt,
        srtText({{"00:00:01,000", "00:00:02,000"}, {"00:00:03,000", "00:00:04,000"}, {"00:00:04,500", "00:00:05,500"}})
            .toUtf8()));
    const CutOptions options{.saveAll = false, .addOne = false, .scheme = 2};
    QCOMPARE(run({{media, srt}}, options, false).piecesFailed, 0);
    const QString folder = m_out + QStringLiteral("/shrink/");
    const QStringList names{"shrink_0001.mp4", "shrink_0002.mp4", "shrink_0003.mp4"};
    QCOMPARE(test::folderEntries(folder), names);
    const QByteArray third = test::fileBytes(folder + names.at(2));

    test::ClipSpec shorter;
    shorter.seconds = 3.5;
    shorter.audio = false;
    QVERIFY(QFile::remove(media));
    QCOMPARE(test::makeClip(m_dir.path(), QStringLiteral("shrink.mp4"), shorter), media);
    QStringList texts;
    const CutJobResult result = run({{media, srt}}, options, false, &texts);
    QCOMPARE(result.piecesFailed, 1);
    // The cue's time says what was left uncut; its piece was never made.
    const QString beyond = QStringLiteral("分割时间超出媒体时长，未分割：00:00:04.500-00:00:05.500");
    QCOMPARE(result.failures, QStringList{beyond});
    QCOMPARE(test::folderEntries(folder), names);
    QVERIFY(test::fileBytes(folder + names.at(2)) == third);
    // What was left of the second cue: about half a second, not its full second.
    QVERIFY2(qAbs(test::mediaFacts(folder + names.at(1)).duration - 0.5) <= 0.15,
             qPrintable(QString::number(test::mediaFacts(folder + names.at(1)).duration)));
    QCOMPARE(texts.last(), QStringLiteral("状态：本节自动分割失败！；3/3之1/1；") + beyond);
}

void TestCutJob::pieceUnder1KbKeepsEarlierPiece()
{
    // A cue of 50 ms in a sound gives a piece of about half a kilobyte: it
    // holds nothing worth keeping, and an earlier piece of that name stays.
    test::ClipSpec shape;
    shape.seconds = 3;
    shape.video = false;
    const QString mp3 = test::makeClip(m_dir.path(), QStringLiteral("tiny.mp3"), shape);
    QVERIFY(!mp3.isEmpty());
    const QString srt = m_dir.filePath(QStringLiteral("tiny.srt"));
    QVERIFY(test::writeFileBytes(srt, srtText({{"00:00:01,000", "00:00:01,050"}}).toUtf8()));
    const QString earlier = m_out + QStringLiteral("/tiny/tiny_0001.mp3");
    QVERIFY(QDir().mkpath(m_out + QStringLiteral("/tiny")));
    QVERIFY(test::writeFileBytes(earlier, "earlier"));
    QStringList texts;
    const CutJobResult result = run({{mp3, srt}}, {.saveAll = false, .addOne = false, .scheme = 2}, false, &texts);
    QCOMPARE(result.piecesFailed, 0);
    QCOMPARE(result.piecesMade, 0);
    QCOMPARE(result.cuesSkipped, 1);
    QCOMPARE(test::fileBytes(earlier), QByteArray("earlier"));
    QCOMPARE(test::folderEntries(m_out + QStringLiteral("/tiny")), QStringList{QStringLiteral("tiny_0001.mp3")});
    QVERIFY(std::any_of(texts.begin(), texts.end(), [](const QString &t) {
        return t.startsWith(QStringLiteral("状态：本节自动分割处理Ok！0.")) && t.endsWith(QStringLiteral("；1/1之1/1"));
    }));
}

void TestCutJob::cutOffMediaIsNotCut()
{
    // A download broken off half way (its headers promise 6 s): cutting by
    // cues past its end would give the last part again and again. The pair
    // is named as a problem, nothing is cut from it; the next pair is cut.
    const QString half = m_dir.filePath(QStringLiteral("half.mp4"));
    test::ClipSpec shape;
    shape.seconds = 6;
    shape.extra = {QStringLiteral("-movflags"), QStringLiteral("+faststart")};
    const QString whole = test::makeClip(m_dir.path(), QStringLiteral("whole.mp4"), shape);
    QVERIFY(!whole.isEmpty() && !test::halfCopy(whole, half).isEmpty());
    const QString srt = m_dir.filePath(QStringLiteral("late.srt"));
    QVERIFY(test::writeFileBytes(
        srt, srtText({{"00:00:01,000", "00:00:02,000"}, {"00:00:04,000", "00:00:05,000"}}).toUtf8()));
    const QString next = m_dir.filePath(QStringLiteral("next.mp4"));
    QVERIFY(QFile::copy(m_clip, next));

    QStringList texts;
    const CutJobResult result =
        run({{half, srt}, {next, srt}}, {.saveAll = true, .addOne = false, .scheme = 1}, true, &texts);
    QCOMPARE(result.problems, QStringList{QStringLiteral("源文件不完整（文件被截断）：") + half});
    QVERIFY(texts.contains(QStringLiteral("状态：源文件不完整（文件被截断）：") + half));
    QCOMPARE(result.piecesFailed, 0);
    QVERIFY(!QFileInfo::exists(m_out + QStringLiteral("/half")));
    QVERIFY(!test::folderEntries(m_out + QStringLiteral("/next")).isEmpty());
}

void TestCutJob::onlyFirstPairWithoutBatch()
{
    QTemporaryDir out;
    const QString srt = m_dir.filePath(QStringLiteral("one.srt"));
    QVERIFY(test::writeFileBytes(srt, srtText({{"00:00:01,000", "00:00:01,800"}}).toUtf8()));
    const QString a = m_dir.filePath(QStringLiteral("a.mp4"));
    const QString b = m_dir.filePath(QStringLiteral("b.mp4"));
    QVERIFY(QFile::copy(m_clip, a));
    QVERIFY(QFile::copy(m_clip, b));
    m_out = out.path();
    const CutJobResult result = run({{a, srt}, {b, srt}}, {.saveAll = false, .addOne = false, .scheme = 2}, false);
    QCOMPARE(result.piecesMade, 1);
    QCOMPARE(test::folderEntries(out.path()), QStringList{QStringLiteral("a")});
    // An output folder that is gone refuses the job.
    m_out = out.filePath(QStringLiteral("missing"));
    QVERIFY(!run({{a, srt}}, {}, false).refusal.isEmpty());
}

// Pieces named by the cue text alone (scheme 6): two cues of one text, and a
// pair of another media file of the same name (so the same piece folder),
// each give a piece of their own by the "_1" rule.
void TestCutJob::sameCueTextTwice()
{
    QTemporaryDir out;
    m_out = out.path();
    const QString other = m_dir.filePath(QStringLiteral("other/film.mp4"));
    QVERIFY(QDir().mkpath(QFileInfo(other).path()));
    QVERIFY(QFile::copy(m_clip, other));
    const QString srt = m_dir.filePath(QStringLiteral("same.srt"));
    QVERIFY(test::writeFileBytes(srt, "1\r\n00:00:01,000 --> 00:00:02,000\r\nsame\r\n\r\n"
                                      "2\r\n00:00:03,000 --> 00:00:03,500\r\nsame\r\n\r\n"));
    const QString srt2 = m_dir.filePath(QStringLiteral("other/film.srt"));
    QVERIFY(test::writeFileBytes(srt2, "1\r\n00:00:04,000 --> 00:00:05,500\r\nsame\r\n"));
    QStringList texts;
    const CutJobResult result =
        run({{m_clip, srt}, {other, srt2}}, {.saveAll = false, .addOne = false, .scheme = 6}, true, &texts);
    QVERIFY2(result.piecesFailed == 0, qPrintable(texts.join(u'\n')));
    QCOMPARE(result.piecesMade, 3);
    QCOMPARE(test::folderEntries(m_out), QStringList{QStringLiteral("film")});
    const QList<std::pair<QString, double>> pieces{{"same.mp4", 1.0}, {"same_1.mp4", 0.5}, {"same_2.mp4", 1.5}};
    QStringList names;
    for (const auto &p : pieces)
        names << p.first;
    QCOMPARE(test::folderEntries(m_out + QStringLiteral("/film")), names);
    for (const auto &[name, seconds] : pieces) {
        const double made = test::mediaFacts(m_out + QStringLiteral("/film/") + name).duration;
        QVERIFY2(qAbs(made - seconds) <= 2 * kFrame + 0.03, qPrintable(QStringLiteral("%1: %2 s").arg(name).arg(made)));
    }
    for (const QString &text : std::as_const(texts))
        QVERIFY2(!text.contains(QStringLiteral("源文件")), qPrintable(text));
}

// Media and cue texts whose names broke command lines elsewhere: every piece
// is made, inside its own folder under the output folder.
void TestCutJob::hostileNames()
{
    QTemporaryDir out;
    m_out = out.path();
    QStringList names = test::hostileFileNames();
    names << QStringLiteral("..") << QString(QStringLiteral("长")).repeated(80);
    QList<PairEntry> pairs;
    for (const QString &name : std::as_const(names)) {
        const QString media = m_dir.filePath(QStringLiteral("hostile/") + name + QStringLiteral(".mp4"));
        QDir().mkpath(QFileInfo(media).path());
        QFile::remove(media);
        QVERIFY2(QFile::copy(m_clip, media), qPrintable(media));
        const QString srt = m_dir.filePath(QStringLiteral("hostile/") + name + QStringLiteral(".srt"));
        QVERIFY(test::writeFileBytes(
            srt, (QStringLiteral("1\r\n00:00:01,000 --> 00:00:02,000\r\n") + name + QStringLiteral("\r\n")).toUtf8()));
        pairs.append({media, srt});
    }
    const CutJobResult result = run(pairs, {.saveAll = false, .addOne = false, .scheme = 0}, true);
    QCOMPARE(result.piecesFailed, 0);
    QCOMPARE(result.piecesMade, int(names.size()));
    QStringList made;
    QDirIterator it(out.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo info(it.next());
        QVERIFY(info.size() > 0);
        QVERIFY(info.fileName().toUtf8().size() <= 255);
        QCOMPARE(QFileInfo(info.absolutePath()).absolutePath(), QFileInfo(out.path()).absoluteFilePath());
        made << info.fileName();
    }
    QCOMPARE(made.size(), names.size());
    QVERIFY(QFileInfo::exists(out.filePath(
        QStringLiteral("_../.._.._0") + QString::number(1 + names.indexOf(QStringLiteral(".."))).rightJustified(3, u'0')
        + QStringLiteral(".mp4"))));
}

void TestCutJob::statusTexts_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    QTest::newRow("running") << cutRunningText(cutSizeText(129237), 1, 7, 2, 19)
                             << "状态：本节自动分割处理中...0.123Mb；1/7之2/19";
    QTest::newRow("running, nothing read yet")
        << cutRunningText({}, 1, 7, 2, 19) << "状态：本节自动分割处理中...；1/7之2/19";
    QTest::newRow("done") << cutDoneText(cutSizeText(1048576), 7, 7, 2, 19)
                          << "状态：本节自动分割处理Ok！1Mb；7/7之2/19";
    // A piece under 1 KB is left out: its size in kilobytes, without a unit.
    QTest::newRow("done, left out") << cutDoneText(QStringLiteral("0.825"), 3, 3, 3, 3)
                                    << "状态：本节自动分割处理Ok！0.825；3/3之3/3";
    QTest::newRow("failed") << cutFailedText(
        QStringLiteral("分割时间超出媒体时长，未分割：00:01:05.000-00:01:07.000"), 3, 3, 3,
        3) << "状态：本节自动分割失败！；3/3之3/3；分割时间超出媒体时长，未分割：00:01:05.000-00:01:07.000";
    QTest::newRow("failed without a reason") << cutFailedText({}, 1, 2, 1, 1) << "状态：本节自动分割失败！；1/2之1/1";
}

void TestCutJob::statusTexts()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(text, expected);
}

// While a cue is cut its piece is written under a temporary name: the
// running text shows the size it has grown to. The tool here cuts, says so
// ("cut"), then waits until a running text read after that has shown a size
// (or a bounded number of turns), so a poll that reads the whole piece
// always comes.
void TestCutJob::pieceSizeWhileCut()
{
    QTemporaryDir work;
    const QByteArray ffmpeg = '\'' + QFile::encodeName(test::ffmpegPath()) + '\'';
    QVERIFY(test::writeFileBytes(
        work.filePath(QStringLiteral("VtrMediaTool.exe")),
        "#!/bin/sh\n" + ffmpeg
            + " \"$@\" || exit $?\n"
              ": > cut\nn=0\nwhile [ ! -e shown ] && [ $n -lt 1200 ]; do sleep 0.05; n=$((n+1)); done\n",
        true));
    const QString srt = m_dir.filePath(QStringLiteral("grow.srt"));
    QVERIFY(test::writeFileBytes(srt, srtText({{"00:00:01,000", "00:00:03,000"}}).toUtf8()));
    QTemporaryDir out;
    JobRunner runner(work.path(), {});
    const CutOptions options{.saveAll = false, .addOne = false, .scheme = 2};
    CutJobInput input{{{m_clip, srt}}, out.path(), false, [options] { return options; }};
    QStringList texts;
    CutJobCallbacks callbacks;
    bool cutBefore = false; // the piece was whole before this text's size was read
    callbacks.status = [&](const QString &t) {
        texts.append(t);
        if (!t.startsWith(QStringLiteral("状态：本节自动分割处理中...")))
            return;
        if (cutBefore && t.contains(QStringLiteral("Mb；")))
            test::writeFileBytes(work.filePath(QStringLiteral("shown")), {});
        cutBefore = QFileInfo::exists(work.filePath(QStringLiteral("cut")));
    };
    const CutJobResult result = runCutJob(runner, input, callbacks);
    QCOMPARE(result.piecesMade, 1);
    const qint64 bytes = QFileInfo(out.filePath(QStringLiteral("film/film_0001.mp4"))).size();
    QVERIFY(bytes > 1024);
    const QString size = cutSizeText(bytes);
    QVERIFY2(texts.contains(QStringLiteral("状态：本节自动分割处理中...") + size + QStringLiteral("；1/1之1/1")),
             qPrintable(texts.join(u'\n')));
    QCOMPARE(texts.last(), QStringLiteral("状态：本节自动分割处理Ok！") + size + QStringLiteral("；1/1之1/1"));
}

void TestCutJob::cuesAtTheMediasEnd_data()
{
    // One cue against a picture of 3.4 s: where it starts and ends (in
    // milliseconds), and the length of the piece it makes (0: none, the cue
    // fails and its piece is never run).
    QTest::addColumn<int>("startMs");
    QTest::addColumn<int>("endMs");
    QTest::addColumn<double>("pieceSeconds");
    QTest::newRow("reaching 2 s past the end") << 2400 << 5400 << 1.0;
    QTest::newRow("starting at the end") << 3400 << 4400 << 0.0;
    QTest::newRow("starting past the end") << 4000 << 5000 << 0.0;
}

void TestCutJob::cuesAtTheMediasEnd()
{
    QFETCH(int, startMs);
    QFETCH(int, endMs);
    QFETCH(double, pieceSeconds);
    const QString work = rowWorkFolder();
    QVERIFY(!work.isEmpty());
    // The tool notes each run before it does it.
    const QString runs = work + QStringLiteral("/runs.txt");
    QVERIFY(test::writeFileBytes(QDir(work).filePath(kToolExe),
                                 "#!/bin/sh\necho run >> '" + QFile::encodeName(runs) + "'\nexec '"
                                     + QFile::encodeName(test::ffmpegPath()) + "' \"$@\"\n",
                                 true));
    const QString name = QStringLiteral("end%1").arg(startMs);
    const QString media = m_dir.filePath(name + QStringLiteral(".mp4"));
    if (!QFileInfo::exists(media)) {
        test::ClipSpec shape;
        shape.seconds = 3.4;
        shape.audio = false;
        QCOMPARE(test::makeClip(m_dir.path(), name + QStringLiteral(".mp4"), shape), media);
    }
    QCOMPARE(GetSourceFacts(media).seconds, 3.4);
    const auto time = [](int ms) {
        return QStringLiteral("00:00:%1,%2")
            .arg(ms / 1000, 2, 10, QLatin1Char('0'))
            .arg(ms % 1000, 3, 10, QLatin1Char('0'));
    };
    const QString srt = m_dir.filePath(name + QStringLiteral(".srt"));
    QVERIFY(test::writeFileBytes(srt, srtText({{time(startMs), time(endMs)}}).toUtf8()));

    const CutJobResult result =
        run({{media, srt}}, {.saveAll = false, .addOne = false, .scheme = 2}, false, nullptr, work);
    const QString folder = m_out + u'/' + name;
    const QString piece = folder + u'/' + name + QStringLiteral("_0001.mp4");
    if (pieceSeconds > 0) {
        QCOMPARE(result.piecesFailed, 0);
        QCOMPARE(result.piecesMade, 1);
        QVERIFY2(qAbs(test::mediaFacts(piece).duration - pieceSeconds) <= 2 * kFrame + 0.03,
                 qPrintable(QString::number(test::mediaFacts(piece).duration)));
        QCOMPARE(test::fileBytes(runs), QByteArray("run\n"));
    } else {
        QCOMPARE(result.piecesFailed, 1);
        QCOMPARE(result.failures.size(), 1);
        QVERIFY2(result.failures.first().startsWith(QStringLiteral("分割时间超出媒体时长，未分割：")),
                 qPrintable(result.failures.first()));
        QCOMPARE(test::folderEntries(folder), QStringList());
        QVERIFY(!QFileInfo::exists(runs));
    }
}

void TestCutJob::pieceSizesAtTheFloor_data()
{
    // What the tool leaves of a cue's piece: under 1 KB (1,024 bytes) it is
    // left out and the earlier piece stays; at 1 KB it is judged as media
    // (these bytes are none) and fails. A lead piece has no floor: under
    // 1 KB it is judged as media too, and its cue's step fails with it.
    QTest::addColumn<int>("bytes");
    QTest::addColumn<bool>("saveAll");
    QTest::addColumn<int>("failed");
    QTest::addColumn<QString>("kilobytes"); // the status line's size when left out
    QTest::newRow("1,000 bytes") << 1000 << false << 0 << QStringLiteral("0.977");
    QTest::newRow("1,023 bytes") << 1023 << false << 0 << QStringLiteral("0.999");
    QTest::newRow("1,024 bytes") << 1024 << false << 1 << QString();
    QTest::newRow("lead and cue of 1,000 bytes") << 1000 << true << 2 << QString();
}

void TestCutJob::pieceSizesAtTheFloor()
{
    QFETCH(int, bytes);
    QFETCH(bool, saveAll);
    QFETCH(int, failed);
    QFETCH(QString, kilobytes);
    const QString work = rowWorkFolder();
    QVERIFY(!work.isEmpty());
    QVERIFY(test::writeFileBytes(QDir(work).filePath(kToolExe),
                                 "#!/bin/sh\nfor last; do :; done\nhead -c " + QByteArray::number(bytes)
                                     + " /dev/zero > \"$last\"\nexit 0\n",
                                 true));
    const QString name = QStringLiteral("floor%1%2").arg(bytes).arg(saveAll ? QStringLiteral("all") : QString());
    const QString media = m_dir.filePath(name + QStringLiteral(".mp4"));
    QVERIFY(QFile::copy(m_clip, media));
    const QString srt = m_dir.filePath(name + QStringLiteral(".srt"));
    QVERIFY(test::writeFileBytes(srt, srtText({{"00:00:01,000", "00:00:02,000"}}).toUtf8()));
    // The lead (when saved) and the cue's piece of an earlier job.
    const QString folder = m_out + u'/' + name + u'/';
    const QStringList earlier =
        saveAll ? QStringList{folder + name + QStringLiteral("_0001.mp4"), folder + name + QStringLiteral("_0002.mp4")}
                : QStringList{folder + name + QStringLiteral("_0001.mp4")};
    for (const QString &piece : earlier)
        QVERIFY(test::writeFileBytes(piece, "earlier"));

    QStringList texts;
    const CutJobResult result =
        run({{media, srt}}, {.saveAll = saveAll, .addOne = false, .scheme = 2}, false, &texts, work);
    QCOMPARE(result.piecesMade, 0);
    QCOMPARE(result.piecesFailed, failed);
    QCOMPARE(result.cuesSkipped, kilobytes.isEmpty() ? 0 : 1);
    if (!kilobytes.isEmpty())
        QVERIFY(
            texts.contains(QStringLiteral("状态：本节自动分割处理Ok！") + kilobytes + QStringLiteral("；1/1之1/1")));
    else
        QVERIFY2(texts.last().startsWith(QStringLiteral("状态：本节自动分割失败！；1/1之1/1；")),
                 qPrintable(texts.last()));
    for (const QString &piece : earlier)
        QCOMPARE(test::fileBytes(piece), QByteArray("earlier"));
    QCOMPARE(test::folderEntries(folder).size(), earlier.size());
}

void TestCutJob::piecesHoldTheMediasStreams_data()
{
    // A stand-in that writes each piece anew without the media's sound or
    // picture (empty: the real tool).
    QTest::addColumn<QByteArray>("maps");
    QTest::addColumn<QString>("reason");
    QTest::newRow("real tool") << QByteArray() << QString();
    QTest::newRow("sound left out") << QByteArray("-i \"$last\" -map 0 -map -0:a")
                                    << QStringLiteral("输出文件不完整，没有音频流：");
    QTest::newRow("picture left out") << QByteArray("-i \"$last\" -map 0 -map -0:v")
                                      << QStringLiteral("输出文件不完整，没有视频流：");
}

void TestCutJob::piecesHoldTheMediasStreams()
{
    QFETCH(QByteArray, maps);
    QFETCH(QString, reason);
    const QString work = rowWorkFolder();
    QVERIFY(!work.isEmpty());
    if (!maps.isEmpty())
        QVERIFY(test::writeRemappingTool(QDir(work).filePath(kToolExe), maps));
    const QString name = maps.isEmpty() ? QStringLiteral("streams") : QStringLiteral("streams%1").arg(maps.size());
    test::ClipSpec shape;
    shape.seconds = 3;
    const QString media = test::makeClip(m_dir.path(), name + QStringLiteral(".mp4"), shape);
    QVERIFY(!media.isEmpty());
    const QString srt = m_dir.filePath(name + QStringLiteral(".srt"));
    QVERIFY(test::writeFileBytes(srt, srtText({{"00:00:01,000", "00:00:02,000"}}).toUtf8()));
    const QString piece = m_out + u'/' + name + u'/' + name + QStringLiteral("_0001.mp4");
    QVERIFY(test::writeFileBytes(piece, "earlier"));

    const CutJobResult result =
        run({{media, srt}}, {.saveAll = false, .addOne = false, .scheme = 2}, false, nullptr, work);
    if (reason.isEmpty()) {
        QCOMPARE(result.piecesFailed, 0);
        const test::MediaFacts facts = test::mediaFacts(piece);
        QCOMPARE(facts.videoStreams, 1);
        QCOMPARE(facts.audioStreams, 1);
    } else {
        QCOMPARE(result.piecesFailed, 1);
        QCOMPARE(result.failures, QStringList{reason + piece});
        QCOMPARE(test::fileBytes(piece), QByteArray("earlier"));
    }
}

QTEST_GUILESS_MAIN(TestCutJob)
#include "test_cut_job.moc"
