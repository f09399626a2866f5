#include "main_window/window_boxes.h"

#include "ui_fvantorclip.h"

#include "shared/app_state.h"
#include "shared/ui/dialogs.h"

#include <QEvent>
#include <QWidget>

namespace vtr {

using ui::Answer;
using ui::Buttons;
using ui::Dialogs;
using ui::Icon;

namespace {
constexpr double kTwipsPerPixel = 15.0; // at 96 dpi
const QString kSpeedWarning = QStringLiteral(
    "开启视频处理硬件加速功能，速度将加快2到10倍，但生成的视频文件将很大，请稍后再行使用专门的压缩功能单独处理！");
} // namespace

WindowBoxes::WindowBoxes(QWidget &window, Ui::FVantorclip &ui)
    : QObject(&window)
    , m_window(window)
    , m_ui(ui)
{
    connect(ui.ChSpeed, &QCheckBox::toggled, this, &WindowBoxes::onSpeedToggled);
    connect(ui.ChSpMerge, &QCheckBox::toggled, this, &WindowBoxes::onSpecialMergeToggled);
    connect(ui.ChBat, &QCheckBox::toggled, this, &WindowBoxes::onBatchToggled);
    // The special-merge box is one of the merge page's options, though it
    // stands in the top bar: it can be used exactly while the pages can. So
    // it cannot be ticked during a run or while the pairing window is open
    // (one of the two windows at a time), nor unticked while the
    // special-merge window is open: closing that window unticks it.
    ui.SSTab1->installEventFilter(this);
    ui.ChSpMerge->setEnabled(ui.SSTab1->isEnabled());
}

bool WindowBoxes::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_ui.SSTab1 && event->type() == QEvent::EnabledChange)
        m_ui.ChSpMerge->setEnabled(m_ui.SSTab1->isEnabled());
    return QObject::eventFilter(watched, event);
}

void WindowBoxes::onSpeedToggled(bool on)
{
    Ui::FVantorclip *ui = &m_ui;
    if (on && !m_speedWarned) {
        m_speedWarned = true;
        Dialogs::message(&m_window, kSpeedWarning, Icon::Exclamation, Buttons::Ok, Answer::Ok);
    }
    ui->CmbAcc->setEnabled(ui->ChSpeed->isChecked());
    const int best = appState().bestAccelIndex;
    if (best >= 0 && best < ui->CmbAcc->count())
        ui->CmbAcc->setCurrentIndex(best);
}

void WindowBoxes::onSpecialMergeToggled(bool on)
{
    // Unticking is the special-merge window's business when it closes; a
    // special merge already open keeps its list.
    if (on && !appState().specialMergeMode)
        enterSpecialMerge();
}

void WindowBoxes::enterSpecialMerge()
{
    Ui::FVantorclip *ui = &m_ui;
    ui->ChSizeCut->setChecked(false);
    ui->ChSizeCut->setEnabled(false);
    ui->SSTab1->setEnabled(false);
    ui->CmbType->setEnabled(false);
    appState().specialMergeMode = true;
    if (m_clearList)
        m_clearList();
    m_window.move(static_cast<int>(20 / kTwipsPerPixel), 0);
    if (m_showSpecialMerge)
        m_showSpecialMerge();
}

void WindowBoxes::onBatchToggled(bool on)
{
    if (appState().specialMergeMode && m_specialMergeBatch)
        m_specialMergeBatch(on);
}

} // namespace vtr
