/*
 * Serves the pairing window as its PairHost, and turns each host call into one call on the main
 * window's lists, split page, output-folder controls, status bar or visibility. The constructor
 * fills the show and setRunEnabled entries of the shared pairing-window link with lambdas on this
 * object, and the destructor clears them again. The pairing window is created on demand and
 * deletes itself on close. That nulls the QPointer, so the next showing builds a new window.
 */
#include "main_window/pair_hand_over.h"

#include "ui_fvantorclip.h"
#include "ui_page_split.h"

#include "main_window/fvantorclip.h"
#include "main_window/match_lists.h"
#include "main_window/option_pages.h"
#include "main_window/page_split.h"
#include "main_window/pair_window_link.h"

#include <QGuiApplication>
#include <QListWidget>
#include <QScreen>

namespace vtr {

PairHandOver::PairHandOver(FVantorclip *window)
    : QObject(window)
    , m_window(window)
{
    PairWindowLink &link = pairWindowLink();
    link.show = [this] { return showPairWindow(); };
    // The flag is ignored; an open pairing window is told the paired list changed and reads it
    // itself.
    link.setRunEnabled = [this](bool) {
        if (m_pair)
            m_pair->pairedListChanged();
    };
}

PairHandOver::~PairHandOver()
{
    // The link must not outlive the window it points into.
    pairWindowLink() = {};
    // m_pair is null once the window has closed itself, and deleting null does nothing.
    delete m_pair;
}

bool PairHandOver::showPairWindow()
{
    // An open window is only brought to the front; both paths return true.
    if (m_pair) {
        m_pair->raise();
        return true;
    }
    m_pair = new FPair(*this);
    m_pair->setAttribute(Qt::WA_DeleteOnClose);
    m_pair->resize(680, 560);
    // Centred on the main window's screen, or on the primary screen when the window has none.
    if (const QScreen *screen = m_window->screen() ? m_window->screen() : QGuiApplication::primaryScreen())
        m_pair->move(screen->availableGeometry().center() - m_pair->rect().center());
    m_pair->show();
    return true;
}

QList<PairEntry> PairHandOver::pairs() const
{
    return m_window->matchLists()->pairs();
}

void PairHandOver::appendPair(const PairEntry &pair)
{
    m_window->matchLists()->appendPair(pair);
}

void PairHandOver::clearPairs()
{
    m_window->matchLists()->clearPairs();
}

void PairHandOver::selectPair(int row)
{
    m_window->pages()->split()->ui()->List2->setCurrentRow(row);
}

QString PairHandOver::outputFolder() const
{
    return m_window->ui()->LOutDir->text();
}

void PairHandOver::chooseOutputFolder()
{
    m_window->ui()->CmdOut->click();
}

void PairHandOver::setStatusPanel(int panel, const QString &text)
{
    m_window->setStatusPanel(panel, text);
}

void PairHandOver::setMainWindowVisible(bool visible)
{
    m_window->setVisible(visible);
}

void PairHandOver::pairWindowClosed()
{
    m_window->matchLists()->leavePairMode();
}

} // namespace vtr
