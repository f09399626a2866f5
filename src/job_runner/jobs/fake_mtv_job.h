#pragma once

#include "job_runner/jobs/ass_builder.h"
#include "job_runner/media_row.h"
#include "job_runner/row_status.h"
#include "shared/tool_command.h"

#include <QString>
#include <QStringList>

#include <functional>

namespace vtr {

class JobRunner;

// Options of the fake-MTV job (job type 1), read once per run.
struct FakeMtvOptions {
    QStringList audios;      // CmbAudios
    QStringList lyrics;      // CmbLRC
    QString lyricsFolder;    // LLRCFrom (empty when none chosen)
    bool matchAudio = true;  // ChMatch: fit the audio to the video's length
    bool autoLyrics = false; // ChAuto: a lyrics file named like the audio first
    int maxPrefix = 30;      // TMax: longest prefix, in characters
    QString separator;       // CmbSep text (its first three characters are used)
    AssStyle style;          // CmbFontname, CmbFontsize, ChB, ChI, LColor
    QString angle;           // TAngle
    QString assTemplate;     // AssTemplate
    QStringList prefixWords; // PrefixWords
    QStringList suffixWords; // SuffixWords
    QString outputFolder;    // LOutDir
    QString workDir;         // WorkDir
};

// The keyword list of a keyword file's text: split at every line end (CR LF,
// LF or CR); a list of fewer than 11 entries is made from the text four
// times over ("a", "b" without a final line end gives 8 entries).
QStringList keywordEntries(const QString &text);

// A random draw: r in [0, 1) times lastIndex, rounded half to even, at most
// lastIndex (three prefix words: r up to 0.25 gives 0, from 0.75 on 2).
int drawIndex(double r, int lastIndex);
// The audio and lyrics draws: r times the count, rounded, at most count - 1.
int drawEntry(double r, int count);

// A keyword or separator made safe for a file name: no "/", no control
// characters.
QString fileNamePart(const QString &text);

// The output: output folder + "/" + prefix + s + name + s + suffix + "." +
// extension, with the prefix cut to maxPrefix characters and s the first
// three characters of the separator. The file name never starts with "-",
// "." or a blank and is cut to 255 bytes (the extension kept).
QString fakeMtvOutputPath(const FakeMtvOptions &options, const MediaRow &row, const QString &prefixWord,
                          const QString &suffixWord);

// How the audio meets the video's length: unchanged (a length unknown or
// fitting off), cut to the video, or repeated and cut to the video.
struct AudioFit {
    enum class Kind { Unchanged, Cut, Loop };
    Kind kind = Kind::Unchanged;
};
AudioFit audioFitFor(double audioSeconds, double videoSeconds);

// Both copy the sound only (a cover picture of the audio file is left out).
// The cut:
//   -ss 0 -t {v} -i "{audio}" -y -q:a 0 -acodec copy "{out}"
// the loop repeats the audio as often as it takes and stops at the video's
// length:
//   -stream_loop -1 -i "{audio}" -t {v} -vn -y -q:a 0 -acodec copy "{out}"
ToolCommand audioCutToVideoCommand(const QString &audio, double videoSeconds, const QString &out);
ToolCommand audioLoopCommand(const QString &audio, double videoSeconds, const QString &out);

// The lyrics file named like the audio: in the lyrics folder first, then
// beside the audio; empty when neither exists.
QString matchingLyrics(const QString &lyricsFolder, const QString &audio);

inline const QString kFakeMtvStage = QStringLiteral("伪MTV中...");
inline const QString kFakeMtvDone = QStringLiteral("Ok！");

// What a row drew (indexes into the lists; -1 for none).
struct FakeMtvDraw {
    int audio = -1;
    int lyrics = -1;
};

// One row: draws the keywords, the audio and the lyrics, fits the audio,
// builds the lyrics' ASS file and burns it with the audio as the sound. The
// row's duration (probed again from the file when unknown) is the video's
// length. random() gives numbers in [0, 1).
RowStatus runFakeMtvRow(JobRunner &runner, const MediaRow &row, const FakeMtvOptions &options,
                        const std::function<double()> &random, FakeMtvDraw *drawn = nullptr);

} // namespace vtr
