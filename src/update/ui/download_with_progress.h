#pragma once

#include "update/signed_download.h"
#include "update/signed_file.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QWidget;

namespace vtr {

class frmDnLoad;

// Caption of the download window; every caller sets it just before
// DownloadWithProgress.
QString &DownloadCaption();

// Downloads url into the file path through the topmost progress window and
// returns when the download has ended: true when the whole file arrived and
// its signature held (see signed_download.h); false otherwise, with an older
// file at path untouched. The window's "取消" stops the transfer, removes
// the unfinished file and ends the program at once: the caller never
// resumes from a cancelled download.
bool DownloadWithProgress(const QString &url, const QString &path, const PayloadRules &rules = {});

// The media tool of the download folder, saved over VtrMediaTool.dll in the
// install folder. Only a program that runs here, signed for this release or
// a later one, is accepted.
bool downloadToolResource(QWidget *window);
// The setup archive, saved to the desktop; signed for this release or a
// later one.
bool downloadSetupArchive(QWidget *window);

// Stand-ins for tests: other keys, a download object's clock, what happens
// where the program would end or start another program. Nothing in the
// program sets them.
struct DownloadHooks {
    std::optional<SignatureVerifier> verifier;
    std::function<void(frmDnLoad &)> windowShown;
    std::function<void()> endProgram;
    std::function<bool(const QString &program, const QStringList &args, const QString &dir)> startDetached;
    std::function<void(const QString &)> showFile;
    std::function<void(const QString &)> openUrl;
};
void setDownloadHooks(DownloadHooks *hooks);
DownloadHooks *downloadHooks();

// Ends the program at once (or the tests' stand-in).
void endProgramAtOnce();

} // namespace vtr
