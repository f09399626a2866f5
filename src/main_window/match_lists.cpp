/*
 * Runs two lists of paths: the subtitle-job list (List1 on the subtitle page) with a video, a
 * subtitle, an audio path and a status per entry, and the paired list (List2 on the split page)
 * with a media path and a subtitle path. The paths live in item data roles, and showEntry rebuilds
 * an item's visible tab-separated text from them, so every data change must be followed by
 * showEntry. Double-clicks and mouse releases on both lists and on the video label come in through
 * eventFilter. The pair button enters pair mode, which locks controls, sets the shared pairMode
 * flag and hides the window, and leavePairMode undoes all three.
 */
#include "main_window/match_lists.h"

#include "ui_fvantorclip.h"
#include "ui_page_split.h"
#include "ui_page_subtitle.h"

#include "main_window/core/media_rows.h"
#include "main_window/side_lists.h"
#include "shared/app_state.h"
#include "shared/dialog_filter.h"
#include "shared/ui/dialogs.h"

#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>

namespace vtr {

using ui::Answer;
using ui::Buttons;
using ui::Dialogs;
using ui::Icon;

namespace {

// The roles start at Qt::UserRole so they never clash with the display text that showEntry writes.
enum Role { kFirstPath = Qt::UserRole, kSecondPath, kAudioPath, kStatus };

const QString kTab = QStringLiteral("\t");

} // namespace

MatchLists::MatchLists(QWidget &mainWindow, Ui::FVantorclip &main, Ui::PageSubtitle &subtitle, Ui::PageSplit &split,
                       SideLists &sides)
    : QObject(&mainWindow)
    , m_mainWindow(mainWindow)
    , m_main(main)
    , m_subtitle(subtitle)
    , m_split(split)
    , m_sides(sides)
{
    setObjectName(QStringLiteral("MatchLists"));
    // The label's first caption is kept so that clearing the video puts it back.
    m_videoCaption = subtitle.LSubVFile->text();
    connect(subtitle.CmdMatch, &QPushButton::clicked, this, &MatchLists::matchClicked);
    connect(split.CmdPair, &QPushButton::clicked, this, &MatchLists::pairClicked);
    subtitle.LSubVFile->installEventFilter(this);
    // A list view's mouse events go to its viewport, so the filter is installed there and not on
    // the list.
    list1()->viewport()->installEventFilter(this);
    list2()->viewport()->installEventFilter(this);

    // The paired list starts with a sample row that shows its form.
    appendPair({QStringLiteral("/Test/Test.mp4"), QStringLiteral("/字幕/Test.srt")});
}

QListWidget *MatchLists::list1() const
{
    return m_subtitle.List1;
}
QListWidget *MatchLists::list2() const
{
    return m_split.List2;
}

void MatchLists::showEntry(QListWidget *list, int row) const
{
    QListWidgetItem *item = list->item(row);
    if (!item)
        return;
    // For example, video "/a.mp4", subtitle "/b.srt" and audio "/c.wav" show as
    // "/a.mp4\t/b.srt\t/c.wav". Once a status is set, it replaces the audio path in the third
    // column.
    QString text = item->data(kFirstPath).toString() + kTab + item->data(kSecondPath).toString();
    if (list == list1()) {
        const QString status = item->data(kStatus).toString();
        text += kTab + (status.isEmpty() ? item->data(kAudioPath).toString() : status);
    }
    item->setText(text);
}

void MatchLists::updateMatchCount()
{
    QLabel *count = m_subtitle.LMatch;
    // The label's "tag" property holds its fixed caption, and the count is appended to it; with
    // three entries, a tag of "N:" gives "N:3".
    count->setText(count->property("tag").toString() + QString::number(list1()->count()));
}

void MatchLists::matchClicked()
{
    const QString subtitle = m_sides.selectedSubtitle();
    if (m_sides.subtitleFiles().isEmpty()) {
        Dialogs::message(&m_mainWindow, QStringLiteral("请先加载字幕文件列表！"), Icon::Error, Buttons::Ok, Answer::Ok);
        return;
    }
    // The video must be an existing file; a folder or a deleted file is refused.
    if (m_video.isEmpty() || !QFileInfo(m_video).isFile()) {
        Dialogs::message(&m_mainWindow, QStringLiteral("请先指定视频文件！"), Icon::Error, Buttons::Ok, Answer::Ok);
        return;
    }
    // The new entry has no status yet, so its third column shows the audio path.
    auto *item = new QListWidgetItem;
    item->setData(kFirstPath, m_video);
    item->setData(kSecondPath, subtitle);
    item->setData(kAudioPath, m_sides.selectedSubtitleAudio());
    list1()->addItem(item);
    showEntry(list1(), list1()->count() - 1);
    updateMatchCount();
}

void MatchLists::subtitleJobsDoubleClicked()
{
    // Without a selected row nothing is removed (and nothing cleared unasked).
    const int row = list1()->currentRow();
    // The current row can stay set after its selection is cleared, so the selection is checked
    // too.
    if (row < 0 || !list1()->currentItem()->isSelected())
        return;
    delete list1()->takeItem(row);
    updateMatchCount();
}

void MatchLists::subtitleJobsMouseUp(Qt::MouseButton button)
{
    if (button != Qt::RightButton || list1()->count() == 0)
        return;
    // Cancel is the default answer; only an explicit Ok clears the list.
    if (Dialogs::message(&m_mainWindow, QStringLiteral("清空列表？"), Icon::Information, Buttons::OkCancel,
                         Answer::Cancel)
        != Answer::Ok)
        return;
    list1()->clear();
    updateMatchCount();
}

void MatchLists::pickSubtitleVideo()
{
    // The dialog's filter is built from the application's media filter.
    const QString chosen =
        Dialogs::openFile(&m_mainWindow, QStringLiteral("指定视频文件"),
                          qtDialogFilter(addDialogFilterText(false, appState().mediaFilter)), QString());
    if (!chosen.isEmpty())
        setSubtitleVideo(chosen);
}

void MatchLists::setSubtitleVideo(const QString &path)
{
    m_video = path;
    QLabel *label = m_subtitle.LSubVFile;
    label->setText(path.isEmpty() ? m_videoCaption : path);
    label->setToolTip(path);
}

QList<SubtitleJobEntry> MatchLists::subtitleJobs() const
{
    QList<SubtitleJobEntry> entries;
    // The entries come in list order, and the status is empty for an entry that has not been run.
    for (int i = 0; i < list1()->count(); ++i) {
        const QListWidgetItem *item = list1()->item(i);
        entries.append({item->data(kFirstPath).toString(), item->data(kSecondPath).toString(),
                        item->data(kAudioPath).toString(), item->data(kStatus).toString()});
    }
    return entries;
}

int MatchLists::subtitleJobCount() const
{
    return list1()->count();
}

int MatchLists::selectedSubtitleJob() const
{
    const QListWidgetItem *item = list1()->currentItem();
    // A current item that is no longer selected counts as no selection.
    return item && item->isSelected() ? list1()->currentRow() : -1;
}

void MatchLists::selectSubtitleJob(int index)
{
    list1()->setCurrentRow(index);
    // The scroll happens only when the index names an existing item.
    if (QListWidgetItem *item = list1()->item(index))
        list1()->scrollToItem(item);
}

void MatchLists::setSubtitleJobStatus(int index, const QString &status, const QString &detail)
{
    QListWidgetItem *item = list1()->item(index);
    if (!item)
        return;
    item->setData(kStatus, status);
    // The detail goes only to the tooltip, while the status shows in the third column.
    item->setToolTip(detail);
    showEntry(list1(), index);
}

void MatchLists::pairClicked()
{
    // The controls are locked and the flag set before the pairing window is asked for, and both
    // are undone at once when no pairing window opens.
    setPairControlsEnabled(false);
    appState().pairMode = true;
    clearPairs();
    if (!m_showPairWindow || !m_showPairWindow()) {
        // No pairing window to go to: the main window stays usable.
        leavePairMode();
        return;
    }
    // The main window is hidden only after the pairing window has opened.
    m_mainWindow.hide();
}

void MatchLists::leavePairMode()
{
    setPairControlsEnabled(true);
    appState().pairMode = false;
    m_mainWindow.show();
}

// The controls that stay locked while the pairing window is open.
void MatchLists::setPairControlsEnabled(bool on)
{
    // These five controls are locked and unlocked together.
    const QList<QWidget *> controls = {m_main.CmbType, m_split.ChDivFrom, m_split.CmdPair, m_split.CmdSrc,
                                       m_main.SSTab1};
    for (QWidget *w : controls)
        w->setEnabled(on);
}

void MatchLists::updatePairRunButton()
{
    // The run button is touched only in pair mode and only when a callback is set; it is enabled
    // as soon as one pair exists.
    if (appState().pairMode && m_setPairRunEnabled)
        m_setPairRunEnabled(list2()->count() > 0);
}

void MatchLists::pairsDoubleClicked()
{
    const int row = list2()->currentRow();
    if (row >= 0 && list2()->currentItem()->isSelected())
        delete list2()->takeItem(row);
    // The run button is updated even when nothing was removed.
    updatePairRunButton();
}

void MatchLists::pairsMouseUp(Qt::MouseButton button)
{
    // The question is asked only for a right-button release on a list that has entries.
    if (button == Qt::RightButton && list2()->count() > 0
        && Dialogs::message(&m_mainWindow, QStringLiteral("清空已配对的列表？"), Icon::Information, Buttons::OkCancel,
                            Answer::Cancel)
               == Answer::Ok)
        list2()->clear();
    updatePairRunButton();
}

QList<PairEntry> MatchLists::pairs() const
{
    QList<PairEntry> entries;
    for (int i = 0; i < list2()->count(); ++i) {
        const QListWidgetItem *item = list2()->item(i);
        entries.append({item->data(kFirstPath).toString(), item->data(kSecondPath).toString()});
    }
    return entries;
}

void MatchLists::appendPair(const PairEntry &pair)
{
    auto *item = new QListWidgetItem;
    item->setData(kFirstPath, pair.media);
    item->setData(kSecondPath, pair.subtitle);
    list2()->addItem(item);
    // A pair has no audio or status, and showEntry shows only two columns for List2.
    showEntry(list2(), list2()->count() - 1);
}

void MatchLists::clearPairs()
{
    list2()->clear();
}

bool MatchLists::eventFilter(QObject *watched, QEvent *event)
{
    const bool dbl = event->type() == QEvent::MouseButtonDblClick;
    const bool up = event->type() == QEvent::MouseButtonRelease;
    // A double-click on the video label is consumed, so the label does nothing else with it.
    if (dbl && watched == m_subtitle.LSubVFile) {
        pickSubtitleVideo();
        return true;
    }
    if (dbl || up) {
        const Qt::MouseButton button = static_cast<QMouseEvent *>(event)->button();
        if (watched == list1()->viewport()) {
            if (dbl)
                subtitleJobsDoubleClicked();
            else
                subtitleJobsMouseUp(button);
        } else if (watched == list2()->viewport()) {
            if (dbl)
                pairsDoubleClicked();
            else
                pairsMouseUp(button);
        }
    }
    // The list events are passed on unchanged, so the lists still handle their own clicks and
    // selection.
    return QObject::eventFilter(watched, event);
}

} // namespace vtr
