#include "update/piece_pipe.h"

#include <QTest>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

using namespace vtr;

namespace {

// Holds every step until opened.
class Gate {
public:
    void wait()
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [this] { return m_open; });
    }
    void open()
    {
        {
            const std::lock_guard lock(m_mutex);
            m_open = true;
        }
        m_changed.notify_all();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_open = false;
};

QByteArray pieceOf(int i)
{
    return QByteArray(1 + (i * 7919) % 5000, static_cast<char>('a' + i % 26));
}

} // namespace

class TestPiecePipe : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Two pipes share the same pieces; each sees all of them, in order, on a
    // thread other than the caller's.
    void everyPieceInOrderOnItsOwnThread()
    {
        QByteArray first;
        QByteArray second;
        std::atomic<bool> onCaller = false;
        const auto callerThread = std::this_thread::get_id();
        const auto appendTo = [&](QByteArray &out) {
            return [&out, &onCaller, callerThread](const char *data, qint64 size) {
                if (std::this_thread::get_id() == callerThread)
                    onCaller = true;
                out.append(data, size);
                return true;
            };
        };
        PiecePipe a(appendTo(first), {});
        PiecePipe b(appendTo(second), {});
        QByteArray all;
        for (int i = 0; i < 2000; ++i) {
            const QByteArray piece = pieceOf(i);
            all += piece;
            a.push(piece);
            b.push(piece);
        }
        QVERIFY(a.close());
        QVERIFY(b.close());
        QCOMPARE(first.size(), all.size());
        QVERIFY(first == all);
        QVERIFY(second == all);
        QVERIFY(!onCaller);
        QCOMPARE(a.pending(), qint64(0));
    }

    // pending() counts what has not gone through; a wake comes once, from the
    // pipe's thread, when the pipe has worked down to the mark asked for.
    void pendingAndWake()
    {
        Gate gate;
        std::atomic<int> wakes = 0;
        std::atomic<bool> wokeOnCaller = false;
        const auto callerThread = std::this_thread::get_id();
        PiecePipe pipe(
            [&gate](const char *, qint64) {
                gate.wait();
                return true;
            },
            [&] {
                wokeOnCaller = std::this_thread::get_id() == callerThread;
                ++wakes;
            });
        for (int i = 0; i < 10; ++i)
            pipe.push(QByteArray(1000, 'p'));
        pipe.push(QByteArray()); // nothing to do: not counted
        QCOMPARE(pipe.pending(), qint64(10000));
        QVERIFY(!pipe.wakeAt(10000)); // already there: nothing armed
        QVERIFY(pipe.wakeAt(3000));
        gate.open();
        QTRY_COMPARE(wakes.load(), 1);
        QVERIFY(!wokeOnCaller);
        QVERIFY(pipe.close());
        QCOMPARE(pipe.pending(), qint64(0));
        QCOMPARE(wakes.load(), 1); // once per arming
    }

    // The first failed step ends the work: nothing later runs, the pipe says
    // so, and an armed wake still comes (the owner must learn of it).
    void failureDropsTheRest()
    {
        std::atomic<int> steps = 0;
        std::atomic<int> wakes = 0;
        Gate gate;
        PiecePipe pipe(
            [&](const char *data, qint64) {
                gate.wait();
                ++steps;
                return data[0] != 'x';
            },
            [&] { ++wakes; });
        pipe.push("a");
        pipe.push("x");
        pipe.push("b");
        QVERIFY(pipe.wakeAt(0));
        gate.open();
        QTRY_COMPARE(wakes.load(), 1);
        QVERIFY(pipe.failed());
        pipe.push("c"); // refused after the failure
        QVERIFY(!pipe.close());
        QCOMPARE(steps.load(), 2);
        QCOMPARE(pipe.pending(), qint64(0));
    }

    // drop(): the piece in its step finishes, queued pieces never run, and
    // the call returns only once the thread has ended (the step's data may go).
    void dropEndsAfterThePieceInHand()
    {
        Gate gate;
        std::atomic<int> started = 0;
        std::atomic<int> finished = 0;
        PiecePipe pipe(
            [&](const char *, qint64) {
                ++started;
                gate.wait();
                ++finished;
                return true;
            },
            {});
        for (int i = 0; i < 5; ++i)
            pipe.push("q");
        QTRY_COMPARE(started.load(), 1);
        std::thread opener([&gate] {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            gate.open();
        });
        pipe.drop();
        QCOMPARE(finished.load(), 1);
        QCOMPARE(started.load(), 1);
        opener.join();
        pipe.push("late");
        QCOMPARE(pipe.pending(), qint64(0));
    }
};

QTEST_GUILESS_MAIN(TestPiecePipe)
#include "test_piece_pipe.moc"
