#pragma once

#include "pairing/ui/fpair.h"
#include "pairing/ui/pair_main_link.h"

#include <QObject>
#include <QPointer>

namespace Ui {
class FVantorclip;
class PageSplit;
} // namespace Ui

class QWidget;

namespace vtr {

class MatchLists;
class MediaList;
class StatusPanels;

// The link between the main window and the pairing window: "配对入列表"
// (MatchLists) shows the pairing window through show(); each showing loads a
// fresh window. The pairing window works on the paired list, the output
// folder and the status bar through this host; its closing leaves the
// pairing mode.
class PairWindowLink : public QObject, public PairMainLink {
    Q_OBJECT
public:
    PairWindowLink(QWidget &mainWindow, Ui::FVantorclip &main, Ui::PageSplit &split, MatchLists &lists,
                   MediaList &media, StatusPanels &panels);
    ~PairWindowLink() override;

    FPair *pairWindow() const { return m_pair; }
    // Shows the pairing window modeless (loading it on first use).
    bool show();
    // The paired list changed: the pairing window's run button follows it
    // (it reads the list itself).
    void setRunEnabled(bool);

    // PairMainLink
    QList<PairEntry> pairs() const override;
    void appendPair(const PairEntry &pair) override;
    void clearPairs() override;
    void selectPair(int row) override;
    QString outputFolder() const override;
    void chooseOutputFolder() override;
    void setStatusPanel(int panel, const QString &text) override;
    void setMainWindowVisible(bool visible) override;
    void pairWindowClosed() override;

private:
    QWidget &m_mainWindow;
    Ui::FVantorclip &m_main;
    Ui::PageSplit &m_split;
    MatchLists &m_lists;
    MediaList &m_media; // its folder picker is CmdOut's
    StatusPanels &m_panels;
    QPointer<FPair> m_pair;
};

} // namespace vtr
