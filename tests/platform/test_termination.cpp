// A request from the system to end reaches the program as ordinary code in
// its event loop, not inside the signal handler.
#include "platform/termination.h"

#include <QTest>

#include <csignal>

using namespace vtr;

class TestTermination : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void signalsReachTheLoop_data();
    void signalsReachTheLoop();
};

void TestTermination::signalsReachTheLoop_data()
{
    QTest::addColumn<int>("sig");
    QTest::newRow("SIGTERM") << int(SIGTERM);
    QTest::newRow("SIGINT") << int(SIGINT);
}

void TestTermination::signalsReachTheLoop()
{
    QFETCH(int, sig);
    QObject context;
    int calls = 0;
    bool inLoop = false;
    platform::onTerminationRequest(&context, [&] {
        ++calls;
        inLoop = true;
    });
    std::raise(sig);    // the program is still here
    QCOMPARE(calls, 0); // nothing runs inside the handler
    QTRY_COMPARE(calls, 1);
    QVERIFY(inLoop);
    // A later request is heard as well.
    std::raise(sig);
    std::raise(sig);
    QTRY_VERIFY(calls >= 2);
}

QTEST_GUILESS_MAIN(TestTermination)
#include "test_termination.moc"
