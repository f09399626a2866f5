/*
 * Collects file paths for the side inputs of the fake-MTV, subtitle and watermark pages. Four
 * buttons fill combo-box lists through one shared loader, and five labels each hold one picked
 * path. Each list button builds a Loader with its list, dialog texts, the button to grey and an
 * optional acceptance test, and addFiles runs the dialog, filters the result, appends and selects
 * the first entry. Label paths live in m_paths by Pick slot, while m_captions keeps each label's
 * text as read at construction, so setPath with an empty path restores it. An event filter sends
 * right-button releases on the audio and lyrics buttons to list clearing, and double clicks on
 * three labels to pick.
 */
#include "main_window/side_lists.h"

#include "ui_fvantorclip.h"
#include "ui_page_fake_mtv.h"
#include "ui_page_subtitle.h"
#include "ui_page_watermark.h"

#include "main_window/status_panel.h"
#include "main_window/media_list.h"
#include "main_window/core/media_rows.h"
#include "job_runner/jobs/subtitle_burn_job.h"
#include "shared/app_state.h"
#include "shared/dialog_filter.h"
#include "shared/ui/dialogs.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>

#include <functional>

namespace vtr {

using ui::Answer;
using ui::Buttons;
using ui::Dialogs;
using ui::Icon;

namespace {

// Shared by the fake-MTV and subtitle audio loaders. The "caption|patterns" form goes through
// qtDialogFilter before it reaches a dialog.
const QString kAudioFilter = QStringLiteral("常用音频|*.mp3;*.mp2;*.wav;*.wma;*.m4a;*.aac;*.mid");
// The dialog title both audio loaders share.
const QString kAudioTitle =
    QStringLiteral("添加音频文件(一次性不宜加载几千个，有可能导出系统溢出，可分批添加或者自动加载模式)");
const QString kTextFilter = QStringLiteral("文本文件|*.txt");
const QString kPictureFilter = QStringLiteral("常用图片|*.png;*.bmp;*.jpg;*.jpeg;*.gif");

// The role addFiles stores each path under as item data, and entries and the selected-entry
// getters read it back. QComboBox::addItem puts its data argument under Qt::UserRole, so the two
// stay in step.
constexpr int kPathRole = Qt::UserRole;

// Index into m_paths and m_captions. It relies on Pick's enumerators running 0..4 in declaration
// order, so Watermark2 maps to 4, the last slot of the five-element arrays.
int slot(SideLists::Pick which)
{
    return static_cast<int>(which);
}

} // namespace

// One multi-file loader: its list, dialog, texts and the button it greys.
struct SideLists::Loader {
    QComboBox *list;
    QString filter;
    QString title;
    QString status;
    // Shown in a message only after a multi-file load; a single file is appended without it.
    QString done;
    // Disabled along with the other job controls during a multi-file load, then enabled again.
    QPushButton *lockButton;
    // The files the list takes; any file when empty. The others are named
    // in a message and left out.
    std::function<bool(const QString &)> accepts = {};
    // Builds the error text from the refused file names. It is called only when accepts is set and
    // at least one file fails it.
    std::function<QString(const QStringList &)> refusal = {};
};

// Parented to the main window, so it is deleted with that window. The captions are read from the
// labels here, so this must be constructed after the pages' UI is set up and before any setPath.
SideLists::SideLists(QWidget &mainWindow, Ui::FVantorclip &main, Ui::PageFakeMtv &fakeMtv, Ui::PageSubtitle &subtitle,
                     Ui::PageWatermark &watermark, MediaList &media, StatusPanels &panels)
    : QObject(&mainWindow)
    , m_mainWindow(mainWindow)
    , m_main(main)
    , m_fakeMtv(fakeMtv)
    , m_subtitle(subtitle)
    , m_watermark(watermark)
    , m_media(media)
    , m_panels(panels)
{
    setObjectName(QStringLiteral("SideLists"));
    Ui::PageFakeMtv *mtv = &m_fakeMtv;
    Ui::PageSubtitle *sub = &m_subtitle;
    connect(mtv->CmdAudios, &QPushButton::clicked, this, &SideLists::addAudios);
    connect(mtv->CmdLrc, &QPushButton::clicked, this, &SideLists::addLyrics);
    connect(sub->CmdSubAdd, &QPushButton::clicked, this, &SideLists::addSubtitles);
    connect(sub->CmdSubAu, &QPushButton::clicked, this, &SideLists::addSubtitleAudios);
    connect(mtv->CmdHead, &QPushButton::clicked, this, [this] { pick(Pick::Prefix); });
    connect(mtv->CmdEnd, &QPushButton::clicked, this, [this] { pick(Pick::Suffix); });
    // Only these two buttons get the filter; the subtitle list buttons have no clear gesture.
    for (QWidget *watched : {static_cast<QWidget *>(mtv->CmdAudios), static_cast<QWidget *>(mtv->CmdLrc)})
        watched->installEventFilter(this);
    // All five labels are filtered, but the filter acts only on double clicks of three of them;
    // Prefix and Suffix are picked through CmdHead and CmdEnd.
    for (Pick p : {Pick::Prefix, Pick::Suffix, Pick::LyricsFolder, Pick::Watermark1, Pick::Watermark2}) {
        m_captions[slot(p)] = label(p)->text();
        label(p)->installEventFilter(this);
    }
}

// The trailing return is reached only for a value outside the enum, and then gives the prefix
// label.
QLabel *SideLists::label(Pick which) const
{
    Ui::PageFakeMtv *mtv = &m_fakeMtv;
    Ui::PageWatermark *mark = &m_watermark;
    switch (which) {
    case Pick::Prefix:
        return mtv->LHead;
    case Pick::Suffix:
        return mtv->LEnd;
    case Pick::LyricsFolder:
        return mtv->LLRCFrom;
    case Pick::Watermark1:
        return mark->LSY1;
    case Pick::Watermark2:
        return mark->LSy2;
    }
    return mtv->LHead;
}

void SideLists::addAudios()
{
    Ui::PageFakeMtv *mtv = &m_fakeMtv;
    addFiles({mtv->CmbAudios, kAudioFilter, kAudioTitle, QStringLiteral("状态：添加音频文件列表中..."),
              QStringLiteral("音频添加完毕！"), mtv->CmdAudios});
}

void SideLists::addLyrics()
{
    Ui::PageFakeMtv *mtv = &m_fakeMtv;
    // The lyrics loader greys the audio button, as the audio loader does.
    addFiles(
        {mtv->CmbLRC, QStringLiteral("常用字幕(LRC)|*.lrc"),
         QStringLiteral("添加音频字幕文件列表(一次性不宜加载几千个，有可能导出系统溢出，可分批添加或者自动加载模式)"),
         QStringLiteral("状态：添加音频字幕文件列表中..."), QStringLiteral("音频字幕文件列表添加完毕！"),
         mtv->CmdAudios});
}

// The only loader with an acceptance test: isBurnableSubtitle decides each file and
// unburnableSubtitlesMessage words the refusal.
void SideLists::addSubtitles()
{
    Ui::PageSubtitle *sub = &m_subtitle;
    addFiles({sub->CmbSubFile, QStringLiteral("常用字幕(srt,ass,ssa)|*.srt;*.ass;*.ssa"),
              QStringLiteral("添加字幕文件列表(一次性不宜加载几千个，有可能导出系统溢出，可分批添加或者自动加载模式)"),
              QStringLiteral("状态：添加字幕文件列表中..."), QStringLiteral("字幕文件列表添加完毕！"), sub->CmdSubAdd,
              isBurnableSubtitle, unburnableSubtitlesMessage});
}

void SideLists::addSubtitleAudios()
{
    Ui::PageSubtitle *sub = &m_subtitle;
    addFiles({sub->CmbSubAu, kAudioFilter, kAudioTitle, QStringLiteral("状态：添加音频文件列表中..."),
              QStringLiteral("音频添加完毕！"), sub->CmdSubAu});
}

// An empty dialog result, or one where every file was refused, returns before the stop flag, the
// status panel or the list is touched.
void SideLists::addFiles(const Loader &loader)
{
    QStringList files = Dialogs::openFiles(&m_mainWindow, loader.title, qtDialogFilter(loader.filter), QString());
    if (loader.accepts) {
        // A name typed into the dialog passes its filter.
        QStringList refused;
        // This pass only collects names for the message; removeIf then calls accepts again on each
        // file. Example: a.srt, b.xyz, c.ass with b refused gives a message naming b.xyz and
        // leaves a.srt and c.ass.
        for (const QString &file : std::as_const(files)) {
            if (!loader.accepts(file))
                refused += QFileInfo(file).fileName();
        }
        if (!refused.isEmpty()) {
            files.removeIf([&loader](const QString &file) { return !loader.accepts(file); });
            Dialogs::message(&m_mainWindow, loader.refusal(refused), Icon::Error, Buttons::Ok, Answer::Ok);
        }
    }
    if (files.isEmpty())
        return;
    AppState &app = appState();
    app.stopFlag = false;
    // Panel 4 is the status panel; this text stays there after the load ends.
    m_panels.setText(4, loader.status);
    // Each entry's text, data (kPathRole) and tooltip are the same path.
    const auto append = [&loader](const QString &file) {
        loader.list->addItem(file, file);
        loader.list->setItemData(loader.list->count() - 1, file, Qt::ToolTipRole);
    };
    // A single file skips locking, the stop button and the done message.
    if (files.size() == 1) {
        append(files.first());
    } else {
        Ui::FVantorclip *ui = &m_main;
        // The media list's button frame, the job type box, the loader's button and the tab widget
        // are disabled, so no job or second load can start while processEvents runs the event loop
        // below.
        const QList<QWidget *> locked =
            m_media.buttonFrame() + QList<QWidget *>{ui->CmbType, loader.lockButton, ui->SSTab1};
        for (QWidget *w : locked)
            w->setEnabled(false);
        ui->CmdStop->setVisible(true);
        app.stopFlag = false;
        // processEvents after each append keeps the window repainting and lets the stop button's
        // click be handled. A break keeps the entries already appended, and the done message is
        // still shown after a stop.
        for (const QString &file : files) {
            append(file);
            QCoreApplication::processEvents();
            if (app.stopFlag)
                break;
        }
        Dialogs::message(&m_mainWindow, loader.done, Icon::Information, Buttons::Ok, Answer::Ok);
        ui->CmdStop->setVisible(false);
        for (QWidget *w : locked)
            w->setEnabled(true);
    }
    // Index 0 is selected even when earlier loads had already filled the list, so the selection
    // goes back to the top.
    loader.list->setCurrentIndex(0);
}

void SideLists::audiosMouseUp(Qt::MouseButton button, Qt::KeyboardModifiers modifiers)
{
    clearAsked(m_fakeMtv.CmbAudios, QStringLiteral("清空已加载音频文件列表？"), button, modifiers);
}

void SideLists::lyricsMouseUp(Qt::MouseButton button, Qt::KeyboardModifiers modifiers)
{
    clearAsked(m_fakeMtv.CmbLRC, QStringLiteral("清空已加载音频歌词文件列表？"), button, modifiers);
}

void SideLists::clearAsked(QComboBox *list, const QString &question, Qt::MouseButton button,
                           Qt::KeyboardModifiers modifiers)
{
    // Any one of Shift, Ctrl or Alt is enough.
    const bool held = modifiers & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    // An empty list asks nothing.
    if (button != Qt::RightButton || !held || list->count() == 0)
        return;
    // No is the default answer, so only an explicit Yes empties the list.
    if (Dialogs::message(&m_mainWindow, question, Icon::Exclamation, Buttons::YesNo, Answer::No) == Answer::Yes)
        list->clear();
}

void SideLists::pick(Pick which)
{
    QString chosen;
    switch (which) {
    case Pick::Prefix:
        chosen = Dialogs::openFile(&m_mainWindow, QStringLiteral("指定输出文件名前缀来源文本文件"),
                                   qtDialogFilter(kTextFilter), QString());
        break;
    case Pick::Suffix:
        chosen = Dialogs::openFile(&m_mainWindow, QStringLiteral("指定输出文件名后缀来源文本文件"),
                                   qtDialogFilter(kTextFilter), QString());
        break;
    case Pick::Watermark1:
        chosen = Dialogs::openFile(&m_mainWindow, QStringLiteral("指定水印1图片文件"), qtDialogFilter(kPictureFilter),
                                   QString());
        break;
    case Pick::Watermark2:
        chosen = Dialogs::openFile(&m_mainWindow, QStringLiteral("指定水印2图片文件"), qtDialogFilter(kPictureFilter),
                                   QString());
        break;
    case Pick::LyricsFolder:
        chosen = Dialogs::folder(&m_mainWindow, QStringLiteral("指定LRC歌词来源目录："), QString());
        // cleanPath drops a trailing slash, so exactly one '/' is appended afterwards:
        // "/music/lrc/" becomes "/music/lrc" and then "/music/lrc/" again. A root "/" already ends
        // with '/' and is left alone.
        if (!chosen.isEmpty()) {
            chosen = QDir::cleanPath(chosen);
            if (!chosen.endsWith(u'/'))
                chosen += u'/';
        }
        break;
    }
    // Cancel leaves chosen empty, so the stored path and the label keep their values.
    if (!chosen.isEmpty())
        setPath(which, chosen);
}

QString SideLists::path(Pick which) const
{
    return m_paths[slot(which)];
}

// The tooltip carries the path as well; an empty path clears the tooltip.
void SideLists::setPath(Pick which, const QString &path)
{
    m_paths[slot(which)] = path;
    QLabel *l = label(which);
    l->setText(path.isEmpty() ? m_captions[slot(which)] : path);
    l->setToolTip(path);
}

// Reads item data rather than item text, giving the paths as addFiles stored them, in list order.
QStringList SideLists::entries(const QComboBox *list)
{
    QStringList paths;
    for (int i = 0; i < list->count(); ++i)
        paths += list->itemData(i, kPathRole).toString();
    return paths;
}

QStringList SideLists::audioFiles() const
{
    return entries(m_fakeMtv.CmbAudios);
}
QStringList SideLists::lyricsFiles() const
{
    return entries(m_fakeMtv.CmbLRC);
}
QStringList SideLists::subtitleFiles() const
{
    return entries(m_subtitle.CmbSubFile);
}
QStringList SideLists::subtitleAudioFiles() const
{
    return entries(m_subtitle.CmbSubAu);
}

QString SideLists::selectedSubtitle() const
{
    // With no current entry, currentData is an invalid QVariant, so toString yields an empty
    // string.
    return m_subtitle.CmbSubFile->currentData(kPathRole).toString();
}

QString SideLists::selectedSubtitleAudio() const
{
    return m_subtitle.CmbSubAu->currentData(kPathRole).toString();
}

void SideLists::selectAudio(int index)
{
    m_fakeMtv.CmbAudios->setCurrentIndex(index);
}
void SideLists::selectLyrics(int index)
{
    m_fakeMtv.CmbLRC->setCurrentIndex(index);
}

// Release events on the two buttons are only observed and still passed on, so the buttons' own
// handling continues. A double click on one of the three labels is consumed once pick returns.
bool SideLists::eventFilter(QObject *watched, QEvent *event)
{
    Ui::PageFakeMtv *mtv = &m_fakeMtv;
    if (event->type() == QEvent::MouseButtonRelease) {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        if (watched == mtv->CmdAudios)
            audiosMouseUp(mouse->button(), mouse->modifiers());
        else if (watched == mtv->CmdLrc)
            lyricsMouseUp(mouse->button(), mouse->modifiers());
    } else if (event->type() == QEvent::MouseButtonDblClick) {
        for (Pick p : {Pick::LyricsFolder, Pick::Watermark1, Pick::Watermark2}) {
            if (watched == label(p)) {
                pick(p);
                return true;
            }
        }
    }
    return QObject::eventFilter(watched, event);
}

} // namespace vtr
