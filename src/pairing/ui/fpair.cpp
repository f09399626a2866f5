/*
 * Drives the pairing window. Media files enter the list through an open dialog or by drop.
 * runPairing pairs them with subtitles, either automatically from the subtitle folder or by hand
 * with one chosen file, and the pairs are kept by the host behind m_host. runCutting passes those
 * pairs, the output folder and the checkbox options to runCutJob on a local JobRunner, with the
 * controls locked and the main window hidden until it returns. The apply…Rule methods recompute
 * button states after each change. m_running, m_stopRequested and m_closeAfterJob tie a running
 * job to closeEvent, so a close waits for the job to stop.
 */
#include "pairing/ui/fpair.h"

#include "ui_fpair.h"

#include "job_runner/job_runner.h"
#include "job_runner/tool_check.h"
#include "pairing/cut_job.h"
#include "pairing/piece_naming.h"
#include "pairing/ui/pair_main_link.h"
#include "platform/desktop/desktop_shell.h"
#include "shared/app_state.h"
#include "shared/dialog_filter.h"
#include "shared/settings.h"
#include "shared/ui/dialogs.h"
#include "shared/ui/folder_picker.h"
#include "shared/ui/quit_request.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QMouseEvent>
#include <QTimer>

namespace vtr {

using ui::Answer;
using ui::Buttons;
using ui::Dialogs;
using ui::Icon;

namespace {

const QString kAddTitle =
    QStringLiteral("添加视频音频文件(一次性不宜加载几千个，有可能导出系统溢出，可分批添加或者自动加载模式)");

QString folderText(const QString &folder)
{
    // An empty folder shows the placeholder caption. runCutting may store that caption in
    // settings, and the constructor rejects it on load because it is not an absolute folder path.
    return folder.isEmpty() ? FPair::placeholderFolderText() : QDir::toNativeSeparators(folder);
}

} // namespace

QString FPair::placeholderFolderText()
{
    return QStringLiteral("字幕文件所在目录(双击指定)");
}

FPair::FPair(PairMainLink &host, QWidget *parent)
    : QWidget(parent)
    , m_host(host)
    , m_ui(std::make_unique<Ui::FPair>())
{
    m_ui->setupUi(this);
    setWindowFlags(Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowMinimizeButtonHint
                   | Qt::WindowCloseButtonHint);
    m_ui->CmbName->addItems(pieceNamingSchemeTexts());
    // Starting at -1 makes the later change to row 2 a real index change after the connections
    // exist, so the handler sets ChNameZimu for that row.
    m_ui->CmbName->setCurrentIndex(-1);
    setupConnections();
    // Load: naming scheme row 2, the stored subtitle folder when it still exists.
    m_ui->CmbName->setCurrentIndex(kDefaultNamingScheme);
    const QString stored = settings::lSubFold();
    setSubtitleFolder(isUsableSubtitleFolder(stored) ? stored : QString());
    // The list's mouse and drag events arrive at its viewport, so drops and right clicks are
    // filtered there.
    m_ui->List1->viewport()->installEventFilter(this);
    m_ui->List1->viewport()->setAcceptDrops(true);
    m_ui->List1->setDragDropMode(QAbstractItemView::DropOnly);
    // The labels get their double-click and click handling through eventFilter, as a QLabel emits
    // no click signal.
    m_ui->LSubFold->installEventFilter(this);
    m_ui->Label4->installEventFilter(this);
    applyRunButtonRule();
}

FPair::~FPair() = default;

void FPair::setupConnections()
{
    // Checking ChAuto enables and checks ChSame, enables the folder label and disables the manual
    // subtitle button. Unchecking does the reverse and also unchecks ChSame.
    connect(m_ui->ChAuto, &QCheckBox::toggled, this, [this](bool on) {
        m_ui->ChSame->setEnabled(on);
        m_ui->ChSame->setChecked(on);
        m_ui->CmdSub->setEnabled(!on);
        m_ui->LSubFold->setEnabled(on);
        applyPairButtonRule();
    });
    connect(m_ui->ChDelPaired, &QCheckBox::toggled, this, &FPair::applyDeleteButtonRule);
    // ChDel0 follows ChSaveAll: it is enabled and checked together with it, and disabled and
    // unchecked together with it.
    connect(m_ui->ChSaveAll, &QCheckBox::toggled, this, [this](bool on) {
        m_ui->ChDel0->setEnabled(on);
        m_ui->ChDel0->setChecked(on);
    });
    connect(m_ui->CmbName, &QComboBox::currentIndexChanged, this, [this](int row) {
        // Rows that put cue text into names enable and check ChNameZimu; every other row disables
        // and unchecks it.
        const bool usesText = schemeUsesCueText(row);
        m_ui->ChNameZimu->setEnabled(usesText);
        m_ui->ChNameZimu->setChecked(usesText);
    });
    connect(m_ui->CmdAdd, &QPushButton::clicked, this, &FPair::addFilesByDialog);
    connect(m_ui->CmdSub, &QPushButton::clicked, this, &FPair::chooseSubtitleFile);
    connect(m_ui->CmdPair, &QPushButton::clicked, this, [this] { runPairing(false); });
    connect(m_ui->CmdOut, &QPushButton::clicked, this, [this] { m_host.chooseOutputFolder(); });
    connect(m_ui->CmdDo, &QPushButton::clicked, this, &FPair::runCutting);
    connect(m_ui->CmdDelAll, &QPushButton::clicked, this, &FPair::deleteSelectedOrPairs);
    connect(m_ui->List1, &QListWidget::itemDoubleClicked, this, [this] { removeCurrentRow(); });
}

void FPair::setSubtitleFolder(const QString &folder)
{
    m_subFolder = folder;
    m_ui->LSubFold->setText(folderText(folder));
}

QStringList FPair::mediaPaths() const
{
    QStringList paths;
    // Each row keeps its path under Qt::UserRole. The shown text is only its native-separator
    // form, so pairing reads the data and never the text.
    for (int i = 0; i < m_ui->List1->count(); ++i)
        paths << m_ui->List1->item(i)->data(Qt::UserRole).toString();
    return paths;
}

// CmdPair: media listed and either automatic pairing or a chosen subtitle file.
void FPair::applyPairButtonRule()
{
    // A chosen file counts only while it still exists on disk, so a file removed after choosing
    // disables pairing again.
    const bool subFile = !m_subFile.isEmpty() && QFileInfo(m_subFile).isFile();
    m_ui->CmdPair->setEnabled(m_ui->List1->count() > 0 && (m_ui->ChAuto->isChecked() || subFile));
}

void FPair::applyDeleteButtonRule()
{
    if (m_ui->ChDelPaired->isChecked()) {
        m_ui->CmdDelAll->setText(QStringLiteral("清空已配对(&D)"));
        // In clear-pairs mode the button follows the host's pair list, not the media list.
        m_ui->CmdDelAll->setEnabled(!m_host.pairs().isEmpty());
    } else {
        m_ui->CmdDelAll->setText(QStringLiteral("删除选中(&D)"));
        m_ui->CmdDelAll->setEnabled(m_ui->List1->count() > 0);
    }
}

void FPair::applyRunButtonRule()
{
    m_ui->CmdDo->setEnabled(!m_running && !m_host.pairs().isEmpty());
}

void FPair::pairedListChanged()
{
    // The delete button is refreshed here only in clear-pairs mode, because in the other mode it
    // follows the media list.
    applyRunButtonRule();
    if (m_ui->ChDelPaired->isChecked())
        applyDeleteButtonRule();
}

void FPair::addFilesByDialog()
{
    const QStringList files = Dialogs::openFiles(this, kAddTitle, qtDialogFilter(pairingMediaFilter()), QString());
    if (files.isEmpty())
        return;
    appState().stopFlag = false;
    // These stay disabled while processEvents inside the loop lets clicks through, so adding
    // cannot be started again midway.
    m_ui->Frame1->setEnabled(false);
    m_ui->CmdAdd->setEnabled(false);
    const qsizetype n = files.size();
    for (qsizetype k = 0; k < n; ++k) {
        auto *item = new QListWidgetItem(QDir::toNativeSeparators(files.at(k)), m_ui->List1);
        item->setData(Qt::UserRole, files.at(k));
        // Adding a single file shows no progress and does not call processEvents.
        if (n > 1) {
            const QString text = QStringLiteral("状态：文件添加中...%1/%2").arg(k + 1).arg(n);
            m_host.setStatusPanel(4, text);
            m_ui->LSt->setText(text);
            QCoreApplication::processEvents();
        }
    }
    Dialogs::message(this, QStringLiteral("文件添加完毕！"), Icon::Information, Buttons::Ok, Answer::Ok);
    const int count = m_ui->List1->count();
    m_host.setStatusPanel(4, QStringLiteral("状态：文件添加完毕！"));
    m_host.setStatusPanel(3, QStringLiteral("文件数：%1").arg(count));
    m_ui->LSt->setText(QStringLiteral("状态：文件添加完毕！文件数：%1").arg(count));
    m_ui->Frame1->setEnabled(true);
    applyPairButtonRule();
    m_ui->CmdAdd->setEnabled(true);
    m_ui->CmdDelAll->setEnabled(count > 0);
    if (!m_ui->ChAuto->isChecked() && m_ui->CmdPair->isEnabled())
        m_ui->CmdPair->setFocus();
}

void FPair::addDroppedFiles(const QStringList &paths)
{
    if (paths.isEmpty())
        return;
    // The first dropped path's folder becomes the subtitle folder, even when that path is skipped
    // or nothing at all is added.
    const QString firstFolder = QFileInfo(paths.first()).absolutePath();
    int added = 0;
    for (const QString &path : paths) {
        const QFileInfo info(path);
        // Folders, and files whose extension is not in pairingMediaFilter, are skipped without a
        // message.
        if (!info.isFile() || !isPairingMediaFile(path))
            continue;
        auto *item = new QListWidgetItem(QDir::toNativeSeparators(info.absoluteFilePath()), m_ui->List1);
        item->setData(Qt::UserRole, info.absoluteFilePath());
        ++added;
        m_ui->LSt->setText(QStringLiteral("状态：文件添加中...已添加%1").arg(added));
        QCoreApplication::processEvents();
    }
    setSubtitleFolder(firstFolder);
    // With ChPair, dropped files are paired at once, and fromDrop suppresses runPairing's own
    // message in favour of one combined message. When ChAuto is off, this pairs only the current
    // row with the chosen file.
    if (m_ui->ChPair->isChecked()) {
        runPairing(true);
        Dialogs::message(this, QStringLiteral("文件拖放加载并自动匹配完毕！"), Icon::Information, Buttons::Ok,
                         Answer::Ok);
    } else {
        Dialogs::message(this, QStringLiteral("文件拖放加载完毕！"), Icon::Information, Buttons::Ok, Answer::Ok);
    }
    m_ui->LSt->setText(QStringLiteral("状态：文件添加完毕，已添加%1").arg(added));
}

void FPair::runPairing(bool fromDrop)
{
    if (m_ui->ChAuto->isChecked()) {
        // Automatic mode refuses to run without a usable subtitle folder, even when ChSame is
        // checked.
        if (!isUsableSubtitleFolder(m_subFolder)) {
            Dialogs::message(this, QStringLiteral("请先指定字幕文件所在的目录！"), Icon::Error, Buttons::Ok,
                             Answer::Ok);
            return;
        }
        m_ui->Frame1->setEnabled(false);
        m_ui->CmdPair->setEnabled(false);
        m_ui->List1->setEnabled(false);
        // The progress count starts from the pairs the host already holds. Example: 5 held plus 3
        // found shows 8.
        const qsizetype before = m_host.pairs().size();
        const QList<PairEntry> pairs =
            pairAutomatically(mediaPaths(), m_subFolder, m_ui->ChSame->isChecked(), [&](qsizetype n) {
                // processEvents repaints the status while pairing runs; the frame, button and list
                // above are disabled so the list cannot change meanwhile.
                QCoreApplication::processEvents();
                m_host.setStatusPanel(4, QStringLiteral("状态：已配对数：%1").arg(before + n));
            });
        // Found pairs reach the host only after the whole list has been searched.
        for (const PairEntry &pair : pairs)
            m_host.appendPair(pair);
        if (!fromDrop)
            Dialogs::message(this, QStringLiteral("配对完毕！"), Icon::Information, Buttons::Ok, Answer::Ok);
        m_ui->Frame1->setEnabled(true);
        m_ui->CmdPair->setEnabled(true);
        m_ui->List1->setEnabled(true);
    } else {
        // By hand: the current media row with the chosen subtitle file.
        QListWidgetItem *current = m_ui->List1->currentItem();
        // Manual pairing needs both a current row and a chosen file; otherwise it only beeps.
        if (!current || m_subFile.isEmpty()) {
            Dialogs::beep();
            return;
        }
        m_host.appendPair({current->data(Qt::UserRole).toString(), m_subFile});
    }
    afterPairing();
}

void FPair::afterPairing()
{
    applyRunButtonRule();
    // After pairing, the delete button goes back to deleting media rows, and the clear-pairs box
    // is enabled only while pairs exist.
    m_ui->ChDelPaired->setChecked(false);
    applyDeleteButtonRule();
    m_ui->ChDelPaired->setEnabled(!m_host.pairs().isEmpty());
}

void FPair::chooseSubtitleFile()
{
    const QString file =
        Dialogs::openFile(this, QStringLiteral("指定字幕文件"),
                          qtDialogFilter(QStringLiteral("常用字幕|*.srt;*.ssa;*.ass;*.lrc")), QString());
    if (file.isEmpty())
        return;
    const QFileInfo info(file);
    // An empty or non-file choice beeps and keeps the earlier choice.
    if (!info.isFile() || info.size() == 0) {
        Dialogs::beep();
    } else {
        m_subFile = info.absoluteFilePath();
        m_ui->LSub->setText(QDir::toNativeSeparators(m_subFile));
        applyPairButtonRule();
    }
    if (!m_ui->ChAuto->isChecked() && m_ui->List1->count() > 0 && m_ui->CmdPair->isEnabled())
        m_ui->CmdPair->setFocus();
}

void FPair::chooseSubtitleFolder()
{
    if (!m_ui->LSubFold->isEnabled())
        return;
    const QString folder = ui::BrowseForFolder(nullptr, QStringLiteral("指定字幕文件所在的目录："), QString());
    if (!folder.isEmpty())
        setSubtitleFolder(QDir::cleanPath(folder));
}

void FPair::removeCurrentRow()
{
    const int row = m_ui->List1->currentRow();
    // takeItem only detaches the row from the list, so delete is needed to free the item.
    if (row >= 0)
        delete m_ui->List1->takeItem(row);
    applyPairButtonRule();
    m_ui->CmdDelAll->setEnabled(m_ui->List1->count() > 0);
}

void FPair::deleteSelectedOrPairs()
{
    if (m_ui->ChDelPaired->isChecked()) {
        if (m_host.pairs().isEmpty()) {
            Dialogs::beep();
        } else if (Dialogs::message(this, QStringLiteral("清空已配对列表？"), Icon::Exclamation, Buttons::OkCancel,
                                    Answer::Ok)
                   == Answer::Ok) {
            m_host.clearPairs();
            m_ui->CmdDo->setEnabled(false);
            m_ui->ChDelPaired->setEnabled(false);
            m_ui->ChDelPaired->setChecked(false);
        }
    } else if (m_ui->List1->count() == 0) {
        Dialogs::beep();
    } else {
        // Rows are removed from the end backwards, so removing one does not shift the rows still
        // to be checked.
        for (int row = m_ui->List1->count() - 1; row >= 0; --row) {
            if (m_ui->List1->item(row)->isSelected())
                delete m_ui->List1->takeItem(row);
        }
        applyPairButtonRule();
    }
    // The button keeps following the list it works on.
    applyDeleteButtonRule();
}

CutOptions FPair::cutOptions() const
{
    CutOptions o;
    o.saveAll = m_ui->ChSaveAll->isChecked();
    o.addOne = m_ui->ChAddOne->isChecked();
    // currentIndex is -1 when no row is chosen, and that case is sent as scheme 0.
    o.scheme = std::max(0, m_ui->CmbName->currentIndex());
    return o;
}

void FPair::setCuttingLocks(bool locked)
{
    // These controls could change the list, the naming or the batch choice during the job. CmdDo
    // is handled separately by runCutting.
    for (QWidget *w : {static_cast<QWidget *>(m_ui->Frame1), static_cast<QWidget *>(m_ui->ChNameZimu),
                       static_cast<QWidget *>(m_ui->ChSaveAll), static_cast<QWidget *>(m_ui->List1),
                       static_cast<QWidget *>(m_ui->CmbName), static_cast<QWidget *>(m_ui->ChBat)})
        w->setEnabled(!locked);
}

void FPair::runCutting()
{
    if (m_running || m_host.pairs().isEmpty())
        return;
    const AppState &app = appState();
    // The folder is stored before the tool check, so a refused run still remembers it. Without a
    // usable folder, the placeholder caption is stored instead.
    settings::setLSubFold(isUsableSubtitleFolder(m_subFolder) ? m_subFolder : placeholderFolderText());
    const QStringList missing = missingTools(app.workDir, {kToolExe});
    if (!missing.isEmpty()) {
        Dialogs::message(this, missingToolsMessage(missing), Icon::Error, Buttons::Ok, Answer::Ok);
        return;
    }
    m_running = true;
    m_stopRequested = false;
    m_host.setMainWindowVisible(false);
    setCuttingLocks(true);
    m_ui->CmdDo->setEnabled(false);

    // The runner exists only during this call, because runCutJob returns only once the job has
    // ended or stopped.
    JobRunner runner(app.workDir, app.workDir + QStringLiteral("/logs"));
    // closeEvent sets m_stopRequested, and the runner reads it through this lambda.
    runner.setStopRequested([this] { return m_stopRequested; });
    // The options are read afresh at each cue, so checkbox changes during the job apply from the
    // next cue onward.
    CutJobInput input{m_host.pairs(), m_host.outputFolder(), m_ui->ChBat->isChecked(), [this] { return cutOptions(); }};
    CutJobCallbacks callbacks;
    callbacks.status = [this](const QString &text) { m_ui->LSt->setText(text); };
    callbacks.rowStarted = [this](int row) { m_host.selectPair(row); };
    const CutJobResult result = runCutJob(runner, input, callbacks);
    // m_running is cleared before the dialogs below, so a close during the final message is
    // treated as closing an idle window.
    m_running = false;

    if (!result.refusal.isEmpty()) {
        Dialogs::message(this, result.refusal, Icon::Error, Buttons::Ok, Answer::Ok);
    } else if (result.stopped) {
        m_ui->LSt->setText(QStringLiteral("状态：已终止！"));
    } else {
        QString text = QStringLiteral("处理完毕！");
        if (result.piecesFailed > 0 || !result.problems.isEmpty()) {
            text += QStringLiteral("\r\n%1节分割失败，%2个配对无法分割。")
                        .arg(result.piecesFailed)
                        .arg(result.problems.size());
            // Problems come before failures, and only the first five are listed. Example: 2
            // problems and 7 failures show both problems and 3 failures.
            for (const QString &problem : (result.problems + result.failures).mid(0, 5))
                text += QStringLiteral("\r\n") + problem;
        }
        text += QStringLiteral("\r\n要打开输出目录吗？");
        if (Dialogs::message(this, text, Icon::Information, Buttons::YesNo, Answer::Yes) == Answer::Yes)
            platform::openFolder(m_host.outputFolder());
    }
    setCuttingLocks(false);
    m_host.setMainWindowVisible(true);
    // The naming scheme returns to row 2 after every job, whatever row had been chosen.
    m_ui->CmbName->setCurrentIndex(kDefaultNamingScheme);
    applyRunButtonRule();
    // A close asked for during the job runs from a zero-delay timer after this call returns, when
    // closeEvent sees m_running false.
    if (m_closeAfterJob) {
        m_closeAfterJob = false;
        QTimer::singleShot(0, this, &QWidget::close);
    }
}

void FPair::closeEvent(QCloseEvent *event)
{
    if (ui::quitRequested()) {
        // The program ends: no question; a running job stops first and the
        // window closes once it has ended.
        if (m_running) {
            m_stopRequested = true;
            m_closeAfterJob = true;
            // Ignoring the event keeps the window open; runCutting closes it through
            // m_closeAfterJob once the job returns.
            event->ignore();
            return;
        }
        m_host.pairWindowClosed();
        event->accept();
        return;
    }
    // While cutting, the window never closes here: Yes only requests the stop and a later close,
    // and No changes nothing.
    if (m_running) {
        // Closing while pieces are cut: only after the job has stopped cleanly.
        if (Dialogs::message(this, QStringLiteral("终止操作？"), Icon::Information, Buttons::YesNo, Answer::No)
            == Answer::Yes) {
            m_stopRequested = true;
            m_closeAfterJob = true;
        }
        event->ignore();
        return;
    }
    if (Dialogs::message(this, QStringLiteral("返回主界面？"), Icon::Information, Buttons::OkCancel, Answer::Ok)
        != Answer::Ok) {
        event->ignore();
        return;
    }
    m_host.pairWindowClosed();
    event->accept();
}

bool FPair::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_ui->List1->viewport()) {
        switch (event->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            auto *drag = static_cast<QDropEvent *>(event);
            // Any URL drag is accepted here; non-local and non-media files are filtered out only
            // at the drop.
            if (drag->mimeData()->hasUrls()) {
                drag->acceptProposedAction();
                return true;
            }
            break;
        }
        case QEvent::Drop: {
            auto *drop = static_cast<QDropEvent *>(event);
            QStringList paths;
            for (const QUrl &url : drop->mimeData()->urls()) {
                if (url.isLocalFile())
                    paths << url.toLocalFile();
            }
            drop->acceptProposedAction();
            addDroppedFiles(paths);
            // Returning true ends the event here, so the list does not handle the drop itself.
            return true;
        }
        case QEvent::MouseButtonRelease: {
            auto *mouse = static_cast<QMouseEvent *>(event);
            // A right-click release on a non-empty list offers to clear all media rows; the host's
            // pairs are untouched.
            if (mouse->button() == Qt::RightButton && m_ui->List1->count() > 0
                && Dialogs::message(this, QStringLiteral("清空列表？"), Icon::Exclamation, Buttons::OkCancel,
                                    Answer::Ok)
                       == Answer::Ok)
                m_ui->List1->clear();
            // After the list has handled the release (selection), re-apply the rules.
            QTimer::singleShot(0, this, [this] {
                applyPairButtonRule();
                m_ui->CmdDelAll->setEnabled(m_ui->List1->count() > 0);
            });
            // Breaking lets the release reach the list, so a left click still updates the
            // selection before the deferred rules run.
            break;
        }
        default:
            break;
        }
    } else if (watched == m_ui->LSubFold && event->type() == QEvent::MouseButtonDblClick) {
        chooseSubtitleFolder();
        return true;
    } else if (watched == m_ui->Label4 && event->type() == QEvent::MouseButtonRelease) {
        // A click on Label4 opens the host's output folder.
        platform::openFolder(m_host.outputFolder());
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace vtr
