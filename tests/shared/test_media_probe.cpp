#include "shared/media_probe.h"
#include "test_support.h"

#include <QDir>
#include <QFile>
#include <QtEndian>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QTest>

#include <atomic>
#include <clocale>
#include <string>

using namespace vtr;

namespace {

// How a fixture's bytes are spoiled, as a download leaves them.
enum class Damage {
    None,
    ZeroSecondHalf, // full size, its second half zeros (pre-allocated, never filled)
    ZeroFirstHalf,  // full size, its media data zeros from its start to the middle
    Half,           // its first half only
    // Zeros over a part of its media data (an MP4's 'mdat' box), between
    // these fractions of it: what a sampler with its last place moved inward,
    // or with fewer places, passes over.
    ZeroLastTwentieth,
    ZeroFrom40To55,
};

// A copy of an MP4 with zeros over [from, to) of its first 'mdat' box's body.
QString zeroedDataCopy(const QString &source, const QString &path, double from, double to)
{
    QByteArray bytes = test::fileBytes(source);
    const qsizetype type = bytes.indexOf("mdat");
    if (type < 4)
        return {};
    const qsizetype start = type + 4;
    const qsizetype end = type - 4 + qsizetype(qFromBigEndian<quint32>(bytes.constData() + type - 4));
    if (end > bytes.size() || end <= start)
        return {};
    const auto at = [&](double fraction) { return start + qsizetype((end - start) * fraction); };
    bytes.replace(at(from), at(to) - at(from), QByteArray(at(to) - at(from), '\0'));
    return test::writeFileBytes(path, bytes) ? path : QString();
}

} // namespace

Q_DECLARE_METATYPE(Damage)

