/*
 * Adapts the main window to the MainWindowLink interface that the special-merge window calls: each
 * override reads or writes one main-window control, the media list or a status panel. The FAVMerge
 * window is created on the first showMergeWindow and tracked through a QPointer. m_open is set
 * when the window is shown and cleared by returnToMain, and runFromExecuteButton acts only while
 * it is set. returnToMain re-enables the size-cut box, the tabs and the job type box, empties the
 * list and unticks the special-merge box.
 */
#include "main_window/special_merge_link.h"

#include "ui_fvantorclip.h"

#include "main_window/core/media_rows.h"
#include "main_window/media_list.h"
#include "main_window/status_panel.h"
#include "platform/desktop/desktop_shell.h"
#include "shared/app_state.h"
#include "shared/dialog_filter.h"
#include "shared/ui/dialogs.h"
#include "special_merge/window/favmerge.h"

#include <QComboBox>
#include <QGuiApplication>
#include <QScreen>
#include <QTableWidget>

namespace vtr {

using ui::Answer;
using ui::Buttons;
using ui::Dialogs;
using ui::Icon;

namespace {
// selectRow scrolls so that the chosen row sits this many rows below the top of the grid, when
// that many rows exist above it.
constexpr int kRowsAboveCurrent = 15;
} // namespace

SpecialMergeLink::SpecialMergeLink(QWidget &window, Ui::FVantorclip &ui, MediaList &list, StatusPanels &panels)
    : QObject(&window)
    , m_window(window)
    , m_ui(ui)
    , m_list(list)
    , m_panels(panels)
{
    setObjectName(QStringLiteral("SpecialMergeLink"));
}

// FAVMerge is created without a parent, so it is deleted here. The QPointer yields null if the
// window was already destroyed, and deleting null does nothing.
SpecialMergeLink::~SpecialMergeLink()
{
    delete m_merge.data();
}

void SpecialMergeLink::copyBatch(bool on)
{
    if (m_merge)
        m_merge->setBatchCopy(on);
}

void SpecialMergeLink::showMergeWindow()
{
    // Created once and reused; load runs on every showing.
    if (!m_merge)
        m_merge = new FAVMerge(*this, nullptr);
    m_merge->load();
    m_open = true;
    m_merge->show();
    m_merge->activateWindow();
    // Its right edge at the screen's right edge; its top stays.
    const QRect screen = QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->availableGeometry()
                                                          : QRect(0, 0, 1600, 1000);
    // Example: an available width of 1920 pixels (right() is 1919) and a 600-pixel frame give x =
    // 1920 - 600 = 1320.
    m_merge->move(screen.right() + 1 - m_merge->frameGeometry().width(), m_merge->y());
}

bool SpecialMergeLink::runFromExecuteButton()
{
    // Reports "not stopped" when there is no window or it is not open.
    if (!m_merge || !m_open)
        return false;
    m_merge->hide();
    const bool stopped = m_merge->runMergeJob();
    // specialMergeMode is read after the job, so if the job ended the mode, the window stays
    // hidden.
    if (appState().specialMergeMode)
        m_merge->show();
    return stopped;
}

QList<MediaRow> SpecialMergeLink::rows() const
{
    return m_list.rows();
}

int SpecialMergeLink::currentRow() const
{
    return m_ui.MSF->currentRow();
}

bool SpecialMergeLink::batch() const
{
    return m_ui.ChBat->isChecked();
}

QString SpecialMergeLink::outputFolder() const
{
    return m_ui.LOutDir->text();
}

void SpecialMergeLink::chooseOutputFolder()
{
    // The picker itself, not CmdOut: a button clicked in code does nothing
    // while it is disabled.
    m_list.chooseOutputFolder();
}

void SpecialMergeLink::selectRow(int row)
{
    QTableWidget *grid = m_ui.MSF;
    // Rows outside the grid are ignored.
    if (row < 0 || row >= grid->rowCount())
        return;
    grid->setCurrentCell(row, 0);
    grid->selectRow(row);
    // Example: row 40 scrolls row 25 to the top, and any row below 15 scrolls row 0 to the top.
    grid->scrollTo(grid->model()->index(std::max(0, row - kRowsAboveCurrent), 0), QAbstractItemView::PositionAtTop);
}

void SpecialMergeLink::setStatusCell(int row, const QString &text, const QString &toolTip)
{
    // Rows outside the media list are ignored.
    if (row >= 0 && row < m_list.rowCount())
        m_list.setStatus(row, text, toolTip);
}

void SpecialMergeLink::setStatusPanel(const QString &text)
{
    m_panels.setText(4, text);
}

void SpecialMergeLink::setProgress(int percent)
{
    m_ui.PB->setValue(percent);
}

bool SpecialMergeLink::stopRequested() const
{
    // The stop button's question hides it; the row loop goes on only while it is shown.
    return m_ui.CmdStop->isHidden() || appState().stopFlag;
}

void SpecialMergeLink::selectClip(bool tailList, int index)
{
    if (!m_merge)
        return;
    m_merge->selectClip(tailList, index);
}

LowSpaceAnswer SpecialMergeLink::askLowSpace(const QString &message)
{
    // Yes is the default; Cancel, or any other answer, maps to Cancel.
    switch (Dialogs::message(&m_window, message, Icon::Exclamation, Buttons::YesNoCancel, Answer::Yes)) {
    case Answer::Yes:
        return LowSpaceAnswer::ChangeFolder;
    case Answer::No:
        return LowSpaceAnswer::FreeSpace;
    default:
        return LowSpaceAnswer::Cancel;
    }
}

void SpecialMergeLink::openFolder(const QString &folder)
{
    platform::openFolder(folder);
}

void SpecialMergeLink::clearMediaList()
{
    m_list.clear();
    // Panel 3 is the file count, reset here to match the emptied list.
    m_panels.setText(3, QStringLiteral("文件数：0"));
}

void SpecialMergeLink::setExecuteEnabled(bool enabled)
{
    m_ui.CmdDo->setEnabled(enabled);
}

QStringList SpecialMergeLink::pickFiles(const QString &title, const QString &filter)
{
    // The merge window, when it exists, parents the dialog so the dialog opens over it. The dialog
    // starts in the main window's output folder.
    return Dialogs::openFiles(m_merge ? static_cast<QWidget *>(m_merge.data()) : &m_window, title,
                              qtDialogFilter(filter), m_ui.LOutDir->text());
}

void SpecialMergeLink::setFileCountPanel(const QString &text)
{
    m_panels.setText(3, text);
}

void SpecialMergeLink::setMediaListEnabled(bool enabled)
{
    m_ui.MSF->setEnabled(enabled);
}

void SpecialMergeLink::setSubfolders(bool on)
{
    m_ui.ChSub->setChecked(on);
}

bool SpecialMergeLink::accelerate() const
{
    return m_ui.ChSpeed->isChecked();
}

AccelOptions SpecialMergeLink::accelOptions() const
{
    const QComboBox *list = m_ui.CmbAcc;
    const AccelOptions options = accelOptionsForEntry(list->currentText(), list->currentIndex());
    return options;
}

void SpecialMergeLink::returnToMain()
{
    Ui::FVantorclip *ui = &m_ui;
    appState().specialMergeMode = false;
    m_open = false;
    clearMediaList();
    ui->ChSizeCut->setEnabled(true);
    ui->SSTab1->setEnabled(true);
    ui->CmbType->setEnabled(true);
    // The blocker stops ChSpMerge from emitting signals while it is unticked, so handlers
    // connected to it do not run for this change.
    const QSignalBlocker block(ui->ChSpMerge);
    ui->ChSpMerge->setChecked(false);
}

} // namespace vtr
