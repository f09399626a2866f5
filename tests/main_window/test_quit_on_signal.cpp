// A request from the system to end (SIGTERM, SIGINT) quits the program from
// every window without a question: the main window, the pairing window and
// the special-merge window, idle, with a question box on screen, or with a
// job running (the job stops first and its tool process is gone).
#include "ui_favmerge.h"
#include "ui_fpair.h"
#include "ui_fvantorclip.h"
#include "ui_page_split.h"

#include "job_runner/tool_check.h"
#include "main_window/fvantorclip.h"
#include "main_window/media_list.h"
#include "main_window/option_pages.h"
#include "main_window/page_split.h"
#include "main_window/pair_window_link.h"
#include "main_window/special_merge_link.h"
#include "pairing/ui/fpair.h"
#include "shared/app_state.h"
#include "shared/ui/dialogs.h"
#include "special_merge/window/favmerge.h"
#include "test_support.h"
#include "window_fixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QTest>

#include <csignal>

using namespace vtr;
using ui::Answer;

namespace {

// Where picks the window in which the signal arrives. State picks what that window is doing at
// that moment: Idle queues nothing, Question closes a window so that it asks, and Job clicks a run
// button.
enum class Where { Main, Pairing, SpecialMerge };
enum class State { Idle, Question, Job };

} // namespace

// Registering both enums lets them travel through QTest data columns and come back out through
// QFETCH.
Q_DECLARE_METATYPE(Where)
Q_DECLARE_METATYPE(State)

class TestQuitOnSignal : public test::WindowTest {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void quitsFromEveryWindow_data();
    void quitsFromEveryWindow();

private:
    Ui::FVantorclip *ui() const { return m_window->ui(); }
    // The pairing window is looked up through its link on every call, so it can be null before
    // CmdPair has opened it; the final checks allow for that.
    FPair *pairWindow() const { return m_window->pairWindowLink()->pairWindow(); }
    FAVMerge *mergeWindow() const { return m_window->specialMerge()->mergeWindow(); }
    void addRow(const QString &path, double duration);
    // Opens the window and brings it into the state; what starts the job or
    // the question runs once the event loop runs.
    void prepare(Where where, State state, const QString &out);

    QString m_clip;
    QString m_ad;
    QString m_cues;
    // Holds the action prepare() picked for the row. It stays null for Idle, so nothing is queued
    // and the signal alone has to end the program.
    std::function<void()> m_start;
};

void TestQuitOnSignal::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // Pointing XDG_CONFIG_HOME into the temporary folder keeps whatever settings the windows write
    // out of the user's own configuration.
    qputenv("XDG_CONFIG_HOME", m_dir.filePath(QStringLiteral("config")).toLocal8Bit());
    // Long enough that every job still runs when the signal comes.
    test::ClipSpec shape;
    shape.seconds = 30;
    shape.width = 320;
    shape.height = 240;
    m_clip = test::makeClip(m_dir.path(), QStringLiteral("long.mp4"), shape);
    test::ClipSpec ad;
    ad.seconds = 1;
    ad.color = QStringLiteral("blue");
    m_ad = test::makeClip(m_dir.path(), QStringLiteral("ad.mp4"), ad);
    QVERIFY(!m_clip.isEmpty() && !m_ad.isEmpty());
    // Fourteen cues in CRLF lines. Cue i runs from 2i to 2i+2 seconds: cue 1 spans 00:00:00 to
    // 00:00:02 and cue 14 spans 00:00:26 to 00:00:28, all inside the 30-second clip.
    m_cues = m_dir.filePath(QStringLiteral("long.srt"));
    QByteArray cues;
    for (int i = 0; i < 14; ++i)
        cues += QStringLiteral("%1\r\n00:00:%2,000 --> 00:00:%3,000\r\nc\r\n\r\n")
                    .arg(i + 1)
                    .arg(2 * i, 2, 10, QLatin1Char('0'))
                    .arg(2 * i + 2, 2, 10, QLatin1Char('0'))
                    .toUtf8();
    QVERIFY(test::writeFileBytes(m_cues, cues));
    QVERIFY(QDir().mkpath(m_dir.filePath(QStringLiteral("work"))));
}

