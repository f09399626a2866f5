#pragma once

#include <QList>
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
inline constexpr int kMergeModeCount = 11; // the rows of mergeModeTable()

// Which of the four merge procedures does a mode's rows.
enum class MergeProcedure { VideoAd, AudioIntoVideo, AudioMix, AudioJoin };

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

// The questions the job asks before its rows, in order.
enum class MergeQuestion { RandomClip, ReplaceSound, SameNameFolder };
QString questionText(MergeQuestion question);

// How many passes a run makes over the row range.
enum class PassesRule {
    One,
    OnePerHead, // one per head-list entry from the selected one on (the job selects the first first)
};

// Which clip a row gets. In the head-and-tail modes a drawn head comes with a
// drawn tail.
enum class ClipRule {
    Selected,      // the entry selected in the list
    Cyclic,        // the first entry first, then the next after each row, the first again after the last
    Random,        // drawn for every row
    PairEvery,     // the selected entry; the output name counts up past existing files
    RandomIfAsked, // drawn when the "random" question was answered Yes, else the selected entry
    SameNameAudio, // the audio of the row's name beside it or in the chosen folder; no list
};

// Which clip segments made for one row the next rows use again: none is
// made (NoSegments), or a segment is used again whenever a later row's
// command for it is exactly the command that made it (SameCommand).
enum class SegmentReuse { NoSegments, SameCommand };

// What kind of files a list of the mode holds.
enum class MediaKind { Video, Audio };

// One mode: everything the window and the job decide by the mode.
struct MergeModeRow {
    MergeMode mode;
    QString caption; // the list text of CmbOps
    MergeProcedure procedure;
    ModeSetup setup;
    QList<MergeQuestion> questions;
    PassesRule passes;
    ClipRule clip;
    SegmentReuse reuse;
    MediaKind mainFiles; // the main window's add dialogs offer audio files for Audio
    MediaKind adFiles;   // the open-dialog filter of the ad lists
};

// The modes in CmbOps order; mergeModeRow(m) is mergeModeTable()[m].
const QList<MergeModeRow> &mergeModeTable();
const MergeModeRow &mergeModeRow(MergeMode mode);
// The mode at a list position; the first mode for a position outside the list.
MergeMode mergeModeAt(int position);

// The list texts of CmbOps, in mode order.
QStringList mergeModeCaptions();
inline MergeProcedure procedureOf(MergeMode mode)
{
    return mergeModeRow(mode).procedure;
}
inline ModeSetup modeSetup(MergeMode mode)
{
    return mergeModeRow(mode).setup;
}
inline QList<MergeQuestion> mergeQuestions(MergeMode mode)
{
    return mergeModeRow(mode).questions;
}
inline bool isHeadTailMode(MergeMode mode) // ChHE ticked, tail list used
{
    return mergeModeRow(mode).setup.headsAndTails;
}
inline bool isAudioOutputMode(MergeMode mode) // the main files are audio files
{
    return mergeModeRow(mode).mainFiles == MediaKind::Audio;
}

// The open-dialog filter of the ad lists.
QString adListFilter(MergeMode mode);
inline const QString kAdListTitle = QStringLiteral("添加媒体文件(文件过多如几千份以上应分次添加，否则死机)");

// The output types of the window's two lists.
QStringList videoOutputTypes();
QStringList audioOutputTypes();

} // namespace vtr
