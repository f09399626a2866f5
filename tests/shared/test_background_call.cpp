#include "shared/background_call.h"
#include "test_support.h"

#include <QThread>
#include <QThreadPool>
#include <QTimer>
#include <QTest>

using namespace vtr;

class TestBackgroundCall : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The work runs on another thread and its result comes back; the
    // caller's event loop turns while it runs, also when it is quick.
    // The same on a thread of a pool the caller keeps.
    void resultComesBackWhileTheLoopTurns_data()
    {
        QTest::addColumn<int>("workMs");
        QTest::addColumn<bool>("pooled");
        for (const bool pooled : {false, true}) {
            const char *thread = pooled ? "pool's thread" : "own thread";
            QTest::addRow("slow work, %s", thread) << 200 << pooled;
            QTest::addRow("work that ends at once, %s", thread) << 0 << pooled;
        }
    }

    void resultComesBackWhileTheLoopTurns()
    {
        QFETCH(int, workMs);
        QFETCH(bool, pooled);
        const test::LoopTurns turns;
        QThread *const caller = QThread::currentThread();
        int turnsDuringWork = -1;
        const auto work = [&] {
            const int before = turns.count();
            QThread::msleep(static_cast<unsigned long>(workMs));
            turnsDuringWork = turns.count() - before;
            return QThread::currentThread() == caller ? QStringLiteral("caller") : QStringLiteral("other");
        };
        QThreadPool pool;
        const QString result = pooled ? resultWhileEventsTurn(pool, work) : resultWhileEventsTurn(work);
        QCOMPARE(result, QStringLiteral("other"));
        if (workMs > 0)
            QVERIFY2(turnsDuringWork > 0, qPrintable(QString::number(turnsDuringWork)));
    }

    // A quit asked for during the work ends the caller's wait only once the
    // work has ended: its result is never lost.
    void quitDuringTheWork_data()
    {
        QTest::addColumn<bool>("pooled");
        QTest::newRow("own thread") << false;
        QTest::newRow("pool's thread") << true;
    }

    void quitDuringTheWork()
    {
        QFETCH(bool, pooled);
        QTimer::singleShot(20, qApp, [] { QCoreApplication::exit(0); });
        const auto work = [] {
            QThread::msleep(150);
            return 7;
        };
        QThreadPool pool;
        const int result = pooled ? resultWhileEventsTurn(pool, work) : resultWhileEventsTurn(work);
        QCOMPARE(result, 7);
    }

    // A pool of one thread that never expires runs a series of calls on one
    // thread: each call starts no thread of its own.
    void poolKeepsItsThread()
    {
        QThreadPool pool;
        pool.setMaxThreadCount(1);
        pool.setExpiryTimeout(-1);
        const auto thread = [] { return QThread::currentThread(); };
        QThread *const first = resultWhileEventsTurn(pool, thread);
        QThread::msleep(50);
        QCOMPARE(resultWhileEventsTurn(pool, thread), first);
        QVERIFY(first != QThread::currentThread());
    }
};

QTEST_GUILESS_MAIN(TestBackgroundCall)
#include "test_background_call.moc"
