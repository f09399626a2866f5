/*
 * Decides at start-up which hardware encoders are offered, either by restoring the stored choice
 * or by timing one test encode per accelerator. runAccelTests refreshes the tool copy and test
 * clip in the work folder, then times an Intel encode and then an NVIDIA one, touching no widgets
 * or settings. applyAccelTests lists the accelerators that worked in CmbAcc, picks one through
 * chooseBestAccelIndex and stores the outcome. settleAcceleration chains the two, or calls restore
 * when the Accelerate setting is already true.
 */
#include "main_window/accel_test.h"

#include "ui_fvantorclip.h"

#include "job_runner/tool_check.h"
#include "platform/paths.h"
#include "shared/app_state.h"
#include "shared/settings.h"
#include "shared/tool_runner.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace vtr {

namespace {

const QString kTestClip = QStringLiteral("Accelerate.mp4");
const QString kTestOutput = QStringLiteral("Acc.mp4");

// Copies over an older copy; false when the copy could not be made (an older
// copy then stays).
bool copyOver(const QString &from, const QString &to)
{
    // When the source is missing or is the target itself, nothing is copied and the answer is
    // whether the target exists. Otherwise the target is removed first, because QFile::copy does
    // not overwrite.
    if (!QFileInfo::exists(from) || QFileInfo(from).absoluteFilePath() == QFileInfo(to).absoluteFilePath())
        return QFileInfo::exists(to);
    QFile::remove(to);
    return QFile::copy(from, to);
}

AccelTestRun testEncode(ToolRunner &runner, Accelerator accelerator, const AccelStepConfig &config)
{
    const QString &testDir = config.testDir;
    const int timeLimitMs = config.timeLimitMs;
    const QDir dir(testDir);
    const QString output = dir.filePath(kTestOutput);
    // A leftover output is removed so that the size read afterwards belongs to this run.
    QFile::remove(output);

    AccelTestRun run;
    run.accelerator = accelerator;
    QElapsedTimer timer;
    timer.start();
    const ToolRunResult result =
        runner.run(kToolExe, accelTestCommand(accelerator, dir.filePath(kTestClip), output), testDir, {},
                   [&] { return timer.elapsed() >= timeLimitMs || (config.cancel && config.cancel->load()); });
    run.elapsedMs = timer.elapsed();
    // Only an unfinished run past the limit counts as timed out; a run cancelled earlier does not.
    run.timedOut = !result.finished && run.elapsedMs >= timeLimitMs;
    runner.stopAll(); // a run that outlived the limit
    runner.takeResults();

    run.started = result.started;
    // A crashed or unfinished run reports -1, so acceleratorWorks gets no exit code from it.
    run.exitCode = result.finished && !result.crashed ? result.exitCode : -1;
    const QFileInfo out(output);
    run.outputSize = out.exists() ? out.size() : 0;
    run.works = acceleratorWorks(run.exitCode, run.started, run.outputSize);
    QFile::remove(output);
    return run;
}

void restore(QCheckBox *chSpeed, QComboBox *cmbAcc, AccelStepResult &result)
{
    AppState &app = appState();
    chSpeed->setEnabled(true);
    // When storedInteger yields nothing, the checkbox keeps its current state.
    if (const std::optional<int> speed = storedInteger(settings::speed(), 0))
        chSpeed->setChecked(*speed != 0);
    app.bestAccelIndex = settings::accIndex();
    result.bestIndex = app.bestAccelIndex;

    const QStringList entries = parseAccs(settings::accs());
    if (entries.isEmpty())
        return;
    {
        // Signals are blocked while the list is rebuilt, and the index is left at -1, so only the
        // position set below reaches the box's handlers.
        const QSignalBlocker block(cmbAcc);
        cmbAcc->clear();
        cmbAcc->addItems(entries);
        cmbAcc->setCurrentIndex(-1);
    }
    // A stored position outside the rebuilt list leaves the box with no selection.
    const std::optional<int> position = storedInteger(settings::cmbAcc(), app.bestAccelIndex);
    if (position && *position >= 0 && *position < cmbAcc->count())
        cmbAcc->setCurrentIndex(*position);
}

// The tool is copied and run only in a folder of the user's that nobody else
// can write to, and never in the install folder (shared by every user).
bool usableTestFolder(const AccelStepConfig &config)
{
    if (platform::checkPrivateDir(config.testDir) != platform::FolderCheck::Private)
        return false;
    const QString test = QFileInfo(config.testDir).canonicalFilePath();
    // A test folder that cannot be resolved also fails, because its canonical path is empty.
    return !test.isEmpty() && test != QFileInfo(config.installDir).canonicalFilePath();
}

void applyTestRuns(QCheckBox *chSpeed, QComboBox *cmbAcc, const QList<AccelTestRun> &runs, AccelStepResult &result)
{
    AppState &app = appState();
    result.runs = runs;
    QStringList entries;
    for (const AccelTestRun &run : runs)
        if (run.works)
            entries << acceleratorCaption(run.accelerator);

    const auto timeOf = [&](Accelerator a) -> qint64 {
        for (const AccelTestRun &run : runs)
            if (run.accelerator == a && run.works)
                return run.elapsedMs;
        return 0;
    };
    // timeOf gives 0 for an accelerator that did not work; working runs were raised to at least 1
    // ms in runAccelTests.
    app.bestAccelIndex =
        chooseBestAccelIndex(timeOf(Accelerator::Intel), timeOf(Accelerator::Nvidia), app.bestAccelIndex);
    result.bestIndex = app.bestAccelIndex;

    {
        const QSignalBlocker block(cmbAcc);
        // The box is emptied even when nothing worked; ChSpeed is then left as it was and nothing
        // is stored.
        cmbAcc->clear();
    }
    if (entries.isEmpty())
        return;
    chSpeed->setEnabled(true);
    {
        const QSignalBlocker block(cmbAcc);
        cmbAcc->addItems(entries);
        cmbAcc->setCurrentIndex(-1);
    }
    settings::setAccelerate(true);
    // The best index selects an entry only when it falls within the accelerators that worked; it
    // is stored either way.
    if (app.bestAccelIndex >= 0 && app.bestAccelIndex < cmbAcc->count())
        cmbAcc->setCurrentIndex(app.bestAccelIndex);
    settings::setAccIndex(app.bestAccelIndex);
    settings::setAccs(accsText(entries));
}

} // namespace