void TestQuitOnSignal::init()
{
    startWindow(m_dir.filePath(QStringLiteral("work")), true);
    refreshToolCopies(test::appDir(), appState().workDir);
    appState().tempDrive = m_dir.path();
    appState().tempDir = m_dir.filePath(QStringLiteral("tmp"));
    // Installs the handling under test before the window is shown, so every row starts with it in
    // place.
    m_window->quitOnTerminationRequest();
    m_window->show();
    // Cleared so that an action left by the previous data row is never replayed in an Idle row.
    m_start = nullptr;
}

void TestQuitOnSignal::cleanup()
{
    QVERIFY(endWindow());
}

void TestQuitOnSignal::addRow(const QString &path, double duration)
{
    const QFileInfo info(path);
    MediaRow row;
    row.name = info.completeBaseName();
    row.extension = info.suffix();
    row.folder = info.absolutePath();
    row.width = 320;
    row.height = 240;
    row.duration = duration;
    m_window->mediaList()->appendRow(row);
}

void TestQuitOnSignal::prepare(Where where, State state, const QString &out)
{
    ui()->LOutDir->setText(out);
    switch (where) {
    case Where::Main:
        if (state == State::Question) {
            // Only queued here. The close, and the box it raises, must happen inside the exec()
            // started by quitsFromEveryWindow(), where the trigger timer can see the box.
            m_start = [this] { m_window->close(); }; // "关闭程序？"
        } else if (state == State::Job) {
            // A precise split: fifteen pieces, each encoded by its own tool run.
            addRow(m_clip, 30);
            Ui::PageSplit *split = m_window->pages()->split()->ui();
            split->ChCutAcc->setChecked(true);
            split->CmbSegLength->setEditText(QStringLiteral("2"));
            // Enabled directly, so the click does not depend on the list having turned the button
            // on.
            ui()->CmdDo->setEnabled(true);
            m_start = [this] { ui()->CmdDo->click(); };
        }
        break;
    case Where::Pairing: {
        Ui::PageSplit *split = m_window->pages()->split()->ui();
        split->ChDivFrom->setChecked(true);
        // With ChDivFrom checked, CmdPair opens the pairing window and hides the main window; the
        // two checks below confirm both.
        split->CmdPair->click();
        QVERIFY(pairWindow() && pairWindow()->isVisible());
        QVERIFY(!m_window->isVisible());
        if (state == State::Question) {
            m_start = [this] { pairWindow()->close(); }; // "返回主界面？"
        } else if (state == State::Job) {
            m_window->pairWindowLink()->appendPair({m_clip, m_cues});
            // After a pair is appended through the link, pairedListChanged() lets the pairing
            // window refresh its run button, which must be enabled before it is clicked.
            pairWindow()->pairedListChanged();
            QVERIFY(pairWindow()->ui()->CmdDo->isEnabled());
            m_start = [this] { pairWindow()->ui()->CmdDo->click(); };
        }
        break;
    }
    case Where::SpecialMerge:
        ui()->ChSpMerge->click();
        QVERIFY(mergeWindow() && mergeWindow()->isVisible());
        if (state == State::Question) {
            m_start = [this] { mergeWindow()->close(); }; // "返回主界面？"
        } else if (state == State::Job) {
            // The next scripted answer is the file list that the CmdAdds dialog returns, so the
            // short blue clip is added and then used as the head (ChHead).
            m_script.answers << QVariant::fromValue(QStringList{m_ad});
            mergeWindow()->ui()->CmdAdds->click();
            mergeWindow()->ui()->ChHead->setChecked(true);
            addRow(m_clip, 30);
            ui()->ChBat->setChecked(true);
            ui()->CmdDo->setEnabled(true);
            m_start = [this] { ui()->CmdDo->click(); };
        }
        break;
    }
}

