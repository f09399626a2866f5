#include "shared/probe_pool.h"

#include "platform/paths.h"
#include "shared/app_state.h"
#include "shared/probe_protocol.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QThread>

#include <algorithm>
#include <atomic>

namespace vtr {

namespace {

// Threads probing in this process when the workers cannot run: MediaInfo's
// own locks make more threads cost CPU time without ending sooner.
constexpr int kInProcessThreads = 2;
// Workers that end with no file to blame (before their greeting, or between
// files) are started again this often in all; a program that cannot start at
// all is not tried again.
constexpr int kMaxFailedStarts = 3;
// Files handed to a worker at a time; it holds at most two such batches, so
// the last files are spread over all workers.
constexpr int kMaxBatch = 8;
constexpr int kBatchesPerWorker = 16;
// A worker whose input is closed is ending on its own (a few milliseconds; a
// sanitizer's leak check at its exit takes longer): it is given this long
// before it is killed, so that nothing it does at its end is cut short.
constexpr int kEndingWorkerGraceMs = 3000;

} // namespace

// What the pool and its in-process probes share; the probes on other threads
// keep it alive after the pool is gone.
struct ProbePool::Shared {
    QStringList paths;
    std::vector<DurationAndSize> facts;
    std::unique_ptr<std::atomic_bool[]> ready;
    std::atomic_int readyCount = 0;
    std::atomic_bool stop = false;
    std::vector<int> inProcess; // the files probed in this process
    std::atomic_int next = 0;   // the next of them to take
};

ProbePool::ProbePool(const QString &workerProgram, int maxWorkers, QObject *parent)
    : QObject(parent)
    , m_program(workerProgram)
    , m_maxWorkers(maxWorkers > 0 ? maxWorkers : std::max(1, QThread::idealThreadCount()))
    , m_shared(std::make_shared<Shared>())
{
}

ProbePool::~ProbePool()
{
    stop();
    // A file being probed in this process is finished, not cut off.
    for (std::thread &thread : m_threads)
        thread.join();
}

QString ProbePool::installedWorkerProgram()
{
    const QString folder = appState().installDir.isEmpty() ? platform::installDir() : appState().installDir;
    return QDir(folder).filePath(QStringLiteral("VtrProbe"));
}

void ProbePool::start(const QStringList &paths)
{
    if (!m_shared->paths.isEmpty() || paths.isEmpty() || m_stopped)
        return;
    const int n = static_cast<int>(paths.size());
    m_shared->paths = paths;
    m_shared->facts.resize(static_cast<std::size_t>(n));
    m_shared->ready = std::make_unique<std::atomic_bool[]>(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i)
        m_queue.push_back(i);
    const int workers = std::min(n, m_maxWorkers);
    m_batch = std::clamp(n / (workers * kBatchesPerWorker), 1, kMaxBatch);
    const QFileInfo program(m_program);
    if (!program.isFile() || !program.isExecutable()) {
        probeRestInProcess();
        return;
    }
    for (int w = 0; w < workers; ++w)
        startWorker();
}

int ProbePool::count() const
{
    return static_cast<int>(m_shared->paths.size());
}

bool ProbePool::isReady(int index) const
{
    return index >= 0 && index < count()
           && m_shared->ready[static_cast<std::size_t>(index)].load(std::memory_order_acquire);
}

const DurationAndSize &ProbePool::facts(int index) const
{
    return m_shared->facts.at(static_cast<std::size_t>(index));
}

int ProbePool::readyCount() const
{
    return m_shared->readyCount.load();
}

QList<qint64> ProbePool::workerProcessIds() const
{
    QList<qint64> ids;
    for (const auto &w : m_workers)
        if (w->process->processId() > 0)
            ids << w->process->processId();
    return ids;
}

void ProbePool::stop()
{
    m_stopped = true;
    m_shared->stop = true;
    m_queue.clear();
    // Workers still probing are killed at once; the others are ending.
    for (const auto &w : m_workers) {
        w->process->disconnect();
        if (!w->inputClosed || w->broken)
            w->process->kill();
    }
    for (const auto &w : m_workers) {
        QProcess *p = w->process.get();
        if (p->state() != QProcess::NotRunning && !p->waitForFinished(kEndingWorkerGraceMs)) {
            p->kill();
            p->waitForFinished(1000);
        }
    }
    m_workers.clear();
}

ProbePool::Worker *ProbePool::worker(int id) const
{
    for (const auto &w : m_workers)
        if (w->id == id)
            return w.get();
    return nullptr;
}

void ProbePool::startWorker()
{
    auto w = std::make_unique<Worker>();
    w->id = ++m_nextWorkerId;
    w->process = std::make_unique<QProcess>();
    QProcess *p = w->process.get();
    p->setProgram(m_program);
    p->setArguments({});
    p->setStandardErrorFile(QProcess::nullDevice());
    const int id = w->id;
    // The process is the context: events still queued for a worker that is
    // gone are dropped with its process.
    connect(p, &QProcess::readyReadStandardOutput, p, [this, id] {
        if (Worker *found = worker(id))
            readOutput(*found);
    });
    // Queued: a failed start may be reported inside start() itself.
    connect(
        p, &QProcess::errorOccurred, p,
        [this, id](QProcess::ProcessError error) {
            if (error == QProcess::FailedToStart)
                workerEnded(id, true);
        },
        Qt::QueuedConnection);
    connect(
        p, &QProcess::finished, p, [this, id] { workerEnded(id, false); }, Qt::QueuedConnection);
    m_workers.push_back(std::move(w));
    p->start();
    feed(*m_workers.back());
}

// Keeps at most two batches with the worker; the paths are written at once.
void ProbePool::feed(Worker &worker)
{
    // Never to a worker that has ended: files it was never sent would count
    // as the one it died on.
    if (worker.broken || worker.inputClosed || worker.process->state() == QProcess::NotRunning)
        return;
    QByteArray bytes;
    while (worker.pending.size() <= static_cast<std::size_t>(m_batch) && !m_queue.empty()) {
        for (int k = 0; k < m_batch && !m_queue.empty(); ++k) {
            const int i = m_queue.front();
            m_queue.pop_front();
            const QByteArray path = encodeProbePath(m_shared->paths.at(i));
            if (path.isEmpty()) {
                setFacts(i, {}); // names no file
                continue;
            }
            bytes += path;
            worker.pending.push_back(i);
        }
    }
    if (!bytes.isEmpty())
        worker.process->write(bytes);
}

void ProbePool::readOutput(Worker &worker)
{
    if (worker.broken)
        return;
    worker.output += worker.process->readAllStandardOutput();
    bool malformed = false;
    if (!worker.greeted)
        worker.greeted = takeProbeGreeting(worker.output, malformed);
    while (worker.greeted && !malformed && !worker.output.isEmpty()) {
        if (!worker.onFile) {
            if (worker.pending.empty()) {
                malformed = true; // output for nothing asked
                break;
            }
            worker.onFile = takeProbeStart(worker.output, malformed);
            continue;
        }
        const std::optional<DurationAndSize> facts = takeProbeResult(worker.output, malformed);
        if (!facts)
            break;
        worker.onFile = false;
        const int i = worker.pending.front();
        worker.pending.pop_front();
        setFacts(i, *facts);
    }
    if (malformed) {
        // Not our worker, or a broken one: ended as one that died.
        worker.broken = true;
        worker.process->kill();
        return;
    }
    feed(worker);
}

void ProbePool::workerEnded(int id, bool failedToStart)
{
    const auto it = std::find_if(m_workers.begin(), m_workers.end(), [id](const auto &w) { return w->id == id; });
    if (it == m_workers.end())
        return;
    readOutput(**it); // what it wrote before it ended
    std::unique_ptr<Worker> gone = std::move(*it);
    m_workers.erase(it);
    gone->process->disconnect();
    gone->process.release()->deleteLater();

    if (gone->onFile && !gone->pending.empty()) {
        // The file it was on: probing it again could end the next worker too.
        setFacts(gone->pending.front(), {});
        gone->pending.pop_front();
    } else {
        // Ended before its greeting, or between files: no file to blame, so
        // another start could end the same way.
        ++m_failedStarts;
    }
    m_queue.insert(m_queue.begin(), gone->pending.begin(), gone->pending.end());
    if (m_queue.empty() || m_stopped)
        return;
    if (!failedToStart && m_failedStarts <= kMaxFailedStarts)
        startWorker();
    else if (m_workers.empty())
        probeRestInProcess();
    for (const auto &w : m_workers)
        feed(*w);
}

void ProbePool::setFacts(int index, const DurationAndSize &facts)
{
    const auto i = static_cast<std::size_t>(index);
    m_shared->facts[i] = facts;
    m_shared->ready[i].store(true, std::memory_order_release);
    if (++m_shared->readyCount < count())
        return;
    // All in: the workers end at the end of their input.
    for (const auto &w : m_workers) {
        if (!w->inputClosed) {
            w->inputClosed = true;
            w->process->closeWriteChannel();
        }
    }
}

void ProbePool::probeRestInProcess()
{
    m_inProcess = true;
    m_shared->inProcess.assign(m_queue.begin(), m_queue.end());
    m_queue.clear();
    const int files = static_cast<int>(m_shared->inProcess.size());
    for (int t = 0; t < std::min(files, kInProcessThreads); ++t) {
        m_threads.emplace_back([shared = m_shared, files] {
            for (int k = shared->next++; k < files && !shared->stop; k = shared->next++) {
                const auto i = static_cast<std::size_t>(shared->inProcess[static_cast<std::size_t>(k)]);
                shared->facts[i] = GetDurationAndVideoSize(shared->paths.at(static_cast<int>(i)));
                shared->ready[i].store(true, std::memory_order_release);
                ++shared->readyCount;
            }
        });
    }
}

} // namespace vtr
