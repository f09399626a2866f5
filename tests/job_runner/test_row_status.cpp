// A row's state from its step's outcome, its status cell and the panel's
// text, output sizes, and the question at a run's end.
#include "job_runner/row_status.h"
#include "dialog_texts.h"

#include <QTest>

using namespace vtr;

// Tests functions that turn values into states and texts, with no files or fixture.
class TestRowStatus : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void rowState_data();
    void rowState();
    void statusCell_data();
    void statusCell();
    void panelTexts_data();
    void panelTexts();
    void sizeTexts_data();
    void sizeTexts();
    void finishQuestion_data();
    void finishQuestion();
};

// The rows trace the precedence in rowStateFrom. Stopped wins over every other field, even after a
// successful tool. Otherwise Ok needs started, toolOk and outputsMade all true, and any false
// field gives Failed.
void TestRowStatus::rowState_data()
{
    QTest::addColumn<bool>("stopped");
    QTest::addColumn<QString>("refusal");
    QTest::addColumn<bool>("started");
    QTest::addColumn<bool>("toolOk");
    QTest::addColumn<bool>("outputsMade");
    QTest::addColumn<int>("state");
    QTest::newRow("all well") << false << "" << true << true << true << int(RowState::Ok);
    QTest::newRow("tool failed") << false << "" << true << false << true << int(RowState::Failed);
    QTest::newRow("not started") << false << "" << false << false << true << int(RowState::Failed);
    // A refused step is also marked as never started, the way the runner reports it.
    QTest::newRow("refused") << false << "same file" << false << false << true << int(RowState::Failed);
    QTest::newRow("no output") << false << "" << true << true << false << int(RowState::Failed);
    // The tool failed here, yet the state is Stopped rather than Failed, so the stop is checked
    // before the tool's result.
    QTest::newRow("stopped") << true << "" << true << false << true << int(RowState::Stopped);
    QTest::newRow("stopped after ok") << true << "" << true << true << true << int(RowState::Stopped);
}

void TestRowStatus::rowState()
{
    QFETCH(bool, stopped);
    QFETCH(QString, refusal);
    QFETCH(bool, started);
    QFETCH(bool, toolOk);
    QFETCH(bool, outputsMade);
    QFETCH(int, state);
    // Default-constructed, so only the five fields under test differ between rows.
    StepOutcome o;
    o.stopped = stopped;
    o.refusal = refusal;
    o.started = started;
    o.toolOk = toolOk;
    o.outputsMade = outputsMade;
    QCOMPARE(int(rowStateFrom(o)), state);
}

void TestRowStatus::statusCell_data()
{
    QTest::addColumn<int>("state");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("expected");
    const QString none;
    const QString label = QStringLiteral("已耗时：");
    // A pending row shows an empty cell.
    QTest::newRow("pending") << int(RowState::Pending) << none << "";
    QTest::newRow("running") << int(RowState::Running) << none << "分割中...3/10；0:00:05";
    QTest::newRow("ok") << int(RowState::Ok) << none << "Ok！3/10；0:00:05";
    // A failed cell is the stage text, "失败：" and the reason. Progress, elapsed time and any label
    // are dropped.
    QTest::newRow("failed") << int(RowState::Failed) << none << "分割中...失败：why";
    QTest::newRow("stopped") << int(RowState::Stopped) << none << "已终止！3/10；0:00:05";
    QTest::newRow("running, labelled") << int(RowState::Running) << label << "分割中...3/10；已耗时：0:00:05";
    QTest::newRow("ok, labelled") << int(RowState::Ok) << label << "Ok！3/10；已耗时：0:00:05";
    QTest::newRow("failed, labelled") << int(RowState::Failed) << label << "分割中...失败：why";
}

void TestRowStatus::statusCell()
{
    QFETCH(int, state);
    QFETCH(QString, label);
    QFETCH(QString, expected);
    // Values are given by position. The expected cells show their roles: "分割中..." leads the
    // running and failed cells, "Ok！" the ok cell, then progress, elapsed time, the reason after
    // "失败：", and the label placed before the elapsed time. The last member is left empty.
    const RowStatus s{RowState(state),
                      QStringLiteral("分割中..."),
                      QStringLiteral("Ok！"),
                      QStringLiteral("3/10"),
                      QStringLiteral("0:00:05"),
                      QStringLiteral("why"),
                      label,
                      {}};
    QCOMPARE(statusCellText(s), expected);
    // No cell of another state may look like success, e.g. stopped reads "已终止！", not "Ok！".
    QVERIFY(state == int(RowState::Ok) || !statusCellText(s).startsWith(QLatin1String("Ok")));
    // The panel prefixes "状态：" and puts "；" only between progress and time, so stage and progress
    // run together.
    QCOMPARE(statusPanelText(QStringLiteral("分割中..."), QStringLiteral("3/10"), QStringLiteral("0:01:00")),
             QStringLiteral("状态：分割中...3/10；0:01:00"));
}

