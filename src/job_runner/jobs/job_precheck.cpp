/*
 * Turns the facts the window gathered into the list of failed input checks for each job type, each
 * failure paired with the action that takes the user to the field to correct. An empty list lets
 * the run go on.
 */
#include "job_runner/jobs/job_precheck.h"

namespace vtr {

QList<PrecheckFailure> subtitleBurnChecks(const PrecheckFacts &facts)
{
    if (facts.subtitleJobs == 0)
        return {{QStringLiteral("视频、字幕，或再音频配对列表未生成！"), PrecheckAction::FocusMatch}};
    return {};
}

QList<PrecheckFailure> watermarkChecks(const PrecheckFacts &facts)
{
    if (!facts.addWatermark)
        return {};
    if (!facts.watermark1Exists)
        return {{QStringLiteral("水印1图片文件未指定！"), PrecheckAction::PickWatermark1}};
    // Watermark 2 is looked at only when the second watermark is ticked and watermark 1 already
    // exists.
    if (facts.secondWatermark && !facts.watermark2Exists)
        return {{QStringLiteral("水印2图片文件未指定！"), PrecheckAction::PickWatermark2}};
    return {};
}

QList<PrecheckFailure> fakeMtvChecks(const PrecheckFacts &facts)
{
    // Failures accumulate here rather than returning early, so one call can report several.
    QList<PrecheckFailure> failures;
    if (facts.audios == 0)
        failures.append({QStringLiteral("音频文件列表未添加！"), PrecheckAction::AddAudios});
    if (!facts.prefixExists)
        failures.append({QStringLiteral("前缀来源txt文件未指定！"), PrecheckAction::PickPrefix});
    if (!facts.lyricsFolderHasFiles)
        failures.append({QStringLiteral("LRC歌词来源目录未指定！"), PrecheckAction::PickLyricsFolder});
    // A single lyrics entry still fails this check.
    if (facts.lyrics < 2)
        failures.append({QStringLiteral("LRC歌词列表未添加或太少！"), PrecheckAction::AddLyrics});
    return failures;
}

QList<PrecheckFailure> cropTrimChecks(const PrecheckFacts &facts)
{
    if (!facts.anyCropMode)
        return {{QStringLiteral("至少选择一种裁剪模式！"), PrecheckAction::TickCropHead}};
    return {};
}

} // namespace vtr
