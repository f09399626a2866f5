#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>
#include <vector>

namespace vtr::test {

// Processes a test starts to be found by name: copies of the system's sleep
// under names of the test's own (a random tag keeps runs side by side
// apart), in a folder other users may read. Whatever still runs is ended
// by endAll() and at the end; only these processes, never others by name.
class SleepingProcesses {
public:
    SleepingProcesses();
    ~SleepingProcesses();
    SleepingProcesses(const SleepingProcesses &) = delete;
    SleepingProcesses &operator=(const SleepingProcesses &) = delete;

    bool isValid() const { return m_dir.isValid(); }
    const QString &tag() const { return m_tag; }
    // "Vtr" + stem + tag + ".exe": longer than the kernel's 15-character short name.
    QString uniqueName(const QString &stem) const;
    QString filePath(const QString &name) const { return m_dir.filePath(name); }

    // A copy of sleep under the name in the folder (made when missing,
    // runnable by everyone); empty when it cannot be made.
    QString copyOfSleep(const QString &name);
    // Starts a program; null when it did not start.
    QProcess *start(const QString &program, const QStringList &args);
    // A copy of sleep under the name, sleeping 30 seconds.
    QProcess *startCopy(const QString &name);
    // Kills and waits for every process started here that still runs.
    void endAll();

private:
    QTemporaryDir m_dir;
    QString m_tag;
    std::vector<std::unique_ptr<QProcess>> m_started;
};

} // namespace vtr::test
