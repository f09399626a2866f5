/*
 * Runs the special merge over the host's rows. run() picks the row range and, per pass and per
 * row, calls mergeRow(), which picks the row's clip by the mode's rule, checks the files, and
 * hands the row to one of three procedures. Each procedure builds its command steps with
 * videoAdSteps, audioFitSteps or audioJoinSteps and runs them on the JobRunner. The procedures
 * share the run's state: m_headIndex and m_endIndex (mirrored to the window by choose()), the
 * per-run probe cache m_probed, the segment cache m_cache, and m_baseName. mergeRow() must set
 * m_baseName before any output path is formed. After each row, run() writes the status cell,
 * checks for a stop and checks free disk space.
 */
#include "special_merge/special_merge_job.h"

#include "job_runner/job_runner.h"
#include "job_runner/source_check.h"
#include "shared/background_call.h"
#include "shared/file_names.h"
#include "shared/numbers.h"
#include "special_merge/merge_options.h"
#include "special_merge/merge_plan.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>

#include <memory>

namespace vtr {

namespace {

// isFile() is true only for an existing regular file, so a directory of the same name counts as
// absent. The output skip, the segment reuse and the pair-every naming all use this test.
bool fileExists(const QString &path)
{
    return QFileInfo(path).isFile();
}

} // namespace

// By default the free space comes from the system probe and files are read by
// GetMediaShapeAndSize; tests can replace both, and the random source, through the setters.
SpecialMergeJob::SpecialMergeJob(MergeHost &host, JobRunner &runner, SpecialMergeOptions options, MergeAnswers answers)
    : m_host(host)
    , m_runner(runner)
    , m_o(std::move(options))
    , m_answers(std::move(answers))
    , m_freeSpace(systemFreeSpaceProbe())
    , m_probe(GetMediaShapeAndSize)
{
    // The generator is seeded with the low 32 bits of the clock's milliseconds. It is held by a
    // shared pointer, so every copy of m_random draws from one sequence.
    auto generator =
        std::make_shared<QRandomGenerator>(static_cast<quint32>(QDateTime::currentMSecsSinceEpoch() & 0xffffffff));
    m_random = [generator] { return generator->generateDouble(); };
}

// A Failed status carries only the stage and the detail, with no done text or progress.
RowStatus SpecialMergeJob::failed(const QString &stage, const QString &detail) const
{
    return m_runner.rowStatus(RowState::Failed, stage, {}, {}, detail);
}

// Stores the index in the head or end slot and mirrors it to the window's list, so the window
// shows the clip that is used.
void SpecialMergeJob::choose(bool tail, int index)
{
    (tail ? m_endIndex : m_headIndex) = index;
    m_host.selectClip(tail, index);
}

// The name comes from m_baseName, not from the row. cleanPath folds the doubled separator that
// appears when outFolder already ends in "/".
QString SpecialMergeJob::outputPathFor(const MediaRow &row, const QString &outFolder) const
{
    Q_UNUSED(row);
    return QDir::cleanPath(outFolder + u'/' + safeFileName(m_baseName, m_o.encode.outExt));
}

// The result is cached per path for the whole run, failed reads included, so each file is read at
// most once per run.
ShapeAndSize SpecialMergeJob::probed(const QString &path)
{
    auto it = m_probed.constFind(path);
    // Read off the window's thread: opening a file can take long.
    if (it == m_probed.constEnd())
        it = m_probed.insert(path, resultWhileEventsTurn([this, path] { return m_probe(path); }));
    return *it;
}

// Cut off by its headers, or zeros where its frames must lie (the runner's
// reading, which the steps' input check then takes as it is).
bool SpecialMergeJob::cutOff(const QString &path)
{
    // True when either reading says the file is truncated; the probe is asked first, so the runner
    // is consulted only when the probe finds nothing.
    return probed(path).truncated || m_runner.sourceFacts({path}).first().truncated;
}

// A set bitrate wins only when keepBitrate is off and the set value is above zero; then no probe
// is needed. Otherwise the probed bitrate is used, raised by 10% under keepBitrate with half-even
// rounding: 2000 becomes 2200, and 1005 gives 1105.5, which becomes 1106. It returns 0 with an
// error text when no positive bitrate can be read.
int SpecialMergeJob::videoKbps(const QString &path, QString *error)
{
    if (!m_o.keepBitrate && m_o.setVideoKbps > 0)
        return m_o.setVideoKbps;
    const std::optional<VideoSize> size = probed(path).size;
    int kbps = size ? size->bitrate : 0;
    if (kbps <= 0) {
        *error = QStringLiteral("无法读取视频比特率：") + path;
        return 0;
    }
    if (m_o.keepBitrate)
        kbps = static_cast<int>(roundHalfEven(kbps * 1.1));
    return kbps;
}

MergeRunResult SpecialMergeJob::run()
{
    MergeRunResult result;
    const QList<MediaRow> rows = m_host.rows();
    const bool batch = m_host.batch();
    const RowRange range = mergeRowRange(batch, m_host.currentRow(), static_cast<int>(rows.size()));
    // An empty range returns the zeroed result before anything is cleared or created.
    if (range.count() == 0)
        return result;
    // In batch mode every status cell is blanked, not only those in the range.
    if (batch) {
        for (int r = 0; r < rows.size(); ++r)
            m_host.setStatusCell(r, {}, {});
    }
    // Both caches start empty so that no probe or segment from an earlier run is trusted.
    m_cache.clear();
    m_probed.clear();
    m_outputFolder = m_host.outputFolder();
    m_padDigits = decimalDigits(m_o.heads.size());
    // Clamps a stale selection into its list: an index of 7 with 3 heads gives 2. With an empty
    // list the index is 0, which mergeRow then rejects as out of range.
    m_headIndex = std::clamp(m_o.headIndex, 0, std::max(0, static_cast<int>(m_o.heads.size()) - 1));
    m_endIndex = std::clamp(m_o.endIndex, 0, std::max(0, static_cast<int>(m_o.ends.size()) - 1));
    const ClipRule clipRule = mergeModeRow(m_o.mode).clip;
    // These rules start from the first clip whatever the window had selected.
    if (clipRule == ClipRule::Cyclic || clipRule == ClipRule::PairEvery)
        choose(false, 0);
    QDir().mkpath(m_o.encode.tempDir);
    m_runner.addScratchFolder(m_o.encode.tempDir);

    // Every source and every clip is protected from being written.
    QStringList protectedPaths;
    for (const MediaRow &row : rows)
        protectedPaths += row.inputPath();
    protectedPaths += m_o.heads;
    protectedPaths += m_o.ends;
    m_runner.setProtectedInputs(protectedPaths);

    // The total counts every row once per pass: 4 rows and 3 passes give 12.
    const int passes = mergePasses(m_o.mode, static_cast<int>(m_o.heads.size()));
    MergeProgress progress{0, range.count() * passes};
    int current = range.first;
    // Writes the runner's cell text into the row being merged and adds the done/total count to the
    // panel text.
    m_runner.setProgressHandler([this, &current, &progress](const QString &cell, const QString &panel) {
        m_host.setStatusCell(current, cell, {});
        m_host.setStatusPanel(panel + QStringLiteral("；") + progress.countText());
    });
    // The handler points into this run; it goes with it, and the run's
    // segments, temp audio and lists go when it ends, whatever the outcome.
    struct HandlerReset {
        JobRunner &runner;
        ~HandlerReset()
        {
            runner.setProgressHandler({});
            runner.setElapsedLabel({});
            runner.endJob();
        }
    } handlerReset{m_runner};
    // The merge's cells name the row's time: "合并Ok！0.05Mb；已耗时：0:00:03".
    m_runner.setElapsedLabel(kElapsedLabel);

    // Pass k merges the whole range again with head clip k.
    for (int pass = 0; pass < passes; ++pass) {
        if (pass > 0)
            choose(false, pass);
        for (int r = range.first; r <= range.last; ++r) {
            // A stop is honoured only between rows. merged then counts the rows started so far.
            if (m_host.stopRequested()) {
                result.stopped = true;
                return result;
            }
            current = r;
            // Both counters rise before the row runs, so skipped and failed rows are counted too.
            ++progress.done;
            ++result.merged;
            m_host.selectRow(r);
            m_runner.beginRow();
            const MediaRow &row = rows.at(r);
            QString outFolder = m_outputFolder;
            // keptFolder places the output in the row's source folder again under the output
            // folder; the folder is created on demand.
            if (m_o.keepDir) {
                outFolder = keptFolder(m_outputFolder, row.folder);
                QDir().mkpath(outFolder);
            }
            bool skipped = false;
            const RowStatus status = mergeRow(r, row, outFolder, &skipped);
            // A skipped row has already written its own cell text and counts as neither failed nor
            // stopped.
            if (!skipped) {
                m_host.setStatusCell(r, statusCellText(status), status.detail);
                if (status.state == RowState::Failed)
                    ++result.failed;
                if (status.state == RowState::Stopped) {
                    result.stopped = true;
                    return result;
                }
            }
            // The cyclic rule advances after every row, whatever its outcome.
            if (clipRule == ClipRule::Cyclic)
                choose(false, nextCyclicIndex(m_headIndex, static_cast<int>(m_o.heads.size())));
            m_host.setStatusPanel(QStringLiteral("状态：正在媒体合并中......") + progress.countText());
            m_host.setProgress(progress.percent());

            // The disk guard: the volume of the output folder.
            const std::optional<qint64> free = m_freeSpace ? m_freeSpace(m_outputFolder) : std::nullopt;
            if (free && isLowSpace(*free)) {
                const QString volume = volumeRootOf(m_outputFolder);
                switch (m_host.askLowSpace(lowSpaceMessage(volume))) {
                case LowSpaceAnswer::Cancel:
                    result.cancelled = true;
                    return result;
                case LowSpaceAnswer::FreeSpace:
                    m_host.openFolder(volume);
                    break;
                case LowSpaceAnswer::ChangeFolder:
                    m_host.chooseOutputFolder();
                    m_outputFolder = m_host.outputFolder();
                    break;
                }
            }
        }
    }
    return result;
}

// SameCommand modes drop the cached segments whose files still exist; NoSegments modes empty the
// cache, so nothing from them is reused later.
void SpecialMergeJob::reuseSegments(MergeSteps &steps)
{
    // A clip segment whose command this row would run again is the file an
    // earlier row made: the same clip, cut, size and encoding. Every row of
    // ten with one ad uses the ad encoded for the first.
    switch (mergeModeRow(m_o.mode).reuse) {
    case SegmentReuse::SameCommand:
        reuseCachedSegments(steps, m_cache, fileExists);
        break;
    case SegmentReuse::NoSegments:
        m_cache.clear();
        break;
    }
}

RowStatus SpecialMergeJob::mergeRow(int index, const MediaRow &row, const QString &outFolder, bool *skipped)
{
    const int heads = static_cast<int>(m_o.heads.size());
    const int ends = static_cast<int>(m_o.ends.size());
    const MergeMode mode = m_o.mode;
    // Set first so that the skip check and outputPathFor use this row's name. The PairEvery rule
    // replaces it below.
    m_baseName = row.name;

    // The clip of the row, by the mode's rule.
    const MergeModeRow &modeRow = mergeModeRow(mode);
    const bool headsAndTails = modeRow.setup.headsAndTails;
    // Draws a head index and, in heads-and-tails modes, an end index. Each draw is mirrored to the
    // window.
    const auto draw = [&] {
        choose(false, drawListIndex(m_random(), heads));
        if (headsAndTails)
            choose(true, drawListIndex(m_random(), ends));
    };
    QString audio;
    switch (modeRow.clip) {
    case ClipRule::Random:
        draw();
        break;
    case ClipRule::RandomIfAsked:
        // Without a yes to the random question, the current selection is kept.
        if (m_answers.randomClip)
            draw();
        break;
    case ClipRule::PairEvery:
        m_baseName = pairEveryOutputName(row.name, outFolder, m_o.encode.outExt, m_padDigits, fileExists);
        break;
    // The audio is looked for beside the video or in the folder the user chose. If none is found,
    // the row is marked and skipped with an empty status.
    case ClipRule::SameNameAudio: {
        const QString folder = m_answers.audioBesideVideo ? row.folder : m_answers.sameNameFolder;
        audio = FindSameNameAudio(folder, row.name);
        if (audio.isEmpty()) {
            m_host.setStatusCell(index, kNoSameNameAudio, {});
            *skipped = true;
            return {};
        }
        break;
    }
    case ClipRule::Selected:
    case ClipRule::Cyclic:
        break;
    }
    // Copied after the clip rule has run, so it holds this row's clip.
    const int headIndex = m_headIndex;

    const QString input = row.inputPath();
    const QString outPath = outputPathFor(row, outFolder);
    // Checked after the clip rule because PairEvery decides the output name.
    if (m_o.skipExisting && fileExists(outPath)) {
        m_host.setStatusCell(index, kSkippedText, {});
        *skipped = true;
        return {};
    }
    // A file cut off (a partial download) makes a merge cut off, or none.
    if (cutOff(input))
        return failed(kProbeStage, cutOffSourceText(input));
    const std::optional<MediaShape> shape = probed(input).shape;
    if (!shape)
        return failed(kProbeStage, QStringLiteral("无法读取媒体文件：") + input);
    // The probed length wins and the row's length is the fallback. The !(x > 0) form also rejects
    // NaN.
    const double duration = shape->seconds > 0 ? shape->seconds : row.duration;
    if (!(duration > 0))
        return failed(kProbeStage, QStringLiteral("无法读取时长：") + input);
    // Every rule except SameNameAudio takes its clip from the head list at the current index.
    const bool fromList = modeRow.clip != ClipRule::SameNameAudio;
    if (fromList && (headIndex < 0 || headIndex >= heads))
        return failed(kProbeStage, QStringLiteral("没有可用的广告文件"));
    if (fromList)
        audio = m_o.heads.at(headIndex);
    QStringList clips = {audio};
    // The end clip is added only when its index is in range; the procedures then reject an
    // out-of-range end themselves.
    if (headsAndTails && m_endIndex >= 0 && m_endIndex < ends)
        clips += m_o.ends.at(m_endIndex);
    // Every clip is checked for truncation before any procedure starts.
    for (const QString &clip : clips) {
        if (cutOff(clip))
            return failed(kProbeStage, cutOffSourceText(clip));
    }

    switch (modeRow.procedure) {
    case MergeProcedure::VideoAd:
        return videoAdRow(index, row, outFolder, *shape, duration);
    case MergeProcedure::AudioIntoVideo:
    case MergeProcedure::AudioMix:
        // The same-name audio replaces the sound; a list's audio is mixed in
        // unless the user chose to replace the sound.
        return audioFitRow(row, outFolder, audio,
                           fromList
                               && !(m_answers.replaceSound && modeRow.questions.contains(MergeQuestion::ReplaceSound)),
                           *shape, duration);
    case MergeProcedure::AudioJoin:
        return audioJoinRow(index, row, outFolder, duration);
    }
    return {};
}

namespace {

// Runs the segments and the join of a row; the row's status.
RowStatus runSegmentsAndJoin(JobRunner &runner, const MergeSteps &steps)
{
    if (!steps.segments.commands.isEmpty()) {
        const StepOutcome outcome = runner.runStep(steps.segments);
        const RowState state = rowStateFrom(outcome);
        if (state != RowState::Ok)
            return runner.rowStatus(state, steps.segments.stage, {}, outcome.progress, outcome.detail);
    }
    const StepOutcome outcome = runner.runStep(steps.join);
    return runner.rowStatus(rowStateFrom(outcome), steps.join.stage, steps.join.doneText, outcome.progress,
                            outcome.detail);
}

} // namespace

RowStatus SpecialMergeJob::videoAdRow(int index, const MediaRow &row, const QString &outFolder, const MediaShape &main,
                                      double duration)
{
    if (main.videoStreams < 1)
        return failed(kProbeStage, QStringLiteral("没有视频流：") + row.inputPath());
    VideoAdRow v;
    v.mainPath = row.inputPath();
    v.adPath = m_o.heads.at(m_headIndex);
    v.outputPath = outputPathFor(row, outFolder);
    v.duration = duration;
    const std::optional<VideoSize> size = probed(v.mainPath).size;
    // The probed size wins, and the row's own width and height are the fallback.
    v.width = size ? size->width.toInt() : row.width;
    v.height = size ? size->height.toInt() : row.height;
    if (v.width <= 0 || v.height <= 0)
        return failed(kProbeStage, QStringLiteral("无法读取画面尺寸：") + v.mainPath);
    v.main = main;
    // A clip counts only when its probe shows at least one video stream.
    const auto clipShape = [this](const QString &path, MediaShape *shape) {
        const std::optional<MediaShape> s = probed(path).shape;
        if (!s || s->videoStreams < 1)
            return false;
        *shape = *s;
        return true;
    };
    if (!clipShape(v.adPath, &v.ad))
        return failed(kProbeStage, QStringLiteral("无法读取广告视频：") + v.adPath);
    v.headsAndTails = modeSetup(m_o.mode).headsAndTails;
    if (v.headsAndTails) {
        if (m_endIndex < 0 || m_endIndex >= m_o.ends.size())
            return failed(kProbeStage, QStringLiteral("没有可用的片尾文件"));
        v.tailPath = m_o.ends.at(m_endIndex);
        if (!clipShape(v.tailPath, &v.tail))
            return failed(kProbeStage, QStringLiteral("无法读取片尾视频：") + v.tailPath);
    }
    // insertPoint receives the 1-based row number, the length and a fresh random draw for each
    // row.
    v.point = insertPoint(m_o.insert, index + 1, duration, m_random());
    v.adBefore = m_o.adBefore;
    v.adAfter = m_o.adAfter;
    // The head and end limits apply only in heads-and-tails mode or when the matching ad-before or
    // ad-after option is on; otherwise the whole clip is used.
    v.headLimit = (v.headsAndTails || m_o.adBefore) ? m_o.headLimit : 0;
    v.endLimit = (v.headsAndTails || m_o.adAfter) ? m_o.endLimit : 0;
    QString error;
    v.videoKbps = videoKbps(v.mainPath, &error);
    if (v.videoKbps <= 0)
        return failed(kProbeStage, error);
    v.encode = m_o.encode;

    MergeSteps steps = videoAdSteps(v);
    reuseSegments(steps);
    RowStatus status = runSegmentsAndJoin(m_runner, steps);
    // A failed row is retried once without the accelerator. A stopped row is not retried. The
    // cache is emptied so that no segment from the failed attempt is taken as made.
    if (status.state == RowState::Failed && v.encode.accelerate) {
        // The accelerator cannot do it: the row again without.
        v.encode.accelerate = false;
        steps = videoAdSteps(v);
        m_cache.clear();
        reuseSegments(steps);
        status = runSegmentsAndJoin(m_runner, steps);
    }
    // After any outcome other than Ok the cache is emptied, so later rows encode their segments
    // anew.
    if (status.state != RowState::Ok)
        m_cache.clear();
    return status;
}

RowStatus SpecialMergeJob::audioFitRow(const MediaRow &row, const QString &outFolder, const QString &audio, bool mix,
                                       const MediaShape &main, double duration)
{
    AudioFitRow a;
    a.mainPath = row.inputPath();
    a.adPath = audio;
    a.outputPath = outputPathFor(row, outFolder);
    a.duration = duration;
    // The clip must have an audio stream. Its length goes through as read and may be 0.
    const std::optional<MediaShape> adShape = probed(audio).shape;
    if (!adShape || adShape->audioStreams < 1)
        return failed(kProbeStage, QStringLiteral("无法读取音频：") + audio);
    a.adSeconds = adShape->seconds;
    a.mainHasAudio = main.audioStreams > 0;
    a.mix = mix;
    // The AudioMix procedure mixes into an audio file and needs a sound stream in the main file.
    // The video modes need a video stream and a bitrate instead.
    a.intoAudio = procedureOf(m_o.mode) == MergeProcedure::AudioMix;
    a.encode = m_o.encode;
    if (a.intoAudio) {
        if (main.audioStreams < 1)
            return failed(kProbeStage, QStringLiteral("没有音频流：") + a.mainPath);
    } else {
        if (main.videoStreams < 1)
            return failed(kProbeStage, QStringLiteral("没有视频流：") + a.mainPath);
        QString error;
        a.videoKbps = videoKbps(a.mainPath, &error);
        if (a.videoKbps <= 0)
            return failed(kProbeStage, error);
    }
    const StepPlan plan = audioFitSteps(a);
    if (!plan.ok())
        return failed(kProbeStage, plan.error);
    // Steps run in order and the first one that is not Ok ends the row. Otherwise the last step's
    // status is the row's. A plan with no steps falls through to an empty status.
    for (const JobStep &step : plan.steps) {
        const StepOutcome outcome = m_runner.runStep(step);
        const RowState state = rowStateFrom(outcome);
        if (state != RowState::Ok || &step == &plan.steps.last())
            return m_runner.rowStatus(state, step.stage, step.doneText, outcome.progress, outcome.detail);
    }
    return {};
}

RowStatus SpecialMergeJob::audioJoinRow(int index, const MediaRow &row, const QString &outFolder, double duration)
{
    AudioJoinRow j;
    j.mainPath = row.inputPath();
    j.adPath = m_o.heads.at(m_headIndex);
    j.outputPath = outputPathFor(row, outFolder);
    j.duration = duration;
    j.headsAndTails = modeSetup(m_o.mode).headsAndTails;
    if (j.headsAndTails) {
        if (m_endIndex < 0 || m_endIndex >= m_o.ends.size())
            return failed(kProbeStage, QStringLiteral("没有可用的片尾文件"));
        j.tailPath = m_o.ends.at(m_endIndex);
    }
    // The tail is empty outside heads-and-tails modes and is passed over. Each clip needs an audio
    // stream, and its length goes to the matching field.
    for (const QString &clip : {j.adPath, j.tailPath}) {
        if (clip.isEmpty())
            continue;
        const std::optional<MediaShape> s = probed(clip).shape;
        if (!s || s->audioStreams < 1)
            return failed(kProbeStage, QStringLiteral("无法读取音频：") + clip);
        (clip == j.adPath ? j.adSeconds : j.tailSeconds) = s->seconds;
    }
    j.point = insertPoint(m_o.insert, index + 1, duration, m_random());
    j.adBefore = m_o.adBefore;
    j.adAfter = m_o.adAfter;
    j.encode = m_o.encode;
    MergeSteps steps = audioJoinSteps(j);
    reuseSegments(steps);
    const RowStatus status = runSegmentsAndJoin(m_runner, steps);
    // A failed or stopped join empties the cache, as in the video procedure.
    if (status.state != RowState::Ok)
        m_cache.clear();
    return status;
}

} // namespace vtr
