#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <array>

class QComboBox;
class QLabel;
class QPushButton;
class QWidget;

namespace Ui {
class FVantorclip;
class PageFakeMtv;
class PageSubtitle;
class PageWatermark;
} // namespace Ui

namespace vtr {

class MediaList;
class StatusPanels;

// The inputs that several job pages collect beside the media grid: the audio
// and lyrics lists and the keyword files and lyrics folder of the fake-MTV
// page, the subtitle and audio lists of the subtitle page, and the two
// watermark pictures. The handlers only gather paths; the jobs check them.
//
// A list entry is the path exactly as the dialog gave it (also kept as the
// entry's data); a label shows either its initial caption or the last path
// chosen for it, and the path itself is kept apart from the caption.
class SideLists : public QObject {
    Q_OBJECT
public:
    // The single-path labels.
    enum class Pick { Prefix, Suffix, LyricsFolder, Watermark1, Watermark2 };

    SideLists(QWidget &mainWindow, Ui::FVantorclip &main, Ui::PageFakeMtv &fakeMtv, Ui::PageSubtitle &subtitle,
              Ui::PageWatermark &watermark, MediaList &media, StatusPanels &panels);

    // The multi-file loaders: CmdAudios, CmdLrc, CmdSubAdd and CmdSubAu Click.
    // One chosen file is appended quietly; several lock the window's job
    // controls, show the stop button, append one by one (the stop button ends
    // the loop) and end with the loader's done message. Then the list's first
    // entry is selected.
    void addAudios();
    void addLyrics();
    void addSubtitles();
    void addSubtitleAudios();

    // Right button released on CmdAudios or CmdLrc with Shift, Ctrl or Alt
    // held: asks, then empties that button's list.
    void audiosMouseUp(Qt::MouseButton button, Qt::KeyboardModifiers modifiers);
    void lyricsMouseUp(Qt::MouseButton button, Qt::KeyboardModifiers modifiers);

    // CmdHead / CmdEnd Click, LSY1 / LSy2 / LLRCFrom DblClick: one file (a
    // folder for the lyrics folder) into its label; Cancel changes nothing.
    void pick(Pick which);

    QStringList audioFiles() const;
    QStringList lyricsFiles() const;
    QStringList subtitleFiles() const;
    QStringList subtitleAudioFiles() const;
    // The entry selected in a list (empty when none).
    QString selectedSubtitle() const;
    QString selectedSubtitleAudio() const;
    void selectAudio(int index);
    void selectLyrics(int index);

    // The path chosen for a label; empty while it shows its initial caption.
    // The lyrics folder ends with "/".
    QString path(Pick which) const;
    // Sets a label's path (the logo removal writes its colour block into
    // watermark picture 1); an empty path brings the initial caption back.
    void setPath(Pick which, const QString &path);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Loader;
    void addFiles(const Loader &loader);
    void clearAsked(QComboBox *list, const QString &question, Qt::MouseButton button, Qt::KeyboardModifiers modifiers);
    QLabel *label(Pick which) const;
    static QStringList entries(const QComboBox *list);

    QWidget &m_mainWindow;
    Ui::FVantorclip &m_main;
    Ui::PageFakeMtv &m_fakeMtv;
    Ui::PageSubtitle &m_subtitle;
    Ui::PageWatermark &m_watermark;
    MediaList &m_media;
    StatusPanels &m_panels;
    std::array<QString, 5> m_paths;    // by Pick
    std::array<QString, 5> m_captions; // the labels' initial captions, by Pick
};

} // namespace vtr
