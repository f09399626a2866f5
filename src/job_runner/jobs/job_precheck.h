#pragma once

#include <QList>
#include <QString>

namespace vtr {

// What the input checks of a run look at, gathered by the window: counts of
// the side lists and whether the chosen paths exist.
struct PrecheckFacts {
    int subtitleJobs = 0;              // List1 rows
    bool addWatermark = false;         // ChAddSY
    bool secondWatermark = false;      // ChSY2
    bool watermark1Exists = false;     // a file at LSY1's path
    bool watermark2Exists = false;     // a file at LSy2's path
    int audios = 0;                    // CmbAudios entries
    bool prefixExists = false;         // a file at LHead's path
    bool lyricsFolderHasFiles = false; // LLRCFrom names a folder that holds files
    int lyrics = 0;                    // CmbLRC entries
    bool anyCropMode = false;          // ChReHead, ChReEnd, ChReMid or ChFrame ticked
};

// Where the window sends the user after a failed check.
enum class PrecheckAction {
    FocusMatch,       // the focus to "配对"
    PickWatermark1,   // LSY1's picker
    PickWatermark2,   // LSy2's picker
    AddAudios,        // press "添加音频..."
    PickPrefix,       // press "指定前缀..."
    PickLyricsFolder, // LLRCFrom's folder picker
    AddLyrics,        // press "歌词来自..."
    TickCropHead,     // tick "裁剪片头"
};

struct PrecheckFailure {
    QString message; // shown with the error icon
    PrecheckAction action;
};

// The input checks of the job types that have them (JobPrecheck): the failed
// checks, in the order they are shown, each followed by its action. The run
// goes on only when there are none. The window's job-type table names the
// check of each type. The fake-MTV job's checks all run (each failure shown
// in turn); the others stop at their first failure. The fake-MTV job reads
// its keyword lists after its checks, whether they failed or not.
QList<PrecheckFailure> subtitleBurnChecks(const PrecheckFacts &facts);
QList<PrecheckFailure> watermarkChecks(const PrecheckFacts &facts);
QList<PrecheckFailure> fakeMtvChecks(const PrecheckFacts &facts);
QList<PrecheckFailure> cropTrimChecks(const PrecheckFacts &facts);

} // namespace vtr
