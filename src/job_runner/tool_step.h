#pragma once

#include "shared/app_state.h"
#include "shared/tool_command.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace vtr {

// How a step's output size is shown in the status texts.
enum class SizeUnit {
    Mb, // bytes / 1024 / 1024 + "Mb"
    Kb, // bytes / 1024 + "kb"
};

// Something the runner does once a step's tool run has ended well.
struct PostAction {
    enum class Kind {
        CopyFileDate, // CopyFileDate(from, to): the source's date onto the output
    };
    Kind kind = Kind::CopyFileDate;
    QString from;
    QString to;
};

// One run of the media tool for a row, with what the runner does around it.
// The tool runs in the work folder (a concat list is named relative to it).
struct ToolStep {
    QString toolName = kToolExe;
    ToolCommand command;

    // Status while the tool runs: stage + size [+ "；" + progressDetail] + "；" + elapsed.
    QString stage;
    QString progressDetail;
    // Status after the run: doneText + size + "；" + elapsed. When the output is
    // missing or empty and noOutputText is set: noOutputText + elapsed instead.
    QString doneText;
    QString noOutputText;
    SizeUnit sizeUnit = SizeUnit::Mb;
    bool writesStatusCell = true; // false: only the status panel shows this step

    QString outputPath;       // the file whose size is shown
    QStringList removeBefore; // stale files removed before the run

    // When concatListPath is set, concatEntries are written there before the run.
    QString concatListPath;
    QStringList concatEntries;

    QList<PostAction> postActions;
};

// The steps of one row (or of one join), or why nothing can run.
struct StepPlan {
    QList<ToolStep> steps;
    QString error; // a message for the user; steps is empty when set
    bool ok() const { return error.isEmpty(); }
};

// Removes the step's stale files and writes its concat list. False, with a
// message, when the list cannot be written (the step must not run then).
bool prepareToolStep(const ToolStep &step, QString *error = nullptr);

// folder + "/" + name, with one separator between them.
QString pathInFolder(const QString &folder, const QString &name);

// True when both paths name the same file: canonical paths when the files
// exist, else the canonical folder plus the name.
bool namesSameFile(const QString &a, const QString &b);

// The path itself when it names none of the protected files; otherwise the
// first of "<base>_1.<ext>", "<base>_2.<ext>", ... that names none of them.
// Keeps a job from writing over a source file.
QString avoidProtectedPath(const QString &path, const QStringList &protectedPaths);

} // namespace vtr
