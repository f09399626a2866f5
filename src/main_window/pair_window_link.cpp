/*
 * Serves the pairing window as its PairMainLink. It holds references to the main window, its form,
 * the split page, the match lists, the media list and the status panels, all of which must outlive
 * it, and is parented to the main window. show creates the pairing window on demand with
 * delete-on-close, so the QPointer clears when it closes and the next call builds a fresh one.
 * Each host call is a single forward to the matching part.
 */
#include "main_window/pair_window_link.h"

#include "ui_fvantorclip.h"
#include "ui_page_split.h"

#include "main_window/match_lists.h"
#include "main_window/media_list.h"
#include "main_window/status_panel.h"

#include <QGuiApplication>
#include <QListWidget>
#include <QScreen>

namespace vtr {

PairWindowLink::PairWindowLink(QWidget &mainWindow, Ui::FVantorclip &main, Ui::PageSplit &split, MatchLists &lists,
                               MediaList &media, StatusPanels &panels)
    : QObject(&mainWindow)
    , m_mainWindow(mainWindow)
    , m_main(main)
    , m_split(split)
    , m_lists(lists)
    , m_media(media)
    , m_panels(panels)
{
}

PairWindowLink::~PairWindowLink()
{
    // Null once the pairing window has closed itself; deleting null does nothing.
    delete m_pair;
}

bool PairWindowLink::show()
{
    // An open window is only raised; both paths return true.
    if (m_pair) {
        m_pair->raise();
        return true;
    }
    m_pair = new FPair(*this);
    m_pair->setAttribute(Qt::WA_DeleteOnClose);
    m_pair->resize(680, 560);
    // Centred on the main window's screen, falling back to the primary screen.
    if (const QScreen *screen = m_mainWindow.screen() ? m_mainWindow.screen() : QGuiApplication::primaryScreen())
        m_pair->move(screen->availableGeometry().center() - m_pair->rect().center());
    m_pair->show();
    return true;
}

void PairWindowLink::setRunEnabled(bool)
{
    // Does nothing while no pairing window is open.
    if (m_pair)
        m_pair->pairedListChanged();
}

QList<PairEntry> PairWindowLink::pairs() const
{
    return m_lists.pairs();
}

void PairWindowLink::appendPair(const PairEntry &pair)
{
    m_lists.appendPair(pair);
}

void PairWindowLink::clearPairs()
{
    m_lists.clearPairs();
}

void PairWindowLink::selectPair(int row)
{
    m_split.List2->setCurrentRow(row);
}

QString PairWindowLink::outputFolder() const
{
    return m_main.LOutDir->text();
}

void PairWindowLink::chooseOutputFolder()
{
    // The picker itself, not CmdOut: a button clicked in code does nothing
    // while it is disabled.
    m_media.chooseOutputFolder();
}

void PairWindowLink::setStatusPanel(int panel, const QString &text)
{
    m_panels.setText(panel, text);
}

void PairWindowLink::setMainWindowVisible(bool visible)
{
    m_mainWindow.setVisible(visible);
}

void PairWindowLink::pairWindowClosed()
{
    m_lists.leavePairMode();
}

} // namespace vtr
