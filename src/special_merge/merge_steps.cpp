#include "special_merge/merge_steps.h"

#include "job_runner/option_args.h"
#include "shared/app_state.h"
#include "shared/numbers.h"
#include "special_merge/merge_options.h"

#include <QDir>

#include <algorithm>
#include <cmath>

namespace vtr {

namespace {

QString tempPath(const QString &tempDir, const QString &name)
{
    return QDir::cleanPath(tempDir + u'/' + name);
}

int volumeOr(int volume, int fallback)
{
    return volume != 0 ? volume : fallback;
}

// " -ar R  -b:a Kk  -vol V " with the defaults of the video ad merge or the audio join.
QString audioOptionText(const AudioValues &a, int defaultVolume)
{
    return QStringLiteral(" -ar %1  -b:a %2k  -vol %3 ")
        .arg(a.sampleRate != 0 ? a.sampleRate : 44100)
        .arg(a.kbps != 0 ? a.kbps : 192)
        .arg(volumeOr(a.volume, defaultVolume));
}

// The picture fitted into a size keeping its aspect (black bars where the
// shapes differ), never stretched.
QString fitOption(int width, int height)
{
    return QStringLiteral(" -vf ") + fitPictureFilter(width, height) + u' ';
}

QString sizeOption(const QString &outSize)
{
    int w = 0;
    int h = 0;
    if (!parseOutputSize(outSize, &w, &h))
        return {};
    return fitOption(w, h);
}

// One segment of the video ad merge: an input (cut by the cut text), its
// streams mapped, its options and its segment file.
ToolCommand segmentCommand(const QString &cut, const QString &decoder, const QString &input, const QString &extraInput,
                           const QString &maps, const QString &options, const QString &output)
{
    ToolCommand c(QStringLiteral("{cut} {dec} -i \"{in}\" {extra} {maps} {opts} \"{out}\""));
    c.options(QStringLiteral("cut"), cut)
        .options(QStringLiteral("dec"), decoder)
        .input(QStringLiteral("in"), input)
        .options(QStringLiteral("extra"), extraInput)
        .options(QStringLiteral("maps"), maps)
        .options(QStringLiteral("opts"), options)
        .output(QStringLiteral("out"), output);
    return c;
}

QString limitText(int seconds)
{
    return seconds > 0 ? QStringLiteral("-ss 0 -t %1").arg(seconds) : QString();
}

JobStep joinStep(const QString &listPath, const QStringList &segments, const ToolCommand &join, const QString &doneText)
{
    JobStep step;
    step.stage = kJoinStage;
    step.doneText = doneText;
    step.concatListPath = listPath;
    step.concatEntries = segments;
    step.commands = {join};
    return step;
}

// How long a clip plays in the merge: to its limit when it has one; 0 when
// its length is unknown.
double clipSeconds(double seconds, int limit)
{
    if (!(seconds > 0))
        return 0;
    return limit > 0 ? std::min<double>(seconds, limit) : seconds;
}

// The main file's length and the clips' together; 0 when one is unknown.
double joinedSeconds(double main, const QList<double> &clips)
{
    double total = main > 0 ? main : 0;
    for (double clip : clips) {
        if (!(clip > 0) || total == 0)
            return 0;
        total += clip;
    }
    return total;
}

struct LayoutPieces {
    // Segment numbers in playing order and which inputs fill them.
    enum class Source { Main, MainHead, MainTail, Ad, Tail };
    QList<QPair<Source, int>> commands; // in start order
    QList<int> order;                   // list order
};

LayoutPieces piecesOf(AdLayout layout)
{
    using S = LayoutPieces::Source;
    switch (layout) {
    case AdLayout::Before:
        return {{{S::Main, 2}, {S::Ad, 1}}, {1, 2}};
    case AdLayout::After:
        return {{{S::Main, 1}, {S::Ad, 2}}, {1, 2}};
    case AdLayout::HeadTail:
        return {{{S::Ad, 1}, {S::Main, 2}, {S::Tail, 3}}, {1, 2, 3}};
    case AdLayout::Inside:
        break;
    }
    return {{{S::MainHead, 1}, {S::Ad, 2}, {S::MainTail, 3}}, {1, 2, 3}};
}

} // namespace

MergeSteps videoAdSteps(const VideoAdRow &row)
{
    const bool mainAudio = row.main.audioStreams > 0;
    const QString sized = sizeOption(row.encode.outSize);

    // The main pieces keep their own picture; every ad is brought to the main
    // video's size (or the chosen size), frame rate, sample rate and channels,
    // so the pieces join into one stream without a change of format. Every
    // piece has sound: a piece without any gets a silent track as long as its
    // picture (stereo when the main video has no sound of its own), so a main
    // video without sound keeps the ad's sound and the track runs to the end.
    const int sampleRate = row.encode.audio.sampleRate != 0 ? row.encode.audio.sampleRate : 44100;
    const int channels = mainAudio ? row.main.channels : 2;
    const QString encoder = row.encode.accelerate ? u' ' + row.encode.accel.beforeOutput + u' ' : QString();
    QString common = QStringLiteral(" -b:v %1k ").arg(row.videoKbps) + audioOptionText(row.encode.audio, 256);
    QString om = common + sized;
    QString oa = common;
    oa += sized.isEmpty() ? fitOption(row.width, row.height) : sized;
    if (row.main.frameRate > 0)
        oa += QStringLiteral(" -r %1 ").arg(numberText(row.main.frameRate));
    if (channels > 0)
        oa += QStringLiteral(" -ac %1 ").arg(channels);
    const QString tail =
        QStringLiteral(" -q:v %1 -q:a 0 -y ").arg(row.encode.quality) + encoder + QStringLiteral(" -vcodec mpeg4 ");
    om += tail;
    oa += tail;
    const QString decoder = row.encode.accelerate ? row.encode.accel.beforeInput : QString();

    const QString bothMaps = QStringLiteral("-map 0:v:0 -map 0:a:0");
    const QString silentTrack = QStringLiteral("-f lavfi -i anullsrc=r=%1:cl=%2")
                                    .arg(sampleRate)
                                    .arg(mainAudio ? QStringLiteral("mono") : QStringLiteral("stereo"));
    const QString silentMaps = QStringLiteral("-map 0:v:0 -map 1:a:0 -shortest");
    const QString mainMaps = mainAudio ? bothMaps : silentMaps;
    const QString mainExtra = mainAudio ? QString() : silentTrack;
    const auto adInput = [&](const MediaShape &shape, QString *extra) {
        *extra = shape.audioStreams > 0 ? QString() : silentTrack;
        return shape.audioStreams > 0 ? bothMaps : silentMaps;
    };

    const AdLayout layout = adLayout(row.adBefore, row.adAfter, row.headsAndTails, row.point, row.duration);
    const LayoutPieces pieces = piecesOf(layout);
    MergeSteps steps;
    steps.segments.stage = kSegmentStage;
    steps.segments.doneText = kSegmentStage;
    const auto segPath = [&](int n) {
        return tempPath(row.encode.tempDir, QString::number(n) + QStringLiteral(".mp4"));
    };
    for (int i = 0; i < pieces.commands.size(); ++i) {
        const auto [source, n] = pieces.commands.at(i);
        QString extra;
        ToolCommand c;
        switch (source) {
        case LayoutPieces::Source::Main:
            c = segmentCommand({}, decoder, row.mainPath, mainExtra, mainMaps, om, segPath(n));
            break;
        case LayoutPieces::Source::MainHead:
            c = segmentCommand(QStringLiteral("-ss 0 -t ") + numberText(row.point), decoder, row.mainPath, mainExtra,
                               mainMaps, om, segPath(n));
            break;
        case LayoutPieces::Source::MainTail:
            c = segmentCommand(QStringLiteral("-ss ") + numberText(row.point), decoder, row.mainPath, mainExtra,
                               mainMaps, om, segPath(n));
            break;
        case LayoutPieces::Source::Ad: {
            // The head clip of the head-and-tail layout, or the ad placed
            // before or after the main video, may be cut to its limit.
            int limit = 0;
            if (layout == AdLayout::HeadTail)
                limit = row.headLimit;
            else if (row.adBefore)
                limit = row.headLimit;
            else if (row.adAfter)
                limit = row.endLimit;
            const QString maps = adInput(row.ad, &extra);
            c = segmentCommand(limitText(limit), decoder, row.adPath, extra, maps, oa, segPath(n));
            steps.adSegments += segPath(n);
            break;
        }
        case LayoutPieces::Source::Tail: {
            const QString maps = adInput(row.tail, &extra);
            c = segmentCommand(limitText(row.endLimit), decoder, row.tailPath, extra, maps, oa, segPath(n));
            steps.adSegments += segPath(n);
            break;
        }
        }
        steps.segments.commands += c;
        // A segment's length follows from the layout; the join, which
        // states the whole, judges it.
        steps.segments.expect(segPath(n), ExpectedMedia::noLength(true, true));
        steps.segments.sizePaths += segPath(n);
        steps.segments.tempFiles += segPath(n);
    }

    const QString listPath = tempPath(row.encode.tempDir, QStringLiteral("List.txt"));
    steps.segments.tempFiles += listPath;
    QStringList listed;
    for (int n : pieces.order)
        listed += segPath(n);

    // The join decodes the segments it wrote itself: decoder options never
    // stand before it; the encoder option only without compression.
    const QString joinEncoder = row.encode.accelerate && row.encode.compressIndex == 0 ? encoder : QString();
    QString templ = QStringLiteral("-safe 0  -f concat -i \"{list}\" {maps} -q:v %1 -q:a 0 ").arg(row.encode.quality);
    const bool mp4 = row.encode.outExt == QLatin1String("mp4");
    if (mp4 && !row.encode.compressArgs.trimmed().isEmpty())
        templ += QStringLiteral(" {compress} -acodec copy -y {enc} \"{out}\"");
    else if (mp4)
        templ += QStringLiteral("  -acodec copy  -y {enc} \"{out}\"");
    else
        templ += QStringLiteral(" -acodec copy  {compress}  -b:v %1k -y {enc} \"{out}\"").arg(row.videoKbps);
    if (encodesH264(templ + row.encode.compressArgs + joinEncoder, row.outputPath))
        templ = withH264Picture(templ);
    ToolCommand join(templ);
    join.input(QStringLiteral("list"), listPath)
        .options(QStringLiteral("maps"), bothMaps)
        .options(QStringLiteral("compress"), row.encode.compressArgs)
        .options(QStringLiteral("enc"), joinEncoder)
        .output(QStringLiteral("out"), row.outputPath);
    steps.join = joinStep(listPath, listed, join, kVideoAdDone);
    // The main video whole, with the ad (and the tail) as long as they play.
    QList<double> clips;
    if (layout == AdLayout::HeadTail)
        clips = {clipSeconds(row.ad.seconds, row.headLimit), clipSeconds(row.tail.seconds, row.endLimit)};
    else
        clips = {clipSeconds(row.ad.seconds, row.adBefore ? row.headLimit : row.adAfter ? row.endLimit : 0)};
    steps.join.expect(row.outputPath, ExpectedMedia::lasting(true, true, joinedSeconds(row.duration, clips)));
    return steps;
}

MergeSteps audioJoinSteps(const AudioJoinRow &row)
{
    // Every piece becomes MP3 with the same rate and channels, so the pieces
    // join by copy.
    const QString o = audioOptionText(row.encode.audio, 200) + QStringLiteral(" -ac 2 -vn -q:a 0 -y  -f  mp3 ");
    const AdLayout layout = adLayout(row.adBefore, row.adAfter, row.headsAndTails, row.point, row.duration);
    const LayoutPieces pieces = piecesOf(layout);
    const auto segPath = [&](int n) {
        return tempPath(row.encode.tempDir, QString::number(n) + QStringLiteral(".mp3"));
    };
    MergeSteps steps;
    steps.segments.stage = kAudioSegmentStage;
    steps.segments.doneText = kAudioSegmentStage;
    for (const auto &[source, n] : pieces.commands) {
        QString cut;
        QString input = row.mainPath;
        switch (source) {
        case LayoutPieces::Source::MainHead:
            cut = QStringLiteral("-ss 0 -t ") + numberText(row.point);
            break;
        case LayoutPieces::Source::MainTail:
            cut = QStringLiteral("-ss ") + numberText(row.point);
            break;
        case LayoutPieces::Source::Ad:
            input = row.adPath;
            steps.adSegments += segPath(n);
            break;
        case LayoutPieces::Source::Tail:
            input = row.tailPath;
            steps.adSegments += segPath(n);
            break;
        case LayoutPieces::Source::Main:
            break;
        }
        steps.segments.commands += segmentCommand(cut, {}, input, {}, QStringLiteral("-map 0:a:0"), o, segPath(n));
        // Judged by its length in the join, which states the whole.
        steps.segments.expect(segPath(n), ExpectedMedia::noLength(false, true));
        steps.segments.sizePaths += segPath(n);
        steps.segments.tempFiles += segPath(n);
    }
    const QString listPath = tempPath(row.encode.tempDir, QStringLiteral("List.txt"));
    steps.segments.tempFiles += listPath;
    QStringList listed;
    for (int n : pieces.order)
        listed += segPath(n);

    // MP3 pieces go into an MP3 output by copy; other types get the type's
    // own sound encoder (an MP3 stream cannot be copied into each of them).
    QString templ = QStringLiteral("-safe 0  -f concat -i \"{list}\" -map 0:a:0 -q:v 0 -q:a 0 ");
    templ += row.encode.outExt == QLatin1String("mp3") ? QStringLiteral("-c copy -y \"{out}\"")
                                                       : QStringLiteral("-y \"{out}\"");
    ToolCommand join(templ);
    join.input(QStringLiteral("list"), listPath).output(QStringLiteral("out"), row.outputPath);
    steps.join = joinStep(listPath, listed, join, kAudioDone);
    QList<double> clips = {row.adSeconds};
    if (layout == AdLayout::HeadTail)
        clips += row.tailSeconds;
    steps.join.expect(row.outputPath, ExpectedMedia::lasting(false, true, joinedSeconds(row.duration, clips)));
    return steps;
}

int reuseCachedSegments(MergeSteps &steps, SegmentCache &cache, const std::function<bool(const QString &)> &exists)
{
    int dropped = 0;
    QList<ToolCommand> kept;
    for (const ToolCommand &c : steps.segments.commands) {
        const QString out = c.outputs().value(0);
        if (steps.adSegments.contains(out)) {
            if (cache.made.value(out) == c.text() && exists(out)) {
                steps.segments.tempFiles.removeAll(out);
                ++dropped;
                continue;
            }
            cache.made.insert(out, c.text());
        } else {
            // A main piece written over a cached segment's file ends its reuse.
            cache.made.remove(out);
        }
        kept += c;
    }
    steps.segments.commands = kept;
    return dropped;
}

StepPlan audioFitSteps(const AudioFitRow &row)
{
    StepPlan plan;
    const QString m = tempPath(row.encode.tempDir, QStringLiteral("M.mp3"));
    const QString a = tempPath(row.encode.tempDir, QStringLiteral("A.mp3"));
    const QString ca = tempPath(row.encode.tempDir, QStringLiteral("CA.mp3"));
    const QString mm = tempPath(row.encode.tempDir, QStringLiteral("MM.mp3"));
    const QString list = tempPath(row.encode.tempDir, QStringLiteral("List.txt"));
    const int v = volumeOr(row.encode.audio.volume, 256);

    // The audio modes shape the prepared tracks with the audio options; the
    // video modes leave that to the final run. Both tracks are stereo, so any
    // channel count mixes and joins.
    QString x = QStringLiteral(" -ac 2 ");
    if (row.intoAudio)
        x += QStringLiteral(" -ar %1  -b:a %2k  -q:a 0 -y ")
                 .arg(row.encode.audio.sampleRate != 0 ? row.encode.audio.sampleRate : 44100)
                 .arg(row.encode.audio.kbps != 0 ? row.encode.audio.kbps : 192);
    const bool mix = row.mix && row.mainHasAudio;

    ToolCommand own(QStringLiteral("-i \"{in}\" -map 0:a:0 -q:a 0 -vn -f mp3 -y -vol 70 {x} \"{out}\""));
    own.input(QStringLiteral("in"), row.mainPath).options(QStringLiteral("x"), x).output(QStringLiteral("out"), m);

    const double diff = row.adSeconds - row.duration;
    JobStep prepare;
    prepare.stage = kPrepareStage;
    prepare.doneText = kPrepareStage;
    prepare.sizePaths = {a, m};
    prepare.tempFiles = {a, m};
    if (mix)
        prepare.commands += own;
    if (std::abs(diff) <= 2.0) {
        ToolCommand whole(QStringLiteral("-i \"{in}\" -map 0:a:0 -q:a 0 -f mp3 -y -vol {v} {x} \"{out}\""));
        whole.input(QStringLiteral("in"), row.adPath)
            .value(QStringLiteral("v"), v)
            .options(QStringLiteral("x"), x)
            .output(QStringLiteral("out"), a);
        prepare.commands += whole;
    } else if (diff > 0) {
        ToolCommand trim(QStringLiteral("-ss 0 -t {d} -i \"{in}\" -map 0:a:0 -f mp3 -q:a 0 -y -vol {v} {x} \"{out}\""));
        trim.value(QStringLiteral("d"), row.duration)
            .input(QStringLiteral("in"), row.adPath)
            .value(QStringLiteral("v"), v)
            .options(QStringLiteral("x"), x)
            .output(QStringLiteral("out"), a);
        prepare.commands += trim;
    } else {
        const int n = repeatCount(row.duration, row.adSeconds);
        if (n <= 0) {
            plan.error = QStringLiteral("无法读取音频时长：") + row.adPath;
            return plan;
        }
        JobStep loop;
        loop.stage = kLoopStage;
        loop.doneText = kLoopStage;
        loop.sizePaths = {ca};
        loop.tempFiles = {ca, list, a, m};
        loop.concatListPath = list;
        for (int i = 0; i < n; ++i)
            loop.concatEntries += row.adPath;
        ToolCommand run(
            QStringLiteral("-safe 0  -f concat -i \"{list}\" -map 0:a:0 -f mp3 -q:a 0 -y -vol {v} {x} \"{out}\""));
        run.input(QStringLiteral("list"), list)
            .value(QStringLiteral("v"), v)
            .options(QStringLiteral("x"), x)
            .output(QStringLiteral("out"), ca);
        loop.commands = {run};
        loop.expect(ca, ExpectedMedia::lasting(false, true, n * row.adSeconds));
        if (mix) {
            loop.commands += own;
            // The main file's own sound, whose length the file's does not tell.
            loop.expect(m, ExpectedMedia::noLength(false, true));
        }
        plan.steps += loop;
        ToolCommand cut(QStringLiteral("-ss 0 -t {d} -i \"{in}\" -acodec copy -q:a 0 -y \"{out}\""));
        cut.value(QStringLiteral("d"), row.duration).input(QStringLiteral("in"), ca).output(QStringLiteral("out"), a);
        prepare.commands = {cut};
        prepare.tempFiles = {a};
        prepare.sizePaths = {a, m};
    }
    // The fitted ad, written last: the whole ad when the lengths are close,
    // else cut to the main file's length. Whatever follows lasts as long.
    const double fitted = std::abs(diff) <= 2.0 ? row.adSeconds : row.duration;
    prepare.expect(a, ExpectedMedia::lasting(false, true, fitted));
    if (mix)
        prepare.expect(m, ExpectedMedia::noLength(false, true)); // the main file's own sound, as above
    plan.steps += prepare;

    const QString amix = QStringLiteral("[0:a][1:a]amix=inputs=2:duration=first:dropout_transition=2[a]");
    if (row.intoAudio) {
        // The fitted ad and the main file's own sound mixed straight into the output.
        JobStep final;
        final.stage = kMixIntoAudioStage;
        final.doneText = kAudioDone;
        if (mix) {
            ToolCommand c(QStringLiteral(
                "-i \"{a}\" -i \"{m}\"   -filter_complex {graph} -map [a] -strict -2 -q:a 0 -y   \"{out}\""));
            c.input(QStringLiteral("a"), a)
                .input(QStringLiteral("m"), m)
                .value(QStringLiteral("graph"), amix)
                .output(QStringLiteral("out"), row.outputPath);
            final.commands = {c};
        } else {
            ToolCommand c(QStringLiteral("-i \"{a}\" -map 0:a:0 -q:a 0 -y \"{out}\""));
            c.input(QStringLiteral("a"), a).output(QStringLiteral("out"), row.outputPath);
            final.commands = {c};
        }
        final.expect(row.outputPath, ExpectedMedia::lasting(false, true, fitted));
        plan.steps += final;
        return plan;
    }

    QString track = a;
    if (mix) {
        JobStep mixStep;
        mixStep.stage = kMixStage;
        mixStep.doneText = kMixStage;
        mixStep.tempFiles = {mm};
        ToolCommand c(
            QStringLiteral("-i \"{a}\" -i \"{m}\" -filter_complex {graph} -map [a] -strict -2 -q:a 0 -y \"{out}\""));
        c.input(QStringLiteral("a"), a)
            .input(QStringLiteral("m"), m)
            .value(QStringLiteral("graph"), amix)
            .output(QStringLiteral("out"), mm);
        mixStep.commands = {c};
        // The mix lasts as long as its first input.
        mixStep.expect(mm, ExpectedMedia::lasting(false, true, fitted));
        plan.steps += mixStep;
        track = mm;
    }
    QString o = QStringLiteral(" -b:v %1k ").arg(row.videoKbps);
    if (row.encode.audio.sampleRate != 0)
        o += QStringLiteral(" -ar %1 ").arg(row.encode.audio.sampleRate);
    if (row.encode.audio.kbps != 0)
        o += QStringLiteral(" -b:a %1k ").arg(row.encode.audio.kbps);
    o += sizeOption(row.encode.outSize);
    o += QStringLiteral(" -q:v %1 -q:a 0 -y ").arg(row.encode.quality);
    // The chosen track replaces the video's sound by explicit mapping: the
    // picture of the video, the sound of the track, whatever either holds.
    // The options stand in the template as they are, so that the picture
    // filter of an H.264 output ends the size's "-vf" chain.
    QString templ = QStringLiteral("-i \"{a}\"  -i \"{main}\" -map 1:v:0 -map 0:a:0 {compress} ") + o
                    + QStringLiteral(" \"{out}\"");
    if (encodesH264(templ + row.encode.compressArgs, row.outputPath))
        templ = withH264Picture(templ);
    ToolCommand c(templ);
    c.input(QStringLiteral("a"), track)
        .input(QStringLiteral("main"), row.mainPath)
        .options(QStringLiteral("compress"), row.encode.compressArgs)
        .output(QStringLiteral("out"), row.outputPath);
    JobStep final;
    final.stage = mix ? kMixIntoVideoStage : kReplaceStage;
    final.doneText = kAudioDone;
    final.commands = {c};
    // The picture whole, the track at least as long as the fitted ad.
    final.expect(row.outputPath, ExpectedMedia::lasting(true, true, row.duration));
    plan.steps += final;
    return plan;
}

} // namespace vtr
