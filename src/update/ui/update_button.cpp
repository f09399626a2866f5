/*
 * Runs the update button. runCmdUpdate hides the main window, downloads the update archive into
 * the install or work folder, checks that it can be read, then shows it and starts the updater
 * detached before ending the program. The helpers send file showing, url opening and process
 * starting through DownloadHooks when a test set them, and otherwise to the platform or QProcess.
 * MouseWatch lets a press on the disabled button reach runCmdUpdate, so it beeps.
 */
#include "update/ui/update_button.h"

#include "update/ui/archive_check.h"
#include "update/ui/download_with_progress.h"

#include "platform/desktop/desktop_shell.h"
#include "shared/app_state.h"
#include "shared/ui/dialogs.h"
#include "update/update_rules.h"

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QEvent>
#include <QFileInfo>
#include <QPointer>
#include <QProcess>
#include <QWidget>

namespace vtr {

using ui::Answer;
using ui::Buttons;
using ui::Dialogs;
using ui::Icon;

namespace {

void showFile(const QString &path)
{
    // A hooks object whose showFile is empty still falls through to the platform.
    if (DownloadHooks *hooks = downloadHooks(); hooks && hooks->showFile)
        hooks->showFile(path);
    else
        platform::showFileInFolder(path);
}

void openUrl(const QString &url)
{
    if (DownloadHooks *hooks = downloadHooks(); hooks && hooks->openUrl)
        hooks->openUrl(url);
    else
        platform::openUrl(url);
}

bool startDetached(const QString &program, const QStringList &args, const QString &dir)
{
    if (DownloadHooks *hooks = downloadHooks(); hooks && hooks->startDetached)
        return hooks->startDetached(program, args, dir);
    QProcess process;
    process.setProgram(program);
    process.setArguments(args);
    process.setWorkingDirectory(dir);
    process.setStandardInputFile(QProcess::nullDevice());
    return process.startDetached();
}

void removeArchive(const QString &archive)
{
    // The archive and its signature file beside it go together, so no stale pair is left; a failed
    // remove is ignored.
    QFile::remove(archive);
    QFile::remove(archive + kSignatureSuffix);
}

// Calls a function on one kind of mouse event of the widget it watches.
class MouseWatch : public QObject {
public:
    MouseWatch(QWidget *watched, QEvent::Type type, std::function<bool(QWidget *)> when, std::function<void()> action)
        : QObject(watched)
        , m_type(type)
        , m_when(std::move(when))
        , m_action(std::move(action))
    {
        watched->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == m_type && m_when(static_cast<QWidget *>(watched)))
            m_action();
        // Returning false lets the event reach the widget as usual.
        return false;
    }

private:
    QEvent::Type m_type;
    std::function<bool(QWidget *)> m_when;
    std::function<void()> m_action;
};

} // namespace

void connectUpdateButton(QWidget *mainWindow, QAbstractButton *cmdUpdate)
{
    QObject::connect(cmdUpdate, &QAbstractButton::clicked, mainWindow,
                     [mainWindow, cmdUpdate] { runCmdUpdate(mainWindow, cmdUpdate); });
    // A disabled button gets no click, but its mouse presses still pass by.
    new MouseWatch(
        cmdUpdate, QEvent::MouseButtonPress, [](QWidget *w) { return !w->isEnabled(); },
        [mainWindow, cmdUpdate] { runCmdUpdate(mainWindow, cmdUpdate); });
}

void runCmdUpdate(QWidget *mainWindow, const QAbstractButton *cmdUpdate)
{
    // Checked again here because the watcher calls this for a disabled button.
    if (!cmdUpdate || !cmdUpdate->isEnabled()) {
        Dialogs::beep();
        return;
    }
    const AppState &app = appState();
    const QString caption = mainWindow->windowTitle();
    mainWindow->hide();

    // The global caption must be set before DownloadWithProgress, which reads it.
    DownloadCaption() = updateDownloadCaption(caption);
    const QString folder = archiveFolder(app.installDir, app.workDir, QFileInfo(app.installDir).isWritable());
    const QString archive = QDir(folder).filePath(kUpdateArchiveName);
    // An earlier archive and its signature are cleared first, so a failed download cannot leave an
    // old archive behind to be handed on.
    removeArchive(archive);
    PayloadRules rules;
    rules.keepSignature = true;
    bool arrived = DownloadWithProgress(app.downloadBaseUrl + kUpdateArchiveName, archive, rules);
    // The updater unpacks it with libarchive: one it cannot read is no update.
    if (arrived && !archiveReadableInBackground(archive)) {
        removeArchive(archive);
        arrived = false;
    }
    if (!arrived) {
        Dialogs::message(mainWindow, kUpdateFailedText, Icon::Exclamation, Buttons::Ok, Answer::Ok);
        mainWindow->show();
        return;
    }
    Dialogs::message(mainWindow, updateReadyText(), Icon::Information, Buttons::Ok, Answer::Ok);
    showFile(archive);
    // The updater starts only if the archive still exists after it was shown. If the start fails,
    // the main window comes back.
    if (QFileInfo::exists(archive)
        && startDetached(QDir(app.installDir).filePath(kRebooterExe),
                         rebooterArguments(archive, kProgramTitle, caption), app.installDir)) {
        endProgramAtOnce();
    }
    mainWindow->show();
}

void openSoftwareSite()
{
    openUrl(kSoftwareSiteUrl);
}

void openHomePage()
{
    // indexPageUrl adds the slash when the base lacks one.
    openUrl(indexPageUrl(appState().downloadBaseUrl));
}

} // namespace vtr
