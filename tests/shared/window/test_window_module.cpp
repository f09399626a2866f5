/*
 * Checks the window module helpers against fixed inputs. Line patterns built by clsWindow from a
 * class name or a window text are wrapped by windowPattern, run over a sample control dump, and
 * the handles they capture are compared with the expected ones. Further slots check the regex test
 * and replace helpers, the text log writer, and that clsWT's WAIT lets queued events run while it
 * blocks.
 */
#include "shared/window/cls_window.h"
#include "shared/window/cls_wt.h"
#include "shared/window/window_module.h"

#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace vtr;

namespace {

// A control dump as ControlsInfo writes it.
const QString kDump = QStringLiteral("4194305\t0\tTargetWindow\tTitle\r\n"
                                     "1\t0\tFiller\t\r\n"
                                     "2\t0\tText\tfirst.txt\r\n"
                                     "3\t1\tText\t1+1=2 (a.b)*\r\n"
                                     "4\t2\tPushButton\t按钮\r\n"
                                     "5\t3\tText\tfirstXtxt\r\n"
                                     "6\t4\tA.B\tdot class\r\n"
                                     "7\t5\tAxB\tx class\r\n");

// Collects capture group 1 of each match of windowPattern(pattern) over kDump. The rows expect
// that group to be the handle, the first tab-separated field, so a hit on the PushButton line
// yields "4", in dump order.
QStringList matchedHandles(const QString &pattern)
{
    QStringList handles;
    auto it = windowPattern(pattern).globalMatch(kDump);
    while (it.hasNext())
        handles << it.next().captured(1);
    return handles;
}

} // namespace

class TestWindowModule : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Literal searches: every character of the given text stands for itself.
    void literalLinePatterns_data()
    {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QStringList>("handles");
        // "text" hits the three Text lines but not TargetWindow, so class matching ignores case
        // yet must cover the whole field.
        QTest::newRow("class, case ignored") << clsWindow::classLinePattern("text") << QStringList{"2", "3", "5"};
        QTest::newRow("class with a point") << clsWindow::classLinePattern("A.B") << QStringList{"6"};
        // The point stays literal; as a wildcard it would have matched Text.
        QTest::newRow("class that is a pattern") << clsWindow::classLinePattern("T.xt") << QStringList{};
        QTest::newRow("class with a caret and a bar") << clsWindow::classLinePattern("^Text|Filler") << QStringList{};
        QTest::newRow("text with a point") << clsWindow::textLinePattern("first.txt") << QStringList{"2"};
        QTest::newRow("text with plus, brackets and star")
            << clsWindow::textLinePattern("1+1=2 (a.b)*") << QStringList{"3"};
        QTest::newRow("Chinese text") << clsWindow::textLinePattern("按钮") << QStringList{"4"};
        QTest::newRow("part of a text is no match") << clsWindow::textLinePattern("按") << QStringList{};
        // The Filler line has an empty text, so a "$" read as an anchor could match it; the empty
        // result shows it stays literal.
        QTest::newRow("text with a dollar") << clsWindow::textLinePattern("$") << QStringList{};
    }

    void literalLinePatterns()
    {
        QFETCH(QString, pattern);
        QFETCH(QStringList, handles);
        QCOMPARE(matchedHandles(pattern), handles);
    }

    void regExpFunctions()
    {
        // Matching ignores case, and after a \r\n ^ and $ hold at the line break, as the next
        // check shows.
        QVERIFY(RegExpTest("Hello World", "^hello"));
        QVERIFY(RegExpTest("a\r\nsecond", "^second$"));
        QVERIFY(!RegExpTest("abc", "("));
        // In the C++ literal "\\$1" is a backslash followed by group 1, so each point or plus
        // gains a backslash.
        QCOMPARE(RegExpReplace("a.b+c", "([.+])", "\\$1"), QStringLiteral("a\\.b\\+c"));
        QCOMPARE(RegExpReplace("Aa aA", "a", "x"), QStringLiteral("xx xx"));
        QCOMPARE(RegExpReplace("abc", "(", "x"), QStringLiteral("abc"));
    }

    void textLog()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("log.txt");
        // Each call appends the text and a newline in UTF-8; the true flag on the third call
        // empties the file first.
        QVERIFY(WriteTextLog(path, "一", false));
        QVERIFY(WriteTextLog(path, "二", false));
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(f.readAll()), QStringLiteral("一\n二\n"));
        f.close();
        QVERIFY(WriteTextLog(path, "三", true));
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(f.readAll()), QStringLiteral("三\n"));
        // A missing folder is not created, and the write reports false.
        QVERIFY(!WriteTextLog(dir.filePath("no/such/folder/log.txt"), "x", false));
    }

    void waitKeepsEventsRunning()
    {
        bool fired = false;
        // The timer can only fire if WAIT processes events while it blocks.
        QTimer::singleShot(50, this, [&] { fired = true; });
        QElapsedTimer clock;
        clock.start();
        clsWT().WAIT(300);
        const qint64 took = clock.elapsed();
        QVERIFY(fired);
        QVERIFY2(took >= 290 && took < 1000, qPrintable(QString::number(took)));
        clock.restart();
        // Zero and negative waits must return at once.
        clsWT().WAIT(0);
        clsWT().WAIT(-5);
        QVERIFY(clock.elapsed() < 100);
    }
};

QTEST_GUILESS_MAIN(TestWindowModule)
#include "test_window_module.moc"
