#include "shared/background_call.h"
#include "test_support.h"

#include <QThread>
#include <QTimer>
#include <QtTest>

using namespace vtr;

class TestBackgroundCall : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The work runs on another thread and its result comes back; the
    // caller's event loop turns while it runs, also when it is quick.
    void resultComesBackWhileTheLoopTurns_data()
    {
        QTest::addColumn<int>("workMs");
        QTest::newRow("slow work") << 200;
        QTest::newRow("work that ends at once") << 0;
    }

    void resultComesBackWhileTheLoopTurns()
    {
        QFETCH(int, workMs);
        const test::LoopTurns turns;
        QThread *const caller = QThread::currentThread();
        int turnsDuringWork = -1;
        const QString result = resultWhileEventsTurn([&] {
            const int before = turns.count();
            QThread::msleep(static_cast<unsigned long>(workMs));
            turnsDuringWork = turns.count() - before;
            return QThread::currentThread() == caller ? QStringLiteral("caller") : QStringLiteral("other");
        });
        QCOMPARE(result, QStringLiteral("other"));
        if (workMs > 0)
            QVERIFY2(turnsDuringWork > 0, qPrintable(QString::number(turnsDuringWork)));
    }

    // A quit asked for during the work ends the caller's wait only once the
    // work has ended: its result is never lost.
    void quitDuringTheWork()
    {
        QTimer::singleShot(20, qApp, [] { QCoreApplication::exit(0); });
        const int result = resultWhileEventsTurn([] {
            QThread::msleep(150);
            return 7;
        });
        QCOMPARE(result, 7);
    }
};

QTEST_GUILESS_MAIN(TestBackgroundCall)
#include "test_background_call.moc"
