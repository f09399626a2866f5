/*
 * Main work of the updater. Without parseable arguments it only settles an interrupted update
 * found in the install folder and reports the result. With arguments it builds a RebooterContext
 * whose callbacks check whether the program is running and start it detached, runs runRebooter and
 * shows any message it returns. The exit code is 0 only when an earlier update was completed here
 * or this run reached Updated.
 */
#include "update/ui/rebooter_app.h"

#include "platform/process_exe.h"
#include "shared/settings.h"
#include "shared/ui/dialogs.h"
#include "update/install_guard.h"
#include "update/install_swap.h"
#include "update/rebooter.h"
#include "update/update_rules.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>

namespace vtr {

int runRebooterApp(const QStringList &args, const SignatureVerifier &verifier)
{
    using ui::Answer;
    using ui::Buttons;
    using ui::Dialogs;
    using ui::Icon;

    const QString installDir = QCoreApplication::applicationDirPath();
    const QString downloadBaseUrl = settings::downloadBaseUrl();
    const std::optional<RebooterRequest> request = parseRebooterArguments(args);
    if (!request) {
        // An earlier update cut off inside its swap is made whole all the
        // same (with an archive, runRebooter does so under its lock).
        bool finished = false;
        // finished is filled by settleInterruptedUpdate. The switch only picks the message, and
        // Unsettled or JournalNotSetAside return 1 before finished is looked at.
        switch (settleInterruptedUpdate(installDir, kUpdateLockWaitMs, &finished)) {
        case UpdateGuard::Unsettled:
            Dialogs::message(nullptr, unsettledUpdateText(installDir, downloadBaseUrl), Icon::Error, Buttons::Ok,
                             Answer::Ok);
            return 1;
        case UpdateGuard::JournalNotSetAside:
            Dialogs::message(nullptr, journalNotSetAsideText(installDir), Icon::Error, Buttons::Ok, Answer::Ok);
            return 1;
        case UpdateGuard::JournalSetAside:
            Dialogs::message(nullptr, journalSetAsideText(installDir), Icon::Exclamation, Buttons::Ok, Answer::Ok);
            break;
        case UpdateGuard::LeftoverStuck:
            Dialogs::message(nullptr, stuckLeftoverText(installDir), Icon::Exclamation, Buttons::Ok, Answer::Ok);
            break;
        default:
            break;
        }
        // Reached after JournalSetAside, LeftoverStuck or any other verdict: a completed repair
        // returns 0, and anything else tells the user to update from the program and returns 1.
        if (finished) {
            Dialogs::message(nullptr, QStringLiteral("上次中断的更新升级已完成！"), Icon::Information, Buttons::Ok,
                             Answer::Ok);
            return 0;
        }
        Dialogs::message(nullptr, QStringLiteral("请通过程序的【更新】按钮进行更新升级！"), Icon::Exclamation,
                         Buttons::Ok, Answer::Ok);
        return 1;
    }
    const QString program = QDir(installDir).filePath(kProgramExe);
    RebooterContext context{installDir, verifier, {}, 30000, 100, {}};
    context.downloadBaseUrl = downloadBaseUrl;
    // The check captures the full path of the program in the install folder, so only processes of
    // that executable count.
    context.programRunning = [program] { return platform::anyProcessRunsExecutable(program); };
    context.startProgram = [](const QString &exe, const QString &dir) {
        QProcess process;
        process.setProgram(exe);
        process.setWorkingDirectory(dir);
        // Input comes from the null device, so the started program does not take the updater's
        // input.
        process.setStandardInputFile(QProcess::nullDevice());
        return process.startDetached();
    };
    const RebootResult result = runRebooter(*request, context);
    // After an update too, when something was set aside on the way.
    if (!result.message.isEmpty())
        Dialogs::message(nullptr, result.message, Icon::Exclamation, Buttons::Ok, Answer::Ok);
    // Every outcome other than Updated gives 1, whether or not a message was shown.
    return result.outcome == RebootOutcome::Updated ? 0 : 1;
}

} // namespace vtr
