#pragma once

#include "pairing/ui/fpair.h"
#include "pairing/ui/pair_host.h"

#include <QObject>
#include <QPointer>

namespace vtr {

class FVantorclip;

// The main window's side of the pairing window: "配对入列表" (MatchLists)
// shows it through the pairing-window link; each showing loads a fresh
// window. The pairing window works on the paired list, the output folder and
// the status bar through this host; its closing leaves the pairing mode.
class PairHandOver : public QObject, public PairHost {
    Q_OBJECT
public:
    explicit PairHandOver(FVantorclip *window);
    ~PairHandOver() override;

    FPair *pairWindow() const { return m_pair; }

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
    bool showPairWindow();

    FVantorclip *m_window;
    QPointer<FPair> m_pair;
};

} // namespace vtr
