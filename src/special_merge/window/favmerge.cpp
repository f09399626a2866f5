/*
 * Runs the special-merge window: its controls are filled from the mode and option tables and wired
 * to handlers that keep related boxes consistent. Every change of mode goes through
 * applyModeSetup, which empties the main window's media list and both ad lists and enables
 * controls from the mode's ModeSetup. The ad (head) and tail paths live in m_heads and m_ends in
 * the same order as their combos. runMergeJob checks the lists and temp folder, asks the mode's
 * questions, snapshots the controls into SpecialMergeOptions and hands them to a SpecialMergeJob.
 * m_busy, m_running and m_closeAsked defer a close until an add or a run has ended; a running
 * merge is stopped through appState().stopFlag.
 */
#include "special_merge/window/favmerge.h"

#include "job_runner/job_runner.h"
#include "shared/app_state.h"
#include "shared/numbers.h"
#include "shared/ui/dialogs.h"
#include "shared/ui/quit_request.h"
#include "special_merge/merge_options.h"
#include "special_merge/special_merge_link.h"
#include "special_merge/window/main_window_link.h"
#include "ui_favmerge.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QAbstractItemView>
#include <QComboBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QSpinBox>
#include <QTimer>

namespace vtr {

using ui::Answer;
using ui::Buttons;
using ui::Dialogs;
using ui::Icon;

namespace {

// Builds the 121 entries "0" to "120"; load fills both limit lists with them, so an index equals
// its seconds value and index 0 reads as no limit in optionsFromControls.
QStringList secondsItems()
{
    QStringList items;
    for (int i = 0; i <= 120; ++i)
        items += QString::number(i);
    return items;
}

} // namespace

FAVMerge::FAVMerge(MainWindowLink &side, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::WindowStaysOnTopHint | Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint)
    , m_side(side)
    , m_ui(std::make_unique<Ui::FAVMerge>())
{
    // Without a primary screen the size stays 0 x 0 until setScreenSize; validateSize passes these
    // values to validatedOutputSize.
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        m_screenWidth = screen->size().width();
        m_screenHeight = screen->size().height();
    }
    // setupUi must create the widgets before connectControls wires them; because the lists are
    // filled before the connections exist, their first index change does not yet run
    // applyModeSetup.
    setupControls();
    connectControls();
}

// Defined here because the unique_ptr needs Ui::FAVMerge complete, while the header only
// forward-declares it.
FAVMerge::~FAVMerge() = default;

void FAVMerge::setScreenSize(int width, int height)
{
    m_screenWidth = width;
    m_screenHeight = height;
}

void FAVMerge::setBatchCopy(bool on)
{
    m_ui->ChBat->setChecked(on);
}

// The chosen index becomes headIndex or endIndex in optionsFromControls, where it indexes m_heads
// or m_ends.
void FAVMerge::selectClip(bool tailList, int index)
{
    QComboBox *list = tailList ? m_ui->CmbEnds : m_ui->CmbHeads;
    if (index >= 0 && index < list->count())
        list->setCurrentIndex(index);
}

// Uses the same mergeModeAt mapping as setSpecialMergeModePosition, so this window and
// specialMergeMode agree once applyModeSetup has published the position.
MergeMode FAVMerge::mode() const
{
    return mergeModeAt(m_ui->CmbOps->currentIndex());
}

void FAVMerge::setupControls()
{
    m_ui->setupUi(this);
    Ui::FAVMerge &u = *m_ui;
    // The lists that come from the mode and option tables.
    u.CmbOps->addItems(mergeModeCaptions());
    // The mode texts are long: the list shows what fits and opens wide.
    u.CmbOps->view()->setMinimumWidth(u.CmbOps->view()->sizeHintForColumn(0));
    u.CmbOutConvType->addItems(videoOutputTypes());
    u.CmbConvAudio->addItems(audioOutputTypes());
    u.CmbSize->addItems(outputSizeItems());

    // Parented to the window so Qt deletes it with the window; each one-second tick rewrites the
    // elapsed label.
    m_timer1 = new QTimer(this);
    m_timer1->setObjectName(QStringLiteral("Timer1"));
    m_timer1->setInterval(1000);

    // Key filters: digits and Backspace (and "×" in the size box); other keys beep.
    for (QWidget *w :
         {static_cast<QWidget *>(u.TPos0), static_cast<QWidget *>(u.TPos1), static_cast<QWidget *>(u.TStep),
          static_cast<QWidget *>(u.TBits), static_cast<QWidget *>(u.TBitRate), static_cast<QWidget *>(u.TAuBitrate),
          static_cast<QWidget *>(u.TAudioFPS), static_cast<QWidget *>(u.TAudioVol2),
          static_cast<QWidget *>(u.CmbSize->lineEdit())})
        w->installEventFilter(this);
}

