#include "shared/background_call.h"
#include "test_support.h"

#include <QThread>
#include <QTimer>
#include <QTest>

#include <atomic>

using namespace vtr;

class TestBackgroundCall : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The work runs on another thread and its result comes back; the
    // caller's event loop turns while it runs, also when it is quick.
    // The same on a thread the caller keeps.
    void resultComesBackWhileTheLoopTurns_data()
    {
        QTest::addColumn<int>("workMs");
        QTest::addColumn<bool>("kept");
        for (const bool kept : {false, true}) {
            const char *thread = kept ? "kept thread" : "own thread";
            QTest::addRow("slow work, %s", thread) << 200 << kept;
            QTest::addRow("work that ends at once, %s", thread) << 0 << kept;
        }
    }

    void resultComesBackWhileTheLoopTurns()
    {
        QFETCH(int, workMs);
        QFETCH(bool, kept);
        const test::LoopTurns turns;
        QThread *const caller = QThread::currentThread();
        int turnsDuringWork = -1;
        const auto work = [&] {
            const int before = turns.count();
            QThread::msleep(static_cast<unsigned long>(workMs));
            turnsDuringWork = turns.count() - before;
            return QThread::currentThread() == caller ? QStringLiteral("caller") : QStringLiteral("other");
        };
        KeptThread thread;
        const QString result = kept ? resultWhileEventsTurn(thread, work) : resultWhileEventsTurn(work);
        QCOMPARE(result, QStringLiteral("other"));
        if (workMs > 0)
            QVERIFY2(turnsDuringWork > 0, qPrintable(QString::number(turnsDuringWork)));
    }

    // A quit asked for during the work ends the caller's wait only once the
    // work has ended: its result is never lost.
    void quitDuringTheWork_data()
    {
        QTest::addColumn<bool>("kept");
        QTest::newRow("own thread") << false;
        QTest::newRow("kept thread") << true;
    }

    void quitDuringTheWork()
    {
        QFETCH(bool, kept);
        QTimer::singleShot(20, qApp, [] { QCoreApplication::exit(0); });
        const auto work = [] {
            QThread::msleep(150);
            return 7;
        };
        KeptThread thread;
        const int result = kept ? resultWhileEventsTurn(thread, work) : resultWhileEventsTurn(work);
        QCOMPARE(result, 7);
    }

    // A kept thread runs a series of calls on one thread: each call starts
    // no thread of its own.
    void keptThreadRunsEveryCall()
    {
        KeptThread kept;
        const auto thread = [] { return QThread::currentThread(); };
        QThread *const first = resultWhileEventsTurn(kept, thread);
        QThread::msleep(50);
        QCOMPARE(resultWhileEventsTurn(kept, thread), first);
        QVERIFY(first != QThread::currentThread());
    }

    // The thread's own cleanup at its end (where a probe handle is freed)
    // has run when the call returns, and when a kept thread goes: the
    // program may end right after, and a cleanup still running then could
    // free what the ending program frees too. The cleanup here takes its
    // time, as a slow one would.
    void threadCleanupEndsWithTheCall_data()
    {
        QTest::addColumn<bool>("kept");
        QTest::newRow("own thread") << false;
        QTest::newRow("kept thread") << true;
    }

    void threadCleanupEndsWithTheCall()
    {
        QFETCH(bool, kept);
        std::atomic_bool cleanedUp = false;
        const auto work = [&cleanedUp] {
            // One per thread, made by the work, ended with the thread.
            struct SlowCleanup {
                std::atomic_bool *done = nullptr;
                ~SlowCleanup()
                {
                    QThread::msleep(300);
                    if (done)
                        done->store(true);
                }
            };
            thread_local SlowCleanup cleanup;
            cleanup.done = &cleanedUp;
            return 1;
        };
        if (kept) {
            KeptThread thread;
            QCOMPARE(resultWhileEventsTurn(thread, work), 1);
            QVERIFY(!cleanedUp); // the thread is kept for the next call
        } else {
            QCOMPARE(resultWhileEventsTurn(work), 1);
        }
        QVERIFY(cleanedUp);
    }
};

QTEST_GUILESS_MAIN(TestBackgroundCall)
#include "test_background_call.moc"
