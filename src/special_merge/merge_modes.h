#pragma once

#include <QString>
#include <QStringList>

namespace vtr {

// The eleven merge modes of the special-merge window: positions of CmbOps.
enum class MergeMode {
    FixedAd = 0,        // FixedAdMode
    CyclicAd = 1,       // CyclicAdMode
    RandomAd = 2,       // RandomAdMode
    PairEveryAd = 3,    // PairEveryAdMode
    FixedHeadTail = 4,  // FixedHeadTailMode
    RandomHeadTail = 5, // RandomHeadTailMode
    AudioOverVideo = 6, // AudioOverVideoMode
    SameNameAudio = 7,  // SameNameAudioMode
    AudioIntoAudio = 8, // AudioIntoAudioMode
    AudioOverAudio = 9, // AudioOverAudioMode
    AudioHeadTail = 10, // AudioHeadTailMode
};
inline constexpr int kMergeModeCount = 11;

// The list texts of CmbOps, in mode order.
QStringList mergeModeCaptions();

// Which of the four merge procedures does a mode's rows.
enum class MergeProcedure { VideoAd, AudioIntoVideo, AudioMix, AudioJoin };
MergeProcedure procedureOf(MergeMode mode);

bool isHeadTailMode(MergeMode mode);    // 4, 5, 10: ChHE ticked, tail list used
bool isAudioOutputMode(MergeMode mode); // 8, 9, 10: the main files are audio files

// The state the mode set-up gives the window's controls.
struct ModeSetup {
    bool headListEnabled = true;      // CmbHeads and CmdAdds
    bool tailListEnabled = false;     // CmbEnds and CmdAdds2
    bool headsAndTails = false;       // ChHE ticked
    bool positionBoxesEnabled = true; // ChHead and ChEnd
    bool insertPointEnabled = true;   // TPos(0), TPos(1), ChPercent, TStep and its spinner
    bool videoOptionsEnabled = true;  // ChSetBit, ChSize, CmbComp, ChKeepBit, the quality spinner
    int compressIndex = 1;            // CmbComp
    bool volumeTicked = false;        // ChAuVol2
    bool audioTypes = false;          // CmbConvAudio shown over CmbOutConvType
};
ModeSetup modeSetup(MergeMode mode);

// The questions the job asks before its rows, in order.
enum class MergeQuestion { RandomClip, ReplaceSound, SameNameFolder };
QList<MergeQuestion> mergeQuestions(MergeMode mode);
QString questionText(MergeQuestion question);

// The open-dialog filter of the ad lists: video patterns up to mode 5, audio after.
QString adListFilter(MergeMode mode);
inline const QString kAdListTitle = QStringLiteral("添加媒体文件(文件过多如几千份以上应分次添加，否则死机)");

// The output types of the window's two lists.
QStringList videoOutputTypes();
QStringList audioOutputTypes();

} // namespace vtr