// Status panel 4 while a step runs, with the run's row counter where the
// step shows one.
void TestRowStatus::panelTexts_data()
{
    QTest::addColumn<QString>("stage");
    QTest::addColumn<int>("shown");
    QTest::addColumn<QString>("progress");
    QTest::addColumn<QString>("counter");
    QTest::addColumn<QString>("expected");
    // None drops the counter, AfterProgress appends "；" and the counter after the progress, and
    // InsteadOfProgress shows the counter in the progress's place.
    const int none = int(RowCounter::None);
    const int after = int(RowCounter::AfterProgress);
    const int instead = int(RowCounter::InsteadOfProgress);
    QTest::newRow("split: no counter") << "分割中..." << none << "3/10"
                                       << "2/5"
                                       << "状态：分割中...3/10；0:13:56";
    QTest::newRow("subtitle entry") << "字幕中..." << after << "37.5Mb"
                                    << "4/21"
                                    << "状态：字幕中...37.5Mb；4/21；0:13:56";
    // An empty progress still keeps the separator before the counter: "字幕中...；0/21".
    QTest::newRow("subtitle entry before its output") << "字幕中..." << after << ""
                                                      << "0/21"
                                                      << "状态：字幕中...；0/21；0:13:56";
    QTest::newRow("fake MTV row") << "伪MTV中..." << instead << "12.5Mb"
                                  << "3/22"
                                  << "状态：伪MTV中...3/22；0:13:56";
    // An empty counter adds no separator of its own, even under AfterProgress.
    QTest::newRow("no counter given") << "字幕中..." << after << "1Mb"
                                      << ""
                                      << "状态：字幕中...1Mb；0:13:56";
}

void TestRowStatus::panelTexts()
{
    QFETCH(QString, stage);
    QFETCH(int, shown);
    QFETCH(QString, progress);
    QFETCH(QString, counter);
    QFETCH(QString, expected);
    QCOMPARE(statusPanelText(stage, panelProgressText(RowCounter(shown), progress, counter), QStringLiteral("0:13:56")),
             expected);
}

// Bytes are divided by 1048576 for Mb or 1024 for kb and shown with at most two decimals, with
// trailing zeros dropped: 1572864 gives "1.5Mb".
void TestRowStatus::sizeTexts_data()
{
    QTest::addColumn<qint64>("bytes");
    QTest::addColumn<bool>("kb");
    QTest::addColumn<QString>("expected");
    QTest::newRow("0") << qint64(0) << false << "0Mb";
    QTest::newRow("1 MB") << qint64(1048576) << false << "1Mb";
    QTest::newRow("1.5 MB") << qint64(1572864) << false << "1.5Mb";
    // 12944671 / 1048576 is just over 12.345, so it rounds up to 12.35.
    QTest::newRow("12.345 MB rounds") << qint64(12944671) << false << "12.35Mb";
    QTest::newRow("kb") << qint64(5242) << true << "5.12kb";
    // 128 / 1024 is exactly 0.125, and the tie goes to the even digit: 0.12, not 0.13.
    QTest::newRow("half to even") << qint64(128) << true << "0.12kb";
}

void TestRowStatus::sizeTexts()
{
    QFETCH(qint64, bytes);
    QFETCH(bool, kb);
    QFETCH(QString, expected);
    QCOMPARE(sizeText(bytes, kb ? SizeUnit::Kb : SizeUnit::Mb), expected);
}

// The text opens with "处理已终止" when stopped and "处理完毕" otherwise. A non-zero failure count adds ",
// N个文件处理失败", and every text ends with the open-folder question.
void TestRowStatus::finishQuestion_data()
{
    QTest::addColumn<bool>("stopped");
    QTest::addColumn<int>("failed");
    QTest::addColumn<QString>("question");
    QTest::newRow("all well") << false << 0 << test::kFinished;
    QTest::newRow("two failed") << false << 2 << "处理完毕，2个文件处理失败！  要打开输出目录吗？";
    QTest::newRow("stopped") << true << 0 << "处理已终止！  要打开输出目录吗？";
    QTest::newRow("stopped after a failure") << true << 1 << "处理已终止，1个文件处理失败！  要打开输出目录吗？";
}

void TestRowStatus::finishQuestion()
{
    QFETCH(bool, stopped);
    QFETCH(int, failed);
    QFETCH(QString, question);
    // Qualified with vtr:: because this slot has the same name as the function under test.
    QCOMPARE(vtr::finishQuestion(stopped, failed), question);
}

QTEST_GUILESS_MAIN(TestRowStatus)
#include "test_row_status.moc"
