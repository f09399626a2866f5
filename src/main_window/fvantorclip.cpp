#include "main_window/fvantorclip.h"

#include "ui_fvantorclip.h"
#include "ui_page_ad.h"
#include "ui_page_convert.h"
#include "ui_page_crop_trim.h"
#include "ui_page_fake_mtv.h"
#include "ui_page_merge.h"
#include "ui_page_split.h"
#include "ui_page_subtitle.h"
#include "ui_page_watermark.h"

#include "main_window/accel_test.h"
#include "main_window/execute_handler.h"
#include "main_window/font_preview.h"
#include "main_window/frame_preview.h"
#include "main_window/job_controls.h"
#include "main_window/page_common.h"
#include "main_window/page_convert.h"
#include "main_window/page_crop_trim.h"
#include "main_window/page_fake_mtv.h"
#include "main_window/page_merge.h"
#include "main_window/page_split.h"
#include "main_window/page_subtitle.h"
#include "main_window/page_watermark.h"
#include "main_window/pair_window_link.h"
#include "main_window/quit_on_request.h"
#include "main_window/window_boxes.h"
#include "main_window/special_merge_link.h"
#include "main_window/input_boxes.h"
#include "main_window/match_lists.h"
#include "main_window/media_list.h"
#include "main_window/option_pages.h"
#include "main_window/page_ad.h"
#include "main_window/side_lists.h"
#include "job_runner/tool_check.h"
#include "main_window/core/startup_rules.h"
#include "platform/paths.h"
#include "platform/process_list.h"
#include "platform/termination.h"
#include "shared/app_state.h"
#include "shared/process_control.h"
#include "shared/settings.h"
#include "shared/text_file.h"
#include "shared/ui/dialogs.h"
#include "shared/ui/quit_request.h"
#include "update/install_guard.h"
#include "update/install_swap.h"
#include "update/ui/download_with_progress.h"
#include "update/ui/update_button.h"
#include "update/version_check.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QFontDatabase>
#include <QEventLoop>
#include <QHeaderView>
#include <QThread>
#include <QTimer>

