#pragma once

#include "pairing/cue_pieces.h"
#include "pairing/pairing.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace vtr {

class JobRunner;

// The cutting job over the paired list: for each pair a folder named after
// the media file under the output folder, the cues of its subtitle file,
// and per cue its pieces, started back to back and waited for together.
struct CutJobInput {
    QList<PairEntry> pairs;
    QString outputFolder;                // LOutDir
    bool batch = false;                  // ChBat "批量": every pair, else only the first
    std::function<CutOptions()> options; // read afresh at every cue
};

struct CutJobCallbacks {
    std::function<void(const QString &)> status; // the pairing window's status line LSt
    std::function<void(int row)> rowStarted;     // the pair being cut (0-based)
};

struct CutJobResult {
    int piecesMade = 0;   // pieces the tool wrote and that were kept
    int piecesFailed = 0; // runs that failed (their outputs are removed)
    int cuesSkipped = 0;  // cues without length, and cue pieces under 1 KB
    QStringList problems; // pairs that could not be cut, and why
    QStringList failures; // pieces that failed, and why (one line each)
    bool stopped = false;
    QString refusal; // why the job could not start at all
};

// Running and done texts of one cue:
//   "状态：本节自动分割处理中..." + size + "；" + cue/cues + "之" + pair/pairs
//   "状态：本节自动分割处理Ok！" + size + ... (size in kb without unit when the
//   piece is under 1 KB and was removed)
QString cutRunningText(const QString &size, qsizetype cue, qsizetype cues, qsizetype pair, qsizetype pairs);
QString cutDoneText(const QString &size, qsizetype cue, qsizetype cues, qsizetype pair, qsizetype pairs);
//   "状态：本节自动分割失败！" + "；" + cue/cues + "之" + pair/pairs + "；" + why
QString cutFailedText(const QString &reason, qsizetype cue, qsizetype cues, qsizetype pair, qsizetype pairs);
// bytes / 1024 / 1024 rounded to three decimals (half to even) + "Mb".
QString cutSizeText(qint64 bytes);

// The pair's fields: base name, lower-case extension with its dot, and the
// piece folder (made safe as one folder entry) under the output folder.
PairFields pairFieldsFor(const PairEntry &entry, const QString &outputFolder);

// Runs the job to its end (or to a stop request of the runner). The runner's
// protected inputs are set to every media and subtitle file of the list.
CutJobResult runCutJob(JobRunner &runner, const CutJobInput &input, const CutJobCallbacks &callbacks);

} // namespace vtr
