#include "job_runner/jobs/job_precheck.h"

namespace vtr {

QList<PrecheckFailure> JobPrecheck(const PrecheckFacts &facts)
{
    QList<PrecheckFailure> failures;
    switch (facts.type) {
    case JobType::SubtitleBurn:
        if (facts.subtitleJobs == 0)
            failures.append({QStringLiteral("视频、字幕，或再音频配对列表未生成！"), PrecheckAction::FocusMatch});
        break;
    case JobType::Watermark:
        if (!facts.addWatermark)
            break;
        if (!facts.watermark1Exists)
            failures.append({QStringLiteral("水印1图片文件未指定！"), PrecheckAction::PickWatermark1});
        else if (facts.secondWatermark && !facts.watermark2Exists)
            failures.append({QStringLiteral("水印2图片文件未指定！"), PrecheckAction::PickWatermark2});
        break;
    case JobType::FakeMtv:
        if (facts.audios == 0)
            failures.append({QStringLiteral("音频文件列表未添加！"), PrecheckAction::AddAudios});
        if (!facts.prefixExists)
            failures.append({QStringLiteral("前缀来源txt文件未指定！"), PrecheckAction::PickPrefix});
        if (!facts.lyricsFolderHasFiles)
            failures.append({QStringLiteral("LRC歌词来源目录未指定！"), PrecheckAction::PickLyricsFolder});
        if (facts.lyrics < 2)
            failures.append({QStringLiteral("LRC歌词列表未添加或太少！"), PrecheckAction::AddLyrics});
        break;
    case JobType::CropTrim:
        if (!facts.anyCropMode)
            failures.append({QStringLiteral("至少选择一种裁剪模式！"), PrecheckAction::TickCropHead});
        break;
    default:
        break;
    }
    return failures;
}

} // namespace vtr