namespace vtr {

using ui::Answer;
using ui::Buttons;
using ui::Dialogs;
using ui::Icon;

namespace {
constexpr double kTwipsPerPixel = 15.0; // at 96 dpi
} // namespace

FVantorclip::FVantorclip(QWidget *parent)
    : QMainWindow(parent)
    , m_ui(std::make_unique<Ui::FVantorclip>())
{
    m_ui->setupUi(this);
    for (int i = 1; i <= 4; ++i) {
        auto *panel = new StatusPanel(StatusPanel::Width::FitText, this);
        panel->setObjectName(QStringLiteral("StbPanel%1").arg(i));
        m_ui->Stb->addWidget(panel, i == 4 ? 1 : 0);
        m_panels.setPanel(i, panel);
        if (i == 1)
            onDoubleClick(panel, &openHomePage);
    }
    m_ui->TV->setVisible(false);
    m_ui->CmdStop->setVisible(false);
    m_ui->MSF->setColumnCount(7);
    m_ui->MSF->verticalHeader()->setVisible(false);
    m_pages = new OptionPages(*this, *m_ui);
    Ui::PageSplit &split = *m_pages->split()->ui();
    Ui::PageSubtitle &subtitle = *m_pages->subtitle()->ui();
    Ui::PageFakeMtv &fakeMtv = *m_pages->fakeMtv()->ui();
    Ui::PageCropTrim &cropTrim = *m_pages->cropTrim()->ui();
    Ui::PageWatermark &watermark = *m_pages->watermark()->ui();
    m_mediaList = new MediaList(*this, *m_ui, m_panels);
    m_sideLists = new SideLists(*this, *m_ui, fakeMtv, subtitle, watermark, *m_mediaList, m_panels);
    m_matchLists = new MatchLists(*this, *m_ui, subtitle, split, *m_sideLists);
    connect(m_mediaList, &MediaList::subtitleVideoPicked, m_matchLists, &MatchLists::setSubtitleVideo);
    m_execute = new ExecuteHandler(ExecuteParts{*this, *m_ui, jobControls(), subtitle, cropTrim, watermark,
                                                *m_mediaList, *m_sideLists, *m_matchLists, m_panels});
    m_execute->setBeforeRun([this] { waitForAccelerationTest(); });
    m_specialMerge = new SpecialMergeLink(*this, *m_ui, *m_mediaList, m_panels);
    m_pairLink = new PairWindowLink(*this, *m_ui, split, *m_matchLists, *m_mediaList, m_panels);
    m_matchLists->setPairWindow([link = m_pairLink] { return link->show(); },
                                [link = m_pairLink](bool on) { link->setRunEnabled(on); });
    // A close asked for during a run (by the user or by a signal) comes back
    // here once the stopped run has ended; the question was already answered.
    connect(m_execute, &ExecuteHandler::quitAfterRun, this, [this] {
        m_askBeforeClose = false;
        close();
    });
    m_filters = new InputFilters(guardedInputBoxes(jobControls()), this);
    connectUpdateButton(this, m_ui->CmdUpdate);
    m_panels.setText(1, QStringLiteral("主页"));
    onDoubleClick(m_pages->ad()->ui()->LAd, &openSoftwareSite);
    connect(m_pages, &OptionPages::rangeCheckRequested, m_filters, &InputFilters::check);
    setupPreviewAndBoxes();
}

// The frame preview with its text label, the boxes outside the pages and
// the font previews.
void FVantorclip::setupPreviewAndBoxes()
{
    m_preview = new FramePreview(*this, *m_ui, *m_pages->watermark(), *m_pages->cropTrim(), m_panels);
    m_preview->setCurrentRowSource([this]() -> std::optional<MediaRow> {
        const int row = m_ui->MSF->currentRow();
        if (row < 0 || row >= m_mediaList->rowCount())
            return std::nullopt;
        return m_mediaList->row(row);
    });
    connect(m_ui->MSF, &QTableWidget::cellDoubleClicked, m_preview, &FramePreview::previewCurrentRow);
    connect(m_mediaList, &MediaList::previewRequested, m_preview, &FramePreview::previewCurrentRow);
    m_pages->setTextWatermarkLabel(m_preview->textLabel());

    m_boxes = new WindowBoxes(*this, *m_ui);
    m_boxes->setClearList([this] { m_mediaList->clear(); });
    // The special merge's link: the "特殊合并" box, the batch box and the
    // execute button hand over to it.
    m_boxes->setShowSpecialMergeWindow([this] { m_specialMerge->showMergeWindow(); });
    m_boxes->setSpecialMergeBatch([this](bool on) { m_specialMerge->copyBatch(on); });
    m_execute->setSpecialMergeRun([this] { return m_specialMerge->runFromExecuteButton(); });

    Ui::PageFakeMtv *mtv = m_pages->fakeMtv()->ui();
    PageWatermark *watermark = m_pages->watermark();
    const auto refresh = [this, mtv, watermark] { refreshFontPreview(*mtv, *watermark->ui(), m_preview->textLabel()); };
    connect(mtv->ChB, &QCheckBox::toggled, this, refresh);
    connect(mtv->ChI, &QCheckBox::toggled, this, refresh);
    connect(mtv->CmbFontname, &QComboBox::currentIndexChanged, this, refresh);
    connect(mtv->CmbFontsize, &QComboBox::currentIndexChanged, this, refresh);
    onClick(mtv->LColor, [mtv, refresh] {
        if (pickBoxColour(mtv->LColor))
            refresh();
    });
    connect(watermark, &PageWatermark::fontPreviewChanged, this, refresh);
    watermark->setSetupDownload([this] { return downloadSetupArchive(this); });
    // The setup archive was saved for reinstalling: the program ends.
    connect(watermark, &PageWatermark::endRequested, this, [this] {
        setAskBeforeClose(false);
        close();
    });
}

FVantorclip::~FVantorclip()
{
    if (m_accelThread) {
        m_accelCancel = true;
        m_accelThread->wait();
        delete m_accelThread;
    }
    // The helpers watch controls on every page (event filters) and reach
    // from one page into another. They go first, last made first, while the
    // window and its pages are whole: controls still send events while they
    // are destroyed (a label resets its cursor), and none may reach a helper
    // whose pages are gone.
    QObject *const helpers[] = {m_boxes,   m_preview,    m_filters,   m_pairLink, m_specialMerge,
                                m_execute, m_matchLists, m_sideLists, m_mediaList};
    for (QObject *helper : helpers)
        delete helper;
}

void FVantorclip::setStatusPanel(int panel, const QString &text)
{
    m_panels.setText(panel, text);
}

QString FVantorclip::statusPanel(int panel) const
{
    return m_panels.text(panel);
}

JobControls FVantorclip::jobControls() const
{
    return JobControls{*m_ui,
                       *m_pages->split()->ui(),
                       *m_pages->fakeMtv()->ui(),
                       *m_pages->merge()->ui(),
                       *m_pages->cropTrim()->ui(),
                       *m_pages->watermark()->ui(),
                       *m_pages->convert()->ui(),
                       *m_sideLists};
}

void FVantorclip::quitOnTerminationRequest()
{
    platform::onTerminationRequest(this, [this] { quitWithoutQuestions(); });
}

void FVantorclip::quitWithoutQuestions()
{
    setAskBeforeClose(false);
    closeWhenIdle(*this, *m_execute, *m_pairLink);
}

bool FVantorclip::load()
{
    AppState &app = appState();
    app.installDir = platform::installDir();
    app.downloadBaseUrl = settings::downloadBaseUrl();
    // An update cut off inside its swap is made whole before anything reads
    // the install folder; an updater still inside its swap is waited for.
    const auto updaterBusy = [] {
        Dialogs::message(nullptr, updateStillRunningText(), Icon::Exclamation, Buttons::Ok, Answer::Ok);
        return false;
    };
    switch (settleInterruptedUpdate(app.installDir, m_updateLockWaitMs)) {
    case UpdateGuard::UpdaterBusy:
        return updaterBusy();
    case UpdateGuard::Unsettled:
        Dialogs::message(nullptr, unsettledUpdateText(app.installDir, app.downloadBaseUrl), Icon::Error, Buttons::Ok,
                         Answer::Ok);
        return false;
    case UpdateGuard::JournalNotSetAside:
        Dialogs::message(nullptr, journalNotSetAsideText(app.installDir), Icon::Error, Buttons::Ok, Answer::Ok);
        return false;
    case UpdateGuard::JournalSetAside:
        Dialogs::message(nullptr, journalSetAsideText(app.installDir), Icon::Exclamation, Buttons::Ok, Answer::Ok);
        break;
    case UpdateGuard::LeftoverStuck:
        Dialogs::message(nullptr, stuckLeftoverText(app.installDir), Icon::Exclamation, Buttons::Ok, Answer::Ok);
        break;
    case UpdateGuard::Clear:
        break;
    }

    if (refuseSecondCopy())
        return false;
    // The acceleration test runs the tool in the work folder, so the folder
    // is fixed (and checked) first.
    if (!fixFolders()) {
        m_refusedStartStatus = 1;
        return false;
    }
    // A stored choice is restored now; the test itself runs after the
    // first paint, with the accelerator boxes disabled until it ends.
    if (settings::accelerate()) {
        settleAcceleration(m_ui->ChSpeed, m_ui->CmbAcc, accelStepConfig());
    } else {
        m_accelTestPending = true;
        m_ui->ChSpeed->setEnabled(false);
        m_ui->CmbAcc->setEnabled(false);
    }

    // A media tool left over from an earlier run.
    KillProcessByName(kToolExe);

    app.assTemplate = ReadTextFile(app.installDir + QStringLiteral("/VtrAssTemplate.dll"), QStringLiteral("UTF-8"));
    app.mediaFilter = mediaFilterText();
    fixTempFolder();
    m_ui->LOutDir->setText(app.workDir);
    writeGridHeader();
    // A leftover updater of this install, unless it is inside its swap (then
    // it is waited for; an updater that took the lock since the first wait
    // and is still inside its swap ends the start as the first wait does).
    if (m_beforeSecondUpdateWait)
        m_beforeSecondUpdateWait();
    if (!endLeftoverUpdater(app.installDir, m_updateLockWaitMs))
        return updaterBusy();
    m_ui->LInDir->setText(app.installDir);
    m_pages->applyStartupDefaults();
    return true;
}

void FVantorclip::finishStartup()
{
    if (m_startupFinished)
        return;
    m_startupFinished = true;
    m_pages->layOutAllPages();
    copyToolFiles();
    fillFontLists();
    startAccelerationTest();
    checkVersion();
}

void FVantorclip::paintEvent(QPaintEvent *event)
{
    QMainWindow::paintEvent(event);
    if (m_painted)
        return;
    m_painted = true;
    Q_EMIT firstPainted();
    // Queued: the painted window reaches the screen first.
    QTimer::singleShot(0, this, &FVantorclip::finishStartup);
}

void FVantorclip::startAccelerationTest()
{
    if (!m_accelTestPending)
        return;
    m_accelTestPending = false;
    AccelStepConfig config = accelStepConfig();
    config.cancel = &m_accelCancel;
    auto runs = std::make_shared<std::optional<QList<AccelTestRun>>>();
    m_accelThread = QThread::create([config, runs] { *runs = runAccelTests(config); });
    connect(m_accelThread, &QThread::finished, this, [this, runs] {
        AccelStepResult result;
        applyAccelTests(m_ui->ChSpeed, m_ui->CmbAcc, *runs, result);
        m_accelThread->deleteLater();
        m_accelThread = nullptr;
        Q_EMIT accelerationSettled();
    });
    m_accelThread->start();
}

void FVantorclip::waitForAccelerationTest()
{
    if (!m_accelThread)
        return;
    QEventLoop loop;
    connect(this, &FVantorclip::accelerationSettled, &loop, &QEventLoop::quit);
    loop.exec();
}

bool FVantorclip::refuseSecondCopy()
{
    const QString own = platform::programFileName();
    const qint64 self = QCoreApplication::applicationPid();
    const std::optional<platform::ProcessEntry> first = platform::firstProcess([&](const platform::ProcessEntry &p) {
        return p.pid != self && p.exeName.compare(own, Qt::CaseInsensitive) == 0;
    });
    if (!first)
        return false;
    const qint64 other = first->pid;
    const Answer a = Dialogs::message(nullptr, QStringLiteral("禁止重复运行！\r\n要强制终止正在运行的程序吗？"),
                                      Icon::Error, Buttons::OkCancel, Answer::Ok);
    // The running copy is ended, never this one: it ends by itself right after.
    if (a == Answer::Ok)
        platform::terminateProcess(other);
    return true;
}

bool FVantorclip::fixFolders()
{
    AppState &app = appState();
    app.desktopDir = platform::desktopDir();
    app.programFilesDir = platform::programFilesDir();
    app.hasProgramData = true; // Linux always has a place for it (see the platform notes)
    const QString workDir = workDirFor(app.installDir, platform::programDataDir(), app.hasProgramData);
    // The tool is run from this folder: one that another user can write to
    // (or has put there) could hand us their program to run.
    const platform::FolderCheck check = platform::makePrivateDir(workDir);
    if (check != platform::FolderCheck::Private) {
        Dialogs::message(nullptr, workFolderRefusedText(workDir, check), Icon::Error, Buttons::Ok, Answer::Ok);
        return false;
    }
    app.workDir = workDir;
    return true;
}

void FVantorclip::fixTempFolder()
{
    AppState &app = appState();
    app.tempDrive = platform::bestTempFolder();
    if (app.tempDrive.isEmpty())
        return;
    const QString dir = privateTempFolder(app.tempDrive, platform::currentUserId());
    const platform::FolderCheck check = platform::makePrivateDir(dir);
    if (check == platform::FolderCheck::Private)
        app.tempDir = dir;
    else
        Dialogs::message(nullptr, tempFolderRefusedText(dir, check), Icon::Error, Buttons::Ok, Answer::Ok);
}

void FVantorclip::checkVersion()
{
    const AppState &app = appState();
    if (checkForNewVersion(app.downloadBaseUrl, app.workDir, m_ui->TV->text())) {
        m_ui->CmdUpdate->setEnabled(true);
        m_ui->CmdUpdate->setStyleSheet(QStringLiteral("background-color: rgb(0, 255, 0);"));
    }
}

void FVantorclip::copyToolFiles()
{
    // A copy that fails is skipped (an older copy stays); an identical copy
    // from an earlier start is kept.
    const AppState &app = appState();
    refreshToolCopies(app.installDir, app.workDir);
}

void FVantorclip::writeGridHeader()
{
    QTableWidget *grid = m_ui->MSF;
    grid->setColumnCount(7);
    grid->setHorizontalHeaderLabels(gridHeader());
    const QList<int> twips = gridColumnTwips();
    // No caption and no short value is cut: a column is at least as wide as
    // its caption and its widest usual value, and the status column takes
    // the rest of the grid.
    const QStringList widestValues{
        {}, QStringLiteral("webm"), {}, QStringLiteral("7680"), QStringLiteral("4320"), QStringLiteral("86400"), {}};
    constexpr int kCellMargin = 12;
    QHeaderView *header = grid->horizontalHeader();
    for (int c = 0; c < twips.size(); ++c) {
        int width = std::max(static_cast<int>(twips[c] / kTwipsPerPixel), header->sectionSizeHint(c));
        if (c < widestValues.size() && !widestValues[c].isEmpty())
            width = std::max(width, grid->fontMetrics().horizontalAdvance(widestValues[c]) + kCellMargin);
        grid->setColumnWidth(c, width);
    }
    header->setStretchLastSection(true);
}

void FVantorclip::fillFontLists()
{
    const QStringList all = QFontDatabase::families();
    const QStringList chinese = QFontDatabase::families(QFontDatabase::SimplifiedChinese);
    vtr::fillFontLists(*m_pages->fakeMtv()->ui(), *m_pages->watermark()->ui(), fontListNames(all, chinese));
}

void FVantorclip::closeEvent(QCloseEvent *event)
{
    if (m_askBeforeClose
        && Dialogs::message(this, QStringLiteral("关闭程序？"), Icon::Information, Buttons::OkCancel, Answer::Cancel)
               != Answer::Ok) {
        event->ignore();
        return;
    }
    // The user asked to quit: nothing asks any more (a job's end question,
    // the other windows' "返回主界面？" as they close), and the program ends.
    ui::requestQuit();
    if (m_execute && m_execute->running()) {
        // The job stops as with the stop button (its tool runs end, partial
        // outputs go); the end of the run closes the window again.
        event->ignore();
        m_execute->stopAndQuit();
        return;
    }
    event->accept();
    QCoreApplication::quit();
}

} // namespace vtr