class TestMediaProbe : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QString m_mp4;
    QString m_mkv;
    QString m_audio;
    QString m_odd;
    QString m_short;

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_mp4 = test::makeClip(m_dir.path(), QStringLiteral("clip.mp4"));
        m_mkv = test::makeClip(m_dir.path(), QStringLiteral("clip.mkv"));
        test::ClipSpec audioOnly;
        audioOnly.video = false;
        m_audio = test::makeClip(m_dir.path(), QStringLiteral("tone.m4a"), audioOnly);
        m_odd = test::makeClip(m_dir.path(), QStringLiteral("a b 'q' \"d\" 100% 视频 片段.mp4"));
        test::ClipSpec shortClip;
        shortClip.seconds = 1.5;
        shortClip.audio = false;
        m_short = test::makeClip(m_dir.path(), QStringLiteral("short.mp4"), shortClip);
        QVERIFY(!m_mp4.isEmpty() && !m_mkv.isEmpty() && !m_audio.isEmpty() && !m_odd.isEmpty() && !m_short.isEmpty());
    }

    void duration_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<double>("seconds");

        QTest::newRow("mp4") << "clip.mp4" << 2.0;
        QTest::newRow("mkv") << "clip.mkv" << 2.0;
        QTest::newRow("audio only") << "tone.m4a" << 2.0;
        QTest::newRow("spaces, quotes, % and Chinese") << "a b 'q' \"d\" 100% 视频 片段.mp4" << 2.0;
        // Whole seconds, the fraction cut off, as the file details show it.
        QTest::newRow("1.5 s reads 1") << "short.mp4" << 1.0;
    }

    void duration()
    {
        QFETCH(QString, name);
        QFETCH(double, seconds);
        const QString path = m_dir.filePath(name);
        QVERIFY(test::mediaFacts(path).duration > 0);
        QVERIFY2(qAbs(GetMediaDuration(path) - seconds) <= 0.1, qPrintable(QString::number(GetMediaDuration(path))));
    }

    void durationWithoutMedia()
    {
        QCOMPARE(GetMediaDuration(m_dir.filePath(QStringLiteral("missing.mp4"))), 0.0);
        QCOMPARE(GetMediaDuration(QString()), 0.0);
        QCOMPARE(GetMediaDuration(m_dir.path()), 0.0); // a folder
        const QString text = m_dir.filePath(QStringLiteral("notes.txt"));
        QFile f(text);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("not a media file\r\n");
        f.close();
        QCOMPARE(GetMediaDuration(text), 0.0);
        QVERIFY(!GetVideoSizeAndBitrate(text));
    }

    void sizeAndBitrate_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("overall"); // the file states no video bit rate: its overall one stands in

        QTest::newRow("mp4") << "clip.mp4" << false;
        QTest::newRow("spaces, quotes, % and Chinese") << "a b 'q' \"d\" 100% 视频 片段.mp4" << false;
        QTest::newRow("mkv states no video bit rate") << "clip.mkv" << true;
    }

    void sizeAndBitrate()
    {
        QFETCH(QString, name);
        QFETCH(bool, overall);
        const QString path = m_dir.filePath(name);
        const std::optional<VideoSize> size = GetVideoSizeAndBitrate(path);
        QVERIFY(size);
        QCOMPARE(size->width, QStringLiteral("64"));
        QCOMPARE(size->height, QStringLiteral("48"));
        const std::optional<int> bitrate = GetVideoBitrate(path);
        QVERIFY(bitrate);
        QVERIFY(size->bitrate > 0);
        QCOMPARE(*bitrate, size->bitrate);
        // The whole file's rate: its bits over its length.
        const double fileKbps = QFileInfo(path).size() * 8.0 / 1000.0 / test::mediaFacts(path).duration;
        if (overall)
            QVERIFY2(qAbs(size->bitrate - fileKbps) <= fileKbps / 20, qPrintable(QString::number(size->bitrate)));
        else
            QVERIFY2(size->bitrate < fileKbps, qPrintable(QString::number(size->bitrate)));
    }

    void cutOffFileIsTruncated_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("mp4") << "clip.mp4";
        QTest::newRow("mkv") << "clip.mkv";
    }

    void cutOffFileIsTruncated()
    {
        // A file cut to a third of its bytes: an MP4 without its index holds
        // no stream the probe can read; a Matroska file still shows its
        // streams and its full length, and says it is cut off. The quick
        // reading of the headers finds the same, and so does the probe of an
        // added file.
        QFETCH(QString, name);
        const QString whole = m_dir.filePath(name);
        const QByteArray bytes = test::fileBytes(whole);
        const QString cut = m_dir.filePath(QStringLiteral("cut.") + QFileInfo(name).suffix());
        QVERIFY(test::writeFileBytes(cut, bytes.left(bytes.size() / 3)));
        for (const auto probe : {&GetMediaShape, &GetMediaShapeQuickly}) {
            const std::optional<MediaShape> wholeShape = probe(whole);
            QVERIFY(wholeShape);
            QCOMPARE(wholeShape->videoStreams, 1);
            QCOMPARE(wholeShape->audioStreams, 1);
            QVERIFY(qAbs(wholeShape->seconds - 2) < 0.1);
            QVERIFY(!wholeShape->truncated);
            const std::optional<MediaShape> cutShape = probe(cut);
            if (name.endsWith(QStringLiteral(".mp4"))) {
                QVERIFY(!cutShape);
            } else {
                QVERIFY(cutShape);
                QCOMPARE(cutShape->videoStreams, 1);
                QVERIFY(cutShape->truncated);
            }
        }
        QVERIFY(!GetDurationAndVideoSize(whole).truncated);
        const DurationAndSize cutFacts = GetDurationAndVideoSize(cut);
        QVERIFY(cutFacts.truncated);
        QCOMPARE(cutFacts.size.has_value(), name.endsWith(QStringLiteral(".mkv")));
        // The flag is read whether streams are found or not.
        const SourceFacts source = GetSourceFacts(cut);
        QVERIFY(source.truncated);
        QCOMPARE(source.media, name.endsWith(QStringLiteral(".mkv")));
        const ShapeAndSize shapeAndSize = GetMediaShapeAndSize(cut);
        QVERIFY(shapeAndSize.truncated);
        QCOMPARE(shapeAndSize.shape.has_value(), name.endsWith(QStringLiteral(".mkv")));
    }

    // A half MP3 carries no flag and shows its whole length; its header's
    // byte count, above what the file holds, says it is cut off, and so it
    // does for a minute's MP3 missing its last tenth or its last 3 %. Whole
    // files of the usual types never read so, also where MediaInfo works a
    // stream's size out from a stated bit rate (Vorbis, FLV) and gets more
    // than the file holds, or where tags and a missing Xing header leave the
    // length to the frames' bit rate.
    void streamsStatingMoreThanTheFile_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("video");
        QTest::addColumn<double>("seconds");
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<double>("kept"); // the share of the file's bytes kept
        const QStringList cbr = {QStringLiteral("-c:a"), QStringLiteral("libmp3lame"), QStringLiteral("-b:a"),
                                 QStringLiteral("64k")};
        const QStringList vbr = {QStringLiteral("-c:a"), QStringLiteral("libmp3lame"), QStringLiteral("-q:a"),
                                 QStringLiteral("4")};
        const QStringList minute = {QStringLiteral("-c:a"), QStringLiteral("libmp3lame"), QStringLiteral("-b:a"),
                                    QStringLiteral("128k")};
        const QStringList vorbis = {QStringLiteral("-c:a"), QStringLiteral("libvorbis")};
        for (const double kept : {1.0, 0.5}) {
            const char *part = kept < 1 ? "half" : "whole";
            QTest::addRow("%s CBR mp3", part) << "cbr.mp3" << false << 3.0 << cbr << kept;
            QTest::addRow("%s VBR mp3", part) << "vbr.mp3" << false << 3.0 << vbr << kept;
        }
        for (const double kept : {1.0, 0.9, 0.97})
            QTest::addRow("a minute's mp3, %g kept", kept) << "minute.mp3" << false << 60.0 << minute << kept;
        QTest::newRow("whole mp3 with ID3 tags")
            << "tagged.mp3" << false << 3.0
            << QStringList{"-id3v2_version", "3", "-write_id3v1", "1", "-metadata", "title=t"} << 1.0;
        QTest::newRow("whole mp3 without a Xing header")
            << "plain.mp3" << false << 3.0 << QStringList{"-write_xing", "0"} << 1.0;
        QTest::newRow("whole mp4") << "sized.mp4" << true << 3.0 << QStringList() << 1.0;
        QTest::newRow("whole m4a") << "sized.m4a" << false << 3.0 << QStringList() << 1.0;
        QTest::newRow("whole fragmented mp4")
            << "fragments.mp4" << true << 3.0 << QStringList{"-movflags", "frag_keyframe+empty_moov"} << 1.0;
        QTest::newRow("whole mov, PCM") << "pcm.mov" << true << 3.0 << QStringList{"-c:a", "pcm_s16le"} << 1.0;
        QTest::newRow("whole avi") << "sized.avi" << true << 3.0 << QStringList{"-c:v", "mpeg4"} << 1.0;
        QTest::newRow("whole mkv, Vorbis") << "sized.mkv" << true << 3.0 << vorbis << 1.0;
        QTest::newRow("whole wav") << "sized.wav" << false << 3.0 << QStringList() << 1.0;
        QTest::newRow("whole wmv") << "sized.wmv" << true << 3.0 << QStringList() << 1.0;
        QTest::newRow("whole ogg") << "sized.ogg" << false << 3.0 << vorbis << 1.0;
        QTest::newRow("whole flv") << "sized.flv" << true << 3.0 << QStringList() << 1.0;
        QTest::newRow("whole flac") << "sized.flac" << false << 3.0 << QStringList() << 1.0;
    }

    void streamsStatingMoreThanTheFile()
    {
        QFETCH(QString, name);
        QFETCH(bool, video);
        QFETCH(double, seconds);
        QFETCH(QStringList, options);
        QFETCH(double, kept);
        test::ClipSpec shape;
        shape.seconds = seconds;
        shape.video = video;
        shape.extra = options;
        const QString folder = m_dir.filePath(QString::fromLatin1(QTest::currentDataTag()));
        QVERIFY(QDir().mkpath(folder));
        QString path = test::makeClip(folder, name, shape);
        QVERIFY(!path.isEmpty());
        const bool cut = kept < 1;
        if (cut) {
            const QByteArray bytes = test::fileBytes(path);
            path = folder + QStringLiteral("/cut ") + name;
            QVERIFY(test::writeFileBytes(path, bytes.left(qsizetype(bytes.size() * kept))));
        }
        for (const auto probe : {&GetMediaShape, &GetMediaShapeQuickly}) {
            const std::optional<MediaShape> shape = probe(path);
            QVERIFY(shape);
            QCOMPARE(shape->audioStreams, 1);
            QVERIFY2(qAbs(shape->seconds - seconds) < 0.1, qPrintable(QString::number(shape->seconds)));
            QCOMPARE(shape->truncated, cut);
        }
        QCOMPARE(GetSourceFacts(path).truncated, cut);
        QCOMPARE(GetDurationAndVideoSize(path).truncated, cut);
        QCOMPARE(GetMediaShapeAndSize(path).truncated, cut);
    }

    // A FLAC piece copied out of a longer file keeps the longer file's count
    // of samples in its header: the frames end before the header says, which
    // every probe calls cut off. The whole file and a piece encoded again
    // state what they hold.
    void flacStatingMoreThanItsFrames()
    {
        test::ClipSpec sound;
        sound.video = false;
        sound.seconds = 6;
        const QString folder = m_dir.filePath(QStringLiteral("flac"));
        QVERIFY(QDir().mkpath(folder));
        const QString whole = test::makeClip(folder, QStringLiteral("whole.flac"), sound);
        QVERIFY(!whole.isEmpty());
        const auto piece = [&](const QString &name, const QStringList &codecs) {
            const QString path = QDir(folder).filePath(name);
            const QStringList args =
                QStringList{"-v", "error", "-y", "-ss", "2", "-t", "2", "-i", whole} + codecs + QStringList{path};
            return test::runProgram(test::ffmpegPath(), args) == 0 ? path : QString();
        };
        const QString copied = piece(QStringLiteral("copied.flac"), {"-c", "copy"});
        const QString encoded = piece(QStringLiteral("encoded.flac"), {"-c:a", "flac"});
        QVERIFY(!copied.isEmpty() && !encoded.isEmpty());
        QVERIFY(qAbs(test::mediaFacts(copied).duration - 6) < 0.1); // the source's length
        for (const QString &path : {whole, copied, encoded}) {
            const bool cut = path == copied;
            const std::optional<MediaShape> quick = GetMediaShapeQuickly(path);
            QVERIFY(quick);
            QCOMPARE(quick->truncated, cut);
            QCOMPARE(GetMediaShape(path).value_or(MediaShape{}).truncated, cut);
            QCOMPARE(GetSourceFacts(path).truncated, cut);
            QCOMPARE(GetDurationAndVideoSize(path).truncated, cut);
        }
        QVERIFY(qAbs(GetMediaShapeQuickly(encoded)->seconds - 2) < 0.05);
    }

    // Source data that is not there: zeros where a download client left
    // pieces it never filled (the headers whole, the file of full size), an
    // ASF file cut in half whose header states its whole size. MP3 and ADTS
    // AAC streams, whose frames must begin at the sampled places, the tags at
    // their head and tail passed over; a file with PCM sound, judged by its
    // picture. Never taken for such: whole files, digital silence in PCM,
    // reserved room before an MP4's index, a Matroska file's Void elements, a
    // Matroska file written through a pipe (no length in its header: its
    // length is read from its frames), an MP3 of variable bit rate.
    void sourceDataThere_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<bool>("throughPipe");
        QTest::addColumn<int>("tone"); // 0: digital silence
        QTest::addColumn<Damage>("damage");
        const QStringList faststart = {QStringLiteral("-movflags"), QStringLiteral("+faststart")};
        const QStringList none;
        // Tags at both ends; a variable bit rate (a Xing head in the first frame).
        const QStringList tagged = {"-metadata", "title=song", "-write_id3v1", "1"};
        const QStringList variable = {"-c:a", "libmp3lame", "-q:a", "6"};
        const QStringList pcmFaststart = {"-c:a", "pcm_s16le", "-movflags", "+faststart"};
        const struct {
            const char *name;
            QStringList options;
            int tone;
        } sampled[] = {
            {"faststart.mp4", faststart, 440},
            {"clip.mkv", none, 440},
            {"clip.wmv", none, 440},
            {"tagged.mp3", tagged, 440},
            {"clip.aac", none, 440},
            {"pcm.mov", pcmFaststart, 440},
            {"pcm.mkv", {"-c:a", "pcm_s16le"}, 440},
            {"pcm silence.mkv", {"-c:a", "pcm_s16le"}, 0},
        };
        for (const auto &f : sampled) {
            QTest::addRow("%s, whole", f.name) << f.name << f.options << false << f.tone << Damage::None;
            QTest::addRow("%s, second half zeros", f.name)
                << f.name << f.options << false << f.tone << Damage::ZeroSecondHalf;
            QTest::addRow("%s, first half zeros", f.name)
                << f.name << f.options << false << f.tone << Damage::ZeroFirstHalf;
        }
        QTest::newRow("variable.mp3, whole") << "variable.mp3" << variable << false << 440 << Damage::None;
        QTest::newRow("variable.mp3, second half zeros")
            << "variable.mp3" << variable << false << 440 << Damage::ZeroSecondHalf;
        QTest::newRow("mov, PCM silence, second half zeros")
            << "silence.mov" << pcmFaststart << false << 0 << Damage::ZeroSecondHalf;
        // Every frame a key frame: 180 KB, whose twentieth is several blocks.
        const QStringList large = faststart + QStringList{"-g", "1"};
        QTest::newRow("mp4, last twentieth of its data zeros")
            << "large.mp4" << large << false << 440 << Damage::ZeroLastTwentieth;
        QTest::newRow("mp4, zeros from 40 % to 55 % of its data")
            << "large.mp4" << large << false << 440 << Damage::ZeroFrom40To55;
        QTest::newRow("wmv, half") << "clip.wmv" << none << false << 440 << Damage::Half;
        QTest::newRow("mkv through a pipe, whole") << "piped.mkv" << none << true << 440 << Damage::None;
        QTest::newRow("mkv through a pipe, half") << "piped.mkv" << none << true << 440 << Damage::Half;
        QTest::newRow("mkv through a pipe, second half zeros")
            << "piped.mkv" << none << true << 440 << Damage::ZeroSecondHalf;
        QTest::newRow("mp4, room before its index")
            << "roomy.mp4" << QStringList{"-moov_size", "20000"} << false << 440 << Damage::None;
        QTest::newRow("mkv, Void elements")
            << "void.mkv" << QStringList{"-reserve_index_space", "50000"} << false << 440 << Damage::None;
        QTest::newRow("fragmented mp4") << "fragments.mp4" << QStringList{"-movflags", "frag_keyframe+empty_moov"}
                                        << false << 440 << Damage::None;
        QTest::newRow("wav, silence") << "silence.wav" << none << false << 0 << Damage::None;
        QTest::newRow("mov, PCM silence") << "silence.mov" << pcmFaststart << false << 0 << Damage::None;
        QTest::newRow("mov, PCM silence, index last")
            << "silence.mov" << QStringList{"-c:a", "pcm_s16le"} << false << 0 << Damage::None;
        QTest::newRow("mkv, PCM silence")
            << "silence.mkv" << QStringList{"-c:a", "pcm_s16le"} << false << 0 << Damage::None;
    }

    void sourceDataThere()
    {
        QFETCH(QString, name);
        QFETCH(QStringList, options);
        QFETCH(bool, throughPipe);
        QFETCH(int, tone);
        QFETCH(Damage, damage);
        const QString folder = m_dir.filePath(QString::fromLatin1(QTest::currentDataTag()));
        QVERIFY(QDir().mkpath(folder));
        // Four seconds; through a pipe the tool cannot go back to write the
        // length into the header. The sampled places of a larger MP4 are
        // farther apart than a block.
        test::ClipSpec shape;
        shape.seconds = 4;
        shape.video = !name.endsWith(QStringLiteral(".wav")) && !name.endsWith(QStringLiteral(".mp3"))
                      && !name.endsWith(QStringLiteral(".aac"));
        shape.tone = tone;
        shape.extra = options;
        shape.pipeFormat = throughPipe ? QStringLiteral("matroska") : QString();
        if (name.startsWith(QStringLiteral("large"))) {
            shape.width = 160;
            shape.height = 120;
        }
        const QString whole = test::makeClip(folder, QStringLiteral("whole ") + name, shape);
        QVERIFY(!whole.isEmpty());
        QString path = whole;
        const QString spoiled = QDir(folder).filePath(name);
        switch (damage) {
        case Damage::None:
            break;
        case Damage::ZeroSecondHalf:
            path = test::zeroedCopy(whole, spoiled, test::Zeroed::SecondHalf);
            break;
        case Damage::ZeroFirstHalf:
            path = test::zeroedCopy(whole, spoiled, test::Zeroed::FirstHalfOfData);
            break;
        case Damage::Half:
            path = test::halfCopy(whole, spoiled);
            break;
        case Damage::ZeroLastTwentieth:
            path = zeroedDataCopy(whole, spoiled, 0.95, 1);
            break;
        case Damage::ZeroFrom40To55:
            path = zeroedDataCopy(whole, spoiled, 0.40, 0.55);
            break;
        }
        QVERIFY(!path.isEmpty());

        const SourceFacts facts = GetSourceFacts(path);
        QVERIFY(facts.media);
        QCOMPARE(facts.truncated, damage != Damage::None);
        // A raw AAC stream states no length.
        if (damage == Damage::None && !name.endsWith(QStringLiteral(".aac"))) {
            // The length, also of a file whose header states none.
            QVERIFY2(qAbs(facts.seconds - 4) < 0.1, qPrintable(QString::number(facts.seconds)));
            // Whole when added to the list, too, with its length.
            const DurationAndSize added = GetDurationAndVideoSize(path);
            QVERIFY(!added.truncated);
            QVERIFY2(qAbs(added.exactDuration - 4) < 0.1, qPrintable(QString::number(added.exactDuration)));
        }
        if (damage == Damage::Half)
            QVERIFY(GetDurationAndVideoSize(path).truncated);
    }

    void audioOnlyFailsSizeProbe()
    {
        QVERIFY(!GetVideoSizeAndBitrate(m_audio));
        QVERIFY(!GetVideoBitrate(m_audio));
    }

    void missingFileFailsSizeProbe()
    {
        const QString missing = m_dir.filePath(QStringLiteral("missing.mp4"));
        QVERIFY(!GetVideoSizeAndBitrate(missing));
        QVERIFY(!GetVideoBitrate(missing));
    }

    void sampleRateAndSubtitles()
    {
        test::ClipSpec rate48k;
        rate48k.sampleRate = 48000;
        const QString clip48k = test::makeClip(m_dir.path(), QStringLiteral("rate48k.mkv"), rate48k);
        QVERIFY(!clip48k.isEmpty());
        QCOMPARE(GetAudioSampleRate(clip48k), 48000);
        QCOMPARE(GetAudioSampleRate(m_mp4), 44100);
        QCOMPARE(GetAudioSampleRate(m_short), 0); // no sound
        QCOMPARE(GetAudioSampleRate(m_dir.filePath(QStringLiteral("missing.mp4"))), 0);

        const QString srt = m_dir.filePath(QStringLiteral("cue.srt"));
        QFile f(srt);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("1\r\n00:00:00,000 --> 00:00:01,000\r\nHi\r\n");
        f.close();
        const QString subbed = m_dir.filePath(QStringLiteral("subbed.mkv"));
        QCOMPARE(test::runProgram(test::ffmpegPath(),
                                  {"-v", "error", "-y", "-i", m_mp4, "-i", srt, "-c", "copy", "-c:s", "srt", subbed}),
                 0);
        QCOMPARE(GetSubtitleStreamCount(subbed), std::optional<int>(1));
        QCOMPARE(GetSubtitleStreamCount(m_mp4), std::optional<int>(0));
        // Not a media file: no answer rather than "no subtitles".
        QFile junk(m_dir.filePath(QStringLiteral("junk.mp4")));
        QVERIFY(junk.open(QIODevice::WriteOnly));
        junk.write(QByteArray(4096, '\x17'));
        junk.close();
        QCOMPARE(GetSubtitleStreamCount(junk.fileName()), std::optional<int>());
        QVERIFY(!IsMediaFile(junk.fileName()));
        QVERIFY(IsMediaFile(m_audio));
        QVERIFY(IsMediaFile(m_short));
        QCOMPARE(GetSubtitleStreamCount(m_dir.filePath(QStringLiteral("missing.mp4"))), std::optional<int>());
    }

    // The media list's one-opening probe gives what the two probes give.
    void durationAndSizeAtOnce_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("hasSize");
        QTest::newRow("mp4") << "clip.mp4" << true;
        QTest::newRow("mkv") << "clip.mkv" << true;
        QTest::newRow("audio only: no size") << "tone.m4a" << false;
        QTest::newRow("spaces, quotes, % and Chinese") << "a b 'q' \"d\" 100% 视频 片段.mp4" << true;
        QTest::newRow("1.5 s") << "short.mp4" << true;
        QTest::newRow("missing") << "missing.mp4" << false;
        QTest::newRow("folder") << "" << false;
        QTest::newRow("not media") << "notes.txt" << false;
    }

    void durationAndSizeAtOnce()
    {
        QFETCH(QString, name);
        QFETCH(bool, hasSize);
        const QString path = name.isEmpty() ? m_dir.path() : m_dir.filePath(name);
        if (name == QLatin1String("notes.txt")) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("not a media file\r\n");
        }
        const DurationAndSize facts = GetDurationAndVideoSize(path);
        QCOMPARE(facts.duration, GetMediaDuration(path));
        const std::optional<VideoSize> size = GetVideoSizeAndBitrate(path);
        QCOMPARE(facts.size.has_value(), hasSize);
        QCOMPARE(size.has_value(), hasSize);
        if (hasSize) {
            QCOMPARE(facts.size->width, size->width);
            QCOMPARE(facts.size->height, size->height);
            QCOMPARE(facts.size->bitrate, size->bitrate);
            QCOMPARE(facts.size->width, QStringLiteral("64"));
            QVERIFY(facts.duration > 0);
        }
    }

    // A raw AAC stream states no length in any header: the media list's
    // probe and the special merge's read it from the frames. A file whose
    // headers state its length is opened once, as before.
    void lengthFromFramesWhereHeadersStateNone()
    {
        test::ClipSpec raw;
        raw.video = false;
        raw.seconds = 3;
        const QString aac = test::makeClip(m_dir.path(), QStringLiteral("raw.aac"), raw);
        QVERIFY(!aac.isEmpty());
        QCOMPARE(test::mediaFacts(aac).format, QStringLiteral("ADTS"));
        QCOMPARE(test::mediaFacts(aac).duration, 0.0); // no length without reading it all

        static std::atomic_int opens = 0;
        setMediaOpenObserver([](const QString &) { ++opens; });
        const auto openings = [](const auto &probe) {
            opens = 0;
            probe();
            return opens.load();
        };
        DurationAndSize facts;
        ShapeAndSize shape;
        QCOMPARE(openings([&] { facts = GetDurationAndVideoSize(aac); }), 2);
        QCOMPARE(openings([&] { shape = GetMediaShapeAndSize(aac); }), 2);
        QCOMPARE(openings([&] { GetDurationAndVideoSize(m_audio); }), 1);
        QCOMPARE(openings([&] { GetMediaShapeAndSize(m_audio); }), 1);
        setMediaOpenObserver(nullptr);

        QVERIFY2(qAbs(facts.exactDuration - 3.0) < 0.1, qPrintable(QString::number(facts.exactDuration)));
        QCOMPARE(facts.duration, 3.0);
        QVERIFY(!facts.truncated && !facts.size);
        QVERIFY(shape.shape && !shape.truncated);
        QVERIFY2(qAbs(shape.shape->seconds - 3.0) < 0.1, qPrintable(QString::number(shape.shape->seconds)));
        QVERIFY2(qAbs(shape.shape->audioSeconds - 3.0) < 0.1, qPrintable(QString::number(shape.shape->audioSeconds)));
        QCOMPARE(shape.shape->audioStreams, 1);
        QCOMPARE(shape.shape->sampleRate, 44100);
    }

    // Probes on several threads at once give what one probe at a time gives,
    // also while others ask for the complete report (a file without a
    // duration): MediaInfo keeps the report's options for the whole process.
    void parallelProbesAgree()
    {
        const QString text = m_dir.filePath(QStringLiteral("plain.txt"));
        QFile f(text);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("not a media file either\r\n");
        f.close();
        const QStringList files = {m_mp4, text, m_mkv, text, m_audio, text};
        QList<DurationAndSize> alone;
        QList<StreamParameters> streamsAlone;
        for (const QString &file : files) {
            alone << GetDurationAndVideoSize(file);
            streamsAlone << GetStreamParameters(file);
        }
        QVERIFY(alone[0].size && alone[0].size->bitrate > 0);
        QCOMPARE(streamsAlone[0].width, QStringLiteral("64"));
        QCOMPARE(streamsAlone[4].sampleRate, QStringLiteral("44100"));
        // Half the threads read without the report's texts (the output check,
        // the stream copy's parts) while the others read the reports.
        std::atomic_int wrong = 0;
        QThreadPool threads;
        threads.setMaxThreadCount(6);
        for (int t = 0; t < 6; ++t) {
            threads.start([&, t] {
                for (int round = 0; round < 50; ++round) {
                    const int i = (t + round) % static_cast<int>(files.size());
                    if (t % 2 == 0 && !(GetDurationAndVideoSize(files[i]) == alone[i]))
                        ++wrong;
                    if (t % 2 == 1 && !(GetStreamParameters(files[i]) == streamsAlone[i]))
                        ++wrong;
                }
            });
        }
        threads.waitForDone();
        QCOMPARE(wrong.load(), 0);
    }

    // Reads without the report's texts do not wait for each other: two of
    // them are inside the library at once.
    void quickReadsGoSideBySide()
    {
        static std::atomic_int inside = 0;
        static std::atomic_int metOthers = 0;
        inside = 0;
        metOthers = 0;
        setMediaOpenObserver([](const QString &) {
            ++inside;
            QElapsedTimer clock;
            clock.start();
            while (inside.load() < 2 && clock.elapsed() < 3000)
                QThread::msleep(1);
            if (inside.load() >= 2)
                ++metOthers;
        });
        QThreadPool threads;
        threads.setMaxThreadCount(2);
        std::atomic_int read = 0;
        for (const QString &file : {m_mp4, m_mkv}) {
            threads.start([&read, file] {
                if (GetMediaShapeQuickly(file))
                    ++read;
            });
        }
        threads.waitForDone();
        setMediaOpenObserver(nullptr);
        QCOMPARE(read.load(), 2);
        QCOMPARE(metOthers.load(), 2);
    }

    void chineseNameUnderPlainCLocale()
    {
        // Under the plain C locale the library cannot open this name itself.
        const std::string saved = std::setlocale(LC_CTYPE, nullptr);
        std::setlocale(LC_CTYPE, "C");
        const double seconds = GetMediaDuration(m_odd);
        const std::optional<VideoSize> size = GetVideoSizeAndBitrate(m_odd);
        const DurationAndSize facts = GetDurationAndVideoSize(m_odd);
        std::setlocale(LC_CTYPE, saved.c_str());
        QCOMPARE(facts.duration, seconds);
        QVERIFY(facts.size);
        QCOMPARE(facts.size->width, QStringLiteral("64"));
        QVERIFY(qAbs(seconds - 2.0) <= 0.1);
        QVERIFY(size);
        QCOMPARE(size->width, QStringLiteral("64"));
        QVERIFY(size->bitrate > 0);
    }
};

QTEST_GUILESS_MAIN(TestMediaProbe)
#include "test_media_probe.moc"
