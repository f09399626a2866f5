/*
 * Shows a download window for signed downloads, fetching the media tool into the install folder or
 * the setup archive onto the desktop. A process-wide hooks pointer lets a caller supply its own
 * verifier, see the shown window, or replace how the program ends. Without hooks, the built-in
 * keys are used and cancelling ends the process at once.
 */
#include "update/ui/download_with_progress.h"

#include "update/ui/frm_dn_load.h"

#include "platform/process_exe.h"
#include "shared/app_state.h"
#include "update/update_rules.h"

#include <QCoreApplication>
#include <QDir>
#include <QWidget>

namespace vtr {

namespace {
DownloadHooks *g_hooks = nullptr;
} // namespace

void setDownloadHooks(DownloadHooks *hooks)
{
    g_hooks = hooks;
}
DownloadHooks *downloadHooks()
{
    return g_hooks;
}

QString &DownloadCaption()
{
    // A function-local static, set by each download entry point before the window takes it as its
    // title.
    static QString caption;
    return caption;
}

void endProgramAtOnce()
{
    if (g_hooks && g_hooks->endProgram) {
        g_hooks->endProgram();
        return;
    }
    platform::endProgramNow(0);
}

bool DownloadWithProgress(const QString &url, const QString &path, const PayloadRules &rules)
{
    const SignatureVerifier builtIn;
    // The hooks' verifier replaces the built-in one only when both the hooks and their verifier
    // are set.
    const SignatureVerifier &verifier = g_hooks && g_hooks->verifier ? *g_hooks->verifier : builtIn;

    frmDnLoad window;
    window.setWindowTitle(DownloadCaption());
    // Application-modal: the program's windows are painted, but no second
    // job or download can start while this one runs.
    window.setWindowModality(Qt::ApplicationModal);
    QObject::connect(&window, &frmDnLoad::cancelPressed, &window, [&window] {
        window.echoCancelRequest();
        // Events are processed so the window can show the cancel before the program ends.
        QCoreApplication::processEvents();
        endProgramAtOnce();
    });
    window.show();
    window.raise();
    window.activateWindow();
    if (g_hooks && g_hooks->windowShown)
        g_hooks->windowShown(window);

    window.showDownLoad(url, path, verifier, rules);
    // Success is read from the window's percentage: only a value above 99 counts as arrived.
    const bool arrived = window.downloadPercent() > 99;
    window.hide();
    return arrived;
}

bool downloadToolResource(QWidget *window)
{
    const AppState &app = appState();
    // With no install folder known, nothing is downloaded and false is returned.
    if (app.installDir.isEmpty())
        return false;
    DownloadCaption() = resourceDownloadCaption(window ? window->windowTitle() : kProgramTitle);
    PayloadRules rules;
    rules.requiredHead = kProgramHead;
    rules.oldestVersion = kBuiltinVersion;
    return DownloadWithProgress(app.downloadBaseUrl + kToolResourceName,
                                QDir(app.installDir).filePath(QStringLiteral("VtrMediaTool.dll")), rules);
}

bool downloadSetupArchive(QWidget *window)
{
    const AppState &app = appState();
    if (app.desktopDir.isEmpty())
        return false;
    DownloadCaption() = resourceDownloadCaption(window ? window->windowTitle() : kProgramTitle);
    PayloadRules rules;
    rules.oldestVersion = kBuiltinVersion;
    return DownloadWithProgress(app.downloadBaseUrl + kSetupArchiveName,
                                QDir(app.desktopDir).filePath(kSetupArchiveName), rules);
}

} // namespace vtr
