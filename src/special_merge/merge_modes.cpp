#include "special_merge/merge_modes.h"

namespace vtr {

QStringList mergeModeCaptions()
{
    return {
        QStringLiteral("1.广告-主视频1,广告-主视频2,...,广告-主视频n，广告视频固定指定模式(请先指定广告视频)"),
        QStringLiteral("2.G1-M1,G2-M2,...,Gm-Mn，G1-Mn+1,G2-Mn+2,...,Gm-Mn+m,广告视频循环顺序使用模式，直到主视频用完"),
        QStringLiteral("3.广告视频x-主视频，广告视频随机指定模式"),
        QStringLiteral("4.广告1-主视频1,广告1-主视频2,...,广告x-主视频n，广告视频固定逐一两两配对合并模式("
                       "请确保输出磁盘剩余空间足够大)"),
        QStringLiteral("5.每一个主视频添加固定片头片尾广告视频(请先指定片头片尾视频)"),
        QStringLiteral("6.每一个主视频添加随机片头片尾广告视频"),
        QStringLiteral(
            "7.一个(随机)音频叠加(替换)到每一个视频中(原视频音量降低30%形成背景声，广告音频音量增大，请先指定音量)"),
        QStringLiteral(
            "8.同名音频跟视频配对合并(原视频的音频被替换,mp3→m4a→wma→acc→wav→mid→mp2→asf顺序搜索同目录下同名音频)"),
        QStringLiteral("9.1个(随机/固定)音频合并入每一个音频"),
        QStringLiteral("10.1个(随机/固定)音频叠加到每一个音频中(原音频音量降低30%形成背景声，广告音频音量增大)"),
        QStringLiteral("11.每一个音频合并(随机/固定)片头片尾音频"),
    };
}

MergeProcedure procedureOf(MergeMode mode)
{
    switch (mode) {
    case MergeMode::AudioOverVideo:
    case MergeMode::SameNameAudio:
        return MergeProcedure::AudioIntoVideo;
    case MergeMode::AudioIntoAudio:
    case MergeMode::AudioHeadTail:
        return MergeProcedure::AudioJoin;
    case MergeMode::AudioOverAudio:
        return MergeProcedure::AudioMix;
    default:
        return MergeProcedure::VideoAd;
    }
}

bool isHeadTailMode(MergeMode mode)
{
    return mode == MergeMode::FixedHeadTail || mode == MergeMode::RandomHeadTail || mode == MergeMode::AudioHeadTail;
}

bool isAudioOutputMode(MergeMode mode)
{
    return static_cast<int>(mode) >= 8;
}

ModeSetup modeSetup(MergeMode mode)
{
    ModeSetup s;
    const int m = static_cast<int>(mode);
    if (isHeadTailMode(mode)) {
        s.tailListEnabled = true;
        s.headsAndTails = true;
    }
    s.positionBoxesEnabled = m <= 3 || m == 8;
    s.insertPointEnabled = s.positionBoxesEnabled;
    s.headListEnabled = mode != MergeMode::SameNameAudio;
    s.videoOptionsEnabled = m <= 7;
    s.compressIndex = m <= 7 ? 1 : 0;
    s.volumeTicked = m == 6 || m >= 8;
    s.audioTypes = m >= 8;
    return s;
}

QList<MergeQuestion> mergeQuestions(MergeMode mode)
{
    switch (mode) {
    case MergeMode::AudioOverVideo:
        return {MergeQuestion::RandomClip, MergeQuestion::ReplaceSound};
    case MergeMode::SameNameAudio:
        return {MergeQuestion::SameNameFolder};
    case MergeMode::AudioIntoAudio:
    case MergeMode::AudioOverAudio:
    case MergeMode::AudioHeadTail:
        return {MergeQuestion::RandomClip};
    default:
        return {};
    }
}

QString questionText(MergeQuestion question)
{
    switch (question) {
    case MergeQuestion::RandomClip:
        return QStringLiteral("音频采用随机选取吗？");
    case MergeQuestion::ReplaceSound:
        return QStringLiteral("音频替换原视频的音频？");
    case MergeQuestion::SameNameFolder:
        return QStringLiteral("是——同名音频跟同名视频处在同一文件夹下\r\n"
                              "否——同名音频在指定的文件夹下\r\n"
                              "取消——同名音频在指定的文件夹下，重新指定同名音频所在的文件夹");
    }
    return {};
}

QString adListFilter(MergeMode mode)
{
    return static_cast<int>(mode) <= 5 ? QStringLiteral("常见视频|*.mp4;*.avi;*.wmv")
                                       : QStringLiteral("常见音频|*.mp3;*.mp2;*.m4a;*.wma;*.wav");
}

QStringList videoOutputTypes()
{
    return {QStringLiteral("mp4"),  QStringLiteral("mpg"),   QStringLiteral("asf"), QStringLiteral("avi"),
            QStringLiteral("dvd"),  QStringLiteral("f4v"),   QStringLiteral("flv"), QStringLiteral("gif"),
            QStringLiteral("m4v"),  QStringLiteral("mjpeg"), QStringLiteral("mkv"), QStringLiteral("mov"),
            QStringLiteral("mpeg"), QStringLiteral("psp"),   QStringLiteral("rm"),  QStringLiteral("swf"),
            QStringLiteral("wmv"),  QStringLiteral("3gp")};
}

QStringList audioOutputTypes()
{
    return {QStringLiteral("mp3"), QStringLiteral("mp2"), QStringLiteral("wav"), QStringLiteral("asf"),
            QStringLiteral("wma")};
}

} // namespace vtr
