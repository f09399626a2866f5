#include "shared/media_probe.h"
#include "test_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QTest>

#include <atomic>
#include <clocale>
#include <string>

using namespace vtr;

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
        QTest::addColumn<bool>("hasBitrate");

        QTest::newRow("mp4") << "clip.mp4" << true;
        QTest::newRow("spaces, quotes, % and Chinese") << "a b 'q' \"d\" 100% 视频 片段.mp4" << true;
        QTest::newRow("mkv shows no video bit rate") << "clip.mkv" << false;
    }

    void sizeAndBitrate()
    {
        QFETCH(QString, name);
        QFETCH(bool, hasBitrate);
        const QString path = m_dir.filePath(name);
        const std::optional<VideoSize> size = GetVideoSizeAndBitrate(path);
        QVERIFY(size);
        QCOMPARE(size->width, QStringLiteral("64"));
        QCOMPARE(size->height, QStringLiteral("48"));
        const std::optional<int> bitrate = GetVideoBitrate(path);
        QCOMPARE(bitrate.has_value(), hasBitrate);
        if (hasBitrate) {
            QVERIFY(size->bitrate > 0);
            QCOMPARE(*bitrate, size->bitrate);
        } else {
            QCOMPARE(size->bitrate, 0);
        }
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
    // byte count, above what the file holds, says it is cut off. Whole files
    // of the usual types never read so, also where MediaInfo works a stream's
    // size out from a stated bit rate (Vorbis, FLV) and gets more than the
    // file holds.
    void streamsStatingMoreThanTheFile_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("video");
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<bool>("half");
        const QStringList cbr = {QStringLiteral("-c:a"), QStringLiteral("libmp3lame"), QStringLiteral("-b:a"),
                                 QStringLiteral("64k")};
        const QStringList vbr = {QStringLiteral("-c:a"), QStringLiteral("libmp3lame"), QStringLiteral("-q:a"),
                                 QStringLiteral("4")};
        const QStringList vorbis = {QStringLiteral("-c:a"), QStringLiteral("libvorbis")};
        for (const bool half : {false, true}) {
            const char *part = half ? "half" : "whole";
            QTest::addRow("%s CBR mp3", part) << "cbr.mp3" << false << cbr << half;
            QTest::addRow("%s VBR mp3", part) << "vbr.mp3" << false << vbr << half;
        }
        QTest::newRow("whole mp4") << "sized.mp4" << true << QStringList() << false;
        QTest::newRow("whole mkv, Vorbis") << "sized.mkv" << true << vorbis << false;
        QTest::newRow("whole wav") << "sized.wav" << false << QStringList() << false;
        QTest::newRow("whole ogg") << "sized.ogg" << false << vorbis << false;
        QTest::newRow("whole flv") << "sized.flv" << true << QStringList() << false;
    }

    void streamsStatingMoreThanTheFile()
    {
        QFETCH(QString, name);
        QFETCH(bool, video);
        QFETCH(QStringList, options);
        QFETCH(bool, half);
        test::ClipSpec shape;
        shape.seconds = 3;
        shape.video = video;
        shape.extra = options;
        const QString folder = m_dir.filePath(QString::fromLatin1(QTest::currentDataTag()));
        QVERIFY(QDir().mkpath(folder));
        QString path = test::makeClip(folder, name, shape);
        QVERIFY(!path.isEmpty());
        if (half) {
            path = test::halfCopy(path, folder + QStringLiteral("/half ") + name);
            QVERIFY(!path.isEmpty());
        }
        for (const auto probe : {&GetMediaShape, &GetMediaShapeQuickly}) {
            const std::optional<MediaShape> shape = probe(path);
            QVERIFY(shape);
            QCOMPARE(shape->audioStreams, 1);
            QVERIFY2(qAbs(shape->seconds - 3) < 0.1, qPrintable(QString::number(shape->seconds)));
            QCOMPARE(shape->truncated, half);
        }
        QCOMPARE(GetSourceFacts(path).truncated, half);
        QCOMPARE(GetDurationAndVideoSize(path).truncated, half);
        QCOMPARE(GetMediaShapeAndSize(path).truncated, half);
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