// Only presses that produce text are checked, and Backspace, Tab, Return and Enter pass although
// they carry control text. A press is swallowed (beep, returns true so the box never sees it) when
// any character is not a digit, with U+00D7 also let through in the size box's edit. For example
// "1280×720" can be typed in the size box, while typing "a" in TBits beeps and leaves the text as
// it was.
bool FAVMerge::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        const QString text = key->text();
        if (!text.isEmpty() && key->key() != Qt::Key_Backspace && key->key() != Qt::Key_Tab
            && key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) {
            bool allowed = true;
            for (const QChar c : text)
                allowed = allowed && (c.isDigit() || (watched == m_ui->CmbSize->lineEdit() && c == QChar(0x00D7)));
            if (!allowed) {
                Dialogs::beep();
                return true;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

// QCheckBox emits toggled only on an actual change, so setting a box to the state it already has
// runs no handler.
void FAVMerge::setChecked(QCheckBox *box, bool on)
{
    box->setChecked(on);
}

void FAVMerge::connectControls()
{
    Ui::FAVMerge &u = *m_ui;
    // Every change of mode position, including load's reset to 0, resets the whole window through
    // applyModeSetup.
    connect(u.CmbOps, &QComboBox::currentIndexChanged, this, [this] { applyModeSetup(); });
    connect(u.CmdAdds, &QPushButton::clicked, this, [this] { addToList(false); });
    connect(u.CmdAdds2, &QPushButton::clicked, this, [this] { addToList(true); });
    connect(u.CmdClear1, &QPushButton::clicked, this, [this] { clearList(false); });
    connect(u.CmdClear2, &QPushButton::clicked, this, [this] { clearList(true); });
    connect(u.CmdDo, &QPushButton::clicked, this, &FAVMerge::runMergeJob);
    connect(u.CmdShut, &QPushButton::clicked, this, &QWidget::close);
    connect(u.ChSub, &QCheckBox::toggled, this, [this](bool on) { m_side.setSubfolders(on); });
    connect(m_timer1, &QTimer::timeout, this,
            [this] { m_ui->LProg->setText(elapsedCaption(m_jobStart, QDateTime::currentDateTime())); });
    // The six option boxes share one handler, which tells them apart by pointer.
    for (QCheckBox *box : {u.ChSetBit, u.ChBitRate, u.ChAuBitRate, u.ChAuFPSBit, u.ChAuVol2, u.ChSize})
        connect(box, &QCheckBox::toggled, this, [this, box] { onValueBoxClicked(box); });
    connect(u.ChKeepBit, &QCheckBox::toggled, this, [this] { onKeepBitClicked(); });
    connect(u.ChNoConv, &QCheckBox::toggled, this, [](bool on) {
        if (on)
            Dialogs::beep();
    });
    // The three position boxes share onPositionClicked, which keeps at most one of them ticked.
    for (QCheckBox *box : {u.ChHead, u.ChEnd, u.ChHE})
        connect(box, &QCheckBox::toggled, this, [this, box] { onPositionClicked(box); });
    connect(u.ChPercent, &QCheckBox::toggled, this, [this] { onPercentClicked(); });
    connect(u.TPos0, &QLineEdit::editingFinished, this, [this] { onPositionEdited(true); });
    connect(u.TPos1, &QLineEdit::editingFinished, this, [this] { onPositionEdited(false); });
    // Runs on every keystroke, so the step box follows the limit while it is typed, not only when
    // the edit is left.
    connect(u.TPos1, &QLineEdit::textChanged, this, [this] { followLimit(); });
    // The validated step is pushed into UpDStep; its valueChanged writes the number back into
    // TStep, and that ends there because setText does not emit editingFinished.
    connect(u.TStep, &QLineEdit::editingFinished, this, [this] {
        validateBox(m_ui->TStep);
        m_ui->UpDStep->setValue(m_ui->TStep->text().toInt());
    });
    connect(u.UpDStep, &QSpinBox::valueChanged, this, [this](int v) { m_ui->TStep->setText(QString::number(v)); });
    // The spin boxes drive TQ and TComp one way; optionsFromControls reads the text boxes.
    connect(u.UpDown1, &QSpinBox::valueChanged, this, [this](int v) { m_ui->TQ->setText(QString::number(v)); });
    connect(u.UpDComp, &QSpinBox::valueChanged, this, [this](int v) { m_ui->TComp->setText(QString::number(v)); });
    connect(u.CmbComp, &QComboBox::currentIndexChanged, this, [this] { onCompChanged(); });
    for (QLineEdit *box : {u.TBits, u.TBitRate, u.TAuBitrate, u.TAudioFPS, u.TAudioVol2})
        connect(box, &QLineEdit::editingFinished, this, [this, box] { validateBox(box); });
    connect(u.CmbSize->lineEdit(), &QLineEdit::editingFinished, this, [this] { validateSize(); });
}

void FAVMerge::load()
{
    // Blocked until load returns, so clearing and refilling the limit lists emits no index
    // changes.
    const QSignalBlocker blockHead(m_ui->CmbHeadL);
    const QSignalBlocker blockEnd(m_ui->CmbEndL);
    m_ui->CmbHeadL->clear();
    m_ui->CmbEndL->clear();
    m_ui->CmbHeadL->addItems(secondsItems());
    m_ui->CmbEndL->addItems(secondsItems());
    appState().stopFlag = false;
    // setCurrentIndex(0) emits only when the index actually moves, so a list already at 0 gets
    // applyModeSetup called directly; either way it runs once.
    if (m_ui->CmbOps->currentIndex() == 0)
        applyModeSetup();
    else
        m_ui->CmbOps->setCurrentIndex(0);
    m_ui->CmbSize->setCurrentIndex(0);
    m_ui->CmbOutConvType->setCurrentIndex(0);
    m_ui->CmbConvAudio->setCurrentIndex(0);
    // Runs after applyModeSetup, so compression index 1 replaces the mode's compressIndex at load;
    // the direct onCompChanged covers an index that was already 1, where no signal fires.
    m_ui->CmbComp->setCurrentIndex(1);
    onCompChanged();
}

void FAVMerge::applyModeSetup()
{
    Ui::FAVMerge &u = *m_ui;
    const MergeMode m = mode();
    // Published first so that specialMergeMode already gives the new mode while the main window's
    // list is cleared below.
    setSpecialMergeModePosition(u.CmbOps->currentIndex());
    m_side.clearMediaList();
    m_side.setExecuteEnabled(false);
    u.CmbHeads->clear();
    u.CmbEnds->clear();
    m_heads.clear();
    m_ends.clear();
    u.CmdAdds->setEnabled(true);
    // Both lists were just emptied, so neither clear button has anything to clear.
    u.CmdClear1->setEnabled(false);
    u.CmdClear2->setEnabled(false);
    u.CmdAdds2->setEnabled(false);
    // Unticking through setChecked runs each box's handler, so the edits, size list and
    // insert-point lock they govern are reset too. The enables those handlers leave are
    // overwritten below from ModeSetup.
    for (QCheckBox *box : {u.ChHE, u.ChHead, u.ChEnd, u.ChVer, u.ChCopy, u.ChSetBit, u.ChSize, u.ChBitRate, u.ChKeepBit,
                           u.ChAuFPSBit, u.ChAuBitRate, u.ChAuVol2, u.ChPercent})
        setChecked(box, false);
    u.TPos0->setText(QStringLiteral("0"));
    u.TPos1->setText(QStringLiteral("0"));
    u.TStep->setText(QStringLiteral("0"));
    u.UpDStep->setValue(0);
    u.UpDown1->setValue(0);
    u.TQ->setText(QStringLiteral("0"));
    // TAuBitrate holds the sample rate and TAudioFPS the kbps, as optionsFromControls reads them.
    u.TAuBitrate->setText(QStringLiteral("44100"));
    u.TAudioFPS->setText(QStringLiteral("192"));
    u.UpDComp->setValue(18);
    u.TComp->setText(QStringLiteral("18"));

    const ModeSetup s = modeSetup(m);
    u.CmbHeads->setEnabled(s.headListEnabled);
    u.CmdAdds->setEnabled(s.headListEnabled);
    // Ticking ChHE runs onPositionClicked, which locks the insert point and enables the tail list;
    // the lines below then overwrite those enables from ModeSetup, so this order must stay.
    setChecked(u.ChHE, s.headsAndTails);
    u.CmbEnds->setEnabled(s.tailListEnabled);
    u.CmdAdds2->setEnabled(s.tailListEnabled);
    u.ChHead->setEnabled(s.positionBoxesEnabled);
    u.ChEnd->setEnabled(s.positionBoxesEnabled);
    for (QWidget *w :
         {static_cast<QWidget *>(u.TPos0), static_cast<QWidget *>(u.TPos1), static_cast<QWidget *>(u.ChPercent),
          static_cast<QWidget *>(u.TStep), static_cast<QWidget *>(u.UpDStep)})
        w->setEnabled(s.insertPointEnabled);
    for (QWidget *w :
         {static_cast<QWidget *>(u.ChSetBit), static_cast<QWidget *>(u.ChSize), static_cast<QWidget *>(u.CmbComp),
          static_cast<QWidget *>(u.ChKeepBit), static_cast<QWidget *>(u.UpDown1)})
        w->setEnabled(s.videoOptionsEnabled);
    // The direct onCompChanged keeps the compression edits right even when the index did not
    // change and no signal fired.
    u.CmbComp->setCurrentIndex(s.compressIndex);
    onCompChanged();
    // A ticked volume box runs onValueBoxClicked, which resets TAudioVol2 and enables it.
    setChecked(u.ChAuVol2, s.volumeTicked);
    // Only one type list shows; optionsFromControls picks outExt from the same audioTypes flag.
    u.CmbConvAudio->setVisible(s.audioTypes);
    u.CmbOutConvType->setVisible(!s.audioTypes);
    // Only ChHE can be ticked at this point, since the other two were unticked above and not
    // re-ticked.
    const bool anyPosition = u.ChHE->isChecked() || u.ChHead->isChecked() || u.ChEnd->isChecked();
    u.CmbHeadL->setEnabled(anyPosition);
    u.CmbEndL->setEnabled(anyPosition);
    u.CmbHeadL->setCurrentIndex(0);
    u.CmbEndL->setCurrentIndex(0);
}

void FAVMerge::onValueBoxClicked(QCheckBox *box)
{
    Ui::FAVMerge &u = *m_ui;
    const bool on = box->isChecked();
    // Both ticking and unticking reset the size to the first entry; only the enabled state follows
    // the tick.
    if (box == u.ChSize) {
        u.CmbSize->setCurrentIndex(0);
        u.CmbSize->setEditText(outputSizeItems().first());
        u.CmbSize->setEnabled(on);
        return;
    }
    QLineEdit *edit = nullptr;
    MergeValueBox kind = MergeValueBox::Bits;
    if (box == u.ChSetBit) {
        edit = u.TBits;
        kind = MergeValueBox::Bits;
        // Set and keep bitrate exclude each other; unticking ChKeepBit runs onKeepBitClicked,
        // which leaves ChSetBit enabled.
        if (on)
            setChecked(u.ChKeepBit, false);
    } else if (box == u.ChBitRate) {
        edit = u.TBitRate;
        kind = MergeValueBox::BitRate;
    } else if (box == u.ChAuBitRate) {
        edit = u.TAuBitrate;
        kind = MergeValueBox::AudioRate;
    } else if (box == u.ChAuFPSBit) {
        edit = u.TAudioFPS;
        kind = MergeValueBox::AudioKbps;
    } else {
        edit = u.TAudioVol2;
        kind = MergeValueBox::Volume;
    }
    // The edit is refilled on both tick and untick, so an unticked box never keeps an old value.
    edit->setText(resetValue(kind));
    edit->setEnabled(on);
}

void FAVMerge::onKeepBitClicked()
{
    // Unticking ChSetBit runs its handler, which resets TBits and disables it before the box
    // itself is disabled.
    if (m_ui->ChKeepBit->isChecked()) {
        setChecked(m_ui->ChSetBit, false);
        m_ui->ChSetBit->setEnabled(false);
    } else {
        m_ui->ChSetBit->setEnabled(true);
    }
}

// The texts are zeroed and percent unticked whether locking or unlocking. Unticking percent runs
// onPercentClicked and followLimit while TPos1 is still enabled; the enabling loop runs last and
// overrides what they set for the step box.
void FAVMerge::lockInsertPoint(bool locked)
{
    Ui::FAVMerge &u = *m_ui;
    u.TPos0->setText(QStringLiteral("0"));
    u.TPos1->setText(QStringLiteral("0"));
    u.TStep->setText(QStringLiteral("0"));
    setChecked(u.ChPercent, false);
    for (QWidget *w :
         {static_cast<QWidget *>(u.TPos0), static_cast<QWidget *>(u.TPos1), static_cast<QWidget *>(u.ChPercent),
          static_cast<QWidget *>(u.TStep), static_cast<QWidget *>(u.UpDStep)})
        w->setEnabled(!locked);
}

// The three boxes act as radio buttons that may all be off. Ticking ChHead while ChEnd is ticked
// unticks ChEnd, whose handler sees ChHead still ticked and so leaves the insert point locked;
// only unticking the last ticked box unlocks it. Any change resets both limit lists to 0, meaning
// no limit.
void FAVMerge::onPositionClicked(QCheckBox *box)
{
    Ui::FAVMerge &u = *m_ui;
    const QList<QCheckBox *> family{u.ChHead, u.ChEnd, u.ChHE};
    if (box->isChecked()) {
        for (QCheckBox *other : family) {
            if (other != box)
                setChecked(other, false);
        }
        lockInsertPoint(true);
    } else {
        bool otherTicked = false;
        for (QCheckBox *other : family)
            otherTicked = otherTicked || (other != box && other->isChecked());
        if (!otherTicked)
            lockInsertPoint(false);
    }
    const bool any = u.ChHead->isChecked() || u.ChEnd->isChecked() || u.ChHE->isChecked();
    u.CmbHeadL->setEnabled(any);
    u.CmbEndL->setEnabled(any);
    u.CmbHeadL->setCurrentIndex(0);
    u.CmbEndL->setCurrentIndex(0);
    // Only heads-and-tails uses the tail list, so its combo and add button follow ChHE.
    if (box == u.ChHE) {
        u.CmbEnds->setEnabled(u.ChHE->isChecked());
        u.CmdAdds2->setEnabled(u.ChHE->isChecked());
    }
}

void FAVMerge::onPercentClicked()
{
    Ui::FAVMerge &u = *m_ui;
    // Percent mode starts at the range 0 to 20 with no step; the TPos1 text change runs
    // followLimit, which returns early because percent is ticked.
    if (u.ChPercent->isChecked()) {
        u.TPos0->setText(QStringLiteral("0"));
        u.TPos1->setText(QStringLiteral("20"));
        u.TStep->setText(QStringLiteral("0"));
        u.TStep->setEnabled(false);
        u.UpDStep->setEnabled(false);
    } else {
        u.TPos0->setText(QStringLiteral("0"));
        u.TPos1->setText(QStringLiteral("0"));
        // With the limit back at 0 this disables the step box.
        followLimit();
    }
}

// The step is usable only outside percent mode, while the position boxes are enabled and the
// limit's leading number is above 0.
void FAVMerge::followLimit()
{
    if (m_ui->ChPercent->isChecked() || !m_ui->TPos1->isEnabled())
        return;
    const bool on = leadingNumber(m_ui->TPos1->text()) > 0;
    m_ui->TStep->setEnabled(on);
    m_ui->UpDStep->setEnabled(on);
}

void FAVMerge::onPositionEdited(bool start)
{
    // Only the edited box is validated; keepStartBelowLimit is told which side was edited and may
    // change either number, so both are written back.
    validateBox(start ? m_ui->TPos0 : m_ui->TPos1);
    const InsertRange r = keepStartBelowLimit({static_cast<qint64>(leadingNumber(m_ui->TPos0->text())),
                                               static_cast<qint64>(leadingNumber(m_ui->TPos1->text()))},
                                              start);
    m_ui->TPos0->setText(QString::number(r.start));
    m_ui->TPos1->setText(QString::number(r.limit));
    followLimit();
}

void FAVMerge::onCompChanged()
{
    // Index 0 disables the compression value; load's index 1 enables it.
    const bool on = m_ui->CmbComp->currentIndex() != 0;
    m_ui->TComp->setEnabled(on);
    m_ui->UpDComp->setEnabled(on);
}

void FAVMerge::validateBox(QLineEdit *box)
{
    Ui::FAVMerge &u = *m_ui;
    MergeValueBox kind = MergeValueBox::Bits;
    if (box == u.TBits)
        kind = MergeValueBox::Bits;
    else if (box == u.TBitRate)
        kind = MergeValueBox::BitRate;
    else if (box == u.TAuBitrate)
        kind = MergeValueBox::AudioRate;
    else if (box == u.TAudioFPS)
        kind = MergeValueBox::AudioKbps;
    else if (box == u.TAudioVol2)
        kind = MergeValueBox::Volume;
    else if (box == u.TStep)
        kind = MergeValueBox::Step;
    else
        kind = u.ChPercent->isChecked() ? MergeValueBox::PercentPosition : MergeValueBox::Position;
    // The corrected number replaces the text, so the box always ends holding a plain number.
    box->setText(QString::number(validatedValue(kind, box->text())));
}

void FAVMerge::validateSize()
{
    // The screen size feeds the check of entries given relative to the current resolution.
    const SizeCheck check = validatedOutputSize(m_ui->CmbSize->currentText(), m_screenWidth, m_screenHeight);
    if (check.beep) {
        Dialogs::beep();
        // On a refused size the list jumps to its first entry, but the edit text is then still
        // replaced by check.text.
        m_ui->CmbSize->setCurrentIndex(0);
    }
    m_ui->CmbSize->setEditText(check.text);
}

void FAVMerge::updateClearButton(bool tail)
{
    QComboBox *list = tail ? m_ui->CmbEnds : m_ui->CmbHeads;
    QPushButton *clear = tail ? m_ui->CmdClear2 : m_ui->CmdClear1;
    clear->setEnabled(list->count() > 0);
}

// m_busy and the scope guard bracket the whole add, so on every exit the counter drops and a close
// asked for meanwhile is carried out.
void FAVMerge::addToList(bool tail)
{
    Ui::FAVMerge &u = *m_ui;
    QComboBox *list = tail ? u.CmbEnds : u.CmbHeads;
    QPushButton *clear = tail ? u.CmdClear2 : u.CmdClear1;
    QStringList &paths = tail ? m_ends : m_heads;
    ++m_busy;
    const auto idle = qScopeGuard([this] {
        --m_busy;
        closeIfAsked();
    });
    // CmdDo and the main window's file buttons are off during the pick, so no merge or other add
    // starts on half-filled lists.
    for (QWidget *w :
         {static_cast<QWidget *>(u.Frame1), static_cast<QWidget *>(u.CmdDo), static_cast<QWidget *>(u.CmdAddFiles),
          static_cast<QWidget *>(u.CmdReadFiles), static_cast<QWidget *>(u.CmdAdds2)})
        w->setEnabled(false);

    const QStringList files = m_side.pickFiles(kAdListTitle, adListFilter(mode()));
    if (!files.isEmpty()) {
        appState().stopFlag = false;
        m_side.setStatusPanel(QStringLiteral("状态：添加文件列表中..."));
        // Shows the main window's row count, taken once before adding.
        const QString fileCount = QStringLiteral("文件数：") + QString::number(m_side.rows().size());
        // A single file is added without progress; several files show per-file progress, e.g. 3
        // files give 33, 66 and 100.
        if (files.size() == 1) {
            paths += files.first();
            list->addItem(files.first());
            m_side.setFileCountPanel(fileCount);
            clear->setText(QStringLiteral("清空...") + QString::number(list->count()));
        } else {
            m_side.setMediaListEnabled(false);
            const int n = static_cast<int>(files.size());
            for (int i = 1; i <= n; ++i) {
                paths += files.at(i - 1);
                list->addItem(files.at(i - 1));
                m_side.setStatusPanel(QStringLiteral("状态：文件添加中...%1/%2").arg(i).arg(n));
                m_side.setProgress(100 * i / n);
                m_side.setFileCountPanel(fileCount);
                clear->setText(QStringLiteral("清空...") + QString::number(list->count()));
            }
            // A pending close skips the message so the guard can hand back at once.
            if (!m_closeAsked)
                Dialogs::message(this, QStringLiteral("文件添加完毕！"), Icon::Information, Buttons::Ok, Answer::Ok);
        }
        m_side.setStatusPanel(QStringLiteral("状态：文件添加完毕！"));
        m_side.setProgress(0);
        m_side.setMediaListEnabled(true);
        appState().stopFlag = false;
    }
    updateClearButton(tail);
    if (list->count() > 0)
        list->setCurrentIndex(0);
    for (QWidget *w : {static_cast<QWidget *>(u.Frame1), static_cast<QWidget *>(u.CmdDo),
                       static_cast<QWidget *>(u.CmdAddFiles), static_cast<QWidget *>(u.CmdReadFiles)})
        w->setEnabled(true);
    // The add button follows the mode again, while the tail button follows ChHE.
    u.CmdAdds->setEnabled(modeSetup(mode()).headListEnabled);
    u.CmdAdds2->setEnabled(u.ChHE->isChecked());
    // The final caption drops the ellipsis shown while adding.
    clear->setText(QStringLiteral("清空") + QString::number(list->count()));
}

void FAVMerge::clearList(bool tail)
{
    const QString question = tail ? QStringLiteral("清空片尾列表？") : QStringLiteral("清空片头列表？");
    // Only a Yes clears, and the combo and its path list are cleared together so indices stay
    // aligned; the clear button is refreshed either way.
    if (Dialogs::message(this, question, Icon::Exclamation, Buttons::YesNo, Answer::Yes) == Answer::Yes) {
        (tail ? m_ui->CmbEnds : m_ui->CmbHeads)->clear();
        (tail ? m_ends : m_heads).clear();
    }
    updateClearButton(tail);
}

QString FAVMerge::elapsedCaption(const QDateTime &start, const QDateTime &now)
{
    // A start after now clamps to 0 seconds; QDateTime::secsTo also gives 0 when either time is
    // invalid.
    const qint64 seconds = std::max<qint64>(0, start.secsTo(now));
    return QStringLiteral("共耗时：") + elapsedText(seconds);
}

SpecialMergeOptions FAVMerge::optionsFromControls()
{
    Ui::FAVMerge &u = *m_ui;
    // Values typed without leaving the box are taken as the box would correct them.
    for (QLineEdit *box : {u.TPos0, u.TPos1, u.TStep})
        validateBox(box);
    // Only enabled boxes are corrected, since disabled ones are not read below or give 0.
    for (QLineEdit *box : {u.TBits, u.TAuBitrate, u.TAudioFPS, u.TAudioVol2}) {
        if (box->isEnabled())
            validateBox(box);
    }
    if (u.ChSize->isChecked())
        validateSize();

    SpecialMergeOptions o;
    o.mode = mode();
    o.heads = m_heads;
    o.ends = m_ends;
    // An empty combo's -1 becomes 0.
    o.headIndex = std::max(0, u.CmbHeads->currentIndex());
    o.endIndex = std::max(0, u.CmbEnds->currentIndex());
    o.keepDir = u.ChKeepDir->isChecked();
    o.insert.start = leadingNumber(u.TPos0->text());
    o.insert.limit = leadingNumber(u.TPos1->text());
    o.insert.step = u.TStep->text().toInt();
    o.insert.percent = u.ChPercent->isChecked();
    o.encode.quality = u.TQ->text().toInt();
    o.encode.outExt = modeSetup(o.mode).audioTypes ? u.CmbConvAudio->currentText() : u.CmbOutConvType->currentText();
    // Index 0 is no limit, so e.g. index 30 gives a limit of 30 seconds.
    o.headLimit = u.CmbHeadL->currentIndex() > 0 ? u.CmbHeadL->currentText().toInt() : 0;
    o.endLimit = u.CmbEndL->currentIndex() > 0 ? u.CmbEndL->currentText().toInt() : 0;
    o.headsAndTails = u.ChHE->isChecked();
    o.adBefore = u.ChHead->isChecked();
    o.adAfter = u.ChEnd->isChecked();
    o.encode.compressIndex = u.CmbComp->currentIndex();
    o.encode.compressArgs = mergeCompressArgs(o.encode.compressIndex, u.TComp->text().toInt());
    // Unticked option boxes give an empty text or 0, which the job reads as not set.
    o.encode.outSize = u.ChSize->isChecked() ? u.CmbSize->currentText().trimmed() : QString();
    o.setVideoKbps = u.ChSetBit->isChecked() ? u.TBits->text().toInt() : 0;
    o.keepBitrate = u.ChKeepBit->isChecked();
    o.encode.audio.sampleRate = u.ChAuBitRate->isChecked() ? u.TAuBitrate->text().toInt() : 0;
    o.encode.audio.kbps = u.ChAuFPSBit->isChecked() ? u.TAudioFPS->text().toInt() : 0;
    o.encode.audio.volume = u.ChAuVol2->isChecked() ? u.TAudioVol2->text().toInt() : 0;
    o.skipExisting = u.ChOmit->isChecked();
    o.encode.accelerate = m_side.accelerate();
    o.encode.accel = m_side.accelOptions();
    o.encode.tempDir = appState().tempDir;
    return o;
}

bool FAVMerge::askQuestions(MergeAnswers *answers)
{
    for (const MergeQuestion q : mergeQuestions(mode())) {
        // Yes puts audio beside video; Cancel first lets the user choose the output folder; No and
        // Cancel both record the output folder as the same-name folder.
        if (q == MergeQuestion::SameNameFolder) {
            const Answer a =
                Dialogs::message(this, questionText(q), Icon::Information, Buttons::YesNoCancel, Answer::Yes);
            answers->audioBesideVideo = a == Answer::Yes;
            if (a == Answer::Cancel)
                m_side.chooseOutputFolder();
            if (a != Answer::Yes)
                answers->sameNameFolder = m_side.outputFolder();
            continue;
        }
        // The other questions default to No, and any question other than RandomClip sets
        // replaceSound.
        const bool yes =
            Dialogs::message(this, questionText(q), Icon::Information, Buttons::YesNo, Answer::No) == Answer::Yes;
        if (q == MergeQuestion::RandomClip)
            answers->randomClip = yes;
        else
            answers->replaceSound = yes;
    }
    return true;
}

void FAVMerge::lock(bool locked)
{
    // Keeps the options and the run button off while the job runs, so they cannot change mid-run.
    m_ui->Frame1->setEnabled(!locked);
    m_ui->ChKeepDir->setEnabled(!locked);
    m_ui->CmdDo->setEnabled(!locked);
}

bool FAVMerge::runMergeJob()
{
    Ui::FAVMerge &u = *m_ui;
    // An add started below from the list checks raises m_busy to 2, so a close asked during it
    // waits until this run's guard brings it back to 0.
    ++m_busy;
    const auto idle = qScopeGuard([this] {
        --m_busy;
        closeIfAsked();
    });
    // A mode whose clip comes from no list needs none filled.
    const bool fromList = mergeModeRow(mode()).clip != ClipRule::SameNameAudio;
    // A missing list opens the add dialog for that list and ends without a merge; the return value
    // is false, as for every early exit.
    if (m_heads.isEmpty() && fromList) {
        Dialogs::message(this, QStringLiteral("请先加载片头文件列表！"), Icon::Error, Buttons::Ok, Answer::Ok);
        addToList(false);
        return false;
    }
    if (u.ChHE->isChecked() && m_ends.isEmpty() && fromList) {
        Dialogs::message(this, QStringLiteral("请先加载片尾文件列表！"), Icon::Error, Buttons::Ok, Answer::Ok);
        addToList(true);
        return false;
    }
    if (appState().tempDir.isEmpty()) {
        // No private temporary folder was made at start-up (or it was refused).
        Dialogs::message(this, QStringLiteral("没有可用的临时目录，不能合并！"), Icon::Error, Buttons::Ok, Answer::Ok);
        return false;
    }
    MergeAnswers answers;
    askQuestions(&answers);
    // A close during the questions ends the run before anything starts.
    if (m_closeAsked)
        return false;
    // Taken before the controls are locked, so the job uses the values as corrected at this point.
    const SpecialMergeOptions options = optionsFromControls();

    lock(true);
    AppState &app = appState();
    app.stopFlag = false;
    m_jobStart = QDateTime::currentDateTime();
    u.LProg->setText(elapsedCaption(m_jobStart, m_jobStart));
    m_timer1->start();

    JobRunner runner(app.workDir, app.workDir + QStringLiteral("/logs"));
    // The job polls stopFlag, so both the stop button and closeEvent can end a run.
    runner.setStopRequested([] { return appState().stopFlag; });
    runner.beginJob();
    SpecialMergeJob job(m_side, runner, options, answers);
    // The test hooks are handed over only when set; otherwise the job keeps its own.
    if (m_freeSpace)
        job.setFreeSpaceProbe(m_freeSpace);
    if (m_random)
        job.setRandomSource(m_random);
    // closeEvent sets stopFlag only while this flag is on.
    m_running = true;
    m_lastResult = job.run();
    m_running = false;

    m_timer1->stop();
    u.LProg->setText(elapsedCaption(m_jobStart, QDateTime::currentDateTime()));
    // A stopped merge is not said to be complete; one stopped by closing the
    // window ends without the question.
    QString done = m_lastResult.stopped ? QStringLiteral("合并已终止。\r\n") : QString();
    if (m_lastResult.failed > 0)
        done += QStringLiteral("%1个文件合并失败。\r\n").arg(m_lastResult.failed);
    done += m_lastResult.stopped ? QStringLiteral("要打开输出目录吗？")
                                 : QStringLiteral("媒体合并完毕！要打开输出目录吗？");
    // With a close pending no dialog is shown, so the guard can hand back at once.
    if (!m_closeAsked && Dialogs::message(this, done, Icon::Information, Buttons::YesNo, Answer::Yes) == Answer::Yes)
        m_side.openFolder(m_side.outputFolder());
    m_side.setStatusPanel(QStringLiteral("状态：媒体合并完毕！"));
    app.stopFlag = false;
    if (!m_side.rows().isEmpty())
        m_side.selectRow(0);
    m_side.setProgress(0);
    lock(false);
    u.ChKeepDir->setChecked(false);
    // True only when the run was stopped.
    return m_lastResult.stopped;
}

// The question is skipped when the program is quitting or the user already agreed and the window
// is now closing itself from closeIfAsked.
void FAVMerge::closeEvent(QCloseEvent *event)
{
    // The program ends, or the user has answered already: back without the question.
    if (!ui::quitRequested() && !m_closeAsked
        && Dialogs::message(this, QStringLiteral("返回主界面？"), Icon::Information, Buttons::YesNo, Answer::Yes)
               != Answer::Yes) {
        event->ignore();
        return;
    }
    if (m_busy > 0) {
        // Files are added or merged: a merge stops as with the stop button,
        // and the window hands back once the add or the run has ended, so
        // the main window never gets its list and its controls back while
        // this window's run still goes on.
        m_closeAsked = true;
        if (m_running)
            appState().stopFlag = true;
        event->ignore();
        return;
    }
    // Reset so the next opening of the window asks again.
    m_closeAsked = false;
    m_side.returnToMain();
    event->accept();
}

// Called by the guards of addToList and runMergeJob; with an add nested inside a run, only the
// outer exit brings m_busy to 0 and closes.
void FAVMerge::closeIfAsked()
{
    if (m_busy == 0 && m_closeAsked)
        close();
}

// Any activation raises the window above the main window, alongside the stay-on-top flag.
bool FAVMerge::event(QEvent *event)
{
    if (event->type() == QEvent::WindowActivate)
        raise(); // kept on top of the other windows whenever it is activated
    return QWidget::event(event);
}

} // namespace vtr
