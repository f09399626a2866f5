/*
 * Holds the table that describes each merge mode. Each row gives the mode's caption, procedure,
 * control set-up, questions, pass rule, clip rule, segment reuse, and the media kinds of the main
 * and ad files. The table is built once, on first use, in mode order, so a mode's number indexes
 * both the table and the caption list, and lookups fall back to the first row for values outside
 * it. The file also holds the question texts, the file filter for the ad list and the output type
 * lists.
 */
#include "special_merge/merge_modes.h"

namespace vtr {

QStringList mergeModeCaptions()
{
    // The list's order must follow MergeMode: buildTable gives each row the caption at the mode's
    // number, which starts at 0 while the numbering inside the captions starts at 1.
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

namespace {

using Q = MergeQuestion;

// The control states of the mode set-up, one per kind of mode.
constexpr ModeSetup kVideoAdSetup{};
// Designated initializers must name ModeSetup's fields in declaration order; every field not named
// keeps its default, and kVideoAdSetup keeps all of them.
constexpr ModeSetup kVideoHeadTailSetup{
    .tailListEnabled = true, .headsAndTails = true, .positionBoxesEnabled = false, .insertPointEnabled = false};
constexpr ModeSetup kAudioOverVideoSetup{
    .positionBoxesEnabled = false, .insertPointEnabled = false, .volumeTicked = true};
constexpr ModeSetup kSameNameAudioSetup{
    .headListEnabled = false, .positionBoxesEnabled = false, .insertPointEnabled = false};
// The three audio-only set-ups all set videoOptionsEnabled false, compressIndex 0, volumeTicked
// and audioTypes; they differ only in their lists and position controls.
constexpr ModeSetup kAudioJoinSetup{
    .videoOptionsEnabled = false, .compressIndex = 0, .volumeTicked = true, .audioTypes = true};
constexpr ModeSetup kAudioMixSetup{.positionBoxesEnabled = false,
                                   .insertPointEnabled = false,
                                   .videoOptionsEnabled = false,
                                   .compressIndex = 0,
                                   .volumeTicked = true,
                                   .audioTypes = true};
constexpr ModeSetup kAudioHeadTailSetup{.tailListEnabled = true,
                                        .headsAndTails = true,
                                        .positionBoxesEnabled = false,
                                        .insertPointEnabled = false,
                                        .videoOptionsEnabled = false,
                                        .compressIndex = 0,
                                        .volumeTicked = true,
                                        .audioTypes = true};

QList<MergeModeRow> buildTable()
{
    using M = MergeMode;
    using P = MergeProcedure;
    using C = ClipRule;
    using R = SegmentReuse;
    const MediaKind video = MediaKind::Video;
    const MediaKind audio = MediaKind::Audio;
    const PassesRule one = PassesRule::One;
    const QStringList captions = mergeModeCaptions();
    // Only the pair-every mode uses one pass per head; every other row uses a single pass.
    const PassesRule perHead = PassesRule::OnePerHead;
    const R same = R::SameCommand;
    // The two modes that lay audio over other media use NoSegments; the join and video-ad modes
    // reuse the same command.
    const R none = R::NoSegments;
    // clang-format off
    // mode               procedure          set-up                questions                         passes   clip              reuse main   ad
    const QList<MergeModeRow> rows = {
        {M::FixedAd,        {}, P::VideoAd,        kVideoAdSetup,        {},                               one,     C::Selected,      same, video, video},
        {M::CyclicAd,       {}, P::VideoAd,        kVideoAdSetup,        {},                               one,     C::Cyclic,        same, video, video},
        {M::RandomAd,       {}, P::VideoAd,        kVideoAdSetup,        {},                               one,     C::Random,        same, video, video},
        {M::PairEveryAd,    {}, P::VideoAd,        kVideoAdSetup,        {},                               perHead, C::PairEvery,     same, video, video},
        {M::FixedHeadTail,  {}, P::VideoAd,        kVideoHeadTailSetup,  {},                               one,     C::Selected,      same, video, video},
        {M::RandomHeadTail, {}, P::VideoAd,        kVideoHeadTailSetup,  {},                               one,     C::Random,        same, video, video},
        {M::AudioOverVideo, {}, P::AudioIntoVideo, kAudioOverVideoSetup, {Q::RandomClip, Q::ReplaceSound}, one,     C::RandomIfAsked, none, video, audio},
        {M::SameNameAudio,  {}, P::AudioIntoVideo, kSameNameAudioSetup,  {Q::SameNameFolder},              one,     C::SameNameAudio, none, video, audio},
        {M::AudioIntoAudio, {}, P::AudioJoin,      kAudioJoinSetup,      {Q::RandomClip},                  one,     C::RandomIfAsked, same, audio, audio},
        {M::AudioOverAudio, {}, P::AudioMix,       kAudioMixSetup,       {Q::RandomClip},                  one,     C::RandomIfAsked, none, audio, audio},
        {M::AudioHeadTail,  {}, P::AudioJoin,      kAudioHeadTailSetup,  {Q::RandomClip},                  one,     C::RandomIfAsked, same, audio, audio},
    };
    // clang-format on
    QList<MergeModeRow> table;
    // Each row is taken by value, so that its caption can be filled in before it is appended.
    for (MergeModeRow row : rows) {
        // The rows must be listed in enum order, because position and mode number have to agree;
        // Q_ASSERT checks this only in debug builds.
        Q_ASSERT(static_cast<int>(row.mode) == table.size());
        // A mode beyond the caption list would get an empty caption, since value() returns a
        // default there.
        row.caption = captions.value(static_cast<int>(row.mode));
        table += row;
    }
    Q_ASSERT(table.size() == kMergeModeCount);
    return table;
}

} // namespace

const QList<MergeModeRow> &mergeModeTable()
{
    // A function-local static is built on the first call and kept after that; C++ makes that first
    // construction happen only once, even across threads.
    static const QList<MergeModeRow> table = buildTable();
    return table;
}

const MergeModeRow &mergeModeRow(MergeMode mode)
{
    const QList<MergeModeRow> &table = mergeModeTable();
    const int i = static_cast<int>(mode);
    // A number outside the table gives row 0, the fixed-ad mode, rather than failing in at().
    return table.at(i >= 0 && i < table.size() ? i : 0);
}

MergeMode mergeModeAt(int position)
{
    const QList<MergeModeRow> &table = mergeModeTable();
    // Turns a position in a list into its mode; a position out of range gives FixedAd, the same
    // fallback that mergeModeRow uses.
    return position >= 0 && position < table.size() ? table.at(position).mode : MergeMode::FixedAd;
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
    // Reached only for a value outside the enum, which gets an empty text.
    return {};
}

QString adListFilter(MergeMode mode)
{
    // Chooses the filter from the mode's ad kind: the six video-ad modes get the video filter and
    // the audio modes get the audio one. Each filter is a description, a "|" and ";"-separated
    // patterns.
    return mergeModeRow(mode).adFiles == MediaKind::Video
               ? QStringLiteral("常见视频|*.mp4;*.avi;*.wmv;*.mkv;*.mov")
               : QStringLiteral("常见音频|*.mp3;*.mp2;*.m4a;*.wma;*.wav;*.aac");
}

QStringList videoOutputTypes()
{
    // Extensions without dots; the order given is the order returned.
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
