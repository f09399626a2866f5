#pragma once

#include "shared/media_probe.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <deque>
#include <memory>
#include <thread>
#include <vector>

class QProcess;

namespace vtr {

// Probes a list of files (GetDurationAndVideoSize) in worker processes
// (VtrProbe, shared/probe_protocol.h), since MediaInfo does much of its work
// behind locks of its own and threads of one process wait for each other.
// Each worker gets a few files at a time and the next few as it answers, so
// fast workers take more. The results are read by index on the owner's
// thread; the workers' output is handled by its event loop.
//
// Faults: when the worker program cannot start (missing, or it ends before
// its greeting), the files are probed in this process on two threads, as
// before there were workers. A worker that dies while probing (MediaInfo
// crashing on a damaged file) leaves that file with empty facts, as an
// unreadable file has; its other files go to the other workers and a fresh
// worker takes its place. Once every file is in, the workers' input is
// closed and they end on their own. Stopping or destroying the pool kills its
// own worker processes that are still probing at once (never any other
// process) and drops what is not in yet; the workers also end when the
// program ends.
class ProbePool : public QObject {
    Q_OBJECT
public:
    // workerProgram: the worker's absolute path. maxWorkers: 0 for one per
    // core; never more workers than files.
    explicit ProbePool(const QString &workerProgram, int maxWorkers = 0, QObject *parent = nullptr);
    ~ProbePool() override;
    ProbePool(const ProbePool &) = delete;
    ProbePool &operator=(const ProbePool &) = delete;

    // The worker installed beside the program (in the program's install folder).
    static QString installedWorkerProgram();

    // Starts probing the files (once per pool).
    void start(const QStringList &paths);
    int count() const;
    // True once the facts of the file at index are in.
    bool isReady(int index) const;
    // The facts of a ready file.
    const DurationAndSize &facts(int index) const;
    // How many files are in.
    int readyCount() const;
    // Kills the worker processes still probing (a worker whose input is
    // closed, all its files answered, is given a moment to end on its own)
    // and ends the probes in this process; results not in yet never come. The probe under way in this process, if any,
    // ends on its own and is dropped.
    void stop();

    // True once the files are probed in this process (the workers could not start).
    bool probesInProcess() const { return m_inProcess; }
    // Process ids of the running workers.
    QList<qint64> workerProcessIds() const;

private:
    struct Shared;
    struct Worker {
        int id = 0;
        std::unique_ptr<QProcess> process;
        QByteArray output;
        std::deque<int> pending; // sent, not answered, in the order sent
        bool greeted = false;
        bool onFile = false; // started on pending.front(), no answer yet
        bool inputClosed = false;
        bool broken = false; // wrote what no worker writes; killed
    };

    Worker *worker(int id) const;
    void startWorker();
    void feed(Worker &worker);
    void readOutput(Worker &worker);
    void workerEnded(int id, bool failedToStart);
    void setFacts(int index, const DurationAndSize &facts);
    void probeRestInProcess();

    QString m_program;
    int m_maxWorkers = 0;
    int m_batch = 1;
    std::shared_ptr<Shared> m_shared;
    std::deque<int> m_queue; // files not given to a worker yet
    std::vector<std::unique_ptr<Worker>> m_workers;
    int m_nextWorkerId = 0;
    int m_failedStarts = 0;
    bool m_inProcess = false;
    // The threads of the in-process probe: the pool joins them as it goes,
    // so no probe, and no thread's probe handle, outlives it (MediaInfo's
    // own state ends with the program).
    std::vector<std::thread> m_threads;
    bool m_stopped = false;
};

} // namespace vtr