void TestQuitOnSignal::quitsFromEveryWindow_data()
{
    QTest::addColumn<Where>("where");
    QTest::addColumn<State>("state");
    QTest::addColumn<int>("sig");
    const struct {
        const char *name;
        Where where;
        State state;
        int sig;
    } rows[] = {
        {"main window, question box", Where::Main, State::Question, SIGTERM},
        {"main window, job", Where::Main, State::Job, SIGINT},
        {"pairing window", Where::Pairing, State::Idle, SIGTERM},
        {"pairing window, question box", Where::Pairing, State::Question, SIGTERM},
        {"pairing window, job", Where::Pairing, State::Job, SIGINT},
        {"special-merge window", Where::SpecialMerge, State::Idle, SIGINT},
        {"special-merge window, question box", Where::SpecialMerge, State::Question, SIGTERM},
        {"special-merge window, job", Where::SpecialMerge, State::Job, SIGTERM},
    };
    for (const auto &r : rows)
        QTest::newRow(r.name) << r.where << r.state << r.sig;
}

void TestQuitOnSignal::quitsFromEveryWindow()
{
    QFETCH(Where, where);
    QFETCH(State, state);
    QFETCH(int, sig);
    const QString out = freshFolder(QStringLiteral("out"));
    prepare(where, state, out);
    // A failed QVERIFY inside prepare() only returns from prepare(). The failure is checked here
    // so the event loop never starts on a half-built state.
    if (QTest::currentTestFailed())
        return;
    // A question box is a real one on the screen.
    if (state == State::Question)
        ui::Dialogs::setScript(nullptr);
    // Drops messages shown during prepare(), for example by the CmdAdds dialog.
    m_script.shownMessages.clear();

    // The signal comes once the question is on screen or the job's tool runs.
    bool raised = false;
    QTimer trigger;
    trigger.setInterval(20);
    // Polls every 20 ms until the row's state is reached. Question waits for a modal widget; Job
    // waits until a tool process runs in the work folder. `raised` ensures the signal is sent
    // exactly once.
    connect(&trigger, &QTimer::timeout, this, [&] {
        bool ready = true;
        if (state == State::Question)
            ready = QApplication::activeModalWidget() != nullptr;
        else if (state == State::Job)
            ready = !test::toolProcessesIn(m_work).isEmpty();
        if (ready && !raised) {
            raised = true;
            // Cleared right before the signal, so the later comparison counts only messages shown
            // after it.
            m_script.shownMessages.clear();
            std::raise(sig);
        }
    });
    trigger.start();
    // A program that does not end is ended here: its boxes go and the loop quits.
    bool stuck = false;
    QTimer watchdog;
    watchdog.setSingleShot(true);
    // After 30 seconds every visible dialog is rejected so a modal loop can return, and exec() is
    // made to return 1. Both the `stuck` check and the exit code then fail the row.
    connect(&watchdog, &QTimer::timeout, this, [&] {
        stuck = true;
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (auto *box = qobject_cast<QDialog *>(w); box && box->isVisible())
                box->reject();
        }
        QCoreApplication::exit(1);
    });
    watchdog.start(30000);
    if (m_start)
        QTimer::singleShot(0, this, m_start);
    const int code = QCoreApplication::exec();
    trigger.stop();
    // The script is put back before the checks, so cleanup's endWindow() again meets scripted
    // dialogs.
    ui::Dialogs::setScript(&m_script);

    QVERIFY(raised);
    QVERIFY2(!stuck, "the program did not end");
    QCOMPARE(code, 0);
    // No question after the signal.
    QCOMPARE(m_script.shownMessages, QStringList());
    // The job stopped first: its tool no longer runs.
    QVERIFY(test::toolProcessesIn(m_work).isEmpty());
    QVERIFY(!m_window->isVisible());
    QVERIFY(!pairWindow() || !pairWindow()->isVisible());
    QVERIFY(!mergeWindow() || !mergeWindow()->isVisible());
    for (QWidget *w : QApplication::topLevelWidgets())
        QVERIFY2(!qobject_cast<QDialog *>(w) || !w->isVisible(), "a dialog is still open");
}

QTEST_MAIN(TestQuitOnSignal)
#include "test_quit_on_signal.moc"
