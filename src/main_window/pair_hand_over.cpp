#include "main_window/pair_hand_over.h"

#include "ui_fvantorclip.h"
#include "ui_page_split.h"

#include "main_window/fvantorclip.h"
#include "main_window/option_pages.h"
#include "main_window/page_split.h"
#include "pairing/ui/fpair.h"
#include "shared/app_state.h"

#include <QGuiApplication>
#include <QListWidget>
#include <QScreen>

namespace vtr {

namespace {
constexpr int kMediaRole = Qt::UserRole;
constexpr int kSubtitleRole = Qt::UserRole + 1;
} // namespace

PairHandOver::PairHandOver(FVantorclip *window)
    : QObject(window)
    , m_window(window)
{
    Ui::PageSplit *split = m_window->pages()->split()->ui();
    connect(split->CmdPair, &QPushButton::clicked, this, &PairHandOver::openPairWindow);
    // Whatever changes the paired list while the pairing window is open, its
    // run button follows the row count.
    const auto changed = [this] {
        if (appState().pairMode && m_pair)
            m_pair->pairedListChanged();
    };
    QAbstractItemModel *model = split->List2->model();
    connect(model, &QAbstractItemModel::rowsInserted, this, changed);
    connect(model, &QAbstractItemModel::rowsRemoved, this, changed);
    connect(model, &QAbstractItemModel::modelReset, this, changed);
}

QListWidget *PairHandOver::list() const { return m_window->pages()->split()->ui()->List2; }

PairEntry PairHandOver::entryOf(const QListWidget *list, int row)
{
    const QListWidgetItem *item = list->item(row);
    if (!item)
        return {};
    return {item->data(kMediaRole).toString(), item->data(kSubtitleRole).toString()};
}

QList<QWidget *> PairHandOver::lockedControls() const
{
    Ui::PageSplit *split = m_window->pages()->split()->ui();
    return {m_window->ui()->CmbType, split->ChDivFrom, split->CmdPair, split->CmdSrc, m_window->ui()->SSTab1};
}

// Locking remembers which controls were usable; unlocking gives back exactly
// those (a control that was off before stays off).
void PairHandOver::setLocked(bool locked)
{
    const QList<QWidget *> controls = lockedControls();
    if (locked) {
        m_wasEnabled.clear();
        for (QWidget *w : controls) {
            m_wasEnabled << w->isEnabled();
            w->setEnabled(false);
        }
        return;
    }
    for (qsizetype i = 0; i < controls.size(); ++i)
        controls.at(i)->setEnabled(i < m_wasEnabled.size() ? m_wasEnabled.at(i) : true);
}

void PairHandOver::openPairWindow()
{
    if (m_pair) {
        m_pair->raise();
        return;
    }
    setLocked(true);
    appState().pairMode = true;
    list()->clear();
    m_pair = new FPair(*this);
    m_pair->setAttribute(Qt::WA_DeleteOnClose);
    m_pair->resize(680, 560);
    if (const QScreen *screen = m_window->screen() ? m_window->screen() : QGuiApplication::primaryScreen())
        m_pair->move(screen->availableGeometry().center() - m_pair->rect().center());
    m_pair->show();
    m_window->hide();
}

QList<PairEntry> PairHandOver::pairs() const
{
    QList<PairEntry> out;
    for (int i = 0; i < list()->count(); ++i) {
        const PairEntry e = entryOf(list(), i);
        if (!e.mediaPath.isEmpty())
            out << e;
    }
    return out;
}

void PairHandOver::appendPair(const PairEntry &pair)
{
    auto *item = new QListWidgetItem(pair.text());
    item->setData(kMediaRole, pair.mediaPath);
    item->setData(kSubtitleRole, pair.subtitlePath);
    list()->addItem(item);
}

void PairHandOver::clearPairs() { list()->clear(); }

void PairHandOver::selectPair(int row) { list()->setCurrentRow(row); }

QString PairHandOver::outputFolder() const { return m_window->ui()->LOutDir->text(); }

void PairHandOver::chooseOutputFolder() { m_window->ui()->CmdOut->click(); }

void PairHandOver::setStatusPanel(int panel, const QString &text) { m_window->setStatusPanel(panel, text); }

void PairHandOver::setMainWindowVisible(bool visible) { m_window->setVisible(visible); }

void PairHandOver::pairWindowClosed()
{
    setLocked(false);
    appState().pairMode = false;
    m_window->show();
}

} // namespace vtr
