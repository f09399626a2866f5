// A failed run's reason, read from the tool's log: the line that names the
// cause, never the closing statistics nor the generic line that follows the
// cause; else the tool's exit code. The logs are tails of real runs of the
// media tool (ffmpeg 5.1), as the runner reads them (its progress lines end
// with a carriage return, the runner's lines end there too).
#include "job_runner/row_status.h"
#include "job_runner/tool_failure.h"
#include "shared/app_state.h"

#include <QTest>

using namespace vtr;

// Data-driven checks of toolFailureDetail and failureReason. Each row feeds a log tail together
// with either an exit code or an output path, and names the reason the status cell must show.
class TestToolFailure : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Rows of log, exit code and expected reason, covering named causes, statistics-only logs,
    // paths holding error words and an empty log.
    void reasons_data();
    void reasons();
    // Rows where the container refuses a stream, or the tool knows no container for the output's
    // extension.
    void refusals_data();
    void refusals();
};

void TestToolFailure::reasons_data()
{
    // The tool's log as the runner collected it; an empty string stands for no log at all.
    QTest::addColumn<QString>("log");
    // Used only when no line names a cause; the fallback message then carries this number.
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("reason"); // the status cell's reason

    // The command line the log begins with: the tool by its runnable name,
    // paths that hold words of an error.
    const QString commandLine = QStringLiteral("/w/VtrMediaTool.exe -i \"/v/error take.mp4\" -y \"/o/failed.mp4\"\n\n");

    // Several bracketed lines and generic follow-ups. The reason is the filter initialization
    // error with its bracketed "[AVFilterGraph @ …]" prefix dropped. It is not the earlier "Unable
    // to open" line, nor "Error reinitializing filters!", "Failed to inject frame…" or "Conversion
    // failed!".
    QTest::newRow("subtitle the filter cannot read")
        << QStringLiteral(R"(  Stream #0:0 -> #0:0 (h264 (native) -> h264 (libx264))
  Stream #0:1 -> #0:1 (aac (native) -> aac (native))
Press [q] to stop, [?] for help
[Parsed_subtitles_0 @ 0x561b1d614900] libass API version: 0x1701000
[Parsed_subtitles_0 @ 0x561b1d614900] libass source: tarball: 0.17.1
[Parsed_subtitles_0 @ 0x561b1d614900] Shaper: FriBidi 1.0.8 (SIMPLE) HarfBuzz-ng 6.0.0 (COMPLEX)
[Parsed_subtitles_0 @ 0x561b1d614900] Unable to open bad.srt
[AVFilterGraph @ 0x561b1cbfe300] Error initializing filter 'subtitles' with args 'bad.srt'
Error reinitializing filters!
Failed to inject frame into filter network: Invalid data found when processing input
Error while processing the decoded data for stream #0:0
[aac @ 0x561b1cbcf940] Qavg: 100.342
[aac @ 0x561b1cbcf940] 2 frames left in the queue on closing
Conversion failed!)")
        << 1 << QStringLiteral("Error initializing filter 'subtitles' with args 'bad.srt'");

    // Encoder statistics carry percentages and sizes but no cause, so the reason falls back to the
    // exit code message with 1.
    QTest::newRow("statistics only, exit 1")
        << QStringLiteral(R"([libx264 @ 0x5588d77eb100] frame P:13    Avg QP:27.69  size:   115
[libx264 @ 0x5588d77eb100] frame B:36    Avg QP:34.33  size:    13
[libx264 @ 0x5588d77eb100] consecutive B-frames:  4.0%  0.0%  0.0% 96.0%
[libx264 @ 0x5588d77eb100] mb I  I16..4: 16.7%  0.0% 83.3%
[libx264 @ 0x5588d77eb100] 8x8 transform intra:0.0% inter:8.2%
[libx264 @ 0x5588d77eb100] i8c dc,h,v,p: 67%  0% 25%  8%
[libx264 @ 0x5588d77eb100] Weighted P-Frames: Y:0.0% UV:0.0%
[libx264 @ 0x5588d77eb100] kb/s:52.49)")
        << 1 << QStringLiteral("媒体工具运行失败（退出码 1）");

    // Same fallback with another code: the message follows the exit code, here 69.
    QTest::newRow("audio statistics, exit 69")
        << QStringLiteral(R"(  Stream #0:0 -> #0:0 (pcm_s16le (native) -> aac (native))
Press [q] to stop, [?] for help
size=      33kB time=00:00:02.00 bitrate= 133.5kbits/s speed=54.9x
video:0kB audio:32kB subtitle:0kB other streams:0kB global headers:0kB muxing overhead: 2.380952%
[aac @ 0x55d1a0b2c880] Qavg: 120.000)")
        << 69 << QStringLiteral("媒体工具运行失败（退出码 69）");

    // "error" and "failed" appear only in the command line's file paths and the input's path, and
    // "failed" and "invalid" in a metadata title. None of these lines counts as a cause, so the
    // exit code message is expected.
    QTest::newRow("words of an error only in paths and metadata")
        << commandLine + QStringLiteral(R"(Input #0, mov,mp4,m4a,3gp,3g2,mj2, from '/v/error take.mp4':
  Metadata:
    title           : failed attempt, invalid
  Duration: 00:00:02.00, start: 0.000000, bitrate: 100 kb/s
Output #0, mp4, to '/o/failed.mp4':
  Stream #0:0(und): Video: h264 (avc1 / 0x31637661), yuv420p(progressive), 64x48, q=2-31, 25 fps, 12800 tbn
frame=   50 fps=0.0 q=-1.0 Lsize=       4kB time=00:00:01.88 bitrate=  17.0kbits/s speed=64.1x
video:1kB audio:2kB subtitle:0kB other streams:0kB global headers:0kB muxing overhead: 77.9%
[aac @ 0x55be540a2b80] Qavg: 105.398)")
        << 1 << QStringLiteral("媒体工具运行失败（退出码 1）");

    // The banner and configuration lines are passed over. The last line names the cause, and the
    // reason keeps only the file name of its path: "/v/nothere.mp4" becomes "nothere.mp4".
    QTest::newRow("missing input, the whole log")
        << commandLine + QStringLiteral(R"(ffmpeg version 5.1.9-0+deb12u1 Copyright (c) 2000-2026 the FFmpeg developers
  built with gcc 12 (Debian 12.2.0-14+deb12u1)
  configuration: --prefix=/usr --extra-version=0+deb12u1 --toolchain=hardened --enable-gpl --disable-stripping --enable-libass
  libavutil      57. 28.100 / 57. 28.100
  libavcodec     59. 37.100 / 59. 37.100
  libavformat    59. 27.100 / 59. 27.100
  libpostproc    56.  6.100 / 56.  6.100
/v/nothere.mp4: No such file or directory)")
        << 1 << QStringLiteral("nothere.mp4: No such file or directory");

    // The encoder's session error is the cause. The longer "Error initializing output stream …
    // maybe incorrect parameters" line that follows it must not win.
    QTest::newRow("encoder that cannot start") << QStringLiteral(R"(Press [q] to stop, [?] for help
[h264_qsv @ 0x556973c54100] Error initializing an internal MFX session: unsupported (-3)
Error initializing output stream 0:0 -- Error while opening encoder for output stream #0:0 - maybe incorrect parameters such as bit_rate, rate, width or height
[aac @ 0x556973c5a880] Qavg: 100.342
[aac @ 0x556973c5a880] 2 frames left in the queue on closing
Conversion failed!)") << 1 << QStringLiteral("Error initializing an internal MFX session: unsupported (-3)");

    // The crop error is the cause, and it is cut for the cell: 59 characters of the line, then an
    // ellipsis, 60 characters in all. "Failed to configure input pad" and the generic lines after
    // it are passed over.
    QTest::newRow("crop larger than the picture") << QStringLiteral(
        R"([Parsed_crop_0 @ 0x562214a84e00] Invalid too big or non positive size for width '640' or height '480'
[Parsed_crop_0 @ 0x562214a84e00] Failed to configure input pad on Parsed_crop_0
Error reinitializing filters!
Failed to inject frame into filter network: Invalid argument
Error while processing the decoded data for stream #0:0
[aac @ 0x562214045b80] Qavg: 100.342
[aac @ 0x562214045b80] 2 frames left in the queue on closing
Conversion failed!)") << 1 << QStringLiteral("Invalid too big or non positive size for width '640' or hei…");

    // "moov atom not found" comes before the last line, which is taken instead, with its folder
    // "/v/" dropped.
    QTest::newRow("truncated input") << QStringLiteral(R"(  libpostproc    56.  6.100 / 56.  6.100
[mov,mp4,m4a,3gp,3g2,mj2 @ 0x560d66b56840] moov atom not found
/v/cut.mp4: Invalid data found when processing input)")
                                     << 1 << QStringLiteral("cut.mp4: Invalid data found when processing input");

    // Stream details and metadata come first; the read-only error on the output path is the
    // reason, again without the folder.
    QTest::newRow("read-only output folder") << QStringLiteral(
        R"(  Stream #0:0[0x1](und): Video: h264 (High 4:4:4 Predictive) (avc1 / 0x31637661), yuv444p(progressive), 320x240 [SAR 1:1 DAR 4:3], 47 kb/s, 25 fps, 25 tbr, 12800 tbn (default)
    Metadata:
      handler_name    : VideoHandler
      vendor_id       : [0][0][0][0]
      encoder         : Lavc59.37.100 libx264
/o/clip.mp4: Read-only file system)") << 1 << QStringLiteral("clip.mp4: Read-only file system");

    // A WAV's sound copied into an MP4: the container's refusal, not the
    // step it stopped.
    QTest::newRow("sound the container cannot hold")
        << QStringLiteral(R"(Input #0, wav, from '/v/song.wav':
  Metadata:
    encoder         : Lavf59.27.100
  Duration: 00:00:01.00, bitrate: 706 kb/s
  Stream #0:0: Audio: pcm_s16le ([1][0][0][0] / 0x0001), 44100 Hz, mono, s16, 705 kb/s
[mp4 @ 0x559da7f026c0] Could not find tag for codec pcm_s16le in stream #0, codec not currently supported in container
Could not write header for output file #0 (incorrect codec parameters ?): Invalid argument
Error initializing output stream 0:0 -- 
Stream mapping:
  Stream #0:0 -> #0:0 (copy)
    Last message repeated 1 times)")
        << 1 << QStringLiteral("输出类型不能容纳pcm_s16le编码的流，请改选其他输出类型（如*.mkv）");

    // Ogg's refusal names no codec, so the expected message is the general form about the source
    // file's streams. It does not name the aac seen in the stream lines above.
    QTest::newRow("sound the Ogg container refuses")
        << QStringLiteral(R"(Input #0, mov,mp4,m4a,3gp,3g2,mj2, from '/v/x.m4a':
  Duration: 00:00:01.02, start: 0.000000, bitrate: 70 kb/s
  Stream #0:0[0x1](und): Audio: aac (LC) (mp4a / 0x6134706D), 44100 Hz, mono, fltp, 69 kb/s (default)
Output #0, ogg, to '/o/x.ogg':
  Stream #0:0(und): Audio: aac (LC) (mp4a / 0x6134706D), 44100 Hz, mono, fltp, 69 kb/s (default)
[ogg @ 0x56252a5bffc0] Unsupported codec id in stream 0
Could not write header for output file #0 (incorrect codec parameters ?): Invalid argument
Error initializing output stream 0:0 -- 
Stream mapping:
  Stream #0:0 -> #0:0 (copy)
    Last message repeated 1 times)")
        << 1 << QStringLiteral("输出类型不能容纳源文件编码的流，请改选其他输出类型（如*.mkv）");

    // An image sequence asked of a sound-only file: the line saying the output holds no stream is
    // the reason.
    QTest::newRow("pictures of a file without a picture")
        << QStringLiteral(R"(Guessed Channel Layout for Input Stream #0.0 : mono
Input #0, wav, from '/v/song.wav':
  Metadata:
    encoder         : Lavf59.27.100
  Duration: 00:00:01.00, bitrate: 706 kb/s
  Stream #0:0: Audio: pcm_s16le ([1][0][0][0] / 0x0001), 44100 Hz, mono, s16, 705 kb/s
Output #0, image2, to '/o/song/%06d.jpg':
Output file #0 does not contain any stream)")
        << 1 << QStringLiteral("Output file #0 does not contain any stream");

    // Pictures on a volume that takes no file as large (written under a
    // file size limit), then the closing statistics with "unknown" in them.
    QTest::newRow("picture larger than the volume takes")
        << QStringLiteral(R"(      encoder         : Lavc59.37.100 mjpeg
    Side data:
      cpb: bitrate max/min/avg: 0/0/200000 buffer size: 0 vbv_delay: N/A
frame=    1 fps=0.0 q=0.0 size=N/A time=00:00:00.00 bitrate=N/A speed=   0x    
av_interleaved_write_frame(): File too large
    Last message repeated 1 times
frame=    2 fps=0.0 q=0.0 Lsize=N/A time=00:00:00.20 bitrate=N/A speed=0.304x    
video:24kB audio:0kB subtitle:0kB other streams:0kB global headers:0kB muxing overhead: unknown
Conversion failed!)")
        << 1 << QStringLiteral("av_interleaved_write_frame(): File too large");

    // A pictures run another program ended: the statistics name no error.
    QTest::newRow("pictures ended from outside") << QStringLiteral(
        R"(  Stream #0:0(und): Video: mjpeg, yuvj444p(pc, progressive), 640x480 [SAR 1:1 DAR 4:3], q=2-31, 200 kb/s, 30 fps, 30 tbn (default)
    Metadata:
      handler_name    : VideoHandler
      vendor_id       : [0][0][0][0]
      encoder         : Lavc59.37.100 mjpeg
    Side data:
      cpb: bitrate max/min/avg: 0/0/200000 buffer size: 0 vbv_delay: N/A
frame=    1 fps=0.0 q=0.0 size=N/A time=00:00:00.00 bitrate=N/A speed=   0x    
frame=    1 fps=0.0 q=0.0 Lsize=N/A time=00:00:00.03 bitrate=N/A speed=0.0697x    
video:24kB audio:0kB subtitle:0kB other streams:0kB global headers:0kB muxing overhead: unknown
Exiting normally, received signal 15.)") << 255 << QStringLiteral("媒体工具运行失败（退出码 255）");

    // Only generic lines remain: the first of them, the decoded-data error, is taken rather than
    // "Conversion failed!".
    QTest::newRow("only what follows a cause")
        << QStringLiteral(R"(Error while processing the decoded data for stream #0:0
[aac @ 0x562214045b80] Qavg: 100.342
Conversion failed!)")
        << 1 << QStringLiteral("Error while processing the decoded data for stream #0:0");

    // An empty log yields the exit code message for 255.
    QTest::newRow("no log") << QString() << 255 << QStringLiteral("媒体工具运行失败（退出码 255）");
}

// Builds the detail the runner keeps for a failed run, then checks the reason drawn from it and
// the detail's shape.
void TestToolFailure::reasons()
{
    QFETCH(QString, log);
    QFETCH(int, exitCode);
    QFETCH(QString, reason);
    // The exit code and the tool name go in; the detail is the one text that both the reason and
    // the tool tip come from.
    const QString detail = toolFailureDetail(log, exitCode, kToolExe);
    QCOMPARE(failureReason(detail), reason);
    // The tool tip holds at most the five lines up to the cause, each a line
    // of the log, and then the program's words when the cell shows them.
    const QStringList lines = detail.split(u'\n');
    // Six lines at most: up to five taken from the log, plus the reason line.
    QVERIFY2(lines.size() <= 6, qPrintable(detail));
    // Every line is either quoted from the log or, as the last line only, equal to the reason. The
    // fallback and container messages can pass this check only in that last place, since no log
    // holds them.
    for (const QString &line : lines)
        QVERIFY2(log.contains(line) || (line == lines.last() && line == reason), qPrintable(line));
}

// The container refusing what it was given, or the tool knowing no container
// for the output's name: the cell reads the program's words, which name the
// output's type, the codec where the tool names it, and what to choose.
void TestToolFailure::refusals_data()
{
    QTest::addColumn<QString>("log");
    QTest::addColumn<QString>("output"); // the run's last argument
    QTest::addColumn<QString>("reason");

    // Suffix shared by the container refusal messages; the row for a type the tool cannot write
    // suggests another extension instead.
    const QString chooseMkv = QStringLiteral("，请改选其他输出类型（如*.mkv）");
    // The audio refusal lists the codecs it accepts but names none of the stream's, so the message
    // speaks of the source file's streams. The type *.mpg comes from the output argument, not from
    // the log's "mpeg" tag.
    QTest::newRow("AAC copied into an MPEG program stream") << QStringLiteral(R"(Stream mapping:
  Stream #0:0 -> #0:0 (h264 (native) -> mpeg1video (native))
  Stream #0:1 -> #0:1 (copy)
[mpeg1video @ 0x5582e6ba19c0] too many threads/slices (4), reducing to 3
[mpeg @ 0x5582e6b83c80] VBV buffer size not set, using default size of 230KB
[mpeg @ 0x5582e6b83c80] Unsupported audio codec. Must be one of mp1, mp2, mp3, 16-bit pcm_dvd, pcm_s16be, ac3 or dts.
Could not write header for output file #0 (incorrect codec parameters ?): Invalid argument
Error initializing output stream 0:0 -- 
Conversion failed!)") << "/o/.vtr-00ab.mpg"
                                                            << "输出类型*.mpg不能容纳源文件编码的流" + chooseMkv;

    // "unsupported codec" from the AU muxer gives the same general form, with the type taken from
    // ".au" at the end of the output.
    QTest::newRow("AAC copied into Sun AU") << QStringLiteral(
        R"(  Stream #0:1[0x2](und): Audio: aac (LC) (mp4a / 0x6134706D), 44100 Hz, mono, fltp, 69 kb/s (default)
    Metadata:
      handler_name    : SoundHandler
      vendor_id       : [0][0][0][0]
[au @ 0x559745c86680] unsupported codec
Could not write header for output file #0 (incorrect codec parameters ?): Invalid argument
Error initializing output stream 0:0 -- 
Stream mapping:
  Stream #0:1 -> #0:0 (copy)
    Last message repeated 1 times)") << "/o/.vtr-00ab.au"
                                            << "输出类型*.au不能容纳源文件编码的流" + chooseMkv;

    // The FLV line names "vorbis", and the message carries that codec name.
    QTest::newRow("Vorbis copied into FLV") << QStringLiteral(R"(      ENCODER         : Lavc59.37.100 libvorbis
      DURATION        : 00:00:03.021000000
[flv @ 0x55d4efcd3c40] Audio codec 'vorbis' not compatible with FLV
[flv @ 0x55d4efcd3c40] Audio codec vorbis not compatible with flv
Could not write header for output file #0 (incorrect codec parameters ?): Function not implemented
Error initializing output stream 0:1 -- 
Stream mapping:
  Stream #0:0 -> #0:0 (copy)
  Stream #0:1 -> #0:1 (copy)
    Last message repeated 1 times)") << "/o/.vtr-00ab.flv"
                                            << "输出类型*.flv不能容纳vorbis编码的流" + chooseMkv;

    // The refusal, not the "Invalid data found" of the line after it.
    QTest::newRow("Vorbis copied into RealMedia") << QStringLiteral(R"(      ENCODER         : Lavc59.37.100 libvorbis
      DURATION        : 00:00:03.021000000
[rm @ 0x55c24335bc40] Invalid codec tag
Could not write header for output file #0 (incorrect codec parameters ?): Invalid data found when processing input
Error initializing output stream 0:1 -- 
Stream mapping:
  Stream #0:0 -> #0:0 (copy)
  Stream #0:1 -> #0:1 (copy)
    Last message repeated 1 times)") << "/o/.vtr-00ab.rm"
                                                  << "输出类型*.rm不能容纳源文件编码的流" + chooseMkv;

    // The WebM line lists what it accepts but names none of the stream's codecs, so the general
    // form is expected.
    QTest::newRow("H.264 into WebM") << QStringLiteral(
        R"([webm @ 0x55f1c3a5e2c0] Only VP8 or VP9 or AV1 video and Vorbis or Opus audio and WebVTT subtitles are supported for WebM.
Could not write header for output file #0 (incorrect codec parameters ?): Invalid argument
Error initializing output stream 0:0 -- )")
                                     << "/o/.vtr-00ab.webm"
                                     << "输出类型*.webm不能容纳源文件编码的流" + chooseMkv;

    // Only two lines; the codec pcm_s16le is taken from "Could not find tag for codec … in stream"
    // and named in the message.
    QTest::newRow("PCM copied into MP4") << QStringLiteral(
        R"([mp4 @ 0x559da7f026c0] Could not find tag for codec pcm_s16le in stream #0, codec not currently supported in container
Could not write header for output file #0 (incorrect codec parameters ?): Invalid argument)")
                                         << "/o/.vtr-00ab.mp4"
                                         << "输出类型*.mp4不能容纳pcm_s16le编码的流" + chooseMkv;

    // No suitable output format. The reason says the tool cannot write the type, turning ".APE"
    // into "*.ape", and suggests *.mp4 rather than *.mkv. Spaces in the folder name do not change
    // the extension that is taken.
    QTest::newRow("a type the tool cannot write") << QStringLiteral(
        R"(  Stream #0:1[0x2](und): Audio: aac (LC) (mp4a / 0x6134706D), 44100 Hz, mono, fltp, 69 kb/s (default)
    Metadata:
      handler_name    : SoundHandler
      vendor_id       : [0][0][0][0]
[NULL @ 0x557432952c80] Unable to find a suitable output format for '/o/a long folder name/.vtr-00ab.APE'
/o/a long folder name/.vtr-00ab.APE: Invalid argument)")
                                                  << "/o/a long folder name/.vtr-00ab.APE"
                                                  << "媒体工具不能写出*.ape类型的文件，请改选其他输出类型（如*.mp4）";
}

void TestToolFailure::refusals()
{
    QFETCH(QString, log);
    QFETCH(QString, output);
    QFETCH(QString, reason);
    // Exit code 1 and the output path, the run's last argument, from which the type in the message
    // is read.
    const QString detail = toolFailureDetail(log, 1, kToolExe, output);
    QCOMPARE(failureReason(detail), reason);
    // Each expected message is at most kFailureReasonLength characters long.
    QVERIFY2(reason.size() <= kFailureReasonLength, qPrintable(reason));
    // The tool's own line stays in the tool tip.
    QVERIFY2(detail.split(u'\n').size() >= 2, qPrintable(detail));
}

// Runs the cases without a GUI application object.
QTEST_GUILESS_MAIN(TestToolFailure)
#include "test_tool_failure.moc"
