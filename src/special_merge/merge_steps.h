#pragma once

#include "job_runner/accel_options.h"
#include "job_runner/job_step.h"
#include "shared/media_probe.h"
#include "special_merge/merge_plan.h"

#include <QMap>
#include <QString>

namespace vtr {

// Status texts of the merge procedures.
inline const QString kSegmentStage = QStringLiteral("合并预处理中...");
inline const QString kJoinStage = QStringLiteral("合并媒体生成中...");
inline const QString kVideoAdDone = QStringLiteral("合并Ok！");
inline const QString kAudioDone = QStringLiteral("ok；");
inline const QString kElapsedLabel = QStringLiteral("已耗时：");
inline const QString kAudioSegmentStage = QStringLiteral("音频合并预处理中...");
inline const QString kLoopStage = QStringLiteral("音频预处理中...");
inline const QString kPrepareStage = QStringLiteral("音视频预处理中...");
inline const QString kMixStage = QStringLiteral("双音频叠加中...");
inline const QString kMixIntoVideoStage = QStringLiteral("音视频叠加生成中...");
inline const QString kReplaceStage = QStringLiteral("音频替换生成中...");
inline const QString kMixIntoAudioStage = QStringLiteral("音频叠加生成中...");
inline const QString kProbeStage = QStringLiteral("读取媒体信息");
inline const QString kSkippedText = QStringLiteral("忽略已存在的");
inline const QString kNoSameNameAudio = QStringLiteral("无同名音频，忽略");

// Segments of ad clips that a later row may use again instead of encoding
// them anew: segment path -> the command that made it. A segment is reused
// only when the later row would run exactly that command again.
struct SegmentCache {
    QMap<QString, QString> made;
    void clear() { made.clear(); }
    bool isEmpty() const { return made.isEmpty(); }
};

// Audio option values shared by the procedures (0 = not set).
struct AudioValues {
    int sampleRate = 0; // AudioRateHz
    int kbps = 0;       // AudioKbps
    int volume = 0;     // AudioVolume, 256 = unchanged
};

// How the pieces and the output are encoded: the window's options, the same
// for every row of a run and every procedure.
struct EncodeSettings {
    QString outSize; // "640×480", empty = the main video's own size
    AudioValues audio;
    int quality = 0;       // TQ
    QString compressArgs;  // MergeCompressArgs
    int compressIndex = 1; // CmbComp
    QString outExt;        // CmbOutConvType or CmbConvAudio
    bool accelerate = false;
    AccelOptions accel;
    QString tempDir; // the user's private temp folder (appState().tempDir)
};

// One row of the video ad merge (modes 0 to 5).
struct VideoAdRow {
    QString mainPath;
    QString adPath;   // the ad, or the head clip
    QString tailPath; // head-and-tail modes only
    QString outputPath;
    double duration = 0; // D
    int width = 0;       // W, H
    int height = 0;
    MediaShape main; // the main video's streams
    MediaShape ad;
    MediaShape tail;
    double point = 0;      // insert point p in seconds
    bool adBefore = false; // ChHead
    bool adAfter = false;  // ChEnd
    bool headsAndTails = false;
    int headLimit = 0; // seconds of CmbHeadL, 0 = whole clip
    int endLimit = 0;  // CmbEndL
    int videoKbps = 0; // B
    EncodeSettings encode;
};

// One step per command list: the segments (started back to back, waited for
// together), then the join. The ad commands carry their segment path in
// adSegments, so a cache can drop them.
struct MergeSteps {
    JobStep segments;
    QStringList adSegments; // paths of the segments made from ad clips
    JobStep join;
};
MergeSteps videoAdSteps(const VideoAdRow &row);

// One row of the audio join (modes 8 and 10).
struct AudioJoinRow {
    QString mainPath;
    QString adPath;
    QString tailPath;
    QString outputPath;
    double duration = 0;
    double point = 0;
    bool adBefore = false;
    bool adAfter = false;
    bool headsAndTails = false;
    double adSeconds = 0; // the clips' lengths, 0 when unknown
    double tailSeconds = 0;
    EncodeSettings encode; // the audio values, the output type, the temp folder
};
MergeSteps audioJoinSteps(const AudioJoinRow &row);

// Drops the ad segments the cache holds from a row's segment step (the file
// is still there and the same command made it) and notes those it will make.
// Returns the number of commands dropped.
int reuseCachedSegments(MergeSteps &steps, SegmentCache &cache, const std::function<bool(const QString &)> &exists);

// One row of the audio modes that fit an audio to the main file's length:
// laid over or put in place of a video's sound (modes 6, 7) or mixed into an
// audio (mode 9).
struct AudioFitRow {
    QString mainPath;
    QString adPath;
    QString outputPath;
    double duration = 0;  // D, the main file
    double adSeconds = 0; // d
    bool mainHasAudio = true;
    bool mix = true;        // mix with the main file's own sound, else replace it
    bool intoAudio = false; // mode 9: the main file is an audio file
    int videoKbps = 0;      // video modes only
    EncodeSettings encode;  // the audio values and the temp folder; the size, quality and compression in video modes
};
// The steps in order: [loop run,] preparation, [mix,] final run. Empty with
// an error when the repeat count cannot be formed.
StepPlan audioFitSteps(const AudioFitRow &row);

} // namespace vtr
