/*
 * Starts copies of the system's sleep under invented names in a private temporary folder and keeps
 * ownership of each QProcess it starts. endAll, which the destructor also calls, kills whatever is
 * still running and drops them.
 */
#include "sleeping_processes.h"
#include "test_support.h"

#include <QFile>
#include <QRandomGenerator>
#include <QStandardPaths>

namespace vtr::test {

namespace {
constexpr QFile::Permissions kEveryoneRuns =
    QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther | QFile::ReadGroup | QFile::ReadOther;
} // namespace

// The tag is a random 32-bit number in hex, e.g. "3f9a01c2".
SleepingProcesses::SleepingProcesses()
    : m_tag(QString::number(QRandomGenerator::global()->generate(), 16))
{
    // Other users must reach the copies (a test runs one as another owner).
    if (m_dir.isValid())
        QFile::setPermissions(m_dir.path(), QFile::permissions(m_dir.path()) | kEveryoneRuns);
}

SleepingProcesses::~SleepingProcesses()
{
    endAll();
}

QString SleepingProcesses::uniqueName(const QString &stem) const
{
    // With stem "Tool" and tag "3f9a01c2" this gives "VtrTool3f9a01c2.exe".
    return QStringLiteral("Vtr%1%2.exe").arg(stem, m_tag);
}

QString SleepingProcesses::copyOfSleep(const QString &name)
{
    const QString path = m_dir.filePath(name);
    // A copy made earlier under the name is reused, not copied again.
    if (!QFile::exists(path)) {
        const QString sleep = QStandardPaths::findExecutable(QStringLiteral("sleep"));
        if (sleep.isEmpty() || !QFile::copy(sleep, path))
            return {};
        QFile::setPermissions(path, QFile::permissions(path) | kEveryoneRuns);
    }
    return path;
}

QProcess *SleepingProcesses::start(const QString &program, const QStringList &args)
{
    auto p = std::make_unique<QProcess>();
    p->start(program, args);
    // On failure the unique_ptr deletes the process here, so nothing is kept.
    if (!p->waitForStarted(kHangGuardMs))
        return nullptr;
    m_started.push_back(std::move(p));
    // The returned pointer stays valid only until endAll() or destruction.
    return m_started.back().get();
}

QProcess *SleepingProcesses::startCopy(const QString &name)
{
    return start(copyOfSleep(name), {QStringLiteral("30")});
}

void SleepingProcesses::endAll()
{
    for (const auto &p : m_started) {
        if (p->state() != QProcess::NotRunning) {
            p->kill();
            p->waitForFinished(kHangGuardMs);
        }
    }
    // Clearing deletes every QProcess, so all pointers handed out before now dangle.
    m_started.clear();
}

} // namespace vtr::test
