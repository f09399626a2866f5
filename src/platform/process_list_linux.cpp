#include "platform/process_list.h"

#include <QByteArray>
#include <QFile>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>
#include <unordered_map>

namespace vtr::platform {

namespace {

// One walk over /proc with plain system calls: this runs at every poll of a
// tool wait, so it avoids building Qt strings and lists per process.
//
// Per process the cheap test comes first: one readlink of /proc/PID/exe (the
// whole executable path; the short name in "comm" is cut at 15 characters and
// can be changed by the process, so it is no substitute). It fails for kernel
// threads, zombies and, without privileges, other users' processes. Only a
// process whose executable's file name is wanted is then checked for its owner
// and its state.

bool isPidName(const char *name)
{
    std::size_t n = 0;
    for (; name[n]; ++n) {
        if (name[n] < '0' || name[n] > '9' || n >= 20)
            return false;
    }
    return n > 0;
}

// The file name of the process's executable, " (deleted)" dropped; empty when
// the link cannot be read. The text lives in buf.
// "PID/name" into path (which holds 64 bytes); a PID has at most 20 digits.
const char *entryPath(char *path, const char *pid, std::string_view name)
{
    const std::size_t n = std::strlen(pid);
    std::memcpy(path, pid, n);
    path[n] = '/';
    std::memcpy(path + n + 1, name.data(), name.size());
    path[n + 1 + name.size()] = '\0';
    return path;
}

std::string_view exeFileName(int procFd, const char *pid, char *buf, std::size_t size)
{
    char link[64];
    entryPath(link, pid, "exe");
    const ssize_t n = ::readlinkat(procFd, link, buf, size);
    if (n <= 0)
        return {};
    // The kernel writes the link into one page, so a 4096-byte buffer holds it.
    if (static_cast<std::size_t>(n) >= size)
        return {};
    std::string_view path(buf, static_cast<std::size_t>(n));
    constexpr std::string_view deleted = " (deleted)";
    if (path.size() > deleted.size() && path.substr(path.size() - deleted.size()) == deleted)
        path.remove_suffix(deleted.size());
    const std::size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

bool ownedBy(int procFd, const char *pid, uid_t uid)
{
    struct stat st { };
    return ::fstatat(procFd, pid, &st, 0) == 0 && st.st_uid == uid;
}

// The state letter of /proc/PID/stat is "Z" for a zombie. The command name in
// that line may hold blanks and ")", so the state follows the last ")".
bool isZombie(int procFd, const char *pid)
{
    char path[64];
    entryPath(path, pid, "stat");
    const int fd = ::openat(procFd, path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return true; // gone meanwhile
    char line[1024];
    const ssize_t n = ::read(fd, line, sizeof line);
    ::close(fd);
    if (n <= 0)
        return true;
    // The name is at most 64 characters, so the ")" is well inside the buffer.
    const std::string_view text(line, static_cast<std::size_t>(n));
    const std::size_t close = text.rfind(')');
    if (close == std::string_view::npos || close + 2 >= text.size())
        return false;
    return text[close + 2] == 'Z';
}

// Walks the processes in the order /proc lists them. wanted(pid, name) picks
// by the executable's file name; take(pid, name) receives each picked live
// process of this user and returns true to end the walk.
template <typename Wanted, typename Take> void walkProcesses(Wanted &&wanted, Take &&take)
{
    DIR *proc = ::opendir("/proc");
    if (!proc)
        return;
    const int procFd = ::dirfd(proc);
    const uid_t me = ::getuid();
    char buf[4096];
    while (const dirent *entry = ::readdir(proc)) {
        const char *pid = entry->d_name;
        if (!isPidName(pid))
            continue;
        const std::string_view name = exeFileName(procFd, pid, buf, sizeof buf);
        if (name.empty())
            continue;
        const qint64 number = std::strtoll(pid, nullptr, 10);
        if (!wanted(number, name))
            continue;
        if (!ownedBy(procFd, pid, me) || isZombie(procFd, pid))
            continue;
        if (take(number, name))
            break;
    }
    ::closedir(proc);
}

// The executable names the name test has read, so that a walk reads the link
// only of processes it has not seen before.
//
// A process is known by its PID and the inode number /proc gives its folder:
// the kernel makes a new folder inode for every process, so a PID used again
// by a new process comes with another number (so does an inode the kernel
// dropped and made anew; that only costs a read). A process may replace its
// program (exec) under the same PID and folder: a new process usually does so
// at once (fork, then exec), so a process's link is read at every walk for
// kSettleMs after it was first seen, and every kRecheckMs after that, which
// catches a program that replaces itself later.
class ExeNameCache {
public:
    static constexpr qint64 kSettleMs = 1000;
    static constexpr qint64 kRecheckMs = 5000;

    // Walks the processes; wanted(name) picks by the executable's file name,
    // and the walk ends at the first picked live process of this user, which
    // is then the answer.
    template <typename Wanted> bool anyWanted(Wanted &&wanted)
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        DIR *proc = ::opendir("/proc");
        if (!proc)
            return false;
        const int procFd = ::dirfd(proc);
        const uid_t me = ::getuid();
        const qint64 now = nowMs();
        ++m_walk;
        int reads = 0;
        bool found = false;
        char buf[4096];
        while (const dirent *entry = ::readdir(proc)) {
            const char *pid = entry->d_name;
            if (!isPidName(pid))
                continue;
            const qint64 number = std::strtoll(pid, nullptr, 10);
            const ino_t ino = entry->d_ino;
            Entry &known = m_entries[number];
            const bool sameProcess = ino > 1 && known.walk != 0 && known.ino == ino;
            if (!sameProcess || now - known.firstSeenMs < kSettleMs || now - known.readMs >= kRecheckMs) {
                known.name = exeFileName(procFd, pid, buf, sizeof buf);
                known.readMs = now;
                if (!sameProcess) {
                    known.ino = ino;
                    known.firstSeenMs = now;
                }
                ++reads;
            }
            known.walk = m_walk;
            if (known.name.empty() || !wanted(std::string_view(known.name)))
                continue;
            if (!ownedBy(procFd, pid, me) || isZombie(procFd, pid))
                continue;
            found = true;
            break;
        }
        ::closedir(proc);
        // After a whole walk the processes that are gone are forgotten.
        if (!found)
            std::erase_if(m_entries, [this](const auto &item) { return item.second.walk != m_walk; });
        m_lastReads.store(reads);
        return found;
    }

    int lastReads() const { return m_lastReads.load(); }

private:
    struct Entry {
        ino_t ino = 0;
        std::string name; // empty when the link could not be read
        qint64 firstSeenMs = 0;
        qint64 readMs = 0;
        quint64 walk = 0; // the last walk that saw it
    };

    static qint64 nowMs()
    {
        using namespace std::chrono;
        return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
    }

    std::mutex m_mutex; // the name test is also asked from worker threads
    std::unordered_map<qint64, Entry> m_entries;
    quint64 m_walk = 0;
    std::atomic_int m_lastReads = 0;
};

ExeNameCache &exeNameCache()
{
    static ExeNameCache cache;
    return cache;
}

QString decodedName(std::string_view name)
{
    return QFile::decodeName(QByteArray(name.data(), static_cast<qsizetype>(name.size())));
}

bool isAscii(std::string_view text)
{
    for (const char c : text) {
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    }
    return true;
}

char asciiLower(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// Compares executable file names as QString::compare(..., Qt::CaseInsensitive)
// does, with a byte-wise fast path when both names are plain ASCII.
class NameMatcher {
public:
    explicit NameMatcher(const QString &wanted)
        : m_wanted(wanted)
    {
        for (const QChar c : wanted)
            m_ascii = m_ascii && c.unicode() < 0x80;
        if (m_ascii) {
            m_bytes = wanted.toLatin1();
            for (char &c : m_bytes)
                c = asciiLower(c);
        }
    }

    bool matches(std::string_view name) const
    {
        if (m_ascii && isAscii(name)) {
            if (name.size() != static_cast<std::size_t>(m_bytes.size()))
                return false;
            for (std::size_t i = 0; i < name.size(); ++i) {
                if (asciiLower(name[i]) != m_bytes.at(static_cast<qsizetype>(i)))
                    return false;
            }
            return true;
        }
        // Other characters fold by Unicode rules (a Kelvin sign matches "k").
        return decodedName(name).compare(m_wanted, Qt::CaseInsensitive) == 0;
    }

private:
    QString m_wanted;
    QByteArray m_bytes; // lower-cased, when m_ascii
    bool m_ascii = true;
};

} // namespace

QList<ProcessEntry> listProcesses()
{
    QList<ProcessEntry> list;
    walkProcesses([](qint64, std::string_view) { return true; },
                  [&list](qint64 pid, std::string_view name) {
                      list.append({pid, decodedName(name)});
                      return false;
                  });
    return list;
}

bool anyProcessNamed(const QString &exeName)
{
    if (exeName.isEmpty())
        return false;
    const NameMatcher matcher(exeName);
    return exeNameCache().anyWanted([&matcher](std::string_view name) { return matcher.matches(name); });
}

int lastNameTestLinkReads()
{
    return exeNameCache().lastReads();
}

std::optional<ProcessEntry> firstProcess(const std::function<bool(const ProcessEntry &)> &pick)
{
    std::optional<ProcessEntry> first;
    ProcessEntry candidate;
    walkProcesses(
        [&](qint64 pid, std::string_view name) {
            candidate = {pid, decodedName(name)};
            return pick(candidate);
        },
        [&](qint64, std::string_view) {
            first = candidate;
            return true;
        });
    return first;
}

bool terminateProcess(qint64 pid)
{
    return pid > 0 && ::kill(static_cast<pid_t>(pid), SIGTERM) == 0;
}

} // namespace vtr::platform
