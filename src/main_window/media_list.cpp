/*
 * Keeps the media grid MSF and three parallel lists (rows, status texts, status tool tips) in
 * step, with the lists holding the data and drawRow the only path that writes them into cells.
 * Files come from the open dialog, a folder scan or a caller, and addFiles hands their input paths
 * to a ProbePool, then runs a local event loop on a timer that turns finished probes into rows in
 * the original order. The dialog and scan entry points lock controls through HeldControls, show
 * the stop button, run the add, report, and then restore everything. The stop flag in appState is
 * shared with runs: requestStop sets it, the loops poll it, and the show/hide helpers clear it
 * only while no run is active. m_busy makes a second dialog add or scan beep instead of starting.
 */
#include "main_window/media_list.h"

#include "ui_fvantorclip.h"

#include "main_window/status_panel.h"
#include "shared/app_state.h"
#include "shared/dialog_filter.h"
#include "shared/media_probe.h"
#include "shared/probe_pool.h"
#include "shared/ui/dialogs.h"
#include "special_merge/special_merge_link.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QMouseEvent>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <optional>
#include <utility>

namespace vtr {

using ui::Answer;
using ui::Buttons;
using ui::Dialogs;
using ui::Icon;

namespace {

const QString kAddTitle =
    QStringLiteral("添加视频文件(一次性不宜加载几千个，有可能导出系统溢出，可分批添加或者自动加载模式)");
const QString kInTitle = QStringLiteral("指定输入目录：");
const QString kOutTitle = QStringLiteral("指定输出目录(Win7及以上操作系统，请勿指定只读目录Program Files(x86))：");

// Of each 50 ms tick at most about 20 ms go to drawing, so roughly 30 ms stay for input and
// painting.
constexpr int kAddTickMs = 50;     // rows, status text and bar follow the probes this often
constexpr int kBatchBudgetMs = 20; // at most about this long drawing rows per tick
constexpr int kRowChunk = 32;      // rows drawn between looks at the clock

// A file's row with what its probe found.
MediaRow rowWithFacts(const QString &path, const DurationAndSize &facts)
{
    return withProbeFacts(mediaRowForPath(path), facts);
}

// The controls a loop of the list disables while it adds files, given back
// as they were found: a run or the special merge may hold some of them
// locked already, and they stay so.
class HeldControls {
public:
    // Null pointers and widgets already held are skipped. The callers' lists overlap with
    // buttonFrame (CmdAdd, ChSub, CmdReadFiles). Without this check, the second entry would record
    // the widget as disabled by the first, and the destructor, restoring in order, would leave it
    // disabled.
    explicit HeldControls(const QList<QWidget *> &widgets)
    {
        for (QWidget *w : widgets) {
            if (!w || std::any_of(m_held.cbegin(), m_held.cend(), [w](const auto &h) { return h.first == w; }))
                continue;
            // Its own state, not the one its frame gives it.
            m_held.append({w, !w->testAttribute(Qt::WA_ForceDisabled)});
            w->setEnabled(false);
        }
    }
    // QPointer turns a widget deleted in the meantime into null, and that widget is then skipped.
    ~HeldControls()
    {
        for (const auto &[widget, wasEnabled] : m_held)
            if (widget)
                widget->setEnabled(wasEnabled);
    }
    // Not copyable, so each held state is given back exactly once.
    HeldControls(const HeldControls &) = delete;
    HeldControls &operator=(const HeldControls &) = delete;

private:
    QList<std::pair<QPointer<QWidget>, bool>> m_held;
};

} // namespace

// The filter sits on the viewport because mouse events reach the viewport, not the table. The
// bar's 0..100 range matches the percentage that addFromDialog writes.
MediaList::MediaList(QWidget &mainWindow, Ui::FVantorclip &main, StatusPanels &panels)
    : QObject(&mainWindow)
    , m_mainWindow(mainWindow)
    , m_main(main)
    , m_panels(panels)
{
    setObjectName(QStringLiteral("MediaList"));
    Ui::FVantorclip *ui = &m_main;
    connect(ui->CmdAdd, &QPushButton::clicked, this, &MediaList::addFromDialog);
    connect(ui->CmdReadFiles, &QPushButton::clicked, this, &MediaList::scanInputFolder);
    connect(ui->CmdIn, &QPushButton::clicked, this, &MediaList::chooseInputFolder);
    connect(ui->CmdOut, &QPushButton::clicked, this, &MediaList::chooseOutputFolder);
    connect(ui->CmdStop, &QPushButton::clicked, this, &MediaList::requestStop);
    connect(ui->MSF, &QTableWidget::cellClicked, this, &MediaList::gridClicked);
    ui->MSF->viewport()->installEventFilter(this);
    ui->PB->setRange(0, 100);
}

QTableWidget *MediaList::grid() const
{
    return m_main.MSF;
}

// The buttons that start another loop or change the folders; the stop button
// stays outside so that it can be reached.
QList<QWidget *> MediaList::buttonFrame() const
{
    Ui::FVantorclip *ui = &m_main;
    return {ui->CmdIn, ui->CmdOut, ui->CmdAdd, ui->CmdReadFiles, ui->ChSub, ui->CmdDo};
}

// A static empty row lets an out-of-range index still return a reference that stays valid.
const MediaRow &MediaList::row(int index) const
{
    static const MediaRow none;
    return index >= 0 && index < m_rows.size() ? m_rows.at(index) : none;
}

QString MediaList::status(int index) const
{
    return m_status.value(index);
}

// Unlike addFiles, this waits for the probe in place and emits no fileAdded; addFromDialog emits
// it itself.
int MediaList::addFile(const QString &path)
{
    // Duration and picture size from one probe of the file.
    return appendRow(rowWithFacts(path, GetDurationAndVideoSize(mediaRowForPath(path).inputPath())));
}

// All three lists grow before drawRow, which reads each of them at the new index.
int MediaList::appendRow(const MediaRow &row)
{
    const int index = rowCount();
    m_rows.append(row);
    m_status.append(QString());
    m_statusDetail.append(QString());
    grid()->insertRow(index);
    drawRow(index);
    return index;
}

// An empty list, or a stop already requested, adds nothing and starts no probes. Probe i belongs
// to paths.at(i), which is how a ready probe finds its path later.
void MediaList::addFiles(const QStringList &paths, const std::function<void(int added)> &afterBatch)
{
    const int n = static_cast<int>(paths.size());
    if (n == 0 || appState().stopFlag)
        return;
    // Probed in worker processes beside the program, in parallel.
    QStringList inputs;
    inputs.reserve(n);
    for (const QString &path : paths)
        inputs << mediaRowForPath(path).inputPath();
    ProbePool probes(ProbePool::installedWorkerProgram());
    probes.start(inputs);

    int added = 0;
    // The local loop keeps the window handling events, including the stop button, while this call
    // does not return until the add ends.
    QEventLoop loop;
    QTimer tick;
    tick.setInterval(kAddTickMs);
    const auto takeReady = [&] {
        if (appState().stopFlag) {
            loop.quit();
            return;
        }
        // requestStop's modal question runs its own event loop, so ticks keep firing. They add
        // nothing until it is answered, and a Yes then makes the next tick quit.
        if (m_askingStop)
            return;
        // The probed rows in order, drawn a chunk at a time until the tick's
        // time is used: a window that stays responsive however far the
        // probes are ahead.
        QElapsedTimer budget;
        budget.start();
        const int first = rowCount();
        QTableWidget *g = grid();
        while (added < n && budget.elapsed() < kBatchBudgetMs) {
            int end = added;
            // A batch only extends over a run of ready probes starting at added, which keeps the
            // order of paths. Example: added = 5, probes 5..9 ready, 10 not: rows 5..9 are drawn
            // and 11 waits even if it is done.
            while (end < n && end - added < kRowChunk && probes.isReady(end))
                ++end;
            if (end == added)
                break;
            // The grid grows once per chunk; drawRow then creates the missing cell items.
            g->setRowCount(rowCount() + (end - added));
            for (; added < end; ++added) {
                m_rows.append(rowWithFacts(paths.at(added), probes.facts(added)));
                m_status.append(QString());
                m_statusDetail.append(QString());
                drawRow(rowCount() - 1);
            }
        }
        // Only a tick that added rows scrolls and reports, calling afterBatch before fileAdded of
        // each new row.
        if (rowCount() > first) {
            showCurrentAndScroll(rowCount() - 1);
            afterBatch(added);
            for (int r = first; r < rowCount(); ++r)
                Q_EMIT fileAdded(r);
        }
        // After a stop, the rows already added stay in the list.
        if (added >= n || appState().stopFlag)
            loop.quit();
    };
    connect(&tick, &QTimer::timeout, &loop, takeReady);
    tick.start();
    loop.exec();
    // Workers still under way end now; their results are dropped.
    probes.stop();
}

// The one way a row reaches the grid.
void MediaList::drawRow(int index)
{
    // Missing items are created, which covers rows grown by setRowCount, and existing ones are
    // reused when setStatus redraws. A column without text gets an empty cell.
    QTableWidget *g = grid();
    const QStringList cells = gridCells(m_rows.at(index), m_status.at(index));
    for (int c = 0; c < kGridColumns; ++c) {
        QTableWidgetItem *item = g->item(index, c);
        if (!item) {
            item = new QTableWidgetItem;
            g->setItem(index, c, item);
        }
        item->setText(cells.value(c));
    }
    g->item(index, kColStatus)->setToolTip(m_statusDetail.at(index));
}

// An index out of range is ignored.
void MediaList::setStatus(int index, const QString &text, const QString &detail)
{
    if (index < 0 || index >= rowCount())
        return;
    m_status[index] = text;
    m_statusDetail[index] = detail;
    drawRow(index);
}

void MediaList::removeRow(int index)
{
    if (index < 0 || index >= rowCount())
        return;
    m_rows.removeAt(index);
    m_status.removeAt(index);
    m_statusDetail.removeAt(index);
    grid()->removeRow(index);
}

void MediaList::clear()
{
    m_rows.clear();
    m_status.clear();
    m_statusDetail.clear();
    grid()->setRowCount(0);
}

// From row 10 on, the grid scrolls so that the row ten above is at the top; row 25 puts row 15 at
// the top. Lower rows do not scroll.
void MediaList::showCurrentAndScroll(int row)
{
    QTableWidget *g = grid();
    g->setCurrentCell(row, 0);
    g->selectRow(row);
    if (row >= 10) {
        if (QTableWidgetItem *top = g->item(topRowForNewRow(row), 0))
            g->scrollToItem(top, QAbstractItemView::PositionAtTop);
    }
}

void MediaList::updateFileCount()
{
    m_panels.setText(3, fileCountText(rowCount()));
}

void MediaList::enableRunButton()
{
    m_main.CmdDo->setEnabled(rowCount() > 0);
}

void MediaList::previewWhenWanted()
{
    Ui::FVantorclip *ui = &m_main;
    // Emits only when rows exist and either the tick box is checked or the tab at index 4 is
    // current.
    if (rowCount() > 0 && (ui->ChSizeCut->isChecked() || ui->SSTab1->currentIndex() == 4))
        Q_EMIT previewRequested();
}

// One file is probed in place, without locking or a stop button. Several go through addFiles with
// the controls held and the stop button shown; progress is 100·k/n, so 3 of 12 gives 25.
void MediaList::addFromDialog()
{
    if (m_busy) {
        Dialogs::beep();
        return;
    }
    Ui::FVantorclip *ui = &m_main;
    AppState &app = appState();
    const QString filter = qtDialogFilter(addDialogFilterText(audioMergeModeActive(), app.mediaFilter));
    const QStringList files = Dialogs::openFiles(&m_mainWindow, kAddTitle, filter, QString());
    if (files.isEmpty())
        return;

    // Within a run the run's stop button and stop request are left as they
    // are: a stop asked for now ends this loop and the run.
    if (!m_runActive)
        app.stopFlag = false;
    m_panels.setText(4, QStringLiteral("状态：添加文件列表中..."));
    m_busy = true;
    const int before = rowCount();
    std::optional<HeldControls> held;
    if (files.size() == 1) {
        const int r = addFile(files.first());
        grid()->setCurrentCell(r, 0);
        updateFileCount();
        Q_EMIT fileAdded(r);
    } else {
        held.emplace(QList<QWidget *>{ui->Frame1, grid(), ui->CmdAdd} + buttonFrame());
        showStopButton();
        const int n = static_cast<int>(files.size());
        addFiles(files, [&](int k) {
            m_panels.setText(4, QStringLiteral("状态：文件添加中...%1/%2").arg(k).arg(n));
            ui->PB->setValue(100 * k / n);
            updateFileCount();
        });
    }

    previewWhenWanted();
    // Every chosen file a row, or how many are not.
    const int added = rowCount() - before;
    const int chosen = static_cast<int>(files.size());
    Dialogs::message(&m_mainWindow, filesAddedMessage(added, chosen), Icon::Information, Buttons::Ok, Answer::Ok);

    // The first row ends up current, whatever the batches scrolled to.
    if (rowCount() > 0) {
        grid()->setCurrentCell(0, 0);
        grid()->selectRow(0);
    }
    grid()->scrollToTop();
    m_panels.setText(4, filesAddedStatus(added, chosen));
    ui->PB->setValue(0);
    updateFileCount();
    // The held states must come back before enableRunButton. CmdDo is in buttonFrame, and
    // restoring it afterwards would undo the row-count rule.
    held.reset();
    hideStopButton();
    enableRunButton();
    m_busy = false;
}

// Unlike addFromDialog, this always holds the controls and reports completion, even when nothing
// was found or a stop ended it.
void MediaList::scanInputFolder()
{
    if (m_busy) {
        Dialogs::beep();
        return;
    }
    Ui::FVantorclip *ui = &m_main;
    m_busy = true;
    std::optional<HeldControls> held(
        std::in_place, QList<QWidget *>{ui->CmbType, grid(), ui->SSTab1, ui->ChSub, ui->CmdReadFiles} + buttonFrame());
    showStopButton();
    m_panels.setText(4, QStringLiteral("状态：加载文件列表中..."));

    scanFolder(ui->LInDir->text(), ui->ChSub->isChecked());

    previewWhenWanted();
    Dialogs::message(&m_mainWindow, QStringLiteral("目标文件加载完毕！"), Icon::Information, Buttons::Ok, Answer::Ok);

    if (rowCount() > 0) {
        grid()->setCurrentCell(0, 0);
        grid()->selectRow(0);
    }
    grid()->scrollToTop();
    m_panels.setText(4, QStringLiteral("状态：文件添加完毕！"));
    updateFileCount();
    held.reset();
    hideStopButton();
    enableRunButton();
    m_busy = false;
}

// Inside a run, both helpers leave the button and the flag to the run. Outside a run, each clears
// the flag, so a stop that ended one loop does not end the next.
void MediaList::showStopButton()
{
    if (m_runActive)
        return;
    m_main.CmdStop->setVisible(true);
    appState().stopFlag = false;
}

void MediaList::hideStopButton()
{
    if (m_runActive)
        return;
    m_main.CmdStop->setVisible(false);
    appState().stopFlag = false;
}

// The whole tree is walked before the first probe starts, and all the found files are added in one
// addFiles call.
void MediaList::scanFolder(const QString &folder, bool includeSubfolders)
{
    QSet<QString> visited;
    QStringList found;
    scanFolderOnce(folder, includeSubfolders, visited, found);
    // The progress shows the grid's total row count, not the number of files added by this scan.
    addFiles(found, [this](int) { showAddProgress(rowCount()); });
}

void MediaList::showAddProgress(int added)
{
    m_panels.setText(4, QStringLiteral("状态：文件添加中...") + QString::number(added));
    updateFileCount();
}

// The stop flag is polled on entry and between subfolders. canonicalFilePath is empty for a path
// that no longer exists. Order is depth first: a folder's own files, then each subfolder in
// case-insensitive name order with its whole subtree.
void MediaList::scanFolderOnce(const QString &folder, bool includeSubfolders, QSet<QString> &visited,
                               QStringList &found)
{
    if (appState().stopFlag || folder.isEmpty())
        return;
    const QFileInfo info(folder);
    if (!info.isDir())
        return;
    // A folder reached through a link (or a link loop) is listed only once.
    const QString canonical = info.canonicalFilePath();
    if (canonical.isEmpty() || visited.contains(canonical))
        return;
    visited.insert(canonical);

    found += folderFiles(folder);
    if (!includeSubfolders)
        return;
    const QFileInfoList subfolders =
        QDir(folder).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
    for (const QFileInfo &sub : subfolders) {
        if (appState().stopFlag)
            return;
        scanFolderOnce(sub.filePath(), true, visited, found);
    }
}

void MediaList::addFolderFiles(const QString &folder)
{
    addFiles(folderFiles(folder), [this](int) { showAddProgress(rowCount()); });
}

// The filter follows the audio merge mode. Only plain files are taken, as absolute paths, sorted
// by name ignoring case.
QStringList MediaList::folderFiles(const QString &folder) const
{
    const QString filter = scanFilterText(audioMergeModeActive(), appState().mediaFilter);
    const QDir dir(folder);
    if (!dir.exists())
        return {};
    QStringList found;
    const QFileInfoList files = dir.entryInfoList(QDir::Files, QDir::Name | QDir::IgnoreCase);
    for (const QFileInfo &file : files)
        if (fileMatchesFilter(file.fileName(), filter))
            found += dir.absoluteFilePath(file.fileName());
    return found;
}

// Empty on cancel. cleanPath drops a trailing slash and one is appended again, but the root stays
// a bare "/".
QString MediaList::pickFolder(const QString &title) const
{
    QString picked = Dialogs::folder(&m_mainWindow, title, QDir::rootPath());
    if (picked.isEmpty())
        return {};
    picked = QDir::cleanPath(picked);
    // A folder that is gone by now: the install folder instead.
    if (!QFileInfo(picked).isDir())
        return appState().installDir;
    if (!picked.endsWith(u'/'))
        picked += u'/';
    return picked;
}

void MediaList::chooseInputFolder()
{
    const QString folder = pickFolder(kInTitle);
    // The bare root is refused, leaving the field as it was.
    if (!folder.isEmpty() && folder != QLatin1String("/"))
        m_main.LInDir->setText(folder);
}

void MediaList::chooseOutputFolder()
{
    const QString folder = pickFolder(kOutTitle);
    if (!folder.isEmpty() && folder != QLatin1String("/"))
        m_main.LOutDir->setText(folder);
}

void MediaList::requestStop()
{
    // While the question is open, addFiles draws no rows. On No, the button and the flag stay as
    // they were.
    m_askingStop = true;
    const Answer answer =
        Dialogs::message(&m_mainWindow, QStringLiteral("终止操作？"), Icon::Information, Buttons::YesNo, Answer::Yes);
    m_askingStop = false;
    if (answer != Answer::Yes)
        return;
    m_main.CmdStop->setVisible(false);
    appState().stopFlag = true;
}

// The current row is read, not the clicked cell, and its input path is sent.
void MediaList::gridClicked()
{
    const int current = grid()->currentRow();
    if (rowCount() == 0 || current < 0)
        return;
    Q_EMIT subtitleVideoPicked(fullPath(current));
}

void MediaList::gridMouseUp(Qt::MouseButton button, Qt::KeyboardModifiers modifiers)
{
    if (button != Qt::RightButton || rowCount() == 0)
        return;
    // Any of Shift, Ctrl or Alt deletes the current row without asking; otherwise clearing needs
    // an explicit Ok, since Cancel is the default.
    if (modifiers & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier)) {
        const int current = grid()->currentRow();
        if (current >= 0)
            removeRow(current);
    } else if (Dialogs::message(&m_mainWindow, QStringLiteral("清空列表？"), Icon::Exclamation, Buttons::OkCancel,
                                Answer::Cancel)
               == Answer::Ok) {
        clear();
    }
    // Count and run button are refreshed on every right-button release, even after Cancel.
    updateFileCount();
    enableRunButton();
}

bool MediaList::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonRelease && watched == grid()->viewport()) {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        gridMouseUp(mouse->button(), mouse->modifiers());
    }
    // The base result is returned, so the grid still gets every event.
    return QObject::eventFilter(watched, event);
}

} // namespace vtr
