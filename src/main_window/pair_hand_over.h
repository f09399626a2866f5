#pragma once

#include "pairing/ui/fpair.h"
#include "pairing/ui/pair_host.h"

#include <QObject>
#include <QPointer>

class QListWidget;
class QWidget;

namespace vtr {

class FVantorclip;

// The main window's side of the pairing window: "配对入列表" locks the job
// controls, sets PairMode, empties the paired list, opens the pairing window
// and hides the main window; closing the pairing window undoes all but the
// list. The paired list keeps each pair's two paths as item data; its text
// (media, TAB, subtitle) is only what is shown.
class PairHandOver : public QObject, public PairHost {
    Q_OBJECT
public:
    explicit PairHandOver(FVantorclip *window);

    void openPairWindow(); // CmdPair Click
    FPair *pairWindow() const { return m_pair; }

    static PairEntry entryOf(const QListWidget *list, int row);

    // PairHost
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
    QListWidget *list() const;
    QList<QWidget *> lockedControls() const;
    void setLocked(bool locked);

    FVantorclip *m_window;
    QPointer<FPair> m_pair;
    QList<bool> m_wasEnabled;
};

} // namespace vtr
