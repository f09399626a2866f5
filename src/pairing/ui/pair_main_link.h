#pragma once

#include "pairing/pairing.h"

#include <QList>
#include <QString>

namespace vtr {

// The pairing window's link to the main window, what it uses of it: the paired list, the
// output folder, the status bar, and the main window's visibility and locks.
class PairMainLink {
public:
    virtual ~PairMainLink() = default;

    // The paired list (List2).
    virtual QList<PairEntry> pairs() const = 0;
    virtual void appendPair(const PairEntry &pair) = 0;
    virtual void clearPairs() = 0;
    virtual void selectPair(int row) = 0;

    virtual QString outputFolder() const = 0;                        // LOutDir
    virtual void chooseOutputFolder() = 0;                           // the main window's "输出目录(&O)..."
    virtual void setStatusPanel(int panel, const QString &text) = 0; // Stb panels 3 and 4
    virtual void setMainWindowVisible(bool visible) = 0;
    // The pairing window has closed: unlock the job controls, clear PairMode,
    // show the main window.
    virtual void pairWindowClosed() = 0;
};

} // namespace vtr