std::optional<QList<AccelTestRun>> runAccelTests(const AccelStepConfig &config)
{
    if (!usableTestFolder(config))
        return std::nullopt;
    const QDir install(config.installDir);
    const QDir dir(config.testDir);
    // The runnable copy stays from one start to the next; it is copied
    // again only when it differs from the install folder's.
    refreshToolCopies(config.installDir, config.testDir);
    QFile::remove(dir.filePath(kTestOutput));
    // The test clip is held in the install folder as Accelerate.dll and copied under an .mp4 name.
    // If the copy fails, an older copy stays and is used.
    copyOver(install.filePath(QStringLiteral("Accelerate.dll")), dir.filePath(kTestClip));

    // The runs' console logs are not kept.
    QTemporaryDir logs;
    // The runner writes its logs into the temporary folder, which is deleted when logs goes out of
    // scope.
    ToolRunner runner(logs.path());
    QList<AccelTestRun> runs;
    for (const Accelerator a : {Accelerator::Intel, Accelerator::Nvidia}) {
        AccelTestRun run = testEncode(runner, a, config);
        // A working run is given at least 1 ms, so that its time never equals the 0 that marks a
        // failed accelerator.
        if (run.works)
            run.elapsedMs = std::max<qint64>(run.elapsedMs, 1);
        runs << run;
    }
    // Both test files are removed, but the tool copy stays for the next start.
    QFile::remove(dir.filePath(kTestClip));
    QFile::remove(dir.filePath(kTestOutput));
    return runs;
}

void applyAccelTests(QCheckBox *chSpeed, QComboBox *cmbAcc, const std::optional<QList<AccelTestRun>> &runs,
                     AccelStepResult &result)
{
    result.tested = true;
    // With no usable test folder, nothing is listed or stored, and the current best index is
    // reported unchanged.
    if (!runs) {
        result.bestIndex = appState().bestAccelIndex;
        return;
    }
    applyTestRuns(chSpeed, cmbAcc, *runs, result);
}

AccelStepResult settleAcceleration(QCheckBox *chSpeed, QComboBox *cmbAcc, const AccelStepConfig &config)
{
    AccelStepResult result;
    // applyTestRuns sets Accelerate once an accelerator worked, so later starts restore the stored
    // choice instead of testing again.
    if (settings::accelerate())
        restore(chSpeed, cmbAcc, result);
    else
        applyAccelTests(chSpeed, cmbAcc, runAccelTests(config), result);
    return result;
}

AccelStepConfig accelStepConfig()
{
    const AppState &app = appState();
    AccelStepConfig config;
    config.installDir = app.installDir;
    // The work folder still has to pass usableTestFolder before any test runs there.
    config.testDir = app.workDir;
    return config;
}

} // namespace vtr
