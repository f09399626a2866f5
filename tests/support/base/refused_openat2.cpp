/*
 * Lets a test program run chosen test functions again in a child of itself in which openat2 fails
 * with a chosen errno. The parent, through passWithOpenat2Refused, passes the error's name in an
 * environment variable and starts the child with the function names as arguments. In its
 * initTestCase, the child calls refuseOpenat2AsAsked, which reads that variable, installs a
 * seccomp filter and checks that the refusal took hold. The parent judges the run only by the
 * child's exit.
 */
#include "refused_openat2.h"

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTest>

#include <cerrno>
#include <cstddef>
#include <fcntl.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/openat2.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace vtr::test {

namespace {

const char *const kRefuseVariable = "VTR_TEST_REFUSE_OPENAT2";

#if defined(__x86_64__)
constexpr quint32 kThisArch = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
constexpr quint32 kThisArch = AUDIT_ARCH_AARCH64;
#else
#error "the seccomp filter of the tests knows x86-64 and AArch64 only"
#endif

// A seccomp filter that answers openat2 with the error and lets every other
// call through; inherited by every child, and kept across exec.
bool installFilter(int error)
{
    // The filter checks the architecture first, so another ABI's call numbers are never compared
    // with SYS_openat2 and its calls are all allowed. Then openat2 returns the error, cut to the
    // SECCOMP_RET_DATA bits, and every other call is allowed.
    sock_filter filter[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, kThisArch, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_openat2, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (static_cast<quint32>(error) & SECCOMP_RET_DATA)),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    sock_fprog program{static_cast<unsigned short>(sizeof filter / sizeof filter[0]), filter};
    // Without CAP_SYS_ADMIN the kernel accepts a filter only after no_new_privs is set. That
    // setting cannot be undone in this process or its children.
    return ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 && ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
}

} // namespace

bool refuseOpenat2AsAsked()
{
    const QByteArray asked = qgetenv(kRefuseVariable);
    if (asked.isEmpty())
        return true;
    // A name outside the four known ones maps to 0 and makes the call return false without
    // installing anything.
    const int error = asked == "ENOSYS"   ? ENOSYS
                      : asked == "EPERM"  ? EPERM
                      : asked == "EACCES" ? EACCES
                      : asked == "EINVAL" ? EINVAL
                                          : 0;
    if (error == 0 || !installFilter(error))
        return false;
    // This probe opens the current folder with openat2. A descriptor means the filter is not in
    // effect, so it is closed and the result is false.
    open_how how{};
    how.flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
    const long fd = ::syscall(SYS_openat2, AT_FDCWD, ".", &how, sizeof how);
    if (fd >= 0)
        ::close(static_cast<int>(fd));
    return fd < 0 && errno == error;
}

// Each row's tag is the error's name, so a failure names the refusal it happened under.
void addOpenat2RefusalRows()
{
    QTest::addColumn<QByteArray>("error");
    QTest::newRow("ENOSYS") << QByteArray("ENOSYS");
    QTest::newRow("EPERM") << QByteArray("EPERM");
    QTest::newRow("EACCES") << QByteArray("EACCES");
    QTest::newRow("EINVAL") << QByteArray("EINVAL");
}

bool passWithOpenat2Refused(const QByteArray &error, const QStringList &functions)
{
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(kRefuseVariable), QString::fromLatin1(error));
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    // QTest runs only the test functions named on the command line, so the child repeats just the
    // listed functions.
    child.start(QCoreApplication::applicationFilePath(), functions);
    // No time limit of its own: the functions run are the test's work.
    child.waitForFinished(-1);
    // qExec's exit code counts failed functions, so any failure or a crash makes this false.
    const bool passed = child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0;
    if (!passed)
        qWarning().noquote() << "with openat2 refused (" + error + "):\n" + child.readAllStandardOutput();
    return passed;
}

} // namespace vtr::test
