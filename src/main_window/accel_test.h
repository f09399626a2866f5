#pragma once

#include "job_runner/accel_options.h"

#include <QList>
#include <QString>

#include <atomic>
#include <optional>

class QCheckBox;
class QComboBox;

namespace vtr {

// One test encode of the first-run test.
struct AccelTestRun {
    Accelerator accelerator = Accelerator::Intel;
    bool started = false;
    int exitCode = -1;     // -1 when the run did not end normally
    qint64 outputSize = 0; // bytes of Acc.mp4 afterwards (0 when missing)
    qint64 elapsedMs = 0;
    bool timedOut = false;
    bool works = false;
};

struct AccelStepConfig {
    QString installDir;      // holds VtrMediaTool.dll and the test clip Accelerate.dll
    QString testDir;         // where the test copies and runs the tool: the private work folder
    int timeLimitMs = 20000; // per test encode
    // When set and true, a test encode ends at once (the program is closing).
    const std::atomic_bool *cancel = nullptr;
};

struct AccelStepResult {
    bool tested = false; // false: the stored choice was restored
    QList<AccelTestRun> runs;
    int bestIndex = 0;
};

// While the setting Accelerate is not true: two timed test encodes (Intel,
// then NVIDIA) decide which accelerators work; they fill CmbAcc, enable
// ChSpeed and are stored once one worked. Otherwise the stored choice is
// restored. Sets appState().bestAccelIndex. The test copies and runs the
// tool only in a test folder that is private to the user and is not the
// install folder; otherwise no test runs and nothing is stored.
AccelStepResult settleAcceleration(QCheckBox *chSpeed, QComboBox *cmbAcc, const AccelStepConfig &config);

// The test on its own, split for running it away from the UI thread: the
// test encodes (no widgets, no settings; safe on any thread), nothing when
// the test folder is not usable...
std::optional<QList<AccelTestRun>> runAccelTests(const AccelStepConfig &config);
// ...and their result written to the boxes and the settings (UI thread).
void applyAccelTests(QCheckBox *chSpeed, QComboBox *cmbAcc, const std::optional<QList<AccelTestRun>> &runs,
                     AccelStepResult &result);

// The main window's test folder: the work folder.
AccelStepConfig accelStepConfig();

} // namespace vtr
